/*
 * Keeps a list from which one line at a time is taken and put back. heldIndex_ is both the place
 * it came from and the state, -1 meaning nothing is held, so pickUp has to succeed before moveHeld
 * or restoreHeld can.
 */
#include "selection/QWmoveList.h"

#include <algorithm>
#include <utility>

void QWmoveList::reset(std::vector<Line> lines) {
    lines_ = std::move(lines);
    held_ = Line{};
    heldIndex_ = -1;
    changed_ = false;
}

std::vector<int> QWmoveList::keys() const {
    std::vector<int> out;
    out.reserve(lines_.size());
    for (const Line& l : lines_) out.push_back(l.key);
    return out;
}

bool QWmoveList::pickUp(int index) {
    if (holding() || index < 0 || index >= static_cast<int>(lines_.size())) return false;
    held_ = lines_[static_cast<size_t>(index)];
    heldIndex_ = index;
    lines_.erase(lines_.begin() + index);
    return true;
}

// chosen counts in the list without the held line: from A B C D with B held, chosen 1 and after
// insert at 2, giving A C B D.
bool QWmoveList::moveHeld(int chosen, bool after) {
    if (!holding()) return false;
    const int size = static_cast<int>(lines_.size());
    int at = chosen < 0 ? size : chosen + (after ? 1 : 0);
    at = std::min(at, size);
    lines_.insert(lines_.begin() + at, std::move(held_));
    held_ = Line{};
    heldIndex_ = -1;
    changed_ = true;
    return true;
}

bool QWmoveList::restoreHeld() {
    if (!holding()) return false;
    const int at = std::min(heldIndex_, static_cast<int>(lines_.size()));
    lines_.insert(lines_.begin() + at, std::move(held_));
    held_ = Line{};
    heldIndex_ = -1;
    return true;
}
