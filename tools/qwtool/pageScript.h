// The editing-page script: what a user does on an editor's page, one action
// a line, replayed on a QWeditPage through its window's events, and what
// the page shows printed on request.  `qwtool question edit` runs whole
// scripts of it; `qwtool app` hands it the lines meant for the active
// editor.
//
// Verbs (coordinates are pixels of the page as it shows, scrolled):
//   click X Y | shiftclick X Y | doubleclick X Y | drag X1 Y1 X2 Y2
//   type TEXT (\r, \t, \\, \xHH) | key [shift+][ctrl+]NAME
//     (BACK DELETE LEFT RIGHT UP DOWN HOME END PAGEUP PAGEDOWN TAB RETURN
//      ENTER ESCAPE; ENTER is the numeric pad's)
//   select A B (offsets in the current text item) | selectall on|off
//   font NAME | size PT
//   style bold|italic|underline|superscript|subscript|plain | align 0-3
//   color RRGGBB (answers the colour picker)
//   undo | cut | copy | paste | clip FILE (a BMP or WMF put on the clipboard)
//   cliptext FILE (the file's bytes put on the clipboard as plain text)
//   table ROWS COLS [LEFT RIGHT] | row before|after|delete
//   column before|after|delete | colalign K | colformat WIDTH BORDERS RRGGBB
//   indents LEFT RIGHT | paragraph FIRST LEFT RIGHT BEFORE AFTER KIND EXACT
//   show | menus | png OUT.png | save
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tools/qwtool/docEditScript.h"

class GkMenu;
class GkWindow;
class QWeditPage;

// One parsed line.
struct PageStep {
    std::string verb;
    std::vector<int32_t> numbers;
    std::string text;  // typed bytes, a key or style name, a face, a path
    int keyCode = 0;   // key: the key code with its modifier bits
};

// What a script acts on: the page, the window it fills (for its picture)
// and the menu bar whose check marks `menus` reads (null: none).
struct PageScriptTarget {
    QWeditPage* page = nullptr;
    GkWindow* window = nullptr;
    GkMenu* menuBar = nullptr;
    // `show` also gives a picture's scales (` scale X Y` on its item line)
    // and, after the current line, a text item's paragraph format:
    //   paragraph FIRST LEFT RIGHT BEFORE AFTER KIND EXACT   (indents in pixels)
    bool formats = false;
};

// Whether the verb is one of the page's.
bool isPageVerb(const std::string& verb);
// Reads the arguments of one line (words: the line after the verb).
ScriptLine parsePageStep(const std::string& verb, std::istringstream& words, const std::string& line, PageStep* step);
// Parses a whole script first; false with a message naming the line.
bool parsePageScript(const std::string& script, std::vector<PageStep>* steps, std::string* error);
// Runs a step; what it prints goes to out.  The exit code: 0, or 1 after a
// message (a step the page cannot take).
int runPageStep(const PageScriptTarget& target, const PageStep& step, std::string& out);
// Lets the window system deliver what the steps posted.
void settlePage();
