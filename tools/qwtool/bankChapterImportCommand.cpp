// qwtool bank import-chapters: Chapter > Import run on a bank from the
// terminal.  Each chapter named is planned as the import dialog plans it
// (under its own number, or under another one checked as the duplicate
// dialog checks it), then the plan is imported; every message is printed
// and answered OK.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "content/QWchapterImporter.h"
#include "content/QWchapterPlan.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolEscapes.h"

namespace {

// The command line once parsed. A stopAfter of 0 means that --stop-after was not given, since the
// option itself takes 1 or more.
struct Options {
    std::string bank, other;
    std::vector<std::string> chapters;  // CH or CH=NEW
    bool names = true;
    int stopAfter = 0;
};

// args[0] is the verb, so the shortest valid line has four words: verb, bank, other bank and one
// chapter. Options and chapters may come in any order after the two banks.
bool parse(const QWtoolArgs& args, Options& o) {
    if (args.size() < 4) return false;
    o.bank = args[1];
    o.other = args[2];
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--no-names") {
            o.names = false;
        } else if (args[i] == "--stop-after") {
            // The increment steps over the option's value, so the loop does not read it as a
            // chapter.
            if (i + 1 >= args.size() || !QWtoolNumber(args[++i], 1, 1 << 30, o.stopAfter)) return false;
        } else if (!args[i].empty() && args[i][0] != '-') {
            o.chapters.push_back(args[i]);
        } else {
            return false;
        }
    }
    // Four words can still name no chapter, as when the last one is --no-names.
    return !o.chapters.empty();
}

// What the importer needs from an application, done for the terminal: it reads chapters in the
// target bank and prints each event as a line. It holds the bank by reference, so the bank must
// outlive it.
class ToolHost : public QWchapterImportHost {
public:
    ToolHost(QWqBank& bank, int stopAfter) : bank_(bank), stopAfter_(stopAfter) {}
    QWqBank& bank() override { return bank_; }
    // The refresh argument is unused, as there is no window to bring up to date.
    void goToChapter(int position, QWchapterRefresh) override { bank_.readChapter(position); }
    std::unique_ptr<QWbankProgress> openProgress(std::string_view, const char*) override {
        return std::make_unique<QWtoolStoppingProgress>(stopAfter_);
    }
    void nameMapped(bool keyWord, int from, int to) override {
        std::printf("%s %d -> %d\n", keyWord ? "keyword" : "difficulty", from, to);
    }
    void chapterImported(const std::string& name, int figures, int questions) override {
        std::printf("chapter %s figures %d questions %d\n", QWtoolToTerminal(name).c_str(), figures, questions);
    }
    void itemSkipped(const std::string& sourceChapter, QWitemKind kind, int number) override {
        std::printf("skipped %s %s %d\n", QWtoolToTerminal(sourceChapter).c_str(),
                    kind == QWitemKind::Figure ? "figure" : "question", number);
    }

private:
    QWqBank& bank_;
    int stopAfter_;
};

// Plans one chapter; false (the reason printed) when the plan refuses it.
bool planChapter(const std::string& spec, const QWqBank& source, QWchapterPlan& plan, std::vector<bool>& marked,
                 std::vector<std::string>& lines, int& questions) {
    // Without `=` eq is npos and the substr below takes the whole word. `3=5.B` gives the source
    // chapter 3, and after the `=` the number 5 and the suffix B.
    const size_t eq = spec.find('=');
    const std::string name = QWtoolToProgram(spec.substr(0, eq));
    const int position = source.findChapterByName(name);
    if (position < 0) return QWtoolFail("the other bank has no chapter " + spec.substr(0, eq)), false;
    // The mark is kept by the chapter's position in the other bank, so `3=5 3=6` is refused at the
    // second word although the two numbers differ.
    if (marked[static_cast<size_t>(position)]) return QWtoolFail("chapter " + spec.substr(0, eq) + " is planned already"), false;
    if (plan.full()) {
        QWshowMessage(kMsgImportChaptersFull, {}, QWbuttons::Ok, QWicon::Stop);
        return false;
    }
    // The entry starts with the chapter's own number and suffix. Only a word with `=` passes it to
    // check along with the chosen number; otherwise it must be free in the plan and acceptable as
    // it stands.
    QWplanEntry entry{position, source.chapters()[static_cast<size_t>(position)].number, source.chapterSuffix(position)};
    const bool chosen = eq != std::string::npos;
    if (chosen) {
        const std::string as = QWtoolToProgram(spec.substr(eq + 1));
        const size_t dot = as.find('.');
        const QWplanCheck c = plan.check(as.substr(0, dot), dot == std::string::npos ? "" : as.substr(dot + 1), entry);
        if (c.message != 0) {
            QWshowMessage(c.message, {c.params[0], c.params[1], c.params[2], c.params[3]}, QWbuttons::Ok, QWicon::Stop);
            return false;
        }
        if (c.clash) return QWtoolFail("the plan has a chapter " + spec.substr(eq + 1) + " already"), false;
    } else if (plan.has(entry.number, entry.suffix)) {
        return QWtoolFail("the bank has a chapter " + spec + " already: give it another number (" + spec + "=N)"),
               false;
    } else if (!plan.takesAsItIs(entry)) {
        return QWtoolFail("chapter " + spec + " has a number no chapter can hold: give it another (" + spec + "=N)"),
               false;
    }
    // All refusals lie above, so the plan, the mark, the printed line and the question total
    // change together or not at all.
    plan.add(entry);
    marked[static_cast<size_t>(position)] = true;
    lines.push_back(QWchapterPlan::destinationLine(source, entry, chosen));
    questions += source.chapters()[static_cast<size_t>(position)].record.questionCount;
    return true;
}

}  // namespace

// Returns -1 for bad arguments, which makes the caller print the usage; otherwise the result is
// the exit code, 0 after an import that was completed or stopped and a bank that closed well.
int QWtoolBankImportChapters(const QWtoolArgs& args) {
    Options o;
    if (!parse(args, o)) return -1;
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine could not be started");
    QWtoolMessagePrinter messages;
    QWqBank bank(QWtoolBankHost());
    int exitCode = 0;
    if (!QWtoolOpenBank(bank, o.bank, exitCode)) return exitCode;
    // A negative current chapter is raised to 0, so reading starts from the first position.
    bank.readChapter(std::max<int>(bank.header().currentChapter, 0));
    std::unique_ptr<QWqBank> source = QWchapterImporter::openSource(bank, QWtoolBankPath(o.other));
    if (!source) return QWtoolFail("cannot import from " + o.other);

    QWchapterPlan plan;
    plan.start(bank);
    std::vector<bool> marked(source->chapters().size(), false);
    std::vector<std::string> lines;
    int questions = 0;
    // The first chapter refused ends the command. The importer is not made yet, so no chapter has
    // been imported, even if earlier words were planned.
    for (const std::string& spec : o.chapters)
        if (!planChapter(spec, *source, plan, marked, lines, questions)) return 1;
    for (const std::string& line : lines) std::printf("dest %s\n", QWtoolQuoted(QWtoolToTerminal(line)).c_str());
    std::printf("planned %s\n",
                QWtoolQuoted(QWchapterPlan::totalsText(static_cast<int>(lines.size()), questions)).c_str());

    ToolHost host(bank, o.stopAfter);
    QWchapterImporter importer(host, *source);
    QWchapterImporter::Outcome outcome = QWchapterImporter::Outcome::Failed;
    // When mergeNames fails, run is not called and the outcome keeps its starting value, Failed.
    if (importer.mergeNames(o.names)) outcome = importer.run(plan);
    if (outcome == QWchapterImporter::Outcome::Stopped) std::printf("stopped\n");
    // The counts are printed for every outcome, so after a stop or a failure they show how far the
    // import came.
    std::printf("imported %d %d %d\n", importer.chaptersImported(), importer.questionsImported(),
                importer.figuresImported());
    source->close();
    bank.close();
    // Tested only after both banks are closed, so a failed import closes them too.
    if (outcome == QWchapterImporter::Outcome::Failed) return 1;
    if (bank.status() != 0) return QWtoolFail("cannot close " + o.bank + " " + QWstatusNote(bank.statusWord()));
    return 0;
}
