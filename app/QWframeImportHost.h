// The frame as the imports see it: the views follow the chapters, names and
// figures an import adds, and the open test's records follow the chapters.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/QWchapterImporter.h"

class QWAppView;

class QWframeImportHost : public QWchapterImportHost {
public:
    explicit QWframeImportHost(QWAppView& frame) : frame_(frame) {}
    QWqBank& bank() override;
    void goToChapter(int position, QWchapterRefresh refresh) override;
    void chapterAdded() override;
    void nameListsGrew(bool keyWords, bool difficulties) override;
    void figuresChanged() override;
    void itemSkipped(const std::string& sourceChapter, QWitemKind kind, int number) override;
    // Tells the teacher, in one message, which items were passed over.
    void importEnded() override;
    std::unique_ptr<QWbankProgress> openProgress(std::string_view title, const char* buttonText) override;

private:
    QWAppView& frame_;
    std::vector<std::string> skipped_;  // "Chapter 2, question 5" lines
};
