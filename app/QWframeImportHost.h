// The frame as the imports see it: the views follow the chapters, names and
// figures an import adds, and the open test's records follow the chapters.
#pragma once

#include <memory>
#include <string_view>

#include "content/QWchapterImporter.h"

class QWAppView;

class QWframeImportHost : public QWchapterImportHost {
public:
    explicit QWframeImportHost(QWAppView& frame) : frame_(frame) {}
    QWqBank& bank() override;
    void goToChapter(int position, int refreshKind) override;
    void chapterAdded() override;
    void nameListsGrew(bool keyWords, bool difficulties) override;
    void figuresChanged() override;
    void importEnded() override;
    std::unique_ptr<QWbankProgress> openProgress(std::string_view title, const char* buttonText) override;

private:
    QWAppView& frame_;
};
