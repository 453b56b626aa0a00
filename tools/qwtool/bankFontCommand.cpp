// qwtool bank replace-font: the bank-wide change of the question font, run
// as the layout dialog runs it, then the new font written into the header.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "bank/QWqBank.h"
#include "content/QWfontReplacer.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

// Replaces one question font with another throughout a bank and prints a line for each item
// stored. The command checks its arguments, opens the bank and hands QWfontReplacer a
// FontToolHost, through which the replacer reaches the bank, changes chapter, gets its progress
// object and reports stored items. The host only holds a reference to the bank, so the bank must
// outlive it. The header is changed once the replacer is gone.
constexpr int kLargestSize = 999;

class FontToolHost : public QWfontReplaceHost {
public:
    FontToolHost(QWqBank& bank, int stopAfter) : bank_(bank), stopAfter_(stopAfter) {}
    QWqBank& bank() override { return bank_; }
    void goToChapter(int position, QWchapterRefresh) override { bank_.readChapter(position); }
    std::unique_ptr<QWbankProgress> openProgress(std::string_view, const char*) override {
        return std::make_unique<QWtoolStoppingProgress>(stopAfter_);
    }
    void itemStored(QWitemKind kind, int chapter, int number) override {
        // A chapter index outside the bank's list gives an empty name instead of reading past the
        // list.
        const char* name = chapter >= 0 && chapter < bank_.chapterCount()
                               ? bank_.chapters()[static_cast<size_t>(chapter)].displayName
                               : "";
        std::printf("stored %s %s %d\n", kind == QWitemKind::Figure ? "figure" : "question",
                    QWtoolToTerminal(name).c_str(), number);
    }

private:
    QWqBank& bank_;
    int stopAfter_;
};

}  // namespace

int QWtoolBankReplaceFont(const QWtoolArgs& args) {
    if (args.size() != 6 && args.size() != 8) return -1;
    QWquestionFont oldFont{QWtoolToProgram(args[2]), 0};
    QWquestionFont newFont{QWtoolToProgram(args[4]), 0};
    int stopAfter = 0;
    if (!QWtoolNumber(args[3], 1, kLargestSize, oldFont.points) ||
        !QWtoolNumber(args[5], 1, kLargestSize, newFont.points))
        return -1;
    // stopAfter stays 0 when the option is absent. The accepted range starts at 1, so a typed 0 is
    // refused rather than taken for no option.
    if (args.size() == 8 && (args[6] != "--stop-after" || !QWtoolNumber(args[7], 1, 1 << 30, stopAfter))) return -1;
    // The header holds at most 63 characters of a face.
    if (newFont.face.empty() || newFont.face.size() > 63) return -1;

    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine could not be started");
    QWqBank bank(QWtoolBankHost());
    int exitCode = 0;
    if (!QWtoolOpenBank(bank, args[1], exitCode)) return exitCode;
    QWtoolUseBankFont(bank);
    // A negative currentChapter is raised to 0, so the run then starts from the first chapter.
    bank.readChapter(std::max<int>(bank.header().currentChapter, 0));

    QWfontReplacer::Outcome outcome;
    int32_t visited = 0, questions = 0, figures = 0;
    {
        QWtoolMessagePrinter messages;
        FontToolHost host(bank, stopAfter);
        QWfontReplacer replacer(host, oldFont, newFont);
        outcome = replacer.run();
        // The counts are copied out because the replacer ends with this block.
        visited = replacer.visited();
        questions = replacer.questionsStored();
        figures = replacer.figuresStored();
    }
    if (outcome == QWfontReplacer::Outcome::Stopped) std::printf("stopped\n");
    std::printf("visited %d stored %d %d\n", visited, questions, figures);
    // Copied after the run, so header changes made during it are kept. Stopped and Failed outcomes
    // reach this point too.
    QWbankHeader header = bank.header();
    header.layout.questionFont.set(newFont.face);
    // The cast loses nothing, as the size was limited to kLargestSize.
    header.layout.questionFontSize = static_cast<int16_t>(newFont.points);
    const bool written = bank.changeHeader(header).ok();
    bank.close();
    if (!written || bank.status() != 0)
        return QWtoolFail("cannot write " + args[1] + " " + QWstatusNote(bank.statusWord()));
    return outcome == QWfontReplacer::Outcome::Failed ? 1 : 0;
}
