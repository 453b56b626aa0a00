/*
 * Plays a text script against the program's modal windows and reports what they show, one output
 * line per fact. A script object holds the usable lines behind a single cursor, and the dialogs,
 * choosers, message boxes and progress windows take their lines from that cursor in the order they
 * come to the front. Constructing the driver installs it as message presenter and as modal and
 * popup hook, so control arrives from the toolkit, not from a loop here. A dialog is then fed
 * lines until it is no longer modal. A line that does not fit the window in front ends the run
 * with an exception carrying its line number.
 */
#include "tools/qwtool/QWdialogDriver.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <sstream>

#include "dialogs/QWcolorPicker.h"
#include "dialogs/QWprogressWindow.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/gui/GkFont.h"
#include "platform/gui/GkFontSelect.h"
#include "platform/gui/GkLive.h"
#include "system/QWsysFile.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/GkViews.h"
#include "tools/qwtool/QWtoolEscapes.h"
#include "tools/qwtool/QWwindowGeometry.h"

// ---- the script ----

QWscript::QWscript(const std::string& text) {
    split(text);
}

// A path of "-" reads standard input to its end. When a file cannot be read, split() is not
// reached, so lines loaded earlier and the cursor stay as they were.
bool QWscript::load(const std::string& path, std::string* error) {
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else if (qwsys::readWholeFile(path, text, 16 << 20) != qwsys::ReadWhole::kOk) {
        if (error) *error = path + ": cannot be read";
        return false;
    }
    split(text);
    return true;
}

// Replaces the lines held and rewinds the cursor. Numbers count from 1 and include the skipped
// lines, so errors point to the place in the script as written: after a comment and a blank line,
// "click OK" is stored first but with number 3.
void QWscript::split(const std::string& text) {
    lines_.clear();
    position_ = 0;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // getline cuts at the newline and leaves the carriage return of a CRLF file, which would
        // otherwise become part of a path or of a field's text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        // Indentation is looked past for this test but stays in the stored line. A '#' further
        // along is ordinary text, so it can appear in a field's value.
        if (first == std::string::npos || line[first] == '#') continue;
        lines_.emplace_back(number, line);
    }
}

// The line number moves only when a line is handed out, so after the end it still names the last
// line taken.
bool QWscript::next(std::string& line) {
    if (position_ >= lines_.size()) return false;
    lineNumber_ = lines_[position_].first;
    line = lines_[position_++].second;
    return true;
}

// Leaves both cursor and line number alone. A caller that goes on to refuse the line has to take
// it with next() first, or the error would name the line before.
bool QWscript::peek(std::string& line) const {
    if (position_ >= lines_.size()) return false;
    line = lines_[position_].second;
    return true;
}

bool QWscript::atEnd() {
    return position_ >= lines_.size();
}

// ---- what a dialog shows ----

namespace {

// Looks at the window itself and its ancestors, stopping short of top: a control inside a hidden
// container counts as hidden though its own flag is clear, while the dialog's own state does not
// matter.
bool hiddenBelow(const GkWindow& w, const GkWindow& top) {
    for (const GkWindow* p = &w; p != nullptr && p != &top; p = p->parent())
        if (p->hidden()) return true;
    return false;
}

// Returns the kind and state part of a field line, or an empty string for a kind of window that is
// not reported. The combo box test must come before the list box test, because a combo box also
// passes as a list box.
std::string fieldKind(const GkWindow& w) {
    const auto* self = const_cast<GkWindow*>(&w);
    std::string line;
    if (auto* radio = gkCast<GkRadioButton>(self)) {
        line = "radio " + std::to_string(radio->checked() ? 1 : 0) + " " + QWtoolQuoted(radio->text());
    } else if (auto* check = gkCast<GkCheckBox>(self)) {
        line = "check " + std::to_string(check->checked() ? 1 : 0) + " " + QWtoolQuoted(check->text());
    } else if (auto* button = gkCast<GkPushButton>(self)) {
        line = "button " + QWtoolQuoted(button->text());
    } else if (auto* combo = gkCast<GkComboBox>(self)) {
        // A negative index means nothing is selected; the text is then reported as empty and no
        // entry is asked for.
        const int i = gk::selection(*combo);
        line = "combo " + std::to_string(i) + " " + QWtoolQuoted(i >= 0 ? gk::entryText(*combo, i) : std::string());
    } else if (auto* list = gkCast<GkListBox>(self)) {
        line = "list " + std::to_string(gk::selection(*list)) + " " + std::to_string(gk::entryCount(*list));
    } else if (auto* edit = gkCast<GkEditBox>(self)) {
        int a = 0, b = 0;
        gk::textSelection(*edit, a, b);
        line = "edit " + QWtoolQuoted(gk::text(*edit)) + " sel " + std::to_string(a) + " " + std::to_string(b);
    } else if (auto* text = gkCast<GkTextBox>(self)) {
        line = "text " + QWtoolQuoted(gk::text(*text));
    } else if (auto* group = gkCast<GkGroup>(self)) {
        line = "group " + std::to_string(group->current());
    }
    return line;
}

// Walks the tree depth first, a parent before its children, and appends to out. The dialog goes
// along unchanged through the recursion as the limit for hiddenBelow().
void collectFields(const GkWindow& window, const GkWindow& dialog, std::vector<std::string>& out) {
    for (const auto& child : window.children()) {
        const GkWindow& w = *child;
        if (w.hasName()) {
            std::string kind = fieldKind(w);
            if (!kind.empty()) {
                std::string line = "field " + w.name() + " " + kind;
                // The marks come in a fixed order, so output can be compared as text: a default
                // push button that is disabled and hidden ends in " grey hidden default".
                if (!w.enabled()) line += " grey";
                if (hiddenBelow(w, dialog)) line += " hidden";
                if (auto* b = gkCast<GkPushButton>(const_cast<GkWindow*>(&w)); b && b->isDefault()) line += " default";
                if (gk::hasFocus(w)) line += " focus";
                // A group's button with the focus, by its index.
                if (auto* group = gkCast<GkGroup>(const_cast<GkWindow*>(&w)))
                    for (size_t k = 0; k < group->members().size(); ++k)
                        if (group->members()[k] != nullptr && gk::hasFocus(*group->members()[k]))
                            line += " focus " + std::to_string(k);
                out.push_back(line);
                // Entries follow their list's own line directly. A combo box is left out here; its
                // field line already carries the current entry.
                if (auto* list = gkCast<GkListBox>(const_cast<GkWindow*>(&w)); list && !gkCast<GkComboBox>(list)) {
                    // A multiple-selection list marks each entry chosen.
                    const bool multi = gkCast<GkMultiListBox>(list) != nullptr;
                    // For a single-selection list this stays empty and no entry is marked, since
                    // the index in the field line already tells the selection.
                    const std::vector<int> chosen = multi ? gk::selectedEntries(*list) : std::vector<int>{};
                    for (int k = 0; k < gk::entryCount(*list); ++k)
                        out.push_back("entry " + w.name() + " " + std::to_string(k) + " " +
                                      QWtoolQuoted(gk::entryText(*list, k)) +
                                      (std::find(chosen.begin(), chosen.end(), k) != chosen.end() ? " chosen" : ""));
                }
            }
        }
        // Done outside the name test, so named controls inside an unnamed or unreported container
        // are still found.
        collectFields(w, dialog, out);
    }
}

// The whole number a script gives; false when it is none.
bool numberWord(std::istringstream& words, int& out) {
    std::string w;
    if (!(words >> w)) return false;
    char* end = nullptr;
    const long v = std::strtol(w.c_str(), &end, 10);
    // Rejects a word without digits and one with a tail, such as "12x". The bounds also catch the
    // clamped value strtol gives on overflow and keep the cast to int exact. On failure out is
    // untouched, but the word has been consumed.
    if (end == w.c_str() || *end != 0 || v < -1000000 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

std::vector<std::string> QWdialogDriver::fieldLines(const GkWindow& dialog) {
    std::vector<std::string> out;
    collectFields(dialog, dialog, out);
    return out;
}

std::string QWdialogDriver::messageLine(const QWmessageRequest& r) {
    return "message " + std::to_string(r.stringId) + " " + QWtoolQuoted(r.text);
}

// ---- the driver ----

QWdialogDriver::QWdialogDriver(QWscript& script, Output output) : script_(script), output_(std::move(output)) {
    // The presenter and hooks found here are kept for the destructor. The hooks capture this, so
    // the driver must stay at its address while they are installed.
    previousPresenter_ = QWsetMessagePresenter(this);
    previousHook_ = GkNotifier::notifier().setModalHook([this](GkWindow* w) { windowInFront(w); });
    previousPopupHook_ = GkNotifier::notifier().setPopupHook([this](GkWindow* w) { popupShown(w); });
}

// Puts back what the constructor found, so nested drivers have to be destroyed in the reverse
// order of their making.
QWdialogDriver::~QWdialogDriver() {
    // The responders are set to empty ones, and only if answerChoosers() installed them.
    if (choosers_) {
        GkFileSelect::setResponder({});
        GkFontSelect::setResponder({});
    }
    GkNotifier::notifier().setModalHook(std::move(previousHook_));
    GkNotifier::notifier().setPopupHook(std::move(previousPopupHook_));
    QWsetMessagePresenter(previousPresenter_);
}

// An output function gets the line without a newline. On standard output each line is flushed, so
// a reader on a pipe sees it before the program goes on.
void QWdialogDriver::print(const std::string& line) const {
    if (output_) {
        output_(line);
    } else {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
}

// Does not return: callers rely on the throw and use a pointer or index right after the check that
// refuses it.
void QWdialogDriver::refuse(const std::string& line, const std::string& why) const {
    throw QWscriptError("line " + std::to_string(script_.lineNumber()) + ": \"" + line + "\": " + why);
}

// Until this is called, file and font choosers are not answered from the script. The flag also
// makes windowInFront() treat the colour picker as a chooser.
void QWdialogDriver::answerChoosers() {
    choosers_ = true;
    GkFileSelect::setResponder(
        [this](const GkFileRequest& request, std::string& path) { return answerFileChooser(request.title, path); });
    GkFontSelect::setResponder([this](GkFont& font, int) { return answerFontChooser(font); });
}

// Returns false for a cancelled chooser and leaves path alone then.
bool QWdialogDriver::answerFileChooser(const std::string& title, std::string& path) {
    print("chooser " + QWtoolQuoted(title));
    std::string line;
    // The script ended: the chooser is cancelled.
    if (!script_.next(line)) return false;
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb != "choose") refuse(line, "a file chooser is in front");
    // The path is cut from the raw line, not read as a word, so it may contain spaces: in "choose
    // my bank.1" at is 6 and the rest is "my bank.1". The bare word "cancel" is taken as the
    // command, never as a file name.
    const size_t at = line.find("choose") + 6;
    std::string rest = at < line.size() ? line.substr(at + 1) : std::string();
    if (rest.empty()) refuse(line, "a path or cancel is missing");
    if (rest == "cancel") return false;
    path = rest;
    return true;
}

// Takes "font NAME POINTS" with optional styles, as in "font Courier 12 bold italic". The name is
// a single word. The caller's font is assigned after the whole line has been accepted, so a
// refused line leaves it unchanged.
bool QWdialogDriver::answerFontChooser(GkFont& font) {
    print("chooser font");
    std::string line;
    if (!script_.next(line)) return false;
    std::istringstream words(line);
    std::string verb, name;
    words >> verb >> name;
    if (verb != "font") refuse(line, "the font chooser is in front");
    if (name == "cancel") return false;
    // A size of 0: a chooser that gives no size.
    int points = 0;
    if (!numberWord(words, points) || points < 0 || points > 1638) refuse(line, "a point size is missing");
    int style = 0;
    for (std::string w; words >> w;) {
        if (w == "bold")
            style |= GkFont::kBold;
        else if (w == "italic")
            style |= GkFont::kItalic;
        else if (w == "underline")
            style |= GkFont::kUnderline;
        else
            refuse(line, "no style " + w);
    }
    font = GkFont(name, points, style);
    return true;
}

// The caller has already checked the window's type; the reference cast would throw on another. The
// picker is ended through its own buttons, as a user would end it.
void QWdialogDriver::answerColorPicker(GkWindow& window) {
    auto& picker = dynamic_cast<QWcolorPicker&>(window);
    print("chooser color");
    std::string line;
    if (!script_.next(line)) {
        gk::click(*picker.cancelButton());
        return;
    }
    std::istringstream words(line);
    std::string verb, value;
    words >> verb >> value;
    if (verb != "color") refuse(line, "the colour picker is in front");
    if (value == "cancel") {
        gk::click(*picker.cancelButton());
        return;
    }
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(value.c_str(), &end, 16);
    if (value.size() != 6 || *end != 0) refuse(line, "a colour is RRGGBB");
    // RRGGBB as written; the program's colours are 0x00BBGGRR.
    const uint32_t colour = static_cast<uint32_t>((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
    bool found = false;
    for (size_t k = 0; k < QWcolorTable.size(); ++k)
        if (QWcolorTable[k] == colour) {
            const GkRectangle& r = picker.swatch(static_cast<int>(k));
            // Pressed at the swatch's centre, so the picker makes the choice through its own mouse
            // handling. This has to happen before OK is clicked below.
            picker.mouseDown(GkPoint{static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)}, 0);
            found = true;
        }
    if (!found) refuse(line, "the picker has no such colour");
    gk::click(*picker.okButton());
}

// The modal hook. The last branch ends a window that nobody here can answer, since no script line
// could close it.
void QWdialogDriver::windowInFront(GkWindow* window) {
    if (choosers_ && window != nullptr && dynamic_cast<QWcolorPicker*>(window) != nullptr) {
        answerColorPicker(*window);
        return;
    }
    if (auto* dialog = window != nullptr ? gkCast<GkDialog>(window) : nullptr) {
        driveDialog(*dialog);
    } else if (other_) {
        other_(window);
    } else {
        GkNotifier::notifier().endModal(window);
    }
}

// The popup hook; popups other than progress windows are ignored and print nothing.
void QWdialogDriver::popupShown(GkWindow* window) {
    auto* progress = dynamic_cast<QWprogressWindow*>(window);
    if (progress == nullptr) return;
    GkPushButton* button = progress->button();
    print("progress " + QWtoolQuoted(progress->title()) + " button " +
          (button != nullptr ? QWtoolQuoted(gk::text(*button)) : std::string("none")));
    std::string line;
    // The stop line is optional, so it is peeked at first. Any other line, even "stop" with a
    // further word, stays for the window that comes next.
    if (!script_.peek(line)) return;
    std::istringstream words(line);
    std::string verb, rest;
    if (!(words >> verb) || verb != "stop" || (words >> rest)) return;
    static_cast<void>(script_.next(line));  // peeked above: the line is there
    if (button == nullptr) refuse(line, "the progress window has no Stop button");
    gk::click(*button);
}

// Reports the dialog once, then feeds it lines. A message box raised by one of them takes its
// answer from the same cursor, so its answer line stands right after the line that caused it.
void QWdialogDriver::driveDialog(GkDialog& dialog) {
    GkNotifier& n = GkNotifier::notifier();
    // The dialog becomes active (and its field gets the focus) first.
    n.dispatchPending();
    print("dialog " + dialog.name() + " " + QWtoolQuoted(gk::text(dialog)));
    for (const std::string& f : fieldLines(dialog)) print(f);
    std::string line;
    // Tested before a line is taken, so the line after the one that closes the dialog is left for
    // whatever follows.
    while (n.inModal(&dialog)) {
        if (!script_.next(line)) {
            // The script ended with the dialog open: it is cancelled.
            if (scriptEnd_) scriptEnd_(dialog);
            // The callback may have closed the dialog itself; the Escape key must not be sent to
            // it then.
            if (!n.inModal(&dialog)) break;
            gk::pressKey(dialog, 27);
            // A dialog may not close on Escape. Ending it with 0 makes sure the program does not
            // wait on it with no lines left.
            if (n.inModal(&dialog)) dialog.endModal(0);
            break;
        }
        actOnDialog(dialog, line);
    }
    // A closing callback that returns true replaces the outcome line; without one, or when it
    // returns false, the line is printed.
    if (!closing_ || !closing_(dialog)) print("outcome " + std::to_string(dialog.outcome()));
}

// Carries out one line. Commands that report or press a key come first; those after them name a
// control, which is looked up and checked once for all of them.
void QWdialogDriver::actOnDialog(GkDialog& dialog, const std::string& line) {
    std::istringstream words(line);
    std::string verb, name;
    words >> verb;
    if (verb == "fields") {
        for (const std::string& f : fieldLines(dialog)) print(f);
        return;
    }
    if (verb == "geometry") {
        for (const std::string& g : QWgeometryLines(dialog)) print(g);
        return;
    }
    if (verb == "png") {
        std::string path;
        if (!(words >> path)) refuse(line, "a file name is missing");
        if (!gk::saveScreenshot(dialog, path)) refuse(line, path + " cannot be written");
        return;
    }
    if (verb == "pitch") {
        if (!(words >> name)) refuse(line, "a control's name is missing");
        GkWindow* w = dialog.findChildByName(name);
        if (w == nullptr) refuse(line, "the dialog has no control " + name);
        const int space = gk::textWidth(*w, " ");
        // Fixed means that each character from '!' to '~' is as wide as a space; the loop stops at
        // the first that differs. A space of no width counts as proportional.
        bool fixed = space > 0;
        for (char c = '!'; c <= '~' && fixed; ++c) fixed = gk::textWidth(*w, std::string(1, c)) == space;
        print("pitch " + name + (fixed ? " fixed" : " proportional"));
        return;
    }
    if (verb == "key") {
        std::string key;
        words >> key;
        if (key != "RETURN" && key != "ESCAPE") refuse(line, "the key is RETURN or ESCAPE");
        gk::pressKey(dialog, key == "RETURN" ? 13 : 27);
        return;
    }
    if (verb != "set" && verb != "click" && verb != "select" && verb != "doubleclick") {
        // Gets the whole line, but just for verbs not handled here, so a callback cannot replace a
        // built-in one.
        if (dialogLine_ && dialogLine_(dialog, line)) return;
        refuse(line, "the dialog " + dialog.name() + " in front cannot take it");
    }
    if (!(words >> name)) refuse(line, "a control's name is missing");
    GkWindow* w = dialog.findChildByName(name);
    if (w == nullptr) refuse(line, "the dialog has no control " + name);
    // A control the user could not operate is reported, not refused, and the script goes on.
    // Hidden controls are reported as grey too, and the rest of the line is not looked at.
    if (!w->enabled() || hiddenBelow(*w, dialog)) {
        print("grey " + name);
        return;
    }
    if (verb == "set") {
        auto* edit = gkCast<GkEditBox>(w);
        if (edit == nullptr) refuse(line, name + " is no edit field");
        // The search starts behind the verb, so a control called "e" is not found inside "set".
        // One separator is dropped and the rest kept as it is: "set Title  two" gives " two", and
        // "set Title" alone empties the field.
        const size_t at = line.find(name, line.find("set") + 3) + name.size();
        std::string text;
        if (!QWtoolUnescape(at < line.size() ? line.substr(at + 1) : std::string(), &text))
            refuse(line, "a bad escape");
        // As a user types into a field: it takes the focus first.
        gk::setFocus(*edit);
        // Delivers the focus change before the text is replaced, so anything the field does on
        // gaining focus cannot disturb the new text or caret.
        GkNotifier::notifier().dispatchPending();
        gk::setText(*edit, text);
        // An empty selection behind the last character, where the caret stands after typing.
        gk::selectText(*edit, static_cast<int>(text.size()), static_cast<int>(text.size()));
        return;
    }
    if (verb == "click") {
        auto* button = gkCast<GkButton>(w);
        if (button == nullptr) refuse(line, name + " is no button");
        gk::click(*button);
        return;
    }
    int index = 0;
    // Groups take "select" alone; a "doubleclick" on one falls through to the list test and is
    // refused there.
    if (auto* group = gkCast<GkGroup>(w); group != nullptr && verb == "select") {
        // A group's button as the user clicks it.
        const int count = static_cast<int>(group->members().size());
        if (!numberWord(words, index) || index < 0 || index >= count) refuse(line, "no button of that number");
        auto* button = gkCast<GkButton>(group->members()[static_cast<size_t>(index)]);
        if (button == nullptr) refuse(line, "no button of that number");
        // A button can be disabled on its own within an enabled group, so it needs a check besides
        // the one on the group.
        if (!button->enabled()) {
            print("grey " + name + " " + std::to_string(index));
            return;
        }
        gk::click(*button);
        return;
    }
    auto* list = gkCast<GkListBox>(w);
    if (list == nullptr) refuse(line, name + " is no list");
    // Entries count from 0. In an empty list no index passes.
    if (!numberWord(words, index) || index < 0 || index >= gk::entryCount(*list))
        refuse(line, "no entry of that number");
    if (verb == "select") {
        // In a multiple-selection list the entry is toggled, so selecting the same one twice
        // brings back the earlier state.
        if (gkCast<GkMultiListBox>(list))
            gk::toggleEntry(*list, index);
        else
            gk::chooseEntry(*list, index);
    } else {
        // A combo box passes the list box cast above, so it has to be turned away here.
        if (gkCast<GkComboBox>(list)) refuse(line, name + " is a combo box");
        gk::doubleClickEntry(*list, index);
    }
}

// Called for a message box; the returned answer stands for the button pressed.
QWanswer QWdialogDriver::present(const QWmessageRequest& request) {
    print(messageLine(request));
    // When ok is false the box has Yes and No buttons, which is why !ok admits those answers
    // below.
    const bool ok = request.buttons == QWbuttons::Ok || request.buttons == QWbuttons::OkCancel;
    const bool cancel = request.buttons == QWbuttons::OkCancel || request.buttons == QWbuttons::YesNoCancel;
    std::string line;
    // With the script used up, a box that has Cancel is cancelled, a plain Yes/No box gets No, and
    // an Ok box gets its one answer.
    if (!script_.next(line)) {
        // The answer that changes least.
        return request.buttons == QWbuttons::Ok ? kAnswerOk : cancel ? kAnswerCancel : kAnswerNo;
    }
    std::istringstream words(line);
    std::string verb, answer, extra;
    words >> verb >> answer;
    // Exactly one word may follow the verb; "answer yes please" is refused.
    if (verb != "answer" || (words >> extra)) refuse(line, "a message box is in front");
    if (answer == "ok" && ok) return kAnswerOk;
    if (answer == "yes" && !ok) return kAnswerYes;
    if (answer == "no" && !ok) return kAnswerNo;
    if (answer == "cancel" && cancel) return kAnswerCancel;
    // Reached when the word is unknown or the box lacks that button, such as "yes" for an
    // Ok/Cancel box. The throw is what lets the function end without a return.
    refuse(line, "the message box has no such button");
}
