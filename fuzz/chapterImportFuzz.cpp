// Chapter > Import from another bank (a pair as the bank target takes it)
// into a small sound bank: every chapter of the other bank planned as the
// import dialog plans it (under its own number, or under the number the
// duplicate dialog proposes), names merged, every message answered OK.  The
// other bank's files stay as they were and the open bank passes the bank
// check afterwards.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bank/QWbankImage.h"
#include "bank/QWqBank.h"
#include "content/QWchapterImporter.h"
#include "content/QWchapterPlan.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"

namespace qwfuzz {

namespace {

class ChapterImportHost : public QWchapterImportHost {
public:
    explicit ChapterImportHost(QWqBank& bank) : bank_(bank) {}
    QWqBank& bank() override { return bank_; }
    void goToChapter(int position, QWchapterRefresh) override { bank_.readChapter(position); }
    std::unique_ptr<QWbankProgress> openProgress(std::string_view, const char*) override { return nullptr; }

private:
    QWqBank& bank_;
};

// The open bank's two files, made once.
const std::pair<std::string, std::string>& openBankFiles() {
    static const std::pair<std::string, std::string> files = [] {
        const std::string path = scratchFile("chapter-import-template.1");
        writeSampleBank(path);
        std::pair<std::string, std::string> bytes{readWhole(path), readWhole(QWbankFilePath(path, "i"))};
        removeFile(path);
        removeFile(QWbankFilePath(path, "i"));
        return bytes;
    }();
    return files;
}

// Every chapter of the source, as the dialog plans it.
QWchapterPlan planAll(const QWqBank& open, const QWqBank& source) {
    QWchapterPlan plan;
    plan.start(open);
    for (int c = 0; c < source.chapterCount() && !plan.full(); ++c) {
        QWplanEntry entry{c, source.chapters()[static_cast<size_t>(c)].number, source.chapterSuffix(c)};
        if (!plan.takesAsItIs(entry)) {
            const QWplanCheck check = plan.check(std::to_string(plan.proposedNumber()), "", entry);
            if (!check.good()) continue;
        }
        plan.add(entry);
    }
    return plan;
}

}  // namespace

int chapterImport(const uint8_t* data, size_t size) {
    startEngine();
    silenceMessages();
    std::string sourceData, sourceIndex;
    splitPair(data, size, sourceData, sourceIndex);
    const std::string sourcePath = scratchFile("import-source.1"), openPath = scratchFile("import-open.1");
    writeWhole(sourcePath, sourceData);
    writeWhole(QWbankFilePath(sourcePath, "i"), sourceIndex);
    writeWhole(openPath, openBankFiles().first);
    writeWhole(QWbankFilePath(openPath, "i"), openBankFiles().second);
    {
        QWqBank bank(nullptr);
        require(bank.open(openPath, QWbankOpen::Quiet) && bank.loadChapterList(), "the open bank does not open");
        std::unique_ptr<QWqBank> source = QWchapterImporter::openSource(bank, sourcePath);
        if (source) {
            ChapterImportHost host(bank);
            QWchapterImporter importer(host, *source);
            const QWchapterPlan plan = planAll(bank, *source);
            if (importer.mergeNames(true)) (void)importer.run(plan);
            source->close();
        }
        bank.close();
    }
    require(readWhole(sourcePath) == sourceData, "the import changed the other bank's data file");
    require(readWhole(QWbankFilePath(sourcePath, "i")) == sourceIndex, "the import changed the other bank's index");
    const std::vector<std::string> problems = QWverifyBank(openPath);
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
    require(problems.empty(), "the import left the open bank unsound");
    for (const std::string& p : {sourcePath, openPath}) {
        removeFile(p);
        removeFile(QWbankFilePath(p, "i"));
    }
    return 0;
}

}  // namespace qwfuzz
