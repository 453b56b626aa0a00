// The text calls of the drawing context: measuring and drawing with the
// same integer advances.
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/draw/QWdrawBackend.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawMetafileWriter.h"
#include "system/QWsysText.h"

namespace qwdraw {

using namespace detail;

namespace {

// Fonts are realised at most this many pixels high (a mapping may ask for
// any size; beyond this nothing sensible shows anyway).
constexpr int kMaxFontPixels = 16384;

// The description of the selected font, in logical units.
LogFont selectedLogFont(const ContextData& d) {
    // The handle may resolve to no object, in which case the display's default description stands
    // in, so callers here need no null check.
    const FontObject* fo = lookup(d.state.font.get());
    return fo ? fo->logFont : displayLogFont();
}

// The selected font at this context's device size.
const RealFont* realFont(const ContextData& d) {
    // A private copy: height and width are replaced by device pixels below, and the selected
    // object keeps its logical values.
    LogFont lf = selectedLogFont(d);
    const DcState& s = d.state;
    // Height zero asks for the default size, 12 points at the device's resolution: at 96 dots per
    // inch 12 * 96 / 72 gives 16, stored as -16. Other heights keep their sign while the magnitude
    // is scaled and held to at least one pixel.
    if (lf.height == 0)
        lf.height = -static_cast<int>(roundDiv(int64_t{12} * d.dpiY, 72));
    else
        lf.height = (lf.height < 0 ? -1 : 1) * std::clamp(toDeviceHeight(s, lf.height), 1, kMaxFontPixels);
    if (lf.width != 0) lf.width = std::clamp(toDeviceWidth(s, lf.width), 1, kMaxFontPixels);
    // The key is the description after scaling, so a mapping change that ends at the same pixel
    // sizes reuses the font, while a new catalog generation forces it to be realised again. The
    // context owns the result; do not hold the pointer across a change of font or mapping.
    if (d.realFont && d.realFontGeneration == catalogGeneration() && std::memcmp(&lf, &d.realFontKey, sizeof lf) == 0)
        return d.realFont.get();
    // Printer and recording contexts ask for unhinted fonts; the other kinds ask for hinted ones.
    bool hinted = d.kind != ContextKind::Printer && d.kind != ContextKind::Recording;
    d.realFont = realizeFont(lf, hinted);
    d.realFontKey = lf;
    d.realFontGeneration = catalogGeneration();
    return d.realFont.get();
}

// The selected font's metrics in logical units, measured.
void measureSelectedFont(const ContextData& d, TextMetrics* tm) {
    const RealFont* f = realFont(d);
    const DcState& s = d.state;
    *tm = f->tm;
    // Each value is rounded by itself, so in a scaled mapping the parts may not add up: at two
    // pixels per logical unit an ascent of 13 becomes 7 and a descent of 3 becomes 2, but their
    // height of 16 becomes 8.
    tm->height = toLogicalHeight(s, f->tm.height);
    tm->ascent = toLogicalHeight(s, f->tm.ascent);
    tm->descent = toLogicalHeight(s, f->tm.descent);
    tm->internalLeading = toLogicalHeight(s, f->tm.internalLeading);
    tm->externalLeading = toLogicalHeight(s, f->tm.externalLeading);
    tm->aveCharWidth = toLogicalWidth(s, f->tm.aveCharWidth);
    tm->maxCharWidth = toLogicalWidth(s, f->tm.maxCharWidth);
    tm->overhang = 0;
    tm->digitizedAspectX = d.dpiX;
    tm->digitizedAspectY = d.dpiY;
}

uint8_t fontQuality(const ContextData& d) {
    const FontObject* fo = lookup(d.state.font.get());
    return fo ? fo->logFont.quality : 0;
}

// Characters with their device positions from the run's start.
struct Layout {
    // units and start run in parallel: start[i] is where units[i] begins, in device pixels from
    // the run's start, and total is where a following character would begin. Code that changes
    // positions must keep the advances in step.
    std::vector<TextUnit> units;
    std::vector<int> start;
    int total = 0;
};

// Decodes the text into characters and adds up their whole-pixel advances. Measuring and drawing
// both come through here, which is what keeps them in agreement. Pass justify as false where the
// spacing is given by the caller or must stay natural, as in drawText.
void layoutText(const ContextData& d, const RealFont* f, std::string_view text, bool justify, Layout& out) {
    f->decode(text, out.units);
    out.start.clear();
    int breaks = d.state.breakCount;
    int extra = 0;
    if (justify && breaks > 0 && d.state.breakExtra != 0)
        extra = (d.state.breakExtra < 0 ? -1 : 1) * toDeviceWidth(d.state, d.state.breakExtra);
    // Division truncates toward zero, so rest has the sign of extra. With 7 pixels over 3 breaks,
    // base is 2 and rest 1, and the spaces get 3, 2, 2; with -7 they get -3, -2, -2.
    int base = breaks > 0 ? extra / breaks : 0;
    int rest = breaks > 0 ? extra % breaks : 0;
    int seen = 0;
    int x = 0;
    for (TextUnit& u : out.units) {
        out.start.push_back(x);
        // Just the single-byte space counts as a break. Spaces past breakCount still receive base,
        // so the full extra is spread exactly when the text holds breakCount spaces.
        if (extra != 0 && u.bytes == 1 && u.code == 0x20) {
            u.advance += base + (seen < std::abs(rest) ? (rest < 0 ? -1 : 1) : 0);
            ++seen;
        }
        x += u.advance;
    }
    out.total = x;
}

// Places the layout's characters with their start at startX on the baseline.
void drawLayout(ContextData& d, const RealFont* f, const Layout& l, std::string_view text, int startX, int baseline,
                QPoint origin, double angle, const QRegion& clip) {
    // Collects glyphs, positions and bars into one run and hands it to the backend in a single
    // call, with angle turning the run about origin.
    TextRun run;
    run.font = f;
    run.origin = origin;
    run.angle = angle;
    run.color = deviceColor(d, d.state.textColor);
    // Smoothing needs the context's switch on, a font quality that allows it and a surface deeper
    // than one bit, where blended edge colours could not be stored.
    run.antialias = d.antialias && fontQuality(d) != kNonAntialiasedQuality && d.backend->bitsPerPixel() != 1;
    run.utf8 = qwsys::ansiToUtf8(text, f->codePage);
    // Synthetic faces show a bar for each visible character, two thirds of the ascent high: an
    // ascent of 12 gives bars 8 pixels high standing on the baseline.
    int inkHeight = std::max(1, 2 * f->tm.ascent / 3);
    for (size_t i = 0; i < l.units.size(); ++i) {
        const TextUnit& u = l.units[i];
        int x = startX + l.start[i];
        if (f->synthetic) {
            // Spaces, control codes and the single bytes 0x80 to 0x9F get no bar but still add a
            // position, so positions keep one entry per character. The bar is a pixel narrower
            // than the advance, to leave a gap before the next one.
            bool blank = u.bytes == 1 && (u.code <= 0x20 || u.code == 0x7F || (u.code >= 0x80 && u.code < 0xA0));
            if (!blank) run.bars.push_back(QRect(x, baseline - inkHeight, std::max(1, u.advance - 1), inkHeight));
            run.positions.push_back(QPoint(x, baseline));
            continue;
        }
        run.glyphs.push_back(u.glyph);
        run.positions.push_back(QPoint(x, baseline));
    }
    // The line spans the whole run, spaces and justification included. A total of zero or less,
    // possible with negative widths, draws none.
    if (f->tm.underlined && l.total > 0)
        run.bars.push_back(QRect(startX, baseline + f->underlineOffset, l.total, f->underlineThickness));
    if (f->tm.struckOut && l.total > 0)
        run.bars.push_back(QRect(startX, baseline + f->strikeOffset, l.total, f->strikeThickness));
    d.backend->text(run, clip);
}

// Fills a text cell with the background colour (turned with the text).
void fillCell(ContextData& d, const QRect& cell, QPoint origin, double angle, const QRegion& clip) {
    // A zero or negative run width makes an empty rectangle, and there is nothing to paint.
    if (cell.isEmpty()) return;
    QRgb bk = deviceColor(d, d.state.bkColor);
    if (angle == 0) {
        d.backend->fill(QRegion(cell), bk, clip);
        return;
    }
    // Qt applies the last call first: the cell moves so that origin is at zero, turns, then moves
    // back. The angle is negated because Qt's positive rotation is clockwise with y down, while
    // the font's angle runs counter-clockwise.
    QTransform t;
    t.translate(origin.x(), origin.y());
    t.rotate(-angle);
    t.translate(-origin.x(), -origin.y());
    QPainterPath path;
    path.addRect(QRectF(cell));
    d.backend->shape(t.map(path), nullptr, bk, clip);
}

}  // namespace

// Passing no widths leaves justification in force.
bool Context::textOut(int x, int y, std::string_view text) { return extTextOut(x, y, 0, nullptr, text, nullptr); }

bool Context::extTextOut(int x, int y, uint32_t options, const Rect* rect, std::string_view text, const int* dx) {
    // The recorder gets the call with its logical arguments before anything is converted, and also
    // when the surface turns out not to be drawable.
    if (auto* m = d_->recorder.get()) m->extTextOut(x, y, options, rect, text, dx);
    ContextData& d = *d_;
    if (!drawable(d)) return false;
    const RealFont* f = realFont(d);
    Layout l;
    // Explicit widths replace the natural spacing, so justification is left out when dx is given.
    layoutText(d, f, text, dx == nullptr, l);
    if (dx) {
        int64_t lx = 0;
        size_t byte = 0;
        // Sums of logical widths, converted one by one (widths may be negative).
        auto device = [&](int64_t v) {
            // Converts the magnitude and puts the sign back afterwards; the 64-bit sum is capped
            // at INT_MAX before it is narrowed.
            return (v < 0 ? -1 : 1) * toDeviceWidth(d.state, static_cast<int>(std::min<int64_t>(std::abs(v), INT_MAX)));
        };
        // Positions come from the running logical sum, so rounding errors do not pile up. With
        // four widths of 1 at half scale the starts are 0, 1, 1, 2 and the total is 2, where
        // rounding each width would give 4. dx is read once per byte, so it must be as long as the
        // text.
        for (size_t i = 0; i < l.units.size(); ++i) {
            l.start[i] = device(lx);
            for (int k = 0; k < l.units[i].bytes; ++k) lx += dx[byte++];
        }
        l.total = device(lx);
        // Advances are taken again from the rounded positions, since synthetic bars are sized from
        // them and must match the new spacing.
        for (size_t i = 0; i < l.units.size(); ++i)
            l.units[i].advance = (i + 1 < l.units.size() ? l.start[i + 1] : l.total) - l.start[i];
    }

    uint32_t align = d.state.textAlign;
    bool updateCp = (align & kTaUpdateCp) != 0;
    Point ref = updateCp ? d.state.currentPos : Point{x, y};
    QPoint dev = toDevice(d.state, ref.x, ref.y);
    // The alignment values share bits (centre 6 contains right 2, baseline 24 contains bottom 8),
    // so the masked value is compared whole instead of testing single bits.
    int h = static_cast<int>(align & kTaCenter);
    int v = static_cast<int>(align & kTaBaseline);
    int startX = dev.x() - (h == kTaRight ? l.total : h == kTaCenter ? l.total / 2 : 0);
    // Turns the reference point into a baseline: top alignment goes down by the ascent, bottom
    // alignment goes up by the descent.
    int baseline = dev.y() + (v == kTaBaseline ? 0 : v == kTaBottom ? -f->tm.descent : f->tm.ascent);
    // The current position moves to the far end of the text for left and right alignment; centred
    // text leaves it alone. dev was computed beforehand, so this does not shift the text being
    // drawn.
    if (updateCp) {
        if (h == kTaLeft)
            d.state.currentPos.x = toLogical(d.state, QPoint(dev.x() + l.total, dev.y())).x;
        else if (h == kTaRight)
            d.state.currentPos.x = toLogical(d.state, QPoint(dev.x() - l.total, dev.y())).x;
    }
    const FontObject* fo = lookup(d.state.font.get());
    // Escapement is in tenths of a degree: 450 gives 45.0.
    double angle = fo ? fo->logFont.escapement / 10.0 : 0;

    QRegion clip = effectiveClip(d);
    QRect box = rect ? toDeviceRect(d.state, *rect) : QRect();
    // The order matters: first the opaque rectangle, then the text's own background cell, then the
    // characters, each over the one before. The rectangle stays upright even when the text is
    // turned.
    if (rect && (options & kEtoOpaque)) d.backend->fill(QRegion(box), deviceColor(d, d.state.bkColor), clip);
    QRegion textClip = (rect && (options & kEtoClipped)) ? clip.intersected(box) : clip;
    if (d.state.bkMode == kOpaque)
        fillCell(d, QRect(startX, baseline - f->tm.ascent, l.total, f->tm.height), dev, angle, textClip);
    drawLayout(d, f, l, text, startX, baseline, dev, angle, textClip);
    return true;
}

bool Context::getTextExtent(std::string_view text, Size* size) const {
    // The limit of 0 has no effect, because no fit count is requested.
    return getTextExtentEx(text, 0, nullptr, nullptr, size);
}

bool Context::getTextExtentEx(std::string_view text, int maxExtent, int* fit, int* extents, Size* size) const {
    const ContextData& d = *d_;
    const RealFont* f = realFont(d);
    Layout l;
    layoutText(d, f, text, true, l);
    int fitted = 0;
    bool fitting = true;
    size_t byte = 0;
    for (size_t i = 0; i < l.units.size(); ++i) {
        const TextUnit& u = l.units[i];
        // Converts the position reached, not the single advance, so the last extent agrees with
        // the width returned in size.
        int after = toLogicalWidth(d.state, l.start[i] + u.advance);
        if (extents) {
            // A lead byte repeats the extent reached before its character; the trail byte's slot
            // gets the extent after it.
            if (u.bytes == 2) extents[byte] = toLogicalWidth(d.state, l.start[i]);
            extents[byte + u.bytes - 1] = after;
        }
        // Once a character goes past the limit, counting stops for good, even if a negative space
        // later brings the extent back under it. Reaching the limit exactly still fits: advances
        // of 8, 8, 8 with a limit of 16 give 2.
        if (fitting && after <= maxExtent)
            fitted += u.bytes;
        else
            fitting = false;
        byte += u.bytes;
    }
    if (fit) *fit = fitted;
    // The size covers the whole text, whatever maxExtent was.
    if (size) *size = Size{toLogicalWidth(d.state, l.total), toLogicalHeight(d.state, f->tm.height)};
    return true;
}

bool Context::getCharWidths(unsigned first, unsigned last, int* widths) const {
    // widths must have room for last - first + 1 values; the table covers single bytes, hence the
    // limit of 255.
    if (!widths || first > last || last > 255) return false;
    const RealFont* f = realFont(*d_);
    for (unsigned c = first; c <= last; ++c)
        widths[c - first] = toLogicalWidth(d_->state, f->byteAdvance(static_cast<uint8_t>(c)));
    return true;
}

bool Context::getTextMetrics(TextMetrics* tm) const {
    if (!tm) return false;
    const DcState& s = d_->state;
    const uint64_t font = s.font.get().id;
    const unsigned generation = catalogGeneration();
    // Looks for metrics already measured with this font, these extents and this catalog
    // generation. Origins are not compared, since sizes convert by the extents alone.
    for (const ContextData::MeasuredFont& kept : d_->measuredFonts) {
        if (kept.filled && kept.font == font && kept.generation == generation && kept.windowExt == s.windowExt &&
            kept.viewportExt == s.viewportExt) {
            *tm = kept.metrics;
            return true;
        }
    }
    measureSelectedFont(*d_, tm);
    // Entries are replaced in rotation, the oldest written first, so switching among a few fonts
    // need not measure them again.
    ContextData::MeasuredFont& entry = d_->measuredFonts[d_->nextMeasuredFont];
    d_->nextMeasuredFont = (d_->nextMeasuredFont + 1) % d_->measuredFonts.size();
    entry = {true, font, s.windowExt, s.viewportExt, generation, *tm};
    return true;
}

std::string Context::textFace() const {
    // Filled because chooseFace takes it; the name alone is used here.
    const SyntheticFace* synthetic = nullptr;
    std::string name;
    chooseFace(selectedLogFont(*d_), &synthetic, &name);
    return name;
}

uint8_t Context::textCharset() const {
    return realizedCharset(selectedLogFont(*d_).charSet);
}

uint32_t Context::fontLanguageInfo() const { return 0; }

// Works in device pixels throughout: resolves the "&" marks, splits the text into lines, measures
// them, then either reports the rectangle or draws. Text alignment, the current position,
// justification and the font's escapement play no part here.
int Context::drawText(std::string_view text, Rect* rect, uint32_t format) {
    ContextData& d = *d_;
    if (!rect) return 0;
    const RealFont* f = realFont(d);

    // "&x" marks x, "&&" is "&".
    std::string shown;
    // Byte index in shown, not in text, of the character to underline, or -1. The last mark wins
    // and a lone "&" at the end is dropped: "A&&B&C" becomes "A&BC" with marked at 3.
    int marked = -1;
    if (format & kDtNoPrefix) {
        shown.assign(text);
    } else {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '&') {
                shown += text[i];
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == '&') {
                shown += '&';
                ++i;
            } else if (i + 1 < text.size()) {
                marked = static_cast<int>(shown.size());
            }
        }
    }

    QRect box = toDeviceRect(d.state, *rect);
    // At least one pixel, because it is used as a divisor for the tab stops.
    int tabWidth = std::max(1, 8 * f->tm.aveCharWidth);
    bool expandTabs = (format & kDtExpandTabs) != 0;
    Layout scratch;
    // Width of shown[b, e) in device pixels, tabs expanded when asked.
    auto width = [&](size_t b, size_t e) {
        int x = 0;
        size_t segment = b;
        for (size_t i = b; i <= e; ++i) {
            // The end is tested first, so shown[e] is never read as a tab; reaching it closes the
            // last segment.
            if (i == e || (expandTabs && shown[i] == '\t')) {
                layoutText(d, f, std::string_view(shown).substr(segment, i - segment), false, scratch);
                x += scratch.total;
                // A tab goes to the next stop strictly beyond x: with stops every 56 pixels, 10
                // moves to 56 and 56 moves to 112.
                if (i < e) x = (x / tabWidth + 1) * tabWidth;
                segment = i + 1;
            }
        }
        return x;
    };

    struct Line {
        // A half-open byte range of shown, without the line break that ended it.
        size_t begin, end;
    };
    std::vector<Line> lines;
    // Here line breaks stay in the text as characters, and word breaking is ignored.
    if (format & kDtSingleLine) {
        lines.push_back({0, shown.size()});
    } else {
        size_t i = 0;
        // Makes one pass per paragraph. Empty text gives one empty line, and a line break at the
        // very end adds an empty line after it.
        while (true) {
            size_t e = i;
            while (e < shown.size() && shown[e] != '\r' && shown[e] != '\n') ++e;
            if (format & kDtWordBreak) {
                size_t b = i;
                while (true) {
                    // Take words while they fit (at least one).
                    size_t end = b, scan = b;
                    while (scan < e) {
                        size_t wordEnd = scan;
                        while (wordEnd < e && shown[wordEnd] == ' ') ++wordEnd;
                        while (wordEnd < e && shown[wordEnd] != ' ') ++wordEnd;
                        // Measures from the start of the line, because tab stops depend on what
                        // comes before. The test on end lets the first word through even when it
                        // is wider than the box, which also guarantees that the loop advances.
                        if (end > b && width(b, wordEnd) > box.width()) break;
                        end = wordEnd;
                        scan = wordEnd;
                    }
                    lines.push_back({b, end});
                    // Spaces at the break are skipped so that the next line starts with a word;
                    // spaces that open a paragraph stay on its first line.
                    b = end;
                    while (b < e && shown[b] == ' ') ++b;
                    if (b >= e) break;
                }
            } else {
                lines.push_back({i, e});
            }
            if (e >= shown.size()) break;
            // A CR LF pair counts as one break; a lone CR or LF is a break of its own.
            i = e + ((shown[e] == '\r' && e + 1 < shown.size() && shown[e + 1] == '\n') ? 2 : 1);
        }
    }

    int lineHeight = f->tm.height;
    int total = lineHeight * static_cast<int>(lines.size());
    int top = box.y();
    // Vertical placement applies to single lines alone. A line taller than the box gets a negative
    // offset when centred: 16 pixels in a box of 10 starts 3 above it.
    if (format & kDtSingleLine) {
        if (format & kDtVCenter)
            top = box.y() + (box.height() - lineHeight) / 2;
        else if (format & kDtBottom)
            top = box.y() + box.height() - lineHeight;
    }
    int widest = 0;
    for (const Line& ln : lines) widest = std::max(widest, width(ln.begin, ln.end));

    if (format & kDtCalcRect) {
        int right = box.x() + widest;
        // With word breaking the box's width is what the lines were fitted to, so the right edge
        // may grow for an overlong word but does not shrink.
        if ((format & kDtWordBreak) && !(format & kDtSingleLine)) right = std::max(right, box.x() + box.width());
        Rect out = toLogicalRect(d.state, QRect(box.x(), box.y(), right - box.x(), total));
        // Left and top stay as the caller gave them; just the size is converted back.
        rect->right = rect->left + out.width();
        rect->bottom = rect->top + out.height();
        return toLogicalHeight(d.state, total);
    }
    // Checked after the measuring branch, so kDtCalcRect also works where nothing can be drawn.
    if (!drawable(d)) return 0;

    QRegion clip = effectiveClip(d);
    if (!(format & kDtNoClip)) clip = clip.intersected(box);
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& ln = lines[n];
        int w = width(ln.begin, ln.end);
        int x = box.x();
        // Right wins when both flags are set. Centring a line wider than the box starts it left of
        // the box.
        if (format & kDtRight)
            x = box.x() + box.width() - w;
        else if (format & kDtCenter)
            x = box.x() + (box.width() - w) / 2;
        int y = top + static_cast<int>(n) * lineHeight;
        int baseline = y + f->tm.ascent;
        if (d.state.bkMode == kOpaque) fillCell(d, QRect(x, y, w, lineHeight), QPoint(x, y), 0, clip);
        int pen = 0;
        size_t segment = ln.begin;
        // Walks the line in the same tab-separated pieces as the width function, so the drawn
        // positions match the measured width. Keep the two in step.
        for (size_t i = ln.begin; i <= ln.end; ++i) {
            if (i != ln.end && !(expandTabs && shown[i] == '\t')) continue;
            std::string_view piece = std::string_view(shown).substr(segment, i - segment);
            Layout l;
            layoutText(d, f, piece, false, l);
            // An unset mark is -1 and fails the first test; a mark on a tab lies in no piece and
            // gets no underline.
            if (marked >= static_cast<int>(segment) && marked < static_cast<int>(i)) {
                // Steps over whole characters to turn the marked byte into an index into the
                // layout, since a character may take two bytes.
                size_t k = 0, byte = segment;
                while (k < l.units.size() && byte < static_cast<size_t>(marked)) byte += l.units[k++].bytes;
                if (k < l.units.size())
                    d.backend->fill(QRegion(x + pen + l.start[k], baseline + f->underlineOffset, l.units[k].advance,
                                            f->underlineThickness),
                                    deviceColor(d, d.state.textColor), clip);
            }
            drawLayout(d, f, l, piece, x + pen, baseline, QPoint(x + pen, baseline), 0, clip);
            pen += l.total;
            if (i < ln.end) pen = (pen / tabWidth + 1) * tabWidth;
            segment = i + 1;
        }
    }
    // The height counts from the top of the box, so it includes the vertical offset: a 16-pixel
    // line centred in a box of 40 starts at 12 and gives 28 before conversion.
    return toLogicalHeight(d.state, top - box.y() + total);
}

}  // namespace qwdraw
