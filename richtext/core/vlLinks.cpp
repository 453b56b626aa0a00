/*
 * Keeps a document's source and target link lists in step with its text and switches the style a
 * link is shown in. vlShiftLinks and vlSetLinkState find records through vlFindLinkAt, which rests
 * on the ranges being ordered and free of overlaps; vlInsertLink checks this for the record it
 * adds. Edits enter at vlShiftLinks, which passes a link left without text to vlDeleteLink and so
 * to the link's own procedure. A click on a source link runs the default procedure into
 * vlSetLinkState, which swaps style ids and asks the display services for a redraw.
 */
#include "richtext/core/vlLinks.h"

#include <algorithm>
#include <cstring>

#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlNamedStyles.h"
#include "richtext/core/vlServices.h"

namespace {

// Default state styles: (red, green, blue) of the three source states and of
// the target's state 0.
constexpr uint16_t kSourceColors[3][3] = {{0, 0, 0xE000}, {0xE000, 0, 0}, {0xE000, 0, 0xE000}};
constexpr uint16_t kTargetColor[3] = {0xFC00, 0xFD00, 0x7C00};
constexpr uint32_t kUnderlineFlag = 1u << vlWordUnderline;

// Redraws [begin, end) from the start of the displayed line holding begin.
void redrawLinkText(vlDoc* doc, int32_t begin, int32_t end) {
    const vlDisplayServices* ds = doc->globals->display;
    if (ds == nullptr || ds->redrawRange == nullptr) return;
    // Without a lineStartOffset service the redraw starts at begin itself.
    int32_t from = ds->lineStartOffset != nullptr ? ds->lineStartOffset(doc, begin) : begin;
    ds->redrawRange(doc, from, std::min(end, doc->textSize), vlDrawOffscreen);
}

// The procedure works on the caller's copy, and the name scope keeps a long name in use until the
// call returns.
void callProc(vlDoc* doc, vlLinkInfo* copy, int16_t verb) {
    vlLinkProc proc = vlGetLinkProc(copy);
    if (proc == nullptr) return;
    vlLinkTextScope name(copy);
    proc(doc, copy, verb, 0, copy->begin, name.get());
}

}  // namespace

vlMemRef vlLinkList(const vlDoc* doc, vlLinkKind kind) {
    return kind == vlTargetLinks ? doc->targetLinks : doc->sourceLinks;
}

// Offsets between links also yield a record: with links [0,5) and [8,12), offset 6 gives index 1.
// A caller that needs a hit must test vlLinkContains too. The last record is returned without
// comparing its end.
vlLinkInfo* vlFindLinkAt(vlMemRef list, int32_t offset, int32_t* index) {
    auto* links = static_cast<vlLinkInfo*>(vlUseMemory(list));
    int32_t n = vlGetMemoryCount(list);
    int32_t i = 0;
    while (i + 1 < n && links[i].end <= offset) ++i;
    if (index) *index = i;
    return links + i;
}

bool vlLinkContains(const vlLinkInfo* link, int32_t offset) { return link->begin <= offset && offset < link->end; }

int32_t vlLinkIndexAt(vlMemRef list, int32_t offset) {
    if (list == nullptr) return -1;
    int32_t index = 0;
    const vlLinkInfo* link = vlFindLinkAt(list, offset, &index);
    // The first test rules out the sentinel, which the search returns when no link ends after the
    // offset.
    bool inside = index + 1 < vlGetMemoryCount(list) && vlLinkContains(link, offset);
    vlUnuseMemory(list);
    return inside ? index : -1;
}

void vlShiftLinks(vlDoc* doc, vlMemRef list, int32_t offset, int32_t delta) {
    if (list == nullptr || delta == 0) return;
    int32_t i = 0;
    vlFindLinkAt(list, offset, &i);
    vlUnuseMemory(list);
    // Deleting 4 characters at 10 (delta -4) gives 14, the first offset that survives.
    const int32_t deletedEnd = delta < 0 ? offset - delta : offset;
    while (i < vlGetMemoryCount(list)) {
        bool emptied = false;
        {
            // The use ends with this block, before vlDeleteLink takes the record out of the list.
            vlUsing<vlLinkInfo> links(list);
            vlLinkInfo& l = links[i];
            bool sentinel = i == links.count() - 1;
            if (delta > 0) {
                // Begin moves on >= but end on >, so for link [10,20) an insertion of 3 at 10
                // gives [13,23) and one at 15 gives [10,23).
                if (l.begin >= offset) l.begin += delta;
                if (l.end > offset) l.end += delta;
            } else {
                if (!sentinel) {
                    // Ends inside the deleted text go to its end first.
                    if (l.begin >= offset && l.begin < deletedEnd) l.begin = deletedEnd;
                    // With 10 to 14 deleted, link [12,20) first becomes [14,20) and is then
                    // shifted to [10,16); link [11,13) becomes [14,14), then [10,10), and counts
                    // as emptied. Without this step an end inside the deleted text would be
                    // shifted to before the offset.
                    if (l.end >= offset && l.end < deletedEnd) l.end = deletedEnd;
                }
                if (l.begin > offset) l.begin += delta;
                if (l.end > offset) l.end += delta;
                if (!sentinel) {
                    l.begin = std::max(l.begin, 0);
                    emptied = l.begin >= l.end;
                }
            }
        }
        // The record that moves into the deleted one's place is visited next.
        if (emptied)
            vlDeleteLink(doc, list, i);
        else
            ++i;
    }
}

// A negative offset addresses the whole list; a state outside 0 to 2 is ignored, as it would index
// past stateStyle.
void vlSetLinkState(vlDocRef ref, vlLinkKind kind, int32_t offset, int16_t state, vlLinkDraw draw) {
    vlUsing<vlDoc> doc(ref);
    vlMemRef list = vlLinkList(doc.get(), kind);
    if (list == nullptr || state < 0 || state > 2) return;
    int32_t begin = 0, end = 0;
    bool changed = false;
    {
        vlUsing<vlLinkInfo> links(list);
        int32_t n = links.count() - 1;  // the sentinel is no link
        if (offset >= 0) {
            int32_t index = vlLinkIndexAt(list, offset);
            if (index < 0) return;
            vlLinkInfo& l = links[index];
            l.currentStyle = l.stateStyle[state];
            begin = l.begin;
            end = l.end;
            // One link's text is redrawn whether its style changed or not.
            changed = true;
        } else {
            for (int32_t i = 0; i < n; ++i) {
                vlLinkInfo& l = links[i];
                // Links already in the state are passed over, so they do not widen the range to
                // redraw.
                if (l.currentStyle == l.stateStyle[state]) continue;
                l.currentStyle = l.stateStyle[state];
                // The list is ordered, so the first changed link has the lowest begin. Changing
                // [3,6) and [40,44) redraws 3 to 44, the text between them included.
                if (!changed) begin = l.begin;
                end = std::max(end, l.end);
                changed = true;
            }
        }
    }
    // Drawing waits until the use of the list has ended.
    if (changed && draw == vlLinkRedraw) redrawLinkText(doc.get(), begin, end);
}

void vlDeleteLink(vlDoc* doc, vlMemRef list, int32_t index) {
    if (list == nullptr || index < 0 || index >= vlGetMemoryCount(list) - 1) return;
    vlLinkInfo copy;
    // The record is copied out so that the list need not be in use while the procedure runs. The
    // procedure must not shift the list's records, because index is used again after it.
    vlGetMemoryRecord(list, index, &copy);
    callProc(doc, &copy, vlLinkDeleted);
    // Freed after the call, since the procedure is still handed this name.
    vlDisposeMemoryIfAny(copy.longText);
    vlDeleteMemory(list, index, 1);
}

const char* vlGetLinkText(const vlLinkInfo* link) {
    if (link->longText != nullptr) return static_cast<const char*>(vlUseMemory(link->longText));
    return link->text;
}

// Decides by longText again, so the link's name must not be replaced between vlGetLinkText and
// this call.
void vlEndLinkText(const vlLinkInfo* link) {
    if (link->longText != nullptr) vlUnuseMemory(link->longText);
}

void vlSetLinkName(vlDoc* doc, vlLinkInfo* link, const char* name, int32_t length) {
    length = std::max(length, 0);
    vlMemRef old = link->longText;
    link->longText = nullptr;
    std::memset(link->text, 0, sizeof link->text);
    // The test is strict to leave room for the closing zero that memset put there.
    if (length < static_cast<int32_t>(sizeof link->text)) {
        std::memcpy(link->text, name, static_cast<size_t>(length));
    } else {
        // The extra zeroed byte ends the string.
        vlMemRef text = vlNewZeroMemoryWithId(doc->globals->mem, 1, length + 1, 0, doc->memoryId);
        std::memcpy(vlUseMemory(text), name, static_cast<size_t>(length));
        vlUnuseMemory(text);
        link->longText = text;
    }
    // The old text goes last, so name may point into it while it is copied.
    vlDisposeMemoryIfAny(old);
}

int32_t vlFindLinkById(vlMemRef list, int32_t id) {
    vlUsing<vlLinkInfo> links(list);
    for (int32_t i = 0; i < links.count(); ++i)
        if (links[i].id == id) return i + 1;
    return 0;
}

int32_t vlNewLinkId(vlMemRef list) {
    // With 3 records the search starts at id 4 and goes on to 5 if 4 is taken.
    int32_t id = vlGetMemoryCount(list) + 1;
    while (vlFindLinkById(list, id) != 0) ++id;
    return id;
}

bool vlInsertLink(vlDoc* doc, vlMemRef list, const vlLinkInfo* link) {
    if (list == nullptr || link->begin < 0 || link->begin >= link->end || link->end > doc->textSize) return false;
    int32_t place = 0;
    {
        vlUsing<vlLinkInfo> links(list);
        int32_t n = links.count();
        while (place < n - 1 && links[place].end <= link->begin) ++place;
        // The scan stopped at the first link ending after the new begin, so this is the one to
        // test for overlap. Between [0,5) and [8,12), a link [5,8) fits, while [5,9) is refused.
        if (place < n - 1 && links[place].begin < link->end) return false;
    }
    // vlInsertMemory returns with the list in use, which the vlUnuseMemory below ends.
    auto* added = static_cast<vlLinkInfo*>(vlInsertMemory(list, place, 1));
    *added = *link;
    vlUnuseMemory(list);
    // Lines are cut at link ends: the lines of the link's text are laid out
    // again.
    const vlDisplayServices* ds = doc->globals->display;
    if (ds != nullptr && ds->invalidateRange != nullptr) ds->invalidateRange(doc, link->begin, link->end);
    return true;
}

int32_t vlAddLinkStyle(vlDocRef ref, uint16_t red, uint16_t green, uint16_t blue, uint32_t styleFlags,
                       vlLinkColorPlace place) {
    vlUsing<vlDoc> doc(ref);
    const vlGlobals* g = doc->globals;
    vlStyleInfo style;
    vlFillStyleInfo(&style, 0);
    // The hooks come from the default style, so the sheet looked for or added carries the same
    // ones.
    std::memcpy(style.hooks, g->defaultStyle.hooks, sizeof style.hooks);
    vlMaskFromBits(styleFlags, &style);
    vlColor color{red, green, blue, 0};
    if (place == vlLinkBackColor)
        style.backColor = color;
    else
        style.textColor = color;
    vlStyleInfo mask;
    vlFillStyleInfo(&mask, 0);
    // The mask gets all bits set in the attribute words and in the channels of both colours.
    std::fill(std::begin(mask.attr), std::end(mask.attr), int16_t(-1));
    for (vlColor* c : {&mask.textColor, &mask.backColor}) c->red = c->green = c->blue = 0xFFFF;
    // Searching first lets links with equal looks share one sheet instead of adding a new one per
    // link.
    int32_t id = vlFindStyleSheet(ref, &style, &mask);
    return id != 0 ? id : vlAddStyleSheet(ref, &style, nullptr);
}

void vlInitSourceLink(vlDocRef doc, vlLinkInfo* link) {
    *link = vlLinkInfo{};
    // The record was overwritten above without freeing a long name, so pass one that owns none.
    for (int state = 0; state < 3; ++state) {
        const uint16_t* c = kSourceColors[state];
        link->stateStyle[state] = int16_t(vlAddLinkStyle(doc, c[0], c[1], c[2], kUnderlineFlag, vlLinkTextColor));
    }
    vlSetLinkProc(link, vlDefaultSourceLinkProc);
}

void vlInitTargetLink(vlDocRef doc, vlLinkInfo* link) {
    *link = vlLinkInfo{};
    const uint16_t* c = kTargetColor;
    // Only state 0 gets a sheet; the other two state styles stay cleared.
    link->stateStyle[0] = int16_t(vlAddLinkStyle(doc, c[0], c[1], c[2], 0, vlLinkBackColor));
    vlSetLinkProc(link, vlDefaultTargetLinkProc);
}

int32_t vlDefaultSourceLinkProc(vlDoc* doc, vlLinkInfo*, int16_t verb, uint16_t, int32_t begin, const char*) {
    if (verb != vlLinkMouseDown) return 0;
    // The order matters: resetting the whole list after marking the clicked link would undo its
    // state 1. The link's begin lies inside its range, so it serves as the offset that finds it.
    vlSetLinkState(doc->self, vlSourceLinks, -1, 0, vlLinkRedraw);
    vlSetLinkState(doc->self, vlSourceLinks, begin, 1, vlLinkRedraw);
    return 0;
}

int32_t vlDefaultTargetLinkProc(vlDoc*, vlLinkInfo*, int16_t, uint16_t, int32_t, const char*) { return 0; }
