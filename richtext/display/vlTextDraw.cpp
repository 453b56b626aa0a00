/*
 * Draws runs of one style with their boxes and underlines, the fill of tabs, the marks of
 * invisible characters and list bullets. The run drawer selects the font first, because ascents
 * and widths are read from the context, draws the text in one piece or, for small capitals, in
 * several, and adds up the returned widths. Where it ends is stored in the shared draw state, from
 * which the box and the tab mark take it, so text comes before both. Underline attributes become
 * kind bits, drawn as one line or word by word.
 */
#include "richtext/display/vlTextDraw.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/draw/QWdrawObjects.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlFont.h"
#include "richtext/display/vlTextBlock.h"

namespace {

// Attribute word of boxed text.
constexpr int kWordBoxed = 5;
constexpr uint32_t kUnitChars = vlClassUnitChars;
constexpr uint32_t kPrinting = vlAttrPrinting;
constexpr uint32_t kShowInvisibles = 0x80;  // page flag: invisible characters are marked
constexpr uint32_t kBullets = 0x1000;       // paragraph option: a bulleted list, its kind in word 4

qwdraw::Context* currentContext(vlDoc* doc) {
    vlDevice* d = doc->globals->currentDevice;
    return d && d->context ? vlContextOf(d->context) : nullptr;
}

uint32_t colorFlag(vlDoc* doc) {
    vlDevice* d = doc->globals->currentDevice;
    return d ? d->colorFlag : 0;
}

// Selects the style as shown (with the style sheet over it: a named style's
// or a link's) and returns it.
vlStyleInfo selectFont(vlDoc* doc, vlStyleWalk* walk) {
    vlStyleInfo shown = *walk->style;
    vlGetHook<vlShSelect>(walk->style)(doc, walk->style, walk->font, &shown, walk->sheetId, 1);
    // The offscreen device shares the style's font while a band is drawn.
    if (doc->globals->offscreenState == 1) vlSelectStyleFont(doc, &shown);
    return shown;
}

std::string_view bytes(const uint8_t* text, int32_t n) { return {reinterpret_cast<const char*>(text), size_t(n)}; }

// Positions of the characters of a run: length + 1 entries from 0.
std::vector<int32_t> positionsOf(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t length) {
    std::vector<int32_t> p(size_t(length) + 2, 0);
    if (length > 0) {
        vlBeginMeasuring(doc);
        vlMeasureText(doc, vlMeasurePositions, text, length, 0, 0, p.data(), walk);
        vlEndMeasuring(doc);
    }
    return p;
}

int32_t textAscent(qwdraw::Context* c) {
    qwdraw::TextMetrics tm{};
    if (c) c->getTextMetrics(&tm);
    return tm.ascent;
}

// Draws one piece of a run at (x, baseline v); returns its width.
int32_t drawPiece(vlDoc* doc, vlStyleWalk* walk, qwdraw::Context* c, const uint8_t* text, int32_t n, int32_t x,
                  int32_t v, int32_t extra, vlDrawMode mode, const vlDrawState* state) {
    const vlStyleInfo* style = walk->style;
    // The top of the text cell, found from the baseline: v 100 and an ascent of 12 give 87.
    int32_t y = v - (textAscent(c) + 1);
    c->setBkMode(mode == vlDrawDirect ? qwdraw::kOpaque : qwdraw::kTransparent);
    c->setTextAlign(qwdraw::kTaLeft);
    int32_t breaks = extra != 0 ? vlCountBreakChars(c, text, n, 0) : 0;
    vlDevice& d = doc->device;
    // Drawn straight, the text's cells are filled with the background; the
    // cell reaches a pixel above the line (a table's row line lies there),
    // so the drawing keeps to the line's rows.  The cell can be shorter than
    // the line (a taller run beside it, the font's leading): the piece's
    // whole rows are filled first, so that nothing drawn there before (a
    // highlight taken away around the drawing) is left beneath the text.
    qwdraw::Rect lineRows{};
    const bool opaque = mode == vlDrawDirect && state->line;
    if (opaque) {
        const vlRect& r = state->line->rect;
        const int32_t top = v - state->lineAscent, width = r.right - r.left;
        lineRows = qwdraw::Rect{x - width, top, x + 2 * width, top + (r.bottom - r.top)};
    }
    // Explicit advances whenever the platform's own spreading could differ
    // from what measuring gave: justified text is drawn exactly as measured.
    bool explicitAdvances = n > 1 && (style->charSpacing != 0 || (style->flags2 & vlStyleWidthTable) || extra != 0 ||
                                      (doc->attributes & kPrinting) || d.measuringContext || d.scale.factor != 0);
    if (explicitAdvances) {
        std::vector<int32_t> widths(size_t(n) + 1, 0);
        vlBeginMeasuring(doc);
        int32_t total = vlMeasureText(doc, vlMeasureWidths, text, n, extra, breaks, widths.data(), walk);
        vlEndMeasuring(doc);
        std::vector<int> dx(widths.begin(), widths.begin() + n);
        if (opaque) {
            const vlRect& r = state->line->rect;
            const qwdraw::Rect line{x, lineRows.top, x + (r.right - r.left), lineRows.bottom};
            c->extTextOut(x, y, qwdraw::kEtoOpaque, &line, {}, nullptr);
        }
        c->extTextOut(x, y, opaque ? uint32_t(qwdraw::kEtoClipped) : 0u, opaque ? &lineRows : nullptr, bytes(text, n), dx.data());
        return total;
    }
    // With extra space, only a piece of at most one character gets here; longer ones took the
    // explicit advances above.
    if (extra != 0 && breaks != 0) c->setTextJustification(extra, breaks);
    const int32_t w = vlTextWidth(c, text, n);
    if (opaque) {
        const qwdraw::Rect piece{x, lineRows.top, x + w, lineRows.bottom};
        c->extTextOut(x, y, qwdraw::kEtoOpaque, &piece, {}, nullptr);
    }
    c->extTextOut(x, y, opaque ? uint32_t(qwdraw::kEtoClipped) : 0u, opaque ? &lineRows : nullptr, bytes(text, n), nullptr);
    // The context keeps its justification from call to call; left set, it would spread later text
    // too.
    c->setTextJustification(0, 0);
    return w;
}

}  // namespace

// Double, dotted, word and overline bits can come together; the single line is a fallback when
// none of them is set. A word underline gives vlLineWords without vlStyleEngineUnderline and
// vlLineSingle with it. A plain underline without that flag gives 0, so no line is drawn for the
// run.
uint16_t vlUnderlineKinds(const vlStyleInfo* style) {
    uint16_t kinds = 0;
    bool engine = (style->flags2 & vlStyleEngineUnderline) != 0;
    if (style->attr[vlWordDoubleUnderline]) kinds |= vlLineDouble;
    if (style->attr[vlWordDottedUnderline]) kinds |= vlLineDotted;
    if (style->attr[vlWordWordUnderline] && !engine) kinds |= vlLineWords;
    if (style->attr[vlWordOverline]) kinds |= vlLineOver;
    if (kinds == 0 && engine && (style->attr[vlWordUnderline] || style->attr[vlWordWordUnderline]))
        kinds |= vlLineSingle;
    return kinds;
}

void vlDrawTextLine(vlDoc* doc, int32_t position, int32_t length, const vlStyleInfo* style, uint16_t kind) {
    qwdraw::Context* c = currentContext(doc);
    if (!c) return;
    // The 16-bit casts bring back the signs: h 20 and v -5 arrive as 0x0014FFFB.
    int32_t v = int16_t(position), h = int16_t(uint32_t(position) >> 16);
    // An overline is raised by the ascent less one: v 100 and ascent 12 give row 89.
    int32_t y = (kind & vlLineOver) ? v - (style->ascent - 1) : v;
    int32_t w = 1;
    vlScaleValue(doc->drawFactor, 0, &w);
    w = std::max(1, w);
    qwdraw::PenHandle pen = qwdraw::createPen((kind & vlLineDotted) ? qwdraw::PenStyle::Dot : qwdraw::PenStyle::Solid,
                                              w, vlColorRefOf(&style->textColor) | colorFlag(doc));
    qwdraw::PenHandle old = c->selectPen(pen);
    c->moveTo(h, y);
    c->lineTo(h + length, y);
    if (kind & vlLineDouble) {
        c->moveTo(h, y + 2 * w);
        c->lineTo(h + length, y + 2 * w);
    }
    // The old pen goes back first, since a pen must not be deleted while it is selected into a
    // context.
    c->selectPen(old);
    qwdraw::deleteObject(pen);
}

void vlDrawWordUnderlines(vlDoc* doc, vlStyleWalk* walk, uint16_t kind, const uint8_t* text, int32_t start,
                          int32_t length, int32_t docOffset, vlDrawState* state) {
    // Positions count from the run's start, word bounds from the start of text, hence the
    // subtraction below: in a run starting at 10, a word from 12 to 15 lies between p[2] and p[5].
    std::vector<int32_t> p = positionsOf(doc, walk, text + start, length);
    int32_t end = start + length, at = start;
    while (at < end) {
        int32_t wordStart = at, wordEnd = at;
        uint32_t last = 0;
        int32_t next = vlNextWordRun(doc, walk, text, docOffset, at, end, &wordStart, &wordEnd, &last);
        if (wordEnd > wordStart) {
            // A tab that ends the word gets no line, unless it is the word's single character.
            if ((last & vlKindTab) && wordEnd > wordStart + 1) --wordEnd;
            int32_t from = p[size_t(wordStart - start)], to = p[size_t(wordEnd - start)];
            int32_t position = int32_t(uint32_t(uint16_t(state->h + from)) << 16 | uint16_t(state->v));
            vlDrawTextLine(doc, position, to - from, walk->style, kind);
        }
        if (next <= at) break;
        at = next;
    }
}

void vlDrawSpecialChar(vlDoc* doc, const vlSpecialChar* special, vlPoint at) {
    qwdraw::Context* c = currentContext(doc);
    // At most three bytes are drawn. Callers pass the top of the text cell in at.v, not the
    // baseline.
    if (!c || special->length == 0) return;
    c->textOut(at.h, at.v, bytes(special->bytes, std::min<int32_t>(special->length, 3)));
}

// Needs state->endH, so the run must have been drawn. Right and bottom are exclusive: from 10 to
// 60, with top 20 and height 15, the horizontals lie in rows 20 and 34, the verticals in columns
// 10 and 59.
void vlDrawTextBox(vlDoc* doc, vlStyleWalk* walk, vlDrawState* state) {
    qwdraw::Context* c = currentContext(doc);
    if (!c || !state->line) return;
    const vlRect& r = state->line->rect;
    int32_t top = state->v - state->lineAscent, height = r.bottom - r.top, width = state->endH - state->h;
    vlScaleValue(doc->drawFactor, 0, &height);
    int32_t left = state->h, right = state->h + width, bottom = top + height;
    qwdraw::PenHandle pen = qwdraw::createPen(qwdraw::PenStyle::Solid, 1, qwdraw::kBlack);
    qwdraw::PenHandle old = c->selectPen(pen);
    auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        c->moveTo(x1, y1);
        c->lineTo(x2, y2);
    };
    line(left, top, right, top);
    line(left, bottom - 1, right, bottom - 1);
    // Neighbouring boxed runs of one line share one box.
    bool boxedBefore = false, boxedAfter = false;
    // The left side is dropped only when the drawing starts exactly where its style run does and
    // the run before is boxed too; a drawing that starts inside a style run keeps it.
    if (walk->styleRunIndex > 0 && !(state->line->flags & vlLineFirst)) {
        const vlStyleRun& run = walk->styleRuns[walk->styleRunIndex];
        const vlStyleRun& prev = walk->styleRuns[walk->styleRunIndex - 1];
        boxedBefore = run.offset == state->offset && prev.index < walk->styleCount &&
                      walk->styles[prev.index].attr[kWordBoxed] != 0;
    }
    if (!(state->line->flags & vlLineLast) && walk->styleRunIndex + 1 < walk->styleRunCount) {
        const vlStyleRun& next = walk->styleRuns[walk->styleRunIndex + 1];
        boxedAfter = next.index < walk->styleCount && walk->styles[next.index].attr[kWordBoxed] != 0;
    }
    if (!boxedBefore) line(left, top, left, bottom);
    if (!boxedAfter) line(right - 1, top, right - 1, bottom);
    c->selectPen(old);
    qwdraw::deleteObject(pen);
}

void vlDefaultDrawTextProc(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t start, int32_t length,
                           vlDrawState* state, int32_t extra, vlDrawMode mode) {
    const vlStyleInfo* style = walk->style;
    // All bits of kUnitChars must be set to pass the run over; endH and drawnV then stay as they
    // were.
    if ((style->classFlags & kUnitChars) == kUnitChars) return;
    vlGlobals* g = doc->globals;
    // Plain drawing is forced here, yet a run with its own background goes back to direct mode
    // below, since its cells have to be filled.
    if (g->offscreenState == 1) mode = vlDrawPlain;
    int32_t x = vlClampCoord(state->h) - style->overhang / 2;
    int32_t v = vlClampCoord(state->v);
    const vlStyleInfo shown = selectFont(doc, walk);
    qwdraw::Context* c = currentContext(doc);
    if (!c) return;
    bool background = !vlIsDefaultColor(g, &shown.backColor);
    if (background) {
        c->setBkColor(vlColorRefOf(&shown.backColor) | colorFlag(doc));
        mode = vlDrawDirect;
    }
    const uint8_t* run = text + start;
    int32_t startX = x;
    if (style->attr[vlWordSmallCaps] != 0 && length > 0) {
        // Small capitals: upper-case pieces in the style, lower-case ones in
        // its companion, baselines apart by the difference of their ascents.
        vlMemRef upper = vlCaseConvertText(doc, style, run, length);
        // If the conversion gives no text, the run stands in for it; no byte differs then and the
        // run is drawn as one upper-case piece.
        vlUsing<uint8_t> converted(upper);
        const uint8_t* shown = converted ? converted.get() : run;
        std::vector<int32_t> target = positionsOf(doc, walk, run, length);
        int32_t i = 0;
        while (i < length) {
            // A byte the conversion changed counts as lower case, and neighbours of the same kind
            // form a piece: Ab1cd becomes AB1CD and is drawn as A, b, 1, cd.
            bool lower = run[i] != shown[i];
            int32_t j = i + 1;
            while (j < length && (run[j] != shown[j]) == lower) ++j;
            vlStyleInfo* saved = walk->style;
            vlStyleInfo companion = *style;
            if (lower) {
                // While the piece is drawn, the walk points at this local copy, so measuring uses
                // the companion's style. It must point back at saved before the copy goes out of
                // scope.
                vlGetMemoryRecord(doc->styles, style->companion, &companion);
                walk->style = &companion;
                selectFont(doc, walk);
            }
            int32_t pieceExtra = extra;
            int32_t width = vlTextWidth(c, shown + i, j - i);
            // A piece is spread by what its natural width lacks of the measured one: target
            // positions 40 and 75 with a width of 30 leave 5.
            if (extra != 0) pieceExtra = (target[size_t(j)] - target[size_t(i)]) - width;
            int32_t shift = lower ? style->ascent - companion.ascent : 0;
            x += drawPiece(doc, walk, c, shown + i, j - i, x, v - shift, pieceExtra, mode, state);
            walk->style = saved;
            if (lower) selectFont(doc, walk);
            i = j;
        }
    } else {
        x += drawPiece(doc, walk, c, run, length, x, v, extra, mode, state);
    }
    // The paint loop hands over a whole segment: a line broken at a soft
    // hyphen shows the hyphen after its last one.
    if (state->line && (state->line->flags & vlLineSoftHyphen)) {
        // The hyphen's width is added before the end is stored, so the box and a whole-run
        // underline include it.
        const vlSpecialChar& hyphen = g->specials[vlSpHyphen];
        vlDrawSpecialChar(doc, &hyphen, vlPoint{v - (textAscent(c) + 1), x});
        x += vlTextWidth(c, hyphen.bytes, hyphen.length);
    }
    state->endH = x;
    state->drawnV = v;

    selectFont(doc, walk);
    if (style->attr[kWordBoxed]) vlDrawTextBox(doc, walk, state);
    uint16_t kinds = vlUnderlineKinds(&shown);
    // With the words bit set, the other kinds are drawn word by word as well, leaving the gaps
    // open; otherwise one call covers startX to x.
    if (kinds & vlLineWords)
        vlDrawWordUnderlines(doc, walk, kinds, text, start, length, state->offset, state);
    else if (kinds)
        vlDrawTextLine(doc, int32_t(uint32_t(uint16_t(startX)) << 16 | uint16_t(v)), x - startX, &shown, kinds);
    // Hidden text that does get drawn is struck through a third of the ascent above the baseline:
    // v 100 and ascent 12 give row 96.
    if (style->attr[vlWordHidden]) {
        qwdraw::PenHandle pen = qwdraw::createPen(qwdraw::PenStyle::Solid, 1, 0x808080);
        qwdraw::PenHandle old = c->selectPen(pen);
        int32_t y = v - textAscent(c) / 3;
        c->moveTo(startX, y);
        c->lineTo(x, y);
        c->selectPen(old);
        qwdraw::deleteObject(pen);
    }
    if (background) c->setBkColor(vlColorRefOf(&doc->background) | colorFlag(doc));
}

void vlDefaultTabDrawProc(vlDoc* doc, vlStyleWalk* walk, const vlTabStop* tab, const vlRect* area) {
    if (!area) return;
    selectFont(doc, walk);
    qwdraw::Context* c = currentContext(doc);
    if (!c) return;
    int32_t span = area->right - area->left;
    if (tab && tab->leader != 0 && span > 0) {
        auto leader = uint8_t(tab->leader);
        uint8_t four[4] = {leader, leader, leader, leader};
        int32_t w = vlTextWidth(c, four, 4) / 4;
        // A leader character without width draws no leader.
        if (w > 0) {
            // Starts too high and drops characters until they fit: a span of 50 and four
            // characters 14 wide give w 3 and n 18; at 3.5 each, 14 characters remain, 49 wide.
            int32_t n = span / w + 2;
            std::vector<uint8_t> buffer(size_t(n), leader);
            while (n > 0 && vlTextWidth(c, buffer.data(), n) > span) --n;
            if (n > 0) {
                int32_t width = vlTextWidth(c, buffer.data(), n);
                int32_t y = area->bottom - walk->style->ascent;
                c->setBkMode(qwdraw::kTransparent);
                c->setTextAlign(qwdraw::kTaLeft);
                // The leader ends flush with the tab's right edge; the space left over falls on
                // its left.
                c->textOut(area->right - width, y, bytes(buffer.data(), n));
            }
        }
    }
    const vlStyleInfo* style = walk->style;
    uint16_t kinds = vlUnderlineKinds(style);
    // vlUnderlineKinds gives 0 for a plain underline without the engine flag, so the single kind
    // is added for the tab. With word underlining the tab stays bare.
    if (style->attr[vlWordUnderline]) kinds |= vlLineSingle;
    if (!style->attr[vlWordWordUnderline] && kinds != 0)
        vlDrawTextLine(doc, int32_t(uint32_t(uint16_t(area->left)) << 16 | uint16_t(area->top)), span + 1, style,
                       kinds);
}

void vlDefaultMarksProc(vlDoc* doc, vlStyleWalk* walk, int32_t, int32_t, int32_t length, vlDrawState* state,
                        int32_t, intptr_t) {
    vlGlobals* g = doc->globals;
    qwdraw::Context* c = currentContext(doc);
    if (!c || !state->line) return;
    const vlLineRecord& line = *state->line;
    // Marks are left out while printing; the bullet further down is not bound by this test.
    if ((doc->info.pageFlags & kShowInvisibles) && !(doc->attributes & kPrinting)) {
        int32_t v = state->v - vlDefaultAscent(doc);
        // End marks stand at the segment's right edge. The first matching flag decides, so a
        // segment gets at most one; the end mark is for text that stops without another ending.
        int32_t h = state->h + state->segmentWidth;
        auto mark = [&](int slot, int32_t at) { vlDrawSpecialChar(doc, &g->specials[slot], vlPoint{v, at}); };
        if (line.flags & vlLineParEnd)
            mark(vlSpParMark, h);
        else if (line.flags & vlLineBreakEnd)
            mark(vlSpLineBreakMark, h);
        else if (line.flags & vlLineContainerBreak)
            mark(vlSpContainerMark, h);
        else if (state->offset + length >= doc->textSize)
            mark(vlSpEndMark, h);
        if (line.flags & vlLineTab) mark(vlSpTabMark, state->endH);
        if (g->specials[vlSpSpaceMark].length != 0 && length > 0) {
            // Blanks (class 1 exactly, not controls) get the space mark.
            uint16_t index = 0;
            vlTextBlock* block = vlFindTextBlock(doc, state->offset, &index, {.load = true});
            int32_t blockBegin = block->begin, blockLength = block->end - block->begin;
            // The needed fields are copied out so that the block table can be released on the next
            // line; block must not be read after that.
            vlMemRef textRef = block->text;
            vlUnuseMemory(doc->blocks);
            vlUsing<uint8_t> text(textRef);
            int32_t first = state->offset - blockBegin;
            // The run has to lie wholly inside the found block, otherwise its blanks stay
            // unmarked.
            if (text && first >= 0 && first + length <= blockLength) {
                std::vector<int32_t> p = positionsOf(doc, walk, text.get() + first, length);
                auto cls = vlGetHook<vlShCharClass>(walk->style);
                for (int32_t i = 0; i < length; ++i)
                    if (cls && cls(doc, walk, text.get(), blockBegin, 0, blockLength, first + i, 0x41) == 1)
                        mark(vlSpSpaceMark, state->h + p[size_t(i)]);
            }
        }
        selectFont(doc, walk);
    }
    // The bullet of a list paragraph's first line.
    if ((line.flags & vlLineParStart) && walk->par && (walk->par->options & kBullets)) {
        // Kinds 3 and 4 are squares, the others circles; kinds 2 and 4 look hollow because they
        // are filled with the background colour.
        int32_t kind = walk->par->bulletKind;
        const vlStyleInfo* style = walk->style;
        vlColor fill = style->textColor;
        if (kind == 2 || kind == 4) fill = vlIsDefaultColor(g, &style->backColor) ? doc->background : style->backColor;
        int32_t s = g->bulletSize;
        vlScaleValue(doc->drawFactor, 0, &s);
        qwdraw::BrushHandle brush = qwdraw::createSolidBrush(vlColorRefOf(&fill) | colorFlag(doc));
        qwdraw::PenHandle pen =
            qwdraw::createPen(qwdraw::PenStyle::Solid, 2, vlColorRefOf(&style->textColor) | colorFlag(doc));
        qwdraw::BrushHandle oldBrush = c->selectBrush(brush);
        qwdraw::PenHandle oldPen = c->selectPen(pen);
        int32_t h = state->h, v = state->v;
        // The bullet stands on the baseline with its right edge 5 left of the text: h 40 and size
        // 6 put it between 29 and 35.
        if (kind == 3 || kind == 4)
            c->rectangle(h - 5 - s, v - s, h - 5, v);
        else
            c->ellipse(h - 5 - s, v - s, h - 5, v);
        c->selectBrush(oldBrush);
        c->selectPen(oldPen);
        qwdraw::deleteObject(brush);
        qwdraw::deleteObject(pen);
    }
}
