// The editing model of the two move dialogs (Move Section, Reorder
// Questions): a list of lines, at most one line held (picked out of the
// list), and whether a move was made.  Each line carries the key of what it
// stands for (a section's old index, a record's place in a working copy),
// so that the new order never has to be read back from the texts.
#pragma once

#include <string>
#include <vector>

class QWmoveList {
public:
    struct Line {
        std::string text;
        int key = 0;
        bool operator==(const Line&) const = default;
    };

    // A fresh list: nothing held, nothing changed.
    void reset(std::vector<Line> lines);

    const std::vector<Line>& lines() const { return lines_; }
    bool holding() const { return heldIndex_ >= 0; }
    const Line& held() const { return held_; }
    bool changed() const { return changed_; }
    // The keys in list order (a held line left out).
    std::vector<int> keys() const;

    // Takes line `index` out of the list and holds it; false when a line is
    // held already or there is no such line.
    bool pickUp(int index);
    // Puts the held line before (after) line `chosen`; with no line chosen,
    // or past the end, at the end.  Sets changed; false when nothing is held.
    bool moveHeld(int chosen, bool after);
    // Puts the held line back where it was taken from (at the end when the
    // list has become shorter than that); changed stays as it was.
    bool restoreHeld();

private:
    std::vector<Line> lines_;
    Line held_;
    int heldIndex_ = -1;
    bool changed_ = false;
};
