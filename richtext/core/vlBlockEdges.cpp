#include "richtext/core/vlBlockEdges.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "richtext/core/vlMemory.h"

namespace {

bool built(const vlTextBlock& b) { return (b.flags & vlBlockBuilt) != 0; }

// Counts a block in; a bound beyond the kept one becomes the edge.
void countIn(vlKeptEdges& e, const vlTextBlock& b) {
    const int32_t bottom = b.bounds.bottom;
    if (e.blocks++ == 0 || bottom > e.bottom) {
        e.bottom = bottom;
        e.bottomCount = 1;
    } else if (bottom == e.bottom) {
        ++e.bottomCount;
    }
    if (!built(b)) return;
    if (e.built++ == 0) {
        e.left = b.bounds.left;
        e.right = b.bounds.right;
        e.leftCount = e.rightCount = 1;
        return;
    }
    if (b.bounds.left < e.left) {
        e.left = b.bounds.left;
        e.leftCount = 1;
    } else if (b.bounds.left == e.left) {
        ++e.leftCount;
    }
    if (b.bounds.right > e.right) {
        e.right = b.bounds.right;
        e.rightCount = 1;
    } else if (b.bounds.right == e.right) {
        ++e.rightCount;
    }
}

// Counts a block out.  A block beyond an edge, or more blocks out than were
// in, shows the kept edges out of step with the list: they are dropped.
void countOut(vlKeptEdges& e, const vlTextBlock& b) {
    bool inStep = e.blocks > 0 && b.bounds.bottom <= e.bottom;
    if (inStep && built(b))
        inStep = e.built > 0 && b.bounds.left >= e.left && b.bounds.right <= e.right;
    if (!inStep) {
        e.list = nullptr;
        return;
    }
    --e.blocks;
    if (b.bounds.bottom == e.bottom) --e.bottomCount;
    if (built(b)) {
        --e.built;
        if (b.bounds.left == e.left) --e.leftCount;
        if (b.bounds.right == e.right) --e.rightCount;
    }
    if (e.bottomCount < 0 || e.leftCount < 0 || e.rightCount < 0) e.list = nullptr;
}

bool kept(const vlDoc* doc) { return doc->keptEdges.list != nullptr && doc->keptEdges.list == doc->blocks; }

// Whether an edge lost its last block (or the count no longer matches the list).
bool stale(const vlKeptEdges& e, int32_t blockCount) {
    if (e.blocks != blockCount) return true;
    if (e.blocks > 0 && e.bottomCount == 0) return true;
    return e.built > 0 && (e.leftCount == 0 || e.rightCount == 0);
}

// The counts of every block as they are.
vlKeptEdges counted(vlDoc* doc) {
    vlKeptEdges e{};
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = 0; i < blocks.count(); ++i) countIn(e, blocks[i]);
    return e;
}

void takeAgain(vlDoc* doc) {
    vlKeptEdges e = counted(doc);
    e.list = doc->blocks;
    e.open = doc->keptEdges.open;
    e.changes = doc->keptEdges.changes;
    doc->keptEdges = e;
}

// The last built block, looking back from the end.
int32_t lastBuilt(const vlUsing<vlTextBlock>& blocks, int32_t n) {
    int32_t last = n - 1;
    while (last > 0 && !built(blocks[last])) --last;
    return last;
}

// The index of a block given by its place in the list, -1 when it is not in it.
int32_t indexOf(vlDoc* doc, const vlTextBlock* block) {
    vlUsing<vlTextBlock> blocks(doc->blocks);
    const auto at = reinterpret_cast<uintptr_t>(block), base = reinterpret_cast<uintptr_t>(blocks.get());
    if (at < base || (at - base) % sizeof(vlTextBlock) != 0) return -1;
    const uintptr_t index = (at - base) / sizeof(vlTextBlock);
    return index < uintptr_t(blocks.count()) ? int32_t(index) : -1;
}

[[maybe_unused]] bool sameEdges(const vlTextEdges& a, const vlTextEdges& b) {
    if (a.any != b.any || a.last != b.last || a.deepest != b.deepest) return false;
    return !a.any || (a.left == b.left && a.right == b.right);
}

}  // namespace

vlTextEdges vlScanTextEdges(vlDoc* doc, bool deepest) {
    vlTextEdges out;
    vlUsing<vlTextBlock> blocks(doc->blocks);
    const int32_t n = blocks.count();
    if (n == 0) return out;
    out.last = lastBuilt(blocks, n);
    out.deepest = blocks[out.last].bounds.bottom;
    for (int32_t i = 0; i <= out.last; ++i) {
        const vlTextBlock& b = blocks[i];
        if (deepest) out.deepest = std::max(out.deepest, b.bounds.bottom);
        if (!built(b)) continue;
        out.left = out.any ? std::min(out.left, b.bounds.left) : b.bounds.left;
        out.right = out.any ? std::max(out.right, b.bounds.right) : b.bounds.right;
        out.any = true;
    }
    return out;
}

vlTextEdges vlTextEdgesOf(vlDoc* doc, bool deepest) {
    vlKeptEdges& e = doc->keptEdges;
    // A block taken out for a change is not counted: the blocks as they are
    // then are looked at one by one.
    if (e.open > 0) return vlScanTextEdges(doc, deepest);
    const int32_t n = vlGetMemoryCount(doc->blocks);
    if (n == 0) return vlTextEdges{};
    if (!kept(doc) || stale(e, n)) takeAgain(doc);
    vlTextEdges out;
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        out.any = e.built > 0;
        out.left = e.left;
        out.right = e.right;
        out.last = out.any ? lastBuilt(blocks, n) : 0;
        out.deepest = blocks[out.last].bounds.bottom;
    }
    if (deepest) {
        // The lowest bottom is kept over every block; blocks after the last
        // built one are left out.
        out.deepest = out.last == n - 1 ? e.bottom : vlScanTextEdges(doc, true).deepest;
    }
    assert(sameEdges(out, vlScanTextEdges(doc, deepest)) && vlTextEdgesInStep(doc) &&
           "the kept text edges are out of step with the blocks");
    return out;
}

bool vlTextEdgesInStep(vlDoc* doc) {
    const vlKeptEdges& e = doc->keptEdges;
    if (!kept(doc) || e.open > 0) return true;
    const vlKeptEdges now = counted(doc);
    if (e.blocks != now.blocks || e.built != now.built) return false;
    // An edge whose blocks all went is taken again when next asked for:
    // until then every block lies inside it.
    const bool bottom = e.bottomCount == 0 ? e.blocks == 0 || now.bottom < e.bottom
                                           : e.bottom == now.bottom && e.bottomCount == now.bottomCount;
    if (!bottom) return false;
    if (e.built == 0) return true;
    const bool left = e.leftCount == 0 ? now.left > e.left : e.left == now.left && e.leftCount == now.leftCount;
    const bool right =
        e.rightCount == 0 ? now.right < e.right : e.right == now.right && e.rightCount == now.rightCount;
    return left && right;
}

void vlDropTextEdges(vlDoc* doc) { doc->keptEdges.list = nullptr; }

vlBlockEdgesChange::vlBlockEdgesChange(vlDoc* doc, int32_t index)
    : doc_(doc), list_(doc->blocks), index_(index), outer_(static_cast<const vlBlockEdgesChange*>(doc->keptEdges.changes)) {
    ++doc->keptEdges.open;
    doc->keptEdges.changes = this;
    if (!kept(doc)) return;
    // A change within a change of the same block leaves it to the outer one.
    for (const vlBlockEdgesChange* c = outer_; c; c = c->outer_)
        if (c->list_ == list_ && c->index_ == index_) return;
    if (index < 0 || index >= vlGetMemoryCount(doc->blocks)) {
        vlDropTextEdges(doc);
        return;
    }
    vlTextBlock b;
    vlGetMemoryRecord(doc->blocks, index, &b);
    countOut(doc->keptEdges, b);
    counted_ = kept(doc);
}

vlBlockEdgesChange::vlBlockEdgesChange(vlDoc* doc, const vlTextBlock* block) : vlBlockEdgesChange(doc, indexOf(doc, block)) {}

vlBlockEdgesChange::~vlBlockEdgesChange() {
    --doc_->keptEdges.open;
    doc_->keptEdges.changes = outer_;
    if (!counted_ || doc_->keptEdges.list != list_) return;
    if (doc_->blocks != list_ || index_ >= vlGetMemoryCount(list_)) {
        vlDropTextEdges(doc_);
        return;
    }
    vlTextBlock b;
    vlGetMemoryRecord(list_, index_, &b);
    countIn(doc_->keptEdges, b);
}
