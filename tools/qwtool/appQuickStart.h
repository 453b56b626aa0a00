// qwtool app's lines for the Quick Start windows.  In a step window (a
// dialog of the driver's otherwise):
//   assistant                     assistant NT|NQ step N marks M0 M1 M2 M3 M4
// The two windows that are no dialogs:  each
// opens as `dialog NAME "TITLE"` with its field lines, and takes the
// script's lines until it closes (`outcome 1` after Finished, `outcome 0`
// after a close; a script that ends with one open closes it).
//
// The selection window (`dialog selectQdlog "Select Questions"`; fields
// chapter, status, finished):
//   fields | select chapter I | click finished | wait MS | geometry | png OUT.png
//   tile I | doubletile I         clicks (double-clicks) tile I of the grid
//   grid                          grid 17 ROWS WIDTH, then the tile lines
//                                 of `grid` (tools/qwtool/appChapterViews.h)
//   preview                       the item previewed as `qwtool question
//                                 text` prints it (`preview none` when none)
// The header window (`dialog headerDlog "Create Test Header"`; fields
// print, finished):
//   fields | select print I | click finished | wait MS | geometry | png OUT.png
//   button 6-13                   an edit button
//   show                          editor quickheader item 16 chapter NAME
//                                 modified 0|1, then the page as an editor's
//   and the editing page's verbs (tools/qwtool/pageScript.h: type, key,
//   click X Y, ...) on its page.
#pragma once

#include <functional>
#include <string>

#include "tools/qwtool/QWdialogDriver.h"

class GkDialog;
class GkWindow;
class QWAppView;
class headerDlog;
class selectQdlog;

class QWappQuickStartScript {
public:
    using Output = std::function<void(const std::string& line)>;
    // Drives the two windows until destroyed; other windows go to the
    // driver's handler as before.
    QWappQuickStartScript(QWscript& script, QWdialogDriver& driver, Output output);
    ~QWappQuickStartScript();
    QWappQuickStartScript(const QWappQuickStartScript&) = delete;
    QWappQuickStartScript& operator=(const QWappQuickStartScript&) = delete;

private:
    void windowInFront(GkWindow* window);
    // `assistant` in a step window.
    bool assistantLine(GkDialog& dialog, const std::string& line);
    void driveSelect(selectQdlog& window);
    void driveHeader(headerDlog& window);
    // The lines every window takes; false when the verb is none of them.
    bool commonLine(GkWindow& window, const std::string& verb, const std::string& line, std::istringstream& words,
                    bool& finished);
    void opened(GkWindow& window, const std::string& name);
    [[noreturn]] void refuse(const std::string& line, const std::string& why) const;

    QWscript& script_;
    QWdialogDriver& driver_;
    Output output_;
    QWdialogDriver::OtherWindow previous_;
};
