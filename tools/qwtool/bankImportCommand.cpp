// qwtool bank import: File > Import Text run on a bank from the terminal.
// Every message is printed and answered OK (Cancel for the ids given), the
// duplicate-number dialog is answered as the options say, and the questions
// stored are listed at the end.  An import the disk cut short exits 1.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "content/QWtextImporter.h"
#include "resources/QWmessage.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolEscapes.h"

namespace {

// Runs a text import on a bank with nobody at the keyboard. parseImport fills the options, and
// QWtoolBankImport opens the bank and gives the importer an ImportToolHost, which hands over the
// bank, the prepared duplicate answer and a list for the questions stored. A PrintingPresenter
// takes over the program's messages only while the importer runs. The host outlives the importer,
// so its list is printed after the run, and the bank is closed before the outcome is turned into
// an exit code.
struct ImportOptions {
    std::string bank, file;
    std::set<int> cancelled;
    QWduplicateAnswer duplicates;
};

// Prints each message and answers it.
class PrintingPresenter : public QWmessagePresenter {
public:
    // Installing the presenter hands back the one before it, which the destructor puts back. The
    // set of ids is held by reference, so it must outlive this object.
    explicit PrintingPresenter(const std::set<int>& cancelled)
        : cancelled_(cancelled), previous_(QWsetMessagePresenter(this)) {}
    ~PrintingPresenter() override { QWsetMessagePresenter(previous_); }
    QWanswer present(const QWmessageRequest& r) override {
        std::printf("message %d %s\n", r.stringId, QWtoolQuoted(r.text).c_str());
        std::fflush(stdout);
        // An id given with --cancel has an effect only on a message that offers Cancel; any other
        // set of buttons is answered OK.
        const bool canCancel = r.buttons == QWbuttons::OkCancel || r.buttons == QWbuttons::YesNoCancel;
        return canCancel && cancelled_.count(r.stringId) != 0 ? kAnswerCancel : kAnswerOk;
    }

private:
    const std::set<int>& cancelled_;
    QWmessagePresenter* previous_;
};

class ImportToolHost : public QWtextImportHost {
public:
    ImportToolHost(QWqBank& bank, const QWduplicateAnswer& duplicates) : bank_(bank), duplicates_(duplicates) {}
    QWqBank& bank() override { return bank_; }
    void goToChapter(int position, QWchapterRefresh) override { bank_.readChapter(position); }
    std::unique_ptr<QWbankProgress> openProgress(std::string_view title, const char*) override {
        return std::make_unique<QWtoolProgress>(title);
    }
    bool askDuplicate(const QWduplicateQuestion& question, QWduplicateAnswer& answer) override {
        answer = duplicates_;
        // Works out the number for the printed line only. With question 12 and free number 57,
        // moving prints 12 -> 57, replacing prints 12 -> 12, and a chosen number 40 prints 12 ->
        // 40.
        const int to = answer.option == QWduplicateOption::MoveToUnused ? question.freeNumber
                       : answer.option == QWduplicateOption::Replace    ? question.number
                                                                        : answer.number;
        std::printf("duplicate %s %d -> %d\n", QWtoolToTerminal(currentChapterName()).c_str(), question.number, to);
        return true;
    }
    void questionStored(const QWimportedQuestion& q) override { stored.push_back(q); }

    std::vector<QWimportedQuestion> stored;

private:
    std::string currentChapterName() const {
        // The position can lie outside the chapter list, and the name is then left empty.
        const int c = bank_.currentChapterPosition();
        return c >= 0 && c < static_cast<int>(bank_.chapters().size()) ? bank_.chapters()[static_cast<size_t>(c)].displayName
                                                                      : std::string();
    }

    QWqBank& bank_;
    QWduplicateAnswer duplicates_;
};

bool parseImport(const QWtoolArgs& args, ImportOptions& o) {
    if (args.size() < 3) return false;
    o.bank = args[1];
    o.file = args[2];
    // Options come in pairs of flag and value, so a flag with no value after it is refused.
    // Repeated --cancel ids add up, while a later --duplicates replaces an earlier one.
    for (size_t i = 3; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return false;
        const std::string& value = args[i + 1];
        int n = 0;
        if (args[i] == "--cancel") {
            if (!QWtoolNumber(value, 1, 65535, n)) return false;
            o.cancelled.insert(n);
        } else if (args[i] == "--duplicates") {
            if (value == "move") {
                o.duplicates = {QWduplicateOption::MoveToUnused, 0};
            } else if (value == "replace") {
                o.duplicates = {QWduplicateOption::Replace, 0};
            } else if (QWtoolNumber(value, 1, QWtextImporter::kHighestQuestion, n)) {
                o.duplicates = {QWduplicateOption::MoveToNumber, n};
            } else {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int QWtoolBankImport(const QWtoolArgs& args) {
    ImportOptions options;
    if (!parseImport(args, options)) return -1;
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine could not be started");
    QWqBank bank(QWtoolBankHost());
    int exitCode = 0;
    if (!QWtoolOpenBank(bank, options.bank, exitCode)) return exitCode;
    // A negative stored chapter is raised to 0, so the import starts from the first position.
    bank.readChapter(std::max<int>(bank.header().currentChapter, 0));
    ImportToolHost host(bank, options.duplicates);
    QWimportOutcome outcome = QWimportOutcome::Ended;
    {
        PrintingPresenter presenter(options.cancelled);
        QWtextImporter importer(host);
        outcome = importer.run(options.file);
        // A run that failed part of the way still prints how many questions it took in.
        if (outcome != QWimportOutcome::FileNotOpened) std::printf("imported %d\n", importer.imported());
    }
    for (const QWimportedQuestion& q : host.stored)
        std::printf("question %s %d type %d keyword %d difficulty %d scramble %d choices %d\n",
                    QWtoolToTerminal(q.chapter).c_str(), q.number, q.type, q.keyWord, q.difficulty, q.scramble,
                    q.choices);
    // The status is looked at after closing, so that an error met while closing is reported too.
    bank.close();
    if (outcome == QWimportOutcome::FileNotOpened) return QWtoolFail("cannot open " + options.file);
    if (bank.status() != 0) return QWtoolFail("cannot close " + options.bank + " " + QWstatusNote(bank.statusWord()));
    // The message printed named the cause.
    if (outcome == QWimportOutcome::Failed) return QWtoolFail("the import of " + options.file + " did not finish");
    return 0;
}
