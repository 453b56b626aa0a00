/*
 * Keeps areas of the page as rectangle lists and answers questions about them: merging,
 * subtracting, scaling, mapping pages to parts and finding room for a line. The editing functions
 * copy the records into a vector, change it and write it back whole, so an output shape may be the
 * same as an input. Record 0 holds the bounds, which must be brought up to date after the parts
 * change, by a union or by recomputing. Part numbers come in two forms: vlFindShapePart gives
 * record numbers from 1, while the page and line functions use part indexes from 0.
 */
#include "richtext/display/vlShape.h"

#include <algorithm>
#include <vector>

#include "richtext/core/vlGeometry.h"

namespace {

bool degenerate(const vlRect& r) { return r.left == r.right || r.top == r.bottom; }

bool contains(const vlRect& outer, const vlRect& inner) {
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}

const vlRect kZero{0, 0, 0, 0};

// Reads every record of a shape.
std::vector<vlRect> records(vlShape shape) {
    vlUsing<vlRect> r(shape);
    return std::vector<vlRect>(r.get(), r.get() + r.count());
}

// Replaces the whole shape. The count is set before the records are opened, so that the view spans
// rs.size() records.
void writeRecords(vlShape shape, const std::vector<vlRect>& rs) {
    vlSetMemoryCount(shape, 0);
    vlSetMemoryCount(shape, int32_t(rs.size()));
    vlUsing<vlRect> r(shape);
    for (size_t i = 0; i < rs.size(); ++i) r[int32_t(i)] = rs[i];
}

// The zero part is a placeholder; mergeInto overwrites it with the first real rectangle instead of
// adding a second part.
void makeEmpty(std::vector<vlRect>& rs) { rs.assign(2, kZero); }

// Sorts rs[from..] by a key the way the engine does: the first neighbours out
// of order are exchanged and the scan starts again, so equal keys keep their
// order.
template <typename Key>
void exchangeSort(std::vector<vlRect>& rs, size_t from, Key key) {
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = from; i + 1 < rs.size(); ++i) {
            // The comparison must stay strict: exchanging equal keys would restart the scan
            // without end.
            if (key(rs[i]) > key(rs[i + 1])) {
                std::swap(rs[i], rs[i + 1]);
                swapped = true;
                break;
            }
        }
    }
}

// Judges by the bounds in record 0, so those must be current when this is asked.
bool emptyRecords(const std::vector<vlRect>& rs) { return rs.size() < 2 || vlIsEmptyRect(&rs[0]); }

void recomputeBounds(std::vector<vlRect>& rs) {
    if (rs.size() < 2) {
        makeEmpty(rs);
        return;
    }
    // The old record 0 does not enter the union, so the bounds can shrink after parts were
    // removed.
    vlRect b = kZero;
    for (size_t i = 1; i < rs.size(); ++i) vlUnionRect(&b, &rs[i], &b);
    rs[0] = b;
}

// Gives the index from 0 of a part that can take r in, or -1. skip is r's own index when r is
// already a part, and -1 when it comes from outside. Besides containing r, a part qualifies when
// both have the same left and right and share a top or bottom edge, or the same turned sideways,
// so the union adds no foreign area: rows 0 to 10 and 10 to 20 over the same columns become rows 0
// to 20.
int32_t findMerge(const std::vector<vlRect>& rs, const vlRect& r, int32_t skip) {
    int32_t parts = int32_t(rs.size()) - 1;
    if (parts <= 0) return -1;
    // A first part without area is the placeholder; answering 0 lets the caller overwrite it.
    if (skip != 0 && degenerate(rs[1])) return 0;
    for (int32_t i = 0; i < parts; ++i) {
        if (i == skip) continue;
        const vlRect& p = rs[size_t(i) + 1];
        if (contains(p, r)) return i;
        if (p.left == r.left && p.right == r.right &&
            (r.top == p.bottom || r.top == p.top || r.bottom == p.bottom || r.bottom == p.top))
            return i;
        if (p.top == r.top && p.bottom == r.bottom &&
            (r.left == p.right || r.left == p.left || r.right == p.right || r.right == p.left))
            return i;
    }
    return -1;
}

// The first pair (a part p of a, then a part q of out, both in order) whose
// parts meet; false when none does.
bool vlFindCutPart(const std::vector<vlRect>& a, const std::vector<vlRect>& out, size_t* p, size_t* q) {
    // Parts of out without area are passed over, so the placeholder cannot keep the cutting loop
    // of vlDiffShape going.
    for (size_t i = 1; i < a.size(); ++i)
        for (size_t j = 1; j < out.size(); ++j)
            if (!degenerate(out[j]) && vlSectRect(&a[i], &out[j], nullptr)) {
                *p = i;
                *q = j;
                return true;
            }
    return false;
}

// Tries one merge and otherwise appends, so parts may overlap, and a part that grew is not tested
// against the others again.
void mergeInto(std::vector<vlRect>& rs, const vlRect& r) {
    if (rs.size() < 2) makeEmpty(rs);
    int32_t i = findMerge(rs, r, -1);
    if (i >= 0) {
        vlRect& p = rs[size_t(i) + 1];
        if (degenerate(p))
            p = r;
        else
            vlUnionRect(&p, &r, &p);
    } else {
        rs.push_back(r);
    }
    vlUnionRect(&rs[0], &r, &rs[0]);
}

}  // namespace

// --- Container ---------------------------------------------------------------------------

void vlOpenShapeIter(vlShape shape, vlShapeIter* iter) {
    // The shape's memory stays in use, so the caller must balance this with vlUnuseMemory, as
    // vlPagePartRect does. With a partCount of 0, parts must not be read.
    iter->shape = shape;
    auto* r = static_cast<vlRect*>(vlUseMemory(shape));
    int32_t n = vlGetMemoryCount(shape);
    iter->partCount = uint16_t(n > 0 ? n - 1 : 0);
    iter->bounds = r;
    iter->parts = r + 1;
}

vlShape vlNewShape(vlMemGlobals* mem, const vlRect* rect) {
    vlShape shape = vlNewMemory(mem, sizeof(vlRect), 2, 8, 0);
    vlSetShapeRect(shape, rect);
    return shape;
}

// A null rect gives the canonical empty shape; otherwise the bounds and the single part are the
// same rectangle.
void vlSetShapeRect(vlShape shape, const vlRect* rect) {
    vlSetMemoryCount(shape, 2);
    vlUsing<vlRect> r(shape);
    r[0] = r[1] = rect ? *rect : kZero;
}

void vlDisposeShape(vlShape shape) {
    if (shape) vlDisposeMemory(shape);
}

void vlGetShapeBounds(vlShape shape, vlRect* out) {
    *out = kZero;
    if (shape && vlGetMemoryCount(shape) > 0) vlGetMemoryRecord(shape, 0, out);
}

// An empty shape still answers 1 because of its zero part; vlIsEmptyShape is the test for
// emptiness.
int32_t vlShapePartCount(vlShape shape) {
    int32_t n = shape ? vlGetMemoryCount(shape) : 0;
    return n > 1 ? n - 1 : 0;
}

void vlRecomputeShapeBounds(vlShape shape) {
    std::vector<vlRect> rs = records(shape);
    recomputeBounds(rs);
    writeRecords(shape, rs);
}

bool vlIsEmptyShape(vlShape shape) {
    if (!shape || vlGetMemoryCount(shape) < 2) return true;
    vlRect b;
    vlGetMemoryRecord(shape, 0, &b);
    return vlIsEmptyRect(&b);
}

// Compares the records in order, so shapes that cover the same area but are cut or sorted
// differently count as unequal.
bool vlEqualShapes(vlShape a, vlShape b) {
    std::vector<vlRect> x = records(a), y = records(b);
    if (x.size() != y.size()) return false;
    return x.empty() || vlEqualMemory(x.data(), y.data(), int32_t(x.size() * sizeof(vlRect)));
}

// An empty shape takes rect outright, which keeps its zero records out of a union.
void vlAddRectToShape(vlShape shape, const vlRect* rect) {
    if (vlIsEmptyShape(shape)) {
        vlSetShapeRect(shape, rect);
        return;
    }
    if (vlIsEmptyRect(rect)) return;
    vlMergeRectIntoShape(shape, rect);
}

void vlMergeRectIntoShape(vlShape shape, const vlRect* rect) {
    std::vector<vlRect> rs = records(shape);
    mergeInto(rs, *rect);
    writeRecords(shape, rs);
}

int32_t vlCutRect(const vlRect* c, const vlRect* r, vlRect pieces[4]) {
    if (contains(*c, *r)) return -1;
    vlRect i;
    if (!vlSectRect(c, r, &i)) return 0;
    int32_t n = 0;
    // The strips above and below take r's full width and the side pieces just the height of the
    // overlap, so pieces do not overlap. Cutting rows and columns 2 to 8 out of a 10 by 10
    // rectangle at the origin gives rows 0 to 2 and 8 to 10 in full width, and columns 0 to 2 and
    // 8 to 10 for rows 2 to 8.
    vlRect candidates[4] = {{r->top, r->left, i.top, r->right},
                            {i.top, r->left, i.bottom, i.left},
                            {i.top, i.right, i.bottom, r->right},
                            {i.bottom, r->left, r->bottom, r->right}};
    for (const vlRect& p : candidates)
        if (p.right > p.left && p.bottom > p.top) pieces[n++] = p;
    return n;
}

void vlDiffShape(vlShape aRef, vlShape bRef, vlShape outRef) {
    std::vector<vlRect> a = records(aRef), b = records(bRef);
    if (emptyRecords(a) || emptyRecords(b) || !vlSectRect(&a[0], &b[0], nullptr)) {
        writeRecords(outRef, b);
        return;
    }
    // Parts of B that a part of A covers whole go first.
    std::vector<vlRect> w = b;
    // One part of A removes at most one part here, and the break avoids using q after the erase.
    // Further covered parts drop out below, where vlCutRect returns -1 and no piece is added.
    for (size_t p = 1; p < a.size(); ++p) {
        for (size_t q = 1; q < w.size(); ++q) {
            if (contains(a[p], w[q])) {
                w.erase(w.begin() + ptrdiff_t(q));
                break;
            }
        }
    }
    recomputeBounds(w);
    std::vector<vlRect> out;
    makeEmpty(out);
    if (!emptyRecords(w)) {
        // Each pair is cut on its own, so a piece left by one part of A may still lie under
        // another; the loop after this one removes such remains.
        for (size_t p = 1; p < a.size(); ++p) {
            for (size_t q = 1; q < w.size(); ++q) {
                vlRect pieces[4];
                int32_t n = vlCutRect(&a[p], &w[q], pieces);
                if (n == 0)
                    mergeInto(out, w[q]);
                else
                    for (int32_t k = 0; k < n; ++k) mergeInto(out, pieces[k]);
            }
        }
    }
    // Cut until no part of the result meets a part of A.
    bool changed = false;
    for (size_t p = 0, q = 0; vlFindCutPart(a, out, &p, &q);) {
        changed = true;
        vlRect pieces[4];
        int32_t n = vlCutRect(&a[p], &out[q], pieces);
        if (n < 0) {
            if (out.size() == 2)
                makeEmpty(out);
            else
                out.erase(out.begin() + ptrdiff_t(q));
        } else {
            // The pair meets and A's part does not cover this one, so n is at least 1 and
            // pieces[0] is filled.
            out[q] = pieces[0];
            out.insert(out.begin() + ptrdiff_t(q) + 1, pieces + 1, pieces + n);
        }
    }
    if (changed && !emptyRecords(out)) {
        // Merge parts that absorb one another, then sort by top.
        for (bool merged = true; merged;) {
            merged = false;
            // The erase shifts the parts behind i, so the scan starts over after a merge. A merge
            // takes one part away, which ends the loop.
            for (int32_t i = int32_t(out.size()) - 2; i >= 0 && !merged; --i) {
                int32_t into = findMerge(out, out[size_t(i) + 1], i);
                if (into < 0 || into == i) continue;
                vlRect& target = out[size_t(into) + 1];
                if (degenerate(target))
                    target = out[size_t(i) + 1];
                else
                    vlUnionRect(&target, &out[size_t(i) + 1], &target);
                out.erase(out.begin() + i + 1);
                merged = true;
            }
        }
        // Cutting left record 0 out of date. The sort then starts at record 1 to keep the bounds
        // in front.
        recomputeBounds(out);
        exchangeSort(out, 1, [](const vlRect& r) { return r.top; });
    }
    writeRecords(outRef, out);
}

// offset moves a copy of rect into the shape's coordinates, so out, the overlap with the first
// part met, is in those coordinates too.
bool vlRectMeetsShape(vlShape shape, const vlRect* rect, const vlPoint* offset, vlRect* out) {
    if (vlIsEmptyShape(shape)) return false;
    vlRect r = *rect;
    if (offset) vlOffsetRect(&r, offset->h, offset->v);
    std::vector<vlRect> rs = records(shape);
    for (size_t i = 1; i < rs.size(); ++i)
        if (vlSectRect(&rs[i], &r, out)) return true;
    return false;
}

// The result is a record number, which leaves 0 free to mean no part.
int32_t vlFindShapePart(vlShape shape, const vlRect* rect, vlRect* out) {
    if (vlIsEmptyShape(shape)) return 0;
    std::vector<vlRect> rs = records(shape);
    for (size_t i = 1; i < rs.size(); ++i)
        if (vlSectRect(&rs[i], rect, out)) return int32_t(i);
    return 0;
}

// Compares neighbouring parts in list order. The bits are 1 for more than one part, 2 for a width
// unlike the first, 4 for a part starting above the bottom of the one before, 8 for neighbours
// that overlap and 16 for neighbours that touch. Two equally wide columns side by side with a gap
// give 5.
uint32_t vlGetShapeLayoutFlags(vlShape shape) {
    std::vector<vlRect> rs = records(shape);
    if (rs.size() <= 2) return 0;
    uint32_t flags = 1;
    int32_t firstWidth = rs[1].right - rs[1].left;
    for (size_t i = 1; i + 1 < rs.size() && flags != 31; ++i) {
        const vlRect& p = rs[i];
        const vlRect& q = rs[i + 1];
        if (q.right - q.left != firstWidth) flags |= 2;
        if (q.top < p.bottom) {
            flags |= 4;
            if (vlSectRect(&p, &q, nullptr)) flags |= 8;
        }
        if (!(flags & 0x10) && (p.bottom == q.top || p.right == q.left)) flags |= 0x10;
    }
    return flags;
}

void vlScaleShape(vlDoc* doc, vlShape shape, int16_t newResolution, int16_t oldResolution) {
    // The new resolution goes in the high 16 bits and the old in the low 16: 144 and 72 pack to
    // 0x00900048.
    vlScaleRecord scale{doc->device.originV, doc->device.originH,
                        int32_t((uint32_t(uint16_t(newResolution)) << 16) | uint16_t(oldResolution))};
    if (oldResolution == 0) return;
    std::vector<vlRect> rs = records(shape);
    for (vlRect& r : rs) vlScaleRect(&scale, nullptr, &r);
    // Rebuilding the bounds from the scaled parts makes them agree whatever the scaling rounded.
    recomputeBounds(rs);
    writeRecords(shape, rs);
}

// --- Page areas ------------------------------------------------------------------------------

int32_t vlPageRectIndex(vlDoc* doc, int32_t page, vlPoint* offset) {
    if (offset) *offset = vlPoint{0, 0};
    uint32_t repeat = doc->info.pageFlags & (vlPageRepeatDown | vlPageRepeatAcross);
    // Without repetition the page number comes back unchecked; vlPagePartRect clamps it to the
    // parts there are.
    if (!repeat) return page;
    int32_t parts = uint16_t(vlShapePartCount(doc->page));
    if (parts == 0) parts = 1;
    int32_t result = page % parts;
    int32_t q = page / parts;
    // Division truncates toward zero, so a negative remainder belongs to the repetition before.
    // With 3 parts, page 7 is part 1 of repetition 2, and page -1 is part 2 of repetition -1.
    if (result < 0) {
        result += parts;
        --q;
    }
    if (offset && int16_t(q) != 0) {
        vlRect b;
        vlGetShapeBounds(doc->page, &b);
        if (repeat & vlPageRepeatDown)
            offset->v = int32_t(int64_t(q) * (int64_t(b.bottom) - b.top + doc->info.repeatGap.v));
        if (repeat & vlPageRepeatAcross)
            offset->h = int32_t(int64_t(q) * (int64_t(b.right) - b.left + doc->info.repeatGap.h));
    }
    return result;
}

vlRect vlPagePartRect(vlDoc* doc, int32_t page, vlPoint* offset) {
    int32_t index = vlPageRectIndex(doc, page, offset);
    vlShapeIter it;
    vlOpenShapeIter(doc->page, &it);
    vlRect r = it.partCount > 0 ? it.parts[std::clamp<int32_t>(index, 0, it.partCount - 1)] : *it.bounds;
    vlUnuseMemory(doc->page);
    return r;
}

int32_t vlPageOfRect(vlDoc* doc, const vlRect* rect, uint16_t* page, vlPoint* offset) {
    uint32_t repeat = doc->info.pageFlags & (vlPageRepeatDown | vlPageRepeatAcross);
    vlPoint off{0, 0};
    int32_t parts = uint16_t(vlShapePartCount(doc->page));
    if (!repeat) {
        int32_t index = vlFindShapePart(doc->page, rect, nullptr);
        int32_t p = index > 0 ? index - 1 : 0;
        if (page) *page = uint16_t(p);
        if (offset) *offset = off;
        return p;
    }
    if (parts == 0) parts = 1;
    // The repetition that holds the rectangle's top-left point.
    vlRect b;
    vlGetShapeBounds(doc->page, &b);
    int64_t q = 0;
    if (repeat & vlPageRepeatDown) {
        int64_t step = int64_t(b.bottom) - b.top + doc->info.repeatGap.v;
        // Rounds the quotient down: with a step of 720, a top 10 above the bounds gives 0 with
        // remainder -10, hence repetition -1. A step of 0 or less leaves q at 0.
        if (step > 0) q = (int64_t(rect->top) - b.top) / step - ((int64_t(rect->top) - b.top) % step < 0 ? 1 : 0);
        off.v = int32_t(q * step);
    } else {
        int64_t step = int64_t(b.right) - b.left + doc->info.repeatGap.h;
        if (step > 0) q = (int64_t(rect->left) - b.left) / step - ((int64_t(rect->left) - b.left) % step < 0 ? 1 : 0);
        off.h = int32_t(q * step);
    }
    vlRect moved = *rect;
    vlOffsetRect(&moved, -off.h, -off.v);
    int32_t index = vlFindShapePart(doc->page, &moved, nullptr);
    int32_t part = index > 0 ? index - 1 : 0;
    // Part 1 of repetition 2 with 3 parts is page 7, the reverse of vlPageRectIndex. A rectangle
    // that meets no part counts as part 0.
    int64_t number = q * parts + part;
    if (page) *page = uint16_t(number);
    if (offset) *offset = off;
    return part;
}

// --- Line placement -------------------------------------------------------------------------

bool vlFitRectInShape(vlShape shape, vlRect* rect, int32_t minWidth, int32_t* part, vlPoint offset) {
    std::vector<vlRect> rs = records(shape);
    int32_t parts = int32_t(rs.size()) - 1;
    // The work is done in the shape's own coordinates, and both ways out move rect back by offset.
    vlOffsetRect(rect, -offset.h, -offset.v);
    int32_t wanted = rect->bottom - rect->top;
    int32_t i = *part;
    if (parts <= 0 || i < 0 || i >= parts) {
        vlOffsetRect(rect, offset.h, offset.v);
        return false;
    }
    const vlRect* p = &rs[size_t(i) + 1];
    rect->left = p->left;
    rect->right = p->right;
    int64_t available = int64_t(p->bottom) - rect->top;
    while (i + 1 < parts && available < wanted) {
        const vlRect* next = &rs[size_t(i) + 2];
        // A line may run on into the next part when that one starts exactly where this one ends;
        // its sides then narrow to what the parts share. With 5 left in the first part and a
        // height of 12, a next part 100 high raises the room to 105.
        if (next->top != p->bottom) break;
        ++i;
        if (next->left > rect->left) rect->left = next->left;
        if (next->right < rect->right) rect->right = next->right;
        available += int64_t(next->bottom) - next->top;
        p = next;
        if (rect->right - rect->left < minWidth) break;
    }
    *part = i;
    vlOffsetRect(rect, offset.h, offset.v);
    return available >= wanted && rect->right - rect->left >= minWidth;
}

int32_t vlGetExclusionSpans(vlDoc* doc, vlRect* line, int32_t minWidth, int32_t* nearestBottom, int32_t anchorOffset,
                            vlMemRef spansRef) {
    // The two early returns leave line, *nearestBottom and the spans as they were, so a caller
    // cannot rely on those outputs then.
    if (vlIsEmptyShape(doc->exclusion)) return 0;
    std::vector<vlRect> ex = records(doc->exclusion);
    if (!vlSectRect(&ex[0], line, nullptr)) return 0;
    int32_t far = int32_t(0x7FFFFFFF - int64_t(line->top));
    std::vector<vlRect> spans;
    // Built before the loop trims line, so it lies beyond the original right edge and closes the
    // sorted list. The returned count leaves it out.
    vlRect sentinel{far, line->right + 1, far, line->right + 1};
    *nearestBottom = far;
    // Anchors after the anchor offset name parts that do not block this line.
    std::vector<int32_t> skipped;
    {
        int32_t remaining = 0;
        if (vlAnchor* a = vlFindAnchorAt(doc, anchorOffset, &remaining)) {
            for (int32_t k = 0; k < remaining; ++k)
                if (a[k].offset != anchorOffset) skipped.push_back(a[k].rectIndex);
            vlUnuseMemory(doc->anchors);
        }
    }
    for (size_t i = 1; i < ex.size(); ++i) {
        vlRect hit;
        if (!vlSectRect(&ex[i], line, &hit)) continue;
        bool skip = false;
        for (int32_t s : skipped) skip |= s == int32_t(i);  // anchors name parts by record number
        if (skip) continue;
        if (ex[i].bottom < *nearestBottom) *nearestBottom = ex[i].bottom;
        // Room narrower than minWidth beside a hit is given up. With a line from 0 to 300, a
        // minimum of 40 and a hit from 20 to 100, the line starts at 100. Later parts are tested
        // against the trimmed line.
        if (hit.left - line->left < minWidth) line->left = hit.right;
        if (line->right - hit.right < minWidth) line->right = hit.left;
        bool merged = false;
        for (vlRect& s : spans) {
            // Hits whose edges lie closer than minWidth leave no usable gap and become one span:
            // 50 to 100 and 120 to 160 join into 50 to 160 at a minimum of 40.
            auto near = [&](int32_t x, int32_t y) { return (x > y ? x - y : y - x) < minWidth; };
            if (near(s.left, hit.left) || near(s.left, hit.right) || near(s.right, hit.left) ||
                near(s.right, hit.right)) {
                vlUnionRect(&s, &hit, &s);
                merged = true;
                break;
            }
        }
        if (!merged) spans.push_back(hit);
    }
    exchangeSort(spans, 0, [](const vlRect& r) { return r.left; });
    std::vector<vlRect> all = spans;
    all.push_back(sentinel);
    vlSetMemoryCount(spansRef, 0);
    vlSetMemoryCount(spansRef, int32_t(all.size()));
    vlUsing<vlRect> out(spansRef);
    for (size_t i = 0; i < all.size(); ++i) out[int32_t(i)] = all[i];
    return int32_t(spans.size());
}
