// The chapter importer's host over one open bank, for tests: no progress
// window, chapter moves straight to the bank, passed-over items counted.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bank/QWqBank.h"
#include "content/QWchapterImporter.h"

namespace contenttest {

class QuietImportHost : public QWchapterImportHost {
public:
    explicit QuietImportHost(QWqBank& bank) : bank_(bank) {}
    QWqBank& bank() override { return bank_; }
    void goToChapter(int position, QWchapterRefresh) override { bank_.readChapter(position); }
    std::unique_ptr<QWbankProgress> openProgress(std::string_view, const char*) override { return nullptr; }
    void itemSkipped(const std::string&, QWitemKind, int) override { ++skipped; }
    int skipped = 0;

private:
    QWqBank& bank_;
};

}  // namespace contenttest
