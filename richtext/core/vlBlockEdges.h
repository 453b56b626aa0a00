// The left and right edges of a document's laid-out text (over its built
// blocks) and the lowest block bottom, kept as the blocks change so that the
// layout of one key finds them without looking at every block.
//
// Every change of a block's bounds or built mark in the document's own block
// list is taken out and put back: a vlBlockEdgesChange around it.  Changes of
// the list itself (blocks split, merged, read) drop what is kept.  An edge
// whose last block went is taken again from every block when next asked
// for, and so is everything after a drop or for another list.
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

struct vlTextEdges {
    bool any = false;     // some block is built
    int32_t left = 0;     // leftmost left of the built blocks, when any
    int32_t right = 0;    // rightmost right of the built blocks, when any
    int32_t last = 0;     // the last built block (0 when none is)
    int32_t deepest = 0;  // lowest bottom of the blocks up to the last built one
};

// The edges as kept (taken again where needed).  The lowest bottom only
// when deepest is set (else the last built block's bottom).
vlTextEdges vlTextEdgesOf(vlDoc* doc, bool deepest);
// The same taken from every block.
vlTextEdges vlScanTextEdges(vlDoc* doc, bool deepest);

// Whether what is kept counts every block as it is (true when nothing is
// kept for the list, or while a change is under way).
bool vlTextEdgesInStep(vlDoc* doc);

// Forgets what is kept: the list changed in a way not followed block by block.
void vlDropTextEdges(vlDoc* doc);

// Takes block index out of the kept edges for a change of its bounds or
// built mark, and puts it back as it then is.  The block stays in place
// while the change lasts (no blocks come or go before it).
class vlBlockEdgesChange {
public:
    vlBlockEdgesChange(vlDoc* doc, int32_t index);
    // The block by its place in the document's list (which it must be in).
    vlBlockEdgesChange(vlDoc* doc, const vlTextBlock* block);
    ~vlBlockEdgesChange();
    vlBlockEdgesChange(const vlBlockEdgesChange&) = delete;
    vlBlockEdgesChange& operator=(const vlBlockEdgesChange&) = delete;

private:
    vlDoc* doc_;
    vlMemRef list_;
    int32_t index_;
    const vlBlockEdgesChange* outer_;
    bool counted_ = false;
};
