// Tagged import text: a file of any bytes imported into a small bank (one
// chapter of two questions, so that numbers collide), every message
// answered OK so that the import goes as far as it can.  The bank must pass
// the bank check afterwards and every question in it must load.
#include <memory>
#include <string>

#include "bank/QWbankImage.h"
#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "content/QWsampleFill.h"
#include "content/QWtextImporter.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "resources/QWmessage.h"

namespace qwfuzz {

namespace {

// Answers each message with OK for as long as it lives. The constructor installs the object and
// remembers the presenter before it, and the destructor puts that one back, so objects of this
// type must be destroyed in the reverse order of their making.
class AnswerOk : public QWmessagePresenter {
public:
    AnswerOk() : previous_(QWsetMessagePresenter(this)) {}
    ~AnswerOk() override { QWsetMessagePresenter(previous_); }
    QWanswer present(const QWmessageRequest&) override { return kAnswerOk; }

private:
    QWmessagePresenter* previous_;
};

// No windows; the duplicate-number dialog answered by turns.
class TextImportHost : public QWtextImportHost {
public:
    explicit TextImportHost(QWqBank& bank) : bank_(bank) {}
    QWqBank& bank() override { return bank_; }
    // The refresh argument is ignored, as there is no window to bring up to date.
    void goToChapter(int position, QWchapterRefresh) override { bank_.readChapter(position); }
    std::unique_ptr<QWbankProgress> openProgress(std::string_view, const char*) override { return nullptr; }
    // Four answers in rotation: the first three calls give options 0, 1 and 2, the fourth returns
    // false, and the fifth starts over. asked_ belongs to the host, so each import begins at
    // option 0 and the same input gives the same answers.
    bool askDuplicate(const QWduplicateQuestion& q, QWduplicateAnswer& a) override {
        const int turn = asked_++ % 4;
        if (turn == 3) return false;
        a.option = static_cast<QWduplicateOption>(turn);
        // A number other than the one in conflict, from 1 to 400 for a number of zero or more: 5
        // gives 6, and 400 wraps to 1.
        a.number = q.number % 400 + 1;
        return true;
    }

private:
    QWqBank& bank_;
    int asked_ = 0;
};

// The bank's two files, made once.
const std::pair<std::string, std::string>& templateBank() {
    // The lambda runs on the first call only; later calls return the same bytes. The bank is
    // closed before its files are read back, and both are removed once their bytes are in memory.
    static const std::pair<std::string, std::string> files = [] {
        const std::string path = scratchFile("import-template.1");
        QWqBank bank(nullptr);
        bank.setDefaults();
        std::string p = path;
        require(bank.create(p), "the bank could not be created");
        require(bank.open(p, QWbankOpen::Quiet) && bank.loadChapterList(), "the new bank does not open");
        QWfillOptions options;
        options.chapters = 1;
        options.questions = 2;
        std::string problem;
        require(QWfillBank(bank, options, &problem), "the bank could not be filled");
        bank.close();
        std::pair<std::string, std::string> bytes{readWhole(path), readWhole(QWbankFilePath(path, "i"))};
        removeFile(path);
        removeFile(QWbankFilePath(path, "i"));
        return bytes;
    }();
    return files;
}

}  // namespace

int textImport(const uint8_t* data, size_t size) {
    startEngine();
    const std::string path = scratchFile("import.1");
    const std::string text = scratchFile("import.txt");
    // Each input starts from a fresh copy of the template, so one import cannot build on what an
    // earlier one left.
    writeWhole(path, templateBank().first);
    writeWhole(QWbankFilePath(path, "i"), templateBank().second);
    writeWhole(text, std::string_view(reinterpret_cast<const char*>(data), size));
    {
        // Declared ahead of the bank and the importer, so it is destroyed after them and still
        // answers messages raised while they go away.
        AnswerOk answers;
        QWqBank bank(nullptr);
        require(bank.open(path, QWbankOpen::Quiet) && bank.loadChapterList(), "the bank does not open");
        TextImportHost host(bank);
        QWtextImporter importer(host);
        (void)importer.run(text);
        bank.close();
    }
    // The check works on the path, after the importing bank has been closed and its block left.
    QWbankImage image;
    require(QWverifyBank(path, &image).empty(), "the import left the bank unsound");
    {
        QWqBank bank(nullptr);
        require(bank.open(path, QWbankOpen::Quiet) && bank.loadChapterList(), "the bank does not open again");
        for (int c = 0; c < bank.chapterCount(); ++c) {
            bank.readChapter(c);
            // The loop runs over a copy of the question list, so it does not depend on the bank's
            // own list staying put while questions load.
            for (const QWquestionEntry& e : std::vector<QWquestionEntry>(bank.currentQuestions())) {
                QWquestion q(&bank);
                require(q.loadQuestion(e.number), "an imported question does not load");
            }
        }
        bank.close();
    }
    removeFile(path);
    removeFile(QWbankFilePath(path, "i"));
    removeFile(text);
    return 0;
}

}  // namespace qwfuzz
