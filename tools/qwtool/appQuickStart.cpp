/*
 * Runs the question selection window and the test header window from script lines, and reports an
 * assistant window's step and marks. The constructor puts its handler in front of the driver's
 * earlier one, which still gets the windows not recognised here. Each of the two windows has its
 * own loop that reads lines while the window is modal: commonLine tries the shared verbs first,
 * then the loop tries the window's own. The shared `finished` flag decides the outcome line
 * printed at the end. A line nobody takes throws an error with its line number.
 */
#include "tools/qwtool/appQuickStart.h"

#include <sstream>

#include "app/QWAppView.h"
#include "app/QWassistant.h"
#include "app/headerDlog.h"
#include "app/selectQdlog.h"
#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkTimer.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "selection/QWgridView.h"
#include "selection/QWtableView.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolEscapes.h"
#include "tools/qwtool/QWwindowGeometry.h"
#include "tools/qwtool/appChapterViews.h"
#include "tools/qwtool/pageScript.h"

QWappQuickStartScript::QWappQuickStartScript(QWscript& script, QWdialogDriver& driver, Output output)
    : script_(script), driver_(driver), output_(std::move(output)), previous_(driver.otherWindow()) {
    // previous_ was read in the initializer list, before this call replaces the handler; taking it
    // later would make the handler call itself.
    driver_.setOtherWindow([this](GkWindow* window) { windowInFront(window); });
    driver_.setDialogLine([this](GkDialog& dialog, const std::string& line) { return assistantLine(dialog, line); });
}

QWappQuickStartScript::~QWappQuickStartScript() {
    // Both handlers capture `this`, so they are taken away here; the window handler goes back to
    // the one found at construction.
    driver_.setDialogLine({});
    driver_.setOtherWindow(previous_);
}

bool QWappQuickStartScript::assistantLine(GkDialog& dialog, const std::string& line) {
    auto* window = dynamic_cast<assistantDlgParent*>(&dialog);
    // False leaves the line to the driver, both for other dialogs and for other verbs in an
    // assistant window.
    if (window == nullptr || line != "assistant") return false;
    // The line lists the current step and one mark for each step, such as `assistant NT step 2
    // marks 1 1 0 0 0` with five steps.
    std::string shown = std::string("assistant ") + (dynamic_cast<assistantDlgNT*>(window) != nullptr ? "NT" : "NQ") +
                        " step " + std::to_string(window->currentStep()) + " marks";
    for (int k = 0; k < assistantDlgParent::kSteps; ++k) shown += " " + std::to_string(window->step(k).done);
    output_(shown);
    return true;
}

void QWappQuickStartScript::refuse(const std::string& line, const std::string& why) const {
    throw QWscriptError("line " + std::to_string(script_.lineNumber()) + ": \"" + line + "\": " + why);
}

void QWappQuickStartScript::windowInFront(GkWindow* window) {
    if (auto* select = dynamic_cast<selectQdlog*>(window)) return driveSelect(*select);
    if (auto* header = dynamic_cast<headerDlog*>(window)) return driveHeader(*header);
    if (previous_) return previous_(window);
    // With no earlier handler the window's modal run is ended, since nothing here would give it
    // lines.
    GkNotifier::notifier().endModal(window);
}

void QWappQuickStartScript::opened(GkWindow& window, const std::string& name) {
    output_("dialog " + name + " " + QWtoolQuoted(gk::text(window)));
    for (const std::string& f : QWdialogDriver::fieldLines(window)) output_(f);
}

bool QWappQuickStartScript::commonLine(GkWindow& window, const std::string& verb, const std::string& line,
                                       std::istringstream& words, bool& finished) {
    // True tells the caller that the line is used up, even when it only printed `grey`. False
    // means the caller must try its own verbs, with `words` standing just after the verb.
    if (verb == "fields") {
        for (const std::string& f : QWdialogDriver::fieldLines(window)) output_(f);
        return true;
    }
    if (verb == "geometry") {
        for (const std::string& g : QWgeometryLines(window)) output_(g);
        return true;
    }
    if (verb == "png") {
        std::string path;
        if (!(words >> path) || !gk::saveScreenshot(window, path)) refuse(line, "a file that can be written");
        return true;
    }
    if (verb == "wait") {
        std::string w;
        int ms = 0;
        if (!(words >> w) || !QWtoolNumber(w, 0, 3600000, ms)) refuse(line, "a time in milliseconds");
        // Work already pending runs before the clock moves, and what the advanced clock brings due
        // runs after it, so the next line finds both done.
        GkNotifier::notifier().dispatchPending();
        GkTimer::advanceClock(static_cast<uint32_t>(ms));
        GkNotifier::notifier().dispatchPending();
        return true;
    }
    if (verb != "select" && verb != "click") return false;
    // `click X Y` is the page's.
    const std::streampos at = words.tellg();
    std::string name, rest;
    words >> name;
    GkWindow* w = name.empty() ? nullptr : window.findChildByName(name);
    if (w == nullptr) {
        // The name is given back to the stream. For `click 40 12` no child is called 40, so the
        // read position returns to just after `click` and the page's parser gets both numbers.
        // clear() comes first because a name at the end of the line leaves the stream at its end,
        // and seeking needs a stream that has not failed.
        words.clear();
        words.seekg(at);
        return false;
    }
    if (!w->enabled()) {
        output_("grey " + name);
        return true;
    }
    if (verb == "click") {
        auto* button = gkCast<GkPushButton>(w);
        if (button == nullptr) refuse(line, name + " is no button");
        // Noted before the click, which may close the window and end the caller's loop. Once set
        // it stays set, whatever is clicked later.
        finished = finished || name == "finished";
        gk::click(*button);
        return true;
    }
    auto* combo = gkCast<GkComboBox>(w);
    int i = 0;
    if (combo == nullptr) refuse(line, name + " is no combo box");
    // Entries count from 0, so a combo box with 4 entries takes 0 to 3.
    if (!(words >> rest) || !QWtoolNumber(rest, 0, gk::entryCount(*combo) - 1, i))
        refuse(line, "no entry of that number");
    gk::chooseEntry(*combo, i);
    return true;
}

void QWappQuickStartScript::driveSelect(selectQdlog& window) {
    opened(window, "selectQdlog");
    GkNotifier& n = GkNotifier::notifier();
    bool finished = false;
    std::string line;
    while (n.inModal(&window)) {
        if (!script_.next(line)) {
            // The break leaves the loop even if the window is still modal, so a finished script
            // cannot keep it waiting; the outcome line below is still printed.
            window.closeRequested();
            break;
        }
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (commonLine(window, verb, line, words, finished)) continue;
        const QWgridModel& model = window.model();
        if (verb == "grid") {
            output_("grid " + std::to_string(model.columnCount()) + " " + std::to_string(model.rowCount()) + " " +
                    std::to_string(window.gridWidth()));
            // The current tile is read once before the listing, so exactly the tile with that
            // index is marked as current.
            const int current = window.currentTile();
            for (int t = 0; t < model.tileCount(); ++t) output_(QWtileLine(model, t, t == current));
        } else if (verb == "tile" || verb == "doubletile") {
            // Any cell of the grid, past the last tile too.
            std::string w;
            int cell = 0;
            const int cells = model.rowCount() * model.columnCount();
            if (!(words >> w) || !QWtoolNumber(w, 0, cells - 1, cell)) refuse(line, "no such cell");
            // Cells are numbered along the rows: with 17 columns, cell 20 is row 1, column 3.
            const int row = cell / model.columnCount(), column = cell % model.columnCount();
            if (verb == "tile")
                window.table().moveTo(row, column);
            else
                window.table().doubleClick(row, column);
        } else if (verb == "preview") {
            QWquestion* q = window.shown();
            if (q == nullptr) {
                output_("preview none");
                continue;
            }
            std::string text;
            // The text is taken from the question the window shows, turned into terminal
            // characters, and loses one newline at its end because it goes out as a single output
            // call.
            q->writeText(kPartAll, text, 0);
            std::string shown = QWtoolToTerminal(text);
            if (!shown.empty() && shown.back() == '\n') shown.pop_back();
            output_(shown);
        } else {
            refuse(line, "the selection window in front cannot take it");
        }
    }
    output_(std::string("outcome ") + (finished ? "1" : "0"));
}

void QWappQuickStartScript::driveHeader(headerDlog& window) {
    opened(window, "headerDlog");
    GkNotifier& n = GkNotifier::notifier();
    bool finished = false;
    std::string line;
    while (n.inModal(&window)) {
        if (!script_.next(line)) {
            window.closeRequested();
            break;
        }
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (commonLine(window, verb, line, words, finished)) continue;
        QWquickHeaderView& view = *window.headerView();
        if (verb == "button") {
            std::string w;
            int b = 0;
            if (!(words >> w) || !QWtoolNumber(w, QWeditView::kCut, QWeditView::kSubscript, b))
                refuse(line, "an edit button is 6-13");
            // A missing button and a disabled one are reported alike as grey, and the script goes
            // on.
            GkBitMapButton* button = view.button(b);
            if (button == nullptr || !button->enabled()) {
                output_("grey " + w);
                continue;
            }
            gk::click(*button);
            continue;
        }
        QWquestion* q = view.question();
        // There is no `continue` after this line: `show` is a page verb too, so the same line goes
        // on to the page step below, which prints the page after the editor's state.
        if (verb == "show") {
            const QWchapterEntry* chapter = view.bank().currentChapterEntry();
            output_("editor quickheader item " + std::to_string(view.itemNumber()) + " chapter " +
                    (chapter != nullptr ? std::string(chapter->displayName) : std::string("-")) + " modified " +
                    (q != nullptr && q->modified() ? "1" : "0"));
        }
        if (!isPageVerb(verb)) refuse(line, "the header window in front cannot take it");
        PageStep step;
        // The verb has been read already, so the parser gets it separately and takes only the
        // arguments from `words`.
        if (parsePageStep(verb, words, line, &step) != ScriptLine::Taken) refuse(line, "bad arguments");
        PageScriptTarget target{&view.page(), &window, view.app().menuBar(), true};
        std::string printed;
        const int code = runPageStep(target, step, printed);
        if (!printed.empty() && printed.back() == '\n') printed.pop_back();
        // What the step printed goes out before its code is looked at, so output from a refused
        // step is still seen.
        if (!printed.empty()) output_(printed);
        if (code != 0) refuse(line, "the header window's page cannot take it");
    }
    output_(std::string("outcome ") + (finished ? "1" : "0"));
}
