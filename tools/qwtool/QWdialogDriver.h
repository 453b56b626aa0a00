// Replays a user's actions on the program's dialogs and message boxes from a
// script, one action a line for the window in front, and prints what
// happens.  The tool commands that run dialogs (qwtool print dialog, qwtool
// app ...) share it: the driver takes over each dialog as its modal loop
// starts, and each message box as it is shown.
//
// Script lines for a dialog:
//   set NAME TEXT         the edit field takes the focus and the text (the
//                         rest of the line, with the escapes of `type`:
//                         \r \t \\ \xHH), the caret after it
//   click NAME            a button, check box or radio button
//   select NAME I         entry I of a list or combo box (of a multiple-
//                         selection list: chosen, or let go when it was),
//                         or button I of a group
//   doubleclick NAME I    entry I of a list
//   key RETURN|ESCAPE     the default button, or cancel
//   fields                the field lines again
//   geometry              the dialog's controls as they stand checked
//                         (tools/qwtool/QWwindowGeometry.h): `geometry good`,
//                         or `geometry N faults` and a line per fault
//   png OUT.png           the dialog as a picture
//   pitch NAME            the pitch of the control's font: `pitch NAME fixed`
//                         when every printable character is as wide as a
//                         space, else `pitch NAME proportional`
// and for a message box:
//   answer ok|cancel|yes|no
// and for a progress window, at once after it opens (else it runs on):
//   stop                  its Stop button
// and, once answerChoosers() was called, for the choosers:
//   choose PATH|cancel                         the file chooser
//   color RRGGBB|cancel                        the colour picker
//   font NAME PT [bold] [italic] [underline]|cancel   the font chooser
//                         (PT 0: a chooser that gives no size)
//
// Output lines:
//   dialog LAYOUT "TITLE"       a dialog opens; its fields follow
//   field NAME KIND ...         one per named control, in layout order:
//       edit "TEXT" sel A B | text "TEXT" | check 0|1 "CAPTION" |
//       radio 0|1 "CAPTION" | group I | combo I "TEXT" |
//       list I N (then `entry NAME K "TEXT"` per entry, with " chosen"
//       after a chosen entry of a multiple-selection list) | button "CAPTION"
//     with " grey", " hidden", " default", " focus" appended (a group's
//     " focus K" when its button K has the focus)
//   message ID "TEXT"           a message box, its text filled
//   grey NAME                   the script acted on a disabled control
//   outcome N                   the dialog closed
//   progress "TITLE" button "TEXT"|none   a progress window opens
//   chooser "TITLE"             a file chooser opens
// Texts are quoted with the tool's escapes.  A line the window in front
// cannot take stops the replay (QWscriptError, naming the line).  When the
// script ends, a dialog still open is cancelled (unless setScriptEnd says
// otherwise) and a message box gets the answer that changes least.
#pragma once

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gui/GkNotifier.h"
#include "resources/QWmessage.h"

class GkDialog;
class GkFont;
class GkWindow;

// A script read line by line (blank lines and lines starting with "#" are
// skipped, a CR before the line end dropped).
class QWscript {
public:
    QWscript() = default;
    explicit QWscript(const std::string& text);
    // Reads a script file ("-": standard input); false with the reason.
    bool load(const std::string& path, std::string* error);

    // The next line; false at the end.
    bool next(std::string& line);
    // The next line without taking it; false at the end.
    bool peek(std::string& line) const;
    // The number (1-based) of the line next() gave last.
    int lineNumber() const { return lineNumber_; }
    bool atEnd();

private:
    void split(const std::string& text);
    std::vector<std::pair<int, std::string>> lines_;
    size_t position_ = 0;
    int lineNumber_ = 0;
};

// A line the window in front could not take.
class QWscriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class QWdialogDriver : private QWmessagePresenter {
public:
    using Output = std::function<void(const std::string& line)>;
    // What the driver does with a window in front that is no dialog (a
    // preview, say); without one such a window ends its loop at once.
    using OtherWindow = std::function<void(GkWindow* window)>;

    // Takes over dialogs and message boxes until destroyed; lines go to
    // standard output unless an output is given.
    explicit QWdialogDriver(QWscript& script, Output output = {});
    ~QWdialogDriver() override;
    QWdialogDriver(const QWdialogDriver&) = delete;
    QWdialogDriver& operator=(const QWdialogDriver&) = delete;

    void setOtherWindow(OtherWindow handler) { other_ = std::move(handler); }
    const OtherWindow& otherWindow() const { return other_; }
    // A line no dialog takes goes here first (a command's own verbs for its
    // dialogs); true when it was taken.
    using DialogLine = std::function<bool(GkDialog& dialog, const std::string& line)>;
    void setDialogLine(DialogLine handler) { dialogLine_ = std::move(handler); }
    // What a dialog still open does when the script ends (a command that
    // goes on with the dialog's defaults, say); it is cancelled when it is
    // still open after that.
    using ScriptEnd = std::function<void(GkDialog& dialog)>;
    void setScriptEnd(ScriptEnd handler) { scriptEnd_ = std::move(handler); }
    // Prints a dialog's closing lines in place of `outcome N` (a window whose
    // result is kept elsewhere); false leaves them to the driver.
    using Closing = std::function<bool(GkDialog& dialog)>;
    void setClosing(Closing handler) { closing_ = std::move(handler); }
    // The file and font choosers and the colour picker take their answers
    // from the script too (until the driver goes).
    void answerChoosers();
    // The field lines of a dialog as `fields` prints them.
    static std::vector<std::string> fieldLines(const GkWindow& dialog);
    // A message box's line.
    static std::string messageLine(const QWmessageRequest& request);

private:
    void windowInFront(GkWindow* window);
    // A progress window opened: its line, and Stop when the script says so.
    void popupShown(GkWindow* window);
    // Runs the dialog's lines until its loop ends; prints its outcome.
    void driveDialog(GkDialog& dialog);
    // One line for the dialog; false when the verb is not a dialog's.
    void actOnDialog(GkDialog& dialog, const std::string& line);
    QWanswer present(const QWmessageRequest& request) override;
    [[noreturn]] void refuse(const std::string& line, const std::string& why) const;
    void print(const std::string& line) const;

    void answerColorPicker(GkWindow& picker);
    bool answerFileChooser(const std::string& title, std::string& path);
    bool answerFontChooser(GkFont& font);

    QWscript& script_;
    bool choosers_ = false;
    Output output_;
    OtherWindow other_;
    ScriptEnd scriptEnd_;
    Closing closing_;
    DialogLine dialogLine_;
    QWmessagePresenter* previousPresenter_ = nullptr;
    GkNotifier::ModalHook previousHook_;
    GkNotifier::PopupHook previousPopupHook_;
};
