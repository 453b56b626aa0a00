// qwtool print: questions of a chapter printed through the print job (on a
// PDF printer or in the preview), and the print dialogs run from a script.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/printing/PreviewWindow.h"
#include "app/printing/printQbankDlg.h"
#include "app/printing/printTestDlg.h"
#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "platform/draw/QWdrawBitmap.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkPrinter.h"
#include "system/QWsysInfo.h"
#include "print/QWprintJob.h"
#include "resources/GkButtons.h"
#include "selection/QWtest.h"
#include "tools/qwtool/QWdialogDriver.h"
#include "tools/qwtool/QWtoolApp.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolPrint.h"

namespace {

// Declared ahead because the two refer to each other: printCommand holds this function, and the
// function and its subcommands pass printCommand to QWtoolUsage when the arguments don't fit.
int runPrint(const QWtoolArgs& args);
QWtoolCommand printCommand{
    "print",
    "print questions BANK OUT.pdf CHAPTER N... [--test TEST [--version V]] [--pages A-B] [--two-columns] "
    "[--preview DIR] | dialog TEST SCRIPT [--ticks T] | bank-dialog BANK SCRIPT",
    "print questions of a chapter through the print job (on a PDF printer, or as preview pages written as PNG "
    "files), run the test or bank print dialog from a script of a user's actions",
    runPrint};

// --- questions ----------------------------------------------------------------------------------

struct QuestionsRequest {
    // An empty test means that no test is opened, and an empty previewDir selects the printer
    // instead of the preview.
    std::string bank, out, chapter, test, previewDir;
    std::vector<int> numbers;
    // Counted from 1 as typed; questions() subtracts 1 to index the header's versions.
    int version = 1;
    int first = 1, last = 9999;
    bool twoColumns = false;
};

// args[0] is the word "questions", so five arguments are the least: the bank, the output, the
// chapter and one number. Options and numbers may be mixed after that; "3 --two-columns 7" gives
// numbers {3, 7}, in typed order and with repeats kept. An option that lacks its value fails the
// `more` test and falls through to the last branch, where it is read as a question number.
bool parseQuestions(const QWtoolArgs& args, QuestionsRequest& r) {
    if (args.size() < 5) return false;
    r.bank = args[1];
    r.out = args[2];
    r.chapter = args[3];
    bool versionGiven = false;
    for (size_t i = 4; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "--test" && more) {
            r.test = args[++i];
        } else if (a == "--version" && more) {
            if (!QWtoolNumber(args[++i], 1, kTestVersionCount, r.version)) return false;
            versionGiven = true;
        } else if (a == "--pages" && more) {
            if (!QWtoolPageRange(args[++i], r.first, r.last)) return false;
        } else if (a == "--two-columns") {
            r.twoColumns = true;
        } else if (a == "--preview" && more) {
            r.previewDir = args[++i];
        } else {
            int n = 0;
            if (!QWtoolNumber(a, 1, kMaxQuestionNumber, n)) return false;
            r.numbers.push_back(n);
        }
    }
    // A version selects among an opened test's settings, so --version without --test is refused
    // even when it names version 1.
    return !r.numbers.empty() && (!versionGiven || !r.test.empty());
}

// The settings a new test gives its first version.
QWversionRecord newTestVersion() {
    QWtestHeader h;
    QWsetTestDefaults(h, 0);
    return h.versions[0];
}

// Every return before the job begins leaves nothing printed. The bank, the test, the chapter and
// each question number are checked first, so one missing question stops the whole run.
int questions(const QWtoolArgs& args) {
    QuestionsRequest r;
    if (!parseQuestions(args, r)) return QWtoolUsage(printCommand);
    const bool preview = !r.previewDir.empty();
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine did not start");
    GkPrinter::setPdfOutput(r.out);
    QWtoolApp app;
    app.startWindows();
    int exitCode = 0;
    if (!app.openBankFile(r.bank, exitCode)) return exitCode;
    if (!r.test.empty() && !app.openTestFile(r.test, exitCode)) return exitCode;
    QWqBank& bank = app.bank();
    // The typed name goes through QWtoolToProgram for the lookup, while the messages keep it as
    // typed.
    const int position = bank.findChapterByName(QWtoolToProgram(r.chapter));
    if (position < 0) return QWtoolFail("no chapter " + r.chapter + " in " + r.bank);
    // The chapter must be read in before questionPosition can be asked about its questions.
    bank.readChapter(position);
    for (int n : r.numbers)
        if (n > kMaxQuestionNumber || bank.questionPosition(n) < 0)
            return QWtoolFail("no question " + std::to_string(n) + " in chapter " + r.chapter);
    // In memory only: the bank is never written.
    if (r.twoColumns) {
        QWlayoutRecord layout = bank.header().layout;
        layout.twoColumns = 1;
        bank.setLayout(layout);
    }

    // The page range reaches the run through this object, not through a call on the job. It is
    // declared outside the job's block, so it lives for as long as the job does.
    QWtoolPrintDialogAnswer answer(r.out, r.first, r.last);
    std::unique_ptr<QWtoolPreviewPages> pages;
    if (preview) pages = std::make_unique<QWtoolPreviewPages>(r.previewDir);
    int firstShown = 1, lastShown = 0;
    {
        // The block ends the job's life before the page files are checked and the application
        // closes; only the two page numbers are carried out of it.
        QWprintJob job(app);
        job.setRunMode(preview ? kPrintPreview : kPrintPrinter);
        // With --version 3 this takes index 2. Without a test the version is still 1, so index 0
        // goes with the default settings.
        job.chooseVersion(r.version - 1,
                          app.openTest() != nullptr ? app.openTest()->header().versions[r.version - 1] : newTestVersion());
        // endOutput is called on the failure path as well, so each beginOutput is paired with one.
        if (!job.beginOutput()) {
            job.endOutput();
            return QWtoolFail("the print run did not start");
        }
        const bool finished = job.printChapterQuestions(r.numbers);
        if (finished && job.runState() == kRunNext && preview) job.showLastPreviewPage();
        // The first page out is the later of the version's own first page and the start of the
        // requested range. With firstPage 5, a range from 1 and a final page number of 7, the
        // lines read "page 1 number 5" to "page 3 number 7", then "pages 3". If the range starts
        // past the last page, the loop prints nothing and the count is 0.
        firstShown = std::max<int>(job.versionSettings().firstPage, job.rangeFirstPage());
        lastShown = job.pageNumber();
        job.endOutput();
    }
    if (pages && pages->failed()) return QWtoolFail("cannot write the pages into " + r.previewDir);
    int k = 0;
    for (int p = firstShown; p <= lastShown; ++p) std::printf("page %d number %d\n", ++k, p);
    std::printf("pages %d\n", k);
    return app.close(0);
}

// --- the dialogs ----------------------------------------------------------------------------

uint32_t gFixedTicks = 0;
// A plain function without arguments, as the tick source needs; the value reaches it through the
// global that testDialog sets beforehand.
uint32_t fixedTicks() {
    return gFixedTicks;
}

// Runs a dialog under the driver; the exit code.
int driveDialog(const std::string& scriptPath, const std::function<int(QWscript&)>& run) {
    // Script errors thrown while the dialog runs end here as an exit code, after unwinding has
    // destroyed the dialog and its driver. A nonzero code from run is returned at once; otherwise
    // a line still unread is an error, since the dialog has closed and nothing is left to act on
    // it.
    QWscript script;
    std::string error;
    if (!script.load(scriptPath, &error)) return QWtoolFail(error);
    try {
        const int code = run(script);
        if (code != 0) return code;
        std::string line;
        if (script.next(line))
            return QWtoolFail("line " + std::to_string(script.lineNumber()) + ": \"" + line +
                              "\": no window is in front");
        return 0;
    } catch (const QWscriptError& e) {
        return QWtoolFail(e.what());
    }
}

int testDialog(const QWtoolArgs& args) {
    if (args.size() != 3 && !(args.size() == 5 && args[3] == "--ticks")) return QWtoolUsage(printCommand);
    bool fixed = false;
    if (args.size() == 5) {
        char* end = nullptr;
        const unsigned long long t = std::strtoull(args[4].c_str(), &end, 10);
        // Rejects text without digits, trailing characters such as "12x", and values over
        // 4294967295, which the cast would otherwise cut down.
        if (end == args[4].c_str() || *end != 0 || t > UINT32_MAX) return QWtoolUsage(printCommand);
        gFixedTicks = static_cast<uint32_t>(t);
        fixed = true;
    }
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine did not start");
    QWtoolApp app;
    app.startWindows();
    int exitCode = 0;
    if (!app.openTestFile(args[1], exitCode)) return exitCode;
    // Installed only around the dialog, after the test is open. Script errors come back from
    // driveDialog as a code, so they still reach the line that resets the source.
    if (fixed) qwsys::setTickSource(fixedTicks);
    const int code = driveDialog(args[2], [&](QWscript& script) {
        QWdialogDriver driver(script);
        printTestDlg dialog(app, nullptr);
        if (!dialog.loaded()) return QWtoolFail("the dialog could not be shown");
        const int outcome = dialog.run();
        // Only an outcome of preview or print saves the test; any other leaves it unsaved and
        // still counts as success.
        if ((outcome == kPrintPreview || outcome == kPrintPrinter) && !app.saveTest())
            return QWtoolFail("the test was not saved");
        return 0;
    });
    if (fixed) qwsys::setTickSource(nullptr);
    return app.close(code);
}

void settingsLines(const QWbankPrintSettings& s) {
    // Taking long lets fields of different integer types share one format.
    auto line = [](const char* name, long value) { std::printf("%s %ld\n", name, value); };
    line("rangeMode", s.rangeMode);
    line("fromChapter", s.fromChapter);
    line("toChapter", s.toChapter);
    line("answerMode", s.answerMode);
    line("startPage", s.startPage);
    line("figuresAtEnd", s.figuresAtEnd);
    line("headerFirstPageOnly", s.headerFirstPageOnly);
    line("footerFirstPageOnly", s.footerFirstPageOnly);
    line("printStatistics", s.printStatistics);
    line("printKeyWordInfo", s.printKeyWordInfo);
    line("printFigureInfo", s.printFigureInfo);
    std::printf("headerText %s\n", QWtoolToTerminal(s.headerText).c_str());
    std::printf("footerText %s\n", QWtoolToTerminal(s.footerText).c_str());
}

int bankDialog(const QWtoolArgs& args) {
    if (args.size() != 3) return QWtoolUsage(printCommand);
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine did not start");
    QWtoolApp app;
    app.startWindows();
    int exitCode = 0;
    if (!app.openBankFile(args[1], exitCode)) return exitCode;
    // Declared outside the lambda so that it outlives the dialog and can be printed once the
    // dialog is gone.
    QWbankPrintSettings settings;
    return driveDialog(args[2], [&](QWscript& script) {
        {
            // The inner block destroys the dialog, then the driver, before the settings are
            // printed and the application closes.
            QWdialogDriver driver(script);
            printQbankDlg dialog(app, settings, nullptr);
            if (!dialog.loaded()) return QWtoolFail("the dialog could not be shown");
            static_cast<void>(dialog.run());  // the dialog's outcome is printed by the driver
        }
        settingsLines(settings);
        return app.close(0);
    });
}

// The subcommands get the whole argument list, so their own arguments start at index 1. The last
// argument of setenv is 0, which keeps a platform already chosen in the environment.
int runPrint(const QWtoolArgs& args) {
    if (args.empty()) return QWtoolUsage(printCommand);
    // The windows run offscreen (before anything starts the window system).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (args[0] == "questions") return questions(args);
    if (args[0] == "dialog") return testDialog(args);
    if (args[0] == "bank-dialog") return bankDialog(args);
    return QWtoolUsage(printCommand);
}

}  // namespace
