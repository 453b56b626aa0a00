// Where the frame's child windows go and what its tool bar holds, worked out
// from the bank's window records and tool-bar pairs without any window: the
// default tiling, the check that a stored placement can be shown, the tool
// bar's buttons and their places, and which of them are enabled.  The bank
// header is outside input, so all of it takes any values.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "bank/QWbankHeader.h"
#include "resources/QWstringIds.h"

// The child window kinds: they index the window records and the frame's
// child-window fields.
enum QWwindowKind : int {
    kWindowTableOfContents = 0,
    kWindowChapterGrid = 1,
    kWindowQuestionEditor = 2,
    kWindowFigureEditor = 3,
    kWindowPageHeader1 = 4,
    kWindowPageHeader2 = 5,
    kWindowSectionHeader = 6,
    kWindowAnswerSheetHeader = 7,
};
constexpr int kWindowKinds = kWindowRecords;

// The room the bars take from the MDI client area when the bank's options
// show them (the options, not the bars' present state).
constexpr int kToolBarRoom = 30;
constexpr int kStatusBarRoom = 26;

// The default tile of a kind in a client area of that size: top, left,
// height and width set, the shown flag 0.  Kinds outside 0-7 get an empty
// record.
QWwindowRecord QWdefaultPlacement(int kind, int clientWidth, int clientHeight, bool toolBarOption,
                                  bool statusBarOption);

// A window's place as a record holds it (each value kept to 16 bits), the
// shown flag 0.
QWwindowRecord QWrecordOf(int left, int top, int width, int height);

// Whether a stored placement can be shown as it is: a width and height
// above 0, and some part of it inside the client area.
bool QWplacementFits(const QWwindowRecord& record, int clientWidth, int clientHeight);

// A placement that fits, no wider and no taller than the client area: a
// side longer than the area's is cut to it and starts at the area's edge,
// so that a window never needs a surface larger than the frame's; and
// wholly inside the area, moved in from an edge it crosses (a place saved
// on a larger screen opens on this one).
QWwindowRecord QWclampToArea(const QWwindowRecord& record, int clientWidth, int clientHeight);

// The tool-bar button types that make a button.
enum QWtoolButtonType : int {
    kToolNewBank = 1,
    kToolOpenBank = 2,
    kToolNewTest = 3,
    kToolOpenTest = 4,
    kToolSaveTest = 5,
    kToolAutoSelect = 6,
    kToolPrintTest = 7,
    kToolExit = 8,
    kToolTileWindows = 10,
    kToolHelp = 11,
};
// Of the bank's 20 pairs, the first 11 are laid out.
constexpr int kToolBarPairsUsed = 11;
constexpr int kFirstToolBitmapString = kStrTBhelpBitMap;  // the first of the pairs
constexpr int kToolButtonLeft = 2;
constexpr int kToolButtonTop = 2;
constexpr int kToolButtonStep = 26;
constexpr int kToolButtonGapStep = 33;

struct QWtoolButtonInfo {
    int type;
    int bitmapString;   // the string naming its bitmap resource
    int tooltipString;
};
// The button of a type; null for 0, 9 and every type without a button.
const QWtoolButtonInfo* QWtoolButtonFor(int type);

struct QWtoolButtonPlace {
    int type;
    int bitmapIndex;  // the bitmap's string less the first tool bitmap's
    int x;
};
// The buttons the first 11 pairs make, left to right.  A type without a
// button is passed over; a button whose bitmap is not present is left out
// and those after it move left.
std::vector<QWtoolButtonPlace> QWlayOutToolBar(const QWtoolBarSlot (&pairs)[kToolBarSlots],
                                               const std::function<bool(int bitmapString)>& bitmapPresent);

// What the enabling of the tool-bar buttons depends on.
struct QWtoolBarState {
    bool bankOpen = false;
    bool bankHasQuestions = false;
    bool testOpen = false;
    bool testChanged = false;
    bool testHasSelection = false;
    bool hasHelp = false;
};
bool QWtoolButtonEnabled(int type, const QWtoolBarState& state);
