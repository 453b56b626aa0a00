// A window's controls checked as a teacher sees them on the display: every
// shown control inside its window (a group box's members inside the group
// box), no two shown controls over one another, every static text, check
// box and radio caption whole in its box.  qwtool dialog-geometry checks the
// layouts as stored; the `geometry` lines of qwtool app check the windows as
// the program has placed, sized, labelled and hidden their controls.
#pragma once

#include <string>
#include <vector>

class GkWindow;

enum class QWgeometryOverlaps {
    // Two controls may overlap where their stored frames do (a layout as
    // stored, every control of it shown).
    AsStored,
    // No two shown controls may overlap (a window as it stands).
    None,
};

// One line per fault, naming the control (by name, else its place among its
// parent's children) and its frame.
std::vector<std::string> QWgeometryFaults(GkWindow& window, QWgeometryOverlaps overlaps);

// The faults as qwtool prints them: `geometry good`, or `geometry N faults`
// and the faults, one a line, indented.
std::vector<std::string> QWgeometryLines(GkWindow& window);
