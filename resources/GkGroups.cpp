/*
 * Keeps a group's buttons as non-owning pointers to its own child windows and stores them as child
 * indices. On reading, transfer parks the indices in pendingMembers_ and recordRead turns them
 * into pointers, so it must run once the children are in place. A click reaches
 * GkInclusiveGroup::clicked, which finds the member's index and fires the group callback with it.
 */
#include "resources/GkGroups.h"

#include <algorithm>

#include "resources/GkRecordIO.h"

GK_DEFINE_CLASS(GkGroup, GkControl)
GK_DEFINE_CLASS(GkButtonGroup, GkGroup)
GK_DEFINE_CLASS(GkInclusiveGroup, GkButtonGroup)
GK_DEFINE_CLASS(GkExclusiveGroup, GkInclusiveGroup)

void GkGroup::setMembers(std::vector<GkWindow*> members) {
    members_.clear();
    for (GkWindow* m : members)
        if (m && m->parent() == this) members_.push_back(m);
}

int32_t GkGroup::memberIndex(const GkObject* button) const {
    auto it = std::find(members_.begin(), members_.end(), button);
    return it == members_.end() ? -1 : static_cast<int32_t>(it - members_.begin());
}

void GkGroup::transfer(GkRecordIO& io) {
    GkControl::transfer(io);
    io.version(0);
    std::vector<int32_t> indices;
    if (!io.reading())
        for (GkWindow* m : members_)
            if (int32_t i = archivedIndex(m); i >= 0) indices.push_back(i);
    io.ints("members", indices);
    // A group without members stores 0 in place of the current index, and reading such a record
    // leaves current_ as it was.
    if (indices.empty()) {
        int32_t zero = 0;
        io.i32(nullptr, zero);
    } else {
        io.i32("current", current_);
    }
    if (io.reading()) pendingMembers_ = std::move(indices);
}

void GkGroup::recordRead() {
    GkControl::recordRead();
    // Indices beyond the group's children are ignored.
    members_.clear();
    for (int32_t i : pendingMembers_)
        if (GkWindow* m = archivedChild(i)) members_.push_back(m);
    pendingMembers_.clear();
}

void GkGroup::forgetChild(GkWindow* child) {
    // Members are plain pointers, so the child has to leave this list too or its entry would
    // outlast it.
    members_.erase(std::remove(members_.begin(), members_.end(), child), members_.end());
    GkControl::forgetChild(child);
}

void GkButtonGroup::transfer(GkRecordIO& io) {
    GkGroup::transfer(io);
    io.version(0);
    io.string("buttonClass", buttonClass_);
}

bool GkInclusiveGroup::clicked(GkObject* button) {
    int32_t i = memberIndex(button);
    // A button that is not a member gives -1 and fires nothing.
    return i >= 0 && fire(callback_, i);
}

void GkInclusiveGroup::transfer(GkRecordIO& io) {
    GkButtonGroup::transfer(io);
    io.version(0);
    io.callback("callback", callback_, client());
}

void GkExclusiveGroup::transfer(GkRecordIO& io) {
    GkInclusiveGroup::transfer(io);
    io.version(0);
}
