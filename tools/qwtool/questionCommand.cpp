// qwtool question: a question (or figure) of a bank laid out as the
// printed test lays it out, drawn on pages or written as text.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "content/QWbitMap.h"
#include "content/QWclipboard.h"
#include "content/QWcontentClasses.h"
#include "content/QWeditPage.h"
#include "content/QWfontMenu.h"
#include "content/QWfontReplacer.h"
#include "content/QWplainPage.h"
#include "content/QWqElement.h"
#include "content/QWqItem.h"
#include "content/QWquestion.h"
#include "content/QWrandom.h"
#include "platform/draw/QWdrawBitmap.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkPrinter.h"
#include "platform/draw/QWdrawWindow.h"
#include "resources/GkMenus.h"
#include "resources/GkRscArchiver.h"
#include "resources/GkViews.h"
#include "resources/QWpageMetrics.h"
#include "resources/QWprogramResources.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlDevice.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolEscapes.h"
#include "tools/qwtool/docSupport.h"
#include "tools/qwtool/pageScript.h"

namespace {

// The editing page of `question edit`.
constexpr int kEditPageWidth = 640;
// Used both for the popup window's frame and for the page placed at its origin, so window and page
// keep the same size.
constexpr int kEditPageHeight = 480;

// Declared ahead because the command object is built with this function, while every subcommand
// needs the object to print its usage.
int runQuestion(const QWtoolArgs& args);
QWtoolCommand questionCommand{"question",
                              "question text BANK CHAPTER N [--figure] | show BANK CHAPTER N OUT.png|OUT.pdf "
                              "[--figure] [--seed S] | edit BANK CHAPTER N [SCRIPT] [--figure] | "
                              "runs BANK CHAPTER N [--figure]",
                              "lay out a question or figure of a bank and write it as text, draw it on pages, edit "
                              "it on an editing page from a script, or list the style runs of its rich text",
                              runQuestion};

// The parsed words of one request. `out` is filled only for `show`, `seed` counts only when
// `seeded` is true, and the upper limit of `number` depends on `figure`.
struct QuestionRequest {
    std::string bank, chapter, out;
    int number = 0;
    bool figure = false;
    bool seeded = false;
    int16_t seed = 0;
};

// Fills r from the words and returns false without printing, so the callers answer with the usage
// text. args[0] is the subcommand itself, which is why BANK, CHAPTER and N sit at 1 to 3 and OUT,
// for `show` alone, at 4.
bool parseQuestion(const QWtoolArgs& args, bool show, QuestionRequest& r) {
    // Options start after the fixed words: in `show B C 7 p.png --seed 5` the loop begins at index
    // 5, and the seed's value at index 6 is consumed by the ++i below.
    const size_t fixed = show ? 5 : 4;
    if (args.size() < fixed) return false;
    r.bank = args[1];
    r.chapter = args[2];
    if (show) r.out = args[4];
    for (size_t i = fixed; i < args.size(); ++i) {
        if (args[i] == "--figure") {
            r.figure = true;
        } else if (show && args[i] == "--seed" && i + 1 < args.size()) {
            int s = 0;
            // Limited to the int16_t range so that the cast below cannot change the value.
            if (!QWtoolNumber(args[++i], INT16_MIN, INT16_MAX, s)) return false;
            r.seeded = true;
            r.seed = static_cast<int16_t>(s);
        } else {
            return false;
        }
    }
    // N is checked after the options because --figure, which may follow it, decides which maximum
    // applies. Numbers start at 1.
    if (!QWtoolNumber(args[3], 1, r.figure ? kMaxFigureNumber : kMaxQuestionNumber, r.number)) return false;
    return true;
}

// Loads the question or figure; false with the exit code set.
bool load(QWqBank& bank, QWquestion& q, const QuestionRequest& r, int& exitCode) {
    const std::string what = std::string(r.figure ? "figure " : "question ") + std::to_string(r.number);
    // These are the kind values under which the bank's list of unreadable items records figures
    // and questions.
    const int kind = r.figure ? 13 : 12;
    // The chapter is compared as well as kind and number, so an unreadable item with the same
    // number in another chapter does not count.
    auto listedUnreadable = [&] {
        for (const QWqBank::UnreadableItem& u : bank.unreadableItems())
            if (u.kind == kind && u.number == r.number && u.chapterId == bank.currentChapterId()) return true;
        return false;
    };
    const bool present = r.figure ? bank.figurePosition(r.number) >= 0 : bank.questionPosition(r.number) >= 0;
    // Separates two failures: an item neither present nor listed as unreadable does not exist in
    // the chapter, while a listed one falls through to the "cannot be read" message below.
    if (!present && !listedUnreadable()) {
        exitCode = QWtoolFail("chapter " + r.chapter + " has no " + what);
        return false;
    }
    // An item that cannot be read stays as it is in a bank opened only to be
    // read; otherwise the bank deletes it as it is read (the program's own
    // rule).  Either way it comes back as a new, empty one, never shown.
    if (!present || !(r.figure ? q.loadFigure(r.number) : q.loadQuestion(r.number)) || q.isNew()) {
        exitCode = QWtoolFail(what + " cannot be read; " +
                              (bank.readOnly() ? "it stays in the bank as it is" : "the bank deleted it"));
        return false;
    }
    return true;
}

int text(const QWtoolArgs& args) {
    QuestionRequest r;
    if (!parseQuestion(args, false, r)) return QWtoolUsage(questionCommand);
    // The order of these locals matters: they are destroyed in reverse, so q goes before the bank
    // it points to, and both go before the engine and the memory object.
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine could not be started");
    QWqBank bank(QWtoolBankHost());
    int exitCode = 0;
    if (!QWtoolOpenChapter(bank, r.bank, r.chapter, exitCode, QWbankOpen::ReadOnly)) return exitCode;
    QWquestion q(&bank);
    if (!load(bank, q, r, exitCode)) return exitCode;
    // The layout has to come before writeText. The port is null because this path has no drawing
    // surface.
    if (r.figure)
        q.layoutFigureOrHeader(nullptr);
    else
        q.layoutQuestion(r.number, kLayoutStoredAnswer, nullptr);
    std::string out;
    q.writeText(kPartAll, out, 0);
    // The pointer comes from one conversion and the length from a second, equal one; both
    // temporaries last until the full expression ends, after fwrite has returned.
    std::fwrite(QWtoolToTerminal(out).data(), 1, QWtoolToTerminal(out).size(), stdout);
    bank.close();
    return 0;
}

// Each style run of each rich-text item: element, item, start, end, face,
// size in points and whether it is raised or lowered.
int runs(const QWtoolArgs& args) {
    QuestionRequest r;
    if (!parseQuestion(args, false, r)) return QWtoolUsage(questionCommand);
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine could not be started");
    QWqBank bank(QWtoolBankHost());
    int exitCode = 0;
    if (!QWtoolOpenChapter(bank, r.bank, r.chapter, exitCode, QWbankOpen::ReadOnly)) return exitCode;
    QWtoolUseBankFont(bank);
    QWquestion q(&bank);
    if (!load(bank, q, r, exitCode)) return exitCode;
    for (int e = 0; e < q.elementCount(); ++e) {
        const QWqElement* element = q.getElement(e);
        for (int i = 0; element != nullptr && i < element->itemCount(); ++i) {
            const QWqItem* item = element->getItem(i);
            // Skipped items still use up their index, so the item numbers printed can have gaps.
            if (item == nullptr || item->pieceKind() != kPieceRichText || item->document() == nullptr) continue;
            for (const QWtextRun& run : QWfontReplacer::runsOf(item->document())) {
                // Sizes are 16.16 fixed point: the high half holds whole points and the low half
                // the fraction. For 0xA8000 the high half is 10 and the low half 0x8000, or 0.5,
                // which snprintf writes as "0.50"; skipping its first character and appending
                // gives "10.50". Whole sizes get no decimals.
                std::string size = std::to_string(run.size >> 16);
                if ((run.size & 0xFFFF) != 0) {
                    char fraction[16];
                    std::snprintf(fraction, sizeof fraction, "%.2f", (run.size & 0xFFFF) / 65536.0);
                    size += fraction + 1;
                }
                std::printf("run %d %d %d %d %s %s %s\n", e, i, run.start, run.end,
                            QWtoolQuoted(run.face).c_str(), size.c_str(),
                            run.superscript ? "super" : run.subscript ? "sub" : "plain");
            }
        }
    }
    bank.close();
    return 0;
}

// Draws the question on Letter pages with the bank's margins: a PDF of every
// printed page through the printer surface, or a 96-dpi PNG of the first.
int show(const QWtoolArgs& args) {
    QuestionRequest r;
    if (!parseQuestion(args, true, r)) return QWtoolUsage(questionCommand);
    // The name needs at least one character before the extension, and the comparison is
    // case-sensitive, so "a.PDF" gets the usage text.
    const bool pdf = r.out.size() > 4 && r.out.substr(r.out.size() - 4) == ".pdf";
    const bool png = r.out.size() > 4 && r.out.substr(r.out.size() - 4) == ".png";
    if (!pdf && !png) return QWtoolUsage(questionCommand);
    // Must be set before gk::start(), since Qt picks its platform plugin when the application
    // starts. The 1 overwrites any value already in the environment; the offscreen plugin needs no
    // display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gk::start();
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine could not be started");
    QWqBank bank(QWtoolBankHost());
    int exitCode = 0;
    if (!QWtoolOpenChapter(bank, r.bank, r.chapter, exitCode, QWbankOpen::ReadOnly)) return exitCode;
    const QWlayoutRecord& l = bank.header().layout;

    QWpageMetrics metrics;
    metrics.setScreenResolution(96);
    // Only one of the two is filled, depending on the extension. Both are declared ahead of the
    // port and the question, which work on them, and so outlive them.
    std::unique_ptr<GkPrinter> printer;
    std::unique_ptr<QWbitMap> bitmap;
    QWdrawTarget target;
    if (pdf) {
        GkPrintSettings settings;
        settings.pdfFile = r.out;
        printer = std::make_unique<GkPrinter>(settings, "question");
        if (!printer->connected()) return QWtoolFail("cannot write " + r.out);
        const qwdraw::PageMetrics m = printer->metrics();
        // The printable area is passed as a width and height, the paper as four edges, all at the
        // printer's own resolution.
        metrics.setPrinterPage(m.printable.right - m.printable.left, m.printable.bottom - m.printable.top,
                               {m.paper.left, m.paper.top, m.paper.right, m.paper.bottom}, m.dpiX);
        target = QWdrawTarget(*printer, metrics);
    } else {
        // No printer takes part in a PNG, so its page, paper and resolution are given as zero.
        metrics.setPrinterPage(0, 0, {}, 0);
        // Letter paper at 96 dpi: 8.5 x 96 = 816 and 11 x 96 = 1056.
        bitmap = std::make_unique<QWbitMap>(816, 1056, GkBitDepth::Screen);
        if (!bitmap->hasImage()) return QWtoolFail("cannot make the page");
        target = QWdrawTarget(*bitmap, metrics);
    }
    GkPort port;
    if (!(pdf ? port.openOn(*printer) : port.openOn(*bitmap))) return QWtoolFail("cannot draw on " + r.out);
    if (png) port.clear();
    QWquestion q(&bank, target);
    if (!load(bank, q, r, exitCode)) return exitCode;
    // Only the low three bits of the stored style reach the font; a stored 11, for example,
    // becomes 3.
    port.setFont(GkFont(l.numberFont.view(), l.numberFontSize, l.numberFontStyle & 7));
    // Seeding has to precede the layout. Only a seeded question is laid out with kLayoutScramble;
    // without --seed the flags are 0, and a figure's layout takes no flags at all.
    if (r.seeded) QWrandom::seedStored(r.seed);
    if (r.figure)
        q.layoutFigureOrHeader(&port);
    else
        q.layoutQuestion(r.number, r.seeded ? kLayoutScramble : 0, &port);

    // The text area of each page, in the device's pixels.
    const int32_t printableTop = pdf ? metrics.printablePage().top : 0;
    const QWpageRect& paper = metrics.paperPage();
    const int32_t top = q.toTarget(metrics.thousandthsToScreen(l.topMargin)) - printableTop;
    // Measured up from the paper's lower edge and then shifted like `top`: with a paper bottom of
    // 3300, a margin of 300 and a printable top of 50 it is 2950.
    const int32_t bottom = paper.bottom - q.toTarget(metrics.thousandthsToScreen(l.bottomMargin)) - printableTop;
    // For a PNG the printer pointer is null, and the page count printed at the end is then a fixed
    // 1.
    QWplainPage page(top, bottom, printer.get());
    vlDevice device{};
    vlOpenDevice(&vlMainGlobals, nullptr, port.context(), &device);
    q.setDrawEnabled(true);
    const int32_t used = q.drawElements(kPartAll, port, &device, page, 0, 0);
    // The device was opened on the port's context, so it is closed before the port.
    vlCloseDevice(&vlMainGlobals, &device);
    port.close();
    if (pdf) {
        if (!printer->endDocument()) return QWtoolFail("cannot finish " + r.out);
    } else {
        gk::syncImage(*bitmap);
        if (!qwdraw::writeBitmapPng(gk::deviceBitmap(*bitmap), r.out)) return QWtoolFail("cannot write " + r.out);
    }
    bank.close();
    // A negative result counts as a failure only for a PDF, and is reported only after the
    // document has been ended and the bank closed.
    if (used < 0 && pdf) return QWtoolFail("drawing stopped");
    std::printf("pages %d\n", pdf ? page.pages() : 1);
    return 0;
}

// Edits question (figure) N, or a new one, on a 640 x 480 editing page,
// replaying the script's actions on it; the bank changes only on `save`.
int edit(const QWtoolArgs& args) {
    // Checked first because the iterator args.begin() + 4 below is valid only when there are at
    // least four words.
    if (args.size() < 4) return QWtoolUsage(questionCommand);
    QuestionRequest r;
    std::string scriptPath;
    QWtoolArgs words(args.begin(), args.begin() + 4);
    // Splits the script path from the words parseQuestion understands, so the two may come in
    // either order: `edit B C 3 s.txt --figure` gives the words `edit B C 3 --figure` and the path
    // s.txt. A second path is a usage error.
    for (size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "--figure")
            words.push_back(args[i]);
        else if (scriptPath.empty())
            scriptPath = args[i];
        else
            return QWtoolUsage(questionCommand);
    }
    if (!parseQuestion(words, false, r)) return QWtoolUsage(questionCommand);
    std::string script, error;
    if (!readScript(scriptPath, &script, &error)) return QWtoolFail(error);
    std::vector<PageStep> steps;
    // The whole script is parsed before the bank is opened, so a mistake in its last line still
    // leaves the bank untouched.
    if (!parsePageScript(script, &steps, &error)) return QWtoolFail(error + "; nothing done");

    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gk::start();
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine could not be started");
    QWregisterContentClasses();
    QWqBank bank(QWtoolBankHost());
    int exitCode = 0;
    // The other subcommands pass ReadOnly here; this one keeps the default mode because a script
    // can save.
    if (!QWtoolOpenChapter(bank, r.bank, r.chapter, exitCode)) return exitCode;

    QWpageMetrics metrics;
    metrics.setScreenResolution(96);
    metrics.setPrinterPage(0, 0, {}, 0);
    // The program's menus, for the check marks `menus` reads.
    std::unique_ptr<GkMenu> menuBar;
    GkRscArchiver archive;
    // The menus are optional: if the resource file does not open, menuBar stays null, the page
    // gets no menu bar and the script target carries a null pointer.
    if (openResourceFile(archive, GkArchiver::kRead)) {
        menuBar = gkCast<GkMenu>(archive.getResource("MainMenu", &GkMenu::staticClass()));
        archive.close();
    }
    GkPopupWindow window;
    window.frame().set(0, 0, kEditPageWidth, kEditPageHeight);
    if (!gk::realize(window)) return QWtoolFail("the editing page could not be made");
    gk::show(window);
    std::string out;
    {
        // The page lives in an inner block so that it is gone before the caret is destroyed, the
        // clipboard cleared and the bank closed.
        QWeditPage page(window, GkRectangle::fromSize(0, 0, kEditPageWidth, kEditPageHeight), bank, metrics);
        if (menuBar) {
            QWnumberMainMenu(*menuBar);
            GkPopupMenu* question = menuBar->popup(kMenuQuestion);
            if (GkPopupMenu* fonts = question != nullptr ? question->popup(11) : nullptr)
                QWfillFontMenu(*fonts, &window);
            // The page gets a plain pointer; menuBar keeps ownership and outlives the page because
            // it is declared outside the block.
            page.setMenuBar(menuBar.get());
        }
        if (!page.show(r.figure ? QWeditPage::ItemKind::Figure : QWeditPage::ItemKind::Question, r.number)) {
            bank.close();
            return QWtoolFail("the " + std::string(r.figure ? "figure" : "question") + " cannot be read");
        }
        settlePage();
        PageScriptTarget target{&page, &window, menuBar.get()};
        for (const PageStep& step : steps) {
            // The first step that fails ends the script. Output gathered up to then is still
            // printed, and the code is handed on to the closing of the bank.
            exitCode = runPageStep(target, step, out);
            if (exitCode != 0) break;
        }
    }
    qwdraw::destroyCaret();
    // What the clipboard manager holds was made by the engine that stops now.
    QWclipboard::instance().clear();
    std::fwrite(out.data(), 1, out.size(), stdout);
    // What the script stored is written back at the close.
    return QWtoolCloseBank(bank, exitCode);
}

// Passes the full word list on, subcommand included, which is what the fixed positions in
// parseQuestion rely on.
int runQuestion(const QWtoolArgs& args) {
    if (args.empty()) return QWtoolUsage(questionCommand);
    if (args[0] == "text") return text(args);
    if (args[0] == "show") return show(args);
    if (args[0] == "edit") return edit(args);
    if (args[0] == "runs") return runs(args);
    return QWtoolUsage(questionCommand);
}

}  // namespace
