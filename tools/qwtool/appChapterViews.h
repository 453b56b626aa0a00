// qwtool app's lines for the table of contents and the chapter grid:
//   toc           status "LINE1" "LINE2", then per chapter
//                 row NAME quests Q intest T figs F types N0 .. N7 title "TITLE" [current]
//   grid          heading "LINE1" "LINE2", grid COLUMNS ROWS, then per tile
//                 tile I question N TYPE CODE RRGGBB [current]
//                 tile I figure LABEL RRGGBB [current]
//   row R         chooses row R of the table of contents (a number: "row
//                 before" and the like stay the editing page's)
//   tile I        clicks tile I of the grid
//   doubletile I  double-clicks it
#pragma once

#include <sstream>
#include <string>

class QWAppView;
class QWgridModel;

// A tile's line as `grid` prints it.
std::string QWtileLine(const QWgridModel& model, int tile, bool current);

enum class QWviewLine { NotMine, Done, Refused };

// Runs the line when its verb is one of the above; a refusal (no such
// window open, a bad number) leaves the reason in why.
QWviewLine QWchapterViewLine(QWAppView& app, const std::string& verb, std::istringstream& words, std::string& why);
