/*
 * Changes and reads the formatting of a document through the engine's style, font and paragraph
 * records. The setters share one scheme: they fill a record of values and a record of masks, and
 * the engine applies the fields that the mask selects, so the rest of the formatting stays.
 * Reading works the same way round, with a mask that tells which values hold over the whole range.
 * The list of storage keys rests on that: it compares what the whole text shares with the engine's
 * defaults.
 */
#include "content/QWtextFormat.h"

#include <cstring>

#include "richtext/core/vlDisplayRecords.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlStoredFormat.h"

namespace {

// These index the attribute words and equal the bit positions of the style bits: kTextSuperscript
// is 4096, or 1 << 12, so its word is 12.
constexpr int kAttrUnderline = 2;
constexpr int kAttrSuperscript = 12;
constexpr int kAttrSubscript = 13;
constexpr int kAttrAllCaps = 15;
constexpr int kAttrCaseOption = 16;
constexpr int kAttrSmallCaps = 17;
constexpr int kAttrOverline = 18;
constexpr int kShiftRaise = 3;
constexpr int kSmallCapsPercent = 75;

// A mask word read back as -1, all 16 bits set, means that the attribute has one value over the
// whole range.
bool all(int16_t maskWord) {
    return maskWord == -1;
}

// Sets one attribute word to zero in an engine call of its own, with just that word in the mask.
void clearAttribute(vlDocRef doc, const vlSelectPair* range, int k, vlDrawMode draw) {
    vlStyleInfo style, mask;
    vlFillStyleInfo(&style, 0);
    vlFillStyleInfo(&mask, 0);
    mask.attr[k] = -1;
    vlSetStyleInfo(doc, range, &style, &mask, draw);
}

}  // namespace

void setTextFont(vlDocRef doc, std::string_view face, const vlSelectPair* range, vlDrawMode draw) {
    vlFontInfo font, mask;
    vlFillFontInfo(&font, 0);
    vlFillFontInfo(&mask, 0xFF);
    // A longer name is cut one byte short of the field, so that the zero fill above still ends it.
    size_t n = face.size() < sizeof font.faceName - 1 ? face.size() : sizeof font.faceName - 1;
    std::memcpy(font.faceName, face.data(), n);
    font.flags = vlFontNameZ;
    vlSetFontInfo(doc, range, &font, &mask, draw);
}

// Builds the values and the masks first and applies them together at the end. Bits 0 with a mask
// of all ones resets the text to plain: the current style is then not read and stays zero, so none
// of the toggles below takes effect.
void setTextStyle(vlDocRef doc, uint32_t bits, uint32_t mask, const vlSelectPair* range, vlDrawMode draw) {
    vlStyleInfo style, current, same, masks;
    vlFillStyleInfo(&style, 0);
    vlFillStyleInfo(&current, 0);
    vlFillStyleInfo(&same, 0);
    if (bits != 0 || mask != 0xFFFFFFFFu) {
        vlGetStyleInfo(doc, range, 0, &current, &same);
        vlMaskFromBits(bits, &style);
        // The case option that is set now joins the mask while its value stays zero, unless it was
        // asked for too. One call thus turns one on and the other off.
        if ((bits & kTextAllCaps) && current.attr[kAttrCaseOption] != 0) mask |= kTextCaseOption;
        if ((bits & kTextCaseOption) && current.attr[kAttrAllCaps] != 0) mask |= kTextAllCaps;
        // Toggles what the whole range already has: where the requested and the current word are
        // equal, the XOR gives 0, which is off. A range that has the attribute only in part is
        // left out of this, so the attribute first spreads over all of it.
        for (int k = 0; k < 32; ++k)
            if ((bits >> k & 1) && all(same.attr[k]) && current.attr[k] != 0)
                style.attr[k] = static_cast<int16_t>(style.attr[k] ^ current.attr[k]);
    }
    vlFillStyleInfo(&masks, 0);
    // Words 20 and 21 are not changed here, even by a mask of all ones.
    for (int k = 0; k < 32; ++k)
        if ((mask >> k & 1) && k != 20 && k != 21) masks.attr[k] = -1;
    // Applies when one of the two is the only bit asked for. The other is cleared by its own call,
    // as the caller's mask need not name it. The word then flips whatever the loop above made of
    // it: 0 becomes 3, and 3 becomes 0.
    if (bits == kTextSuperscript || bits == kTextSubscript) {
        int mine = bits == kTextSuperscript ? kAttrSuperscript : kAttrSubscript;
        int other = bits == kTextSuperscript ? kAttrSubscript : kAttrSuperscript;
        if (current.attr[other] != 0) clearAttribute(doc, range, other, draw);
        style.attr[mine] = static_cast<int16_t>(current.attr[mine] != 0 ? 0 : kShiftRaise);
    }
    if (style.attr[kAttrSmallCaps] != 0) style.attr[kAttrSmallCaps] = kSmallCapsPercent;
    // Overline and underline exclude each other when either is asked for alone: the other joins
    // the masks with value 0, so both change in one call.
    if (bits == kTextOverline && current.attr[kAttrUnderline] != 0) {
        style.attr[kAttrUnderline] = 0;
        masks.attr[kAttrUnderline] = -1;
    }
    if (bits == kTextUnderline && current.attr[kAttrOverline] != 0) {
        style.attr[kAttrOverline] = 0;
        masks.attr[kAttrOverline] = -1;
    }
    vlSetStyleInfo(doc, range, &style, &masks, draw);
}

void setTextSize(vlDocRef doc, int points, const vlSelectPair* range, vlDrawMode draw) {
    vlStyleInfo style, mask;
    vlFillStyleInfo(&style, 0);
    vlFillStyleInfo(&mask, 0);
    // The size is a fixed-point number with the points in the upper 16 bits: 12 points are 786432.
    // getTextSize shifts them back down and drops any fraction.
    style.size = points * 65536;
    mask.size = -1;
    vlSetStyleInfo(doc, range, &style, &mask, draw);
}

bool getTextSize(vlDocRef doc, int* points) {
    vlStyleInfo style, mask;
    vlGetStyleInfo(doc, nullptr, 0, &style, &mask);
    *points = style.size >> 16;
    // The size has been handed over either way; false warns that it does not hold for the whole
    // selection.
    return mask.size == -1;
}

void placeCaret(vlDocRef doc, int where, vlDrawMode draw) {
    (void)draw;  // the caret is drawn by the view that shows the document
    vlUsing<vlDoc> d(doc);
    int32_t at = (where == 1 || where == 3) ? d->textSize : 0;
    {
        // Both ends of the selection get the same offset, which leaves it empty; the anchor below
        // must agree with them.
        vlUsing<vlSelectPoint> points(d->selection);
        for (int i = 0; i < 2 && i < points.count(); ++i) {
            points[i].offset = at;
            points[i].flags |= 1;  // positions recomputed when next shown
        }
    }
    d->selectCount = 0;
    d->anchorOffset = at;
}

// Adds the keys in a fixed order. The most is 3 always given, 2 for styles, 3 for paragraphs and 1
// for fonts, which makes the 9 that the caller's array must hold.
int getStoredTextKinds(vlDocRef doc, int16_t keys[kMaxStoredTextKeys]) {
    int n = 0;
    keys[n++] = vlKeyDocHeader;
    keys[n++] = vlKeyBlocks;
    keys[n++] = vlKeyBlockText;
    vlGlobals* g = vlGetDocGlobals(doc);
    vlSelectPair whole{0, vlGetTextSize(doc)};

    vlStyleInfo style, same;
    vlGetStyleInfo(doc, &whole, 0, &style, &same);
    bool uniform = all(same.size) && same.textColor.red == 0xFFFF && same.textColor.green == 0xFFFF &&
                   same.textColor.blue == 0xFFFF;
    // Each attribute must be shared and also off: a text that is bold throughout still needs its
    // style keys.
    for (int k = 0; k < 32 && uniform; ++k) uniform = all(same.attr[k]) && style.attr[k] == 0;
    bool plain = uniform && style.size == g->defaultStyle.size && style.textColor.red == 0 &&
                 style.textColor.green == 0 && style.textColor.blue == 0;
    if (!plain) {
        keys[n++] = vlKeyStyleRuns;
        keys[n++] = vlKeyStyles;
    }

    vlParInfo par, parSame;
    vlGetParInfo(doc, &whole, 0, &par, &parSame);
    bool parUniform = all(parSame.alignment) && all(parSame.options) && all(parSame.keepOptions) &&
                      all(parSame.itemCount) && parSame.table.columnCount == -1 && parSame.defaultTab == -1 &&
                      parSame.leftIndent == -1 && parSame.rightIndent == -1 && parSame.firstIndent == -1 &&
                      parSame.lineSpacing == -1 && parSame.spaceBefore == -1 && parSame.spaceAfter == -1;
    // Indents and spacing that every paragraph shares are kept too: without
    // their records the text would read back with the document's defaults.
    const vlParInfo& base = g->defaultPar;
    bool plainPars = parUniform && all(parSame.lineValues[1]) && par.alignment == 0 &&
                     par.table.columnCount <= 0 && par.defaultTab == base.defaultTab &&
                     par.leftIndent == base.leftIndent && par.rightIndent == base.rightIndent &&
                     par.firstIndent == base.firstIndent && par.lineSpacing == base.lineSpacing &&
                     par.lineValues[1] == base.lineValues[1] && par.spaceBefore == base.spaceBefore &&
                     par.spaceAfter == base.spaceAfter;
    if (!plainPars) {
        keys[n++] = vlKeyParRuns;
        keys[n++] = vlKeyPars;
        keys[n++] = vlKeyUnused25;  // the paragraphs' further values
    }

    vlFontInfo font, fontSame;
    vlGetFontInfo(doc, &whole, 0, &font, &fontSame);
    // Takes the font index mask from the style call above and the name mask from the font call.
    // The text must keep to one font, and that font must bear the default's name.
    bool oneFont = all(same.fontIndex) && fontSame.faceName[0] == static_cast<char>(0xFF) &&
                   std::strncmp(font.faceName, g->defaultFont.faceName, sizeof font.faceName) == 0;
    if (!oneFont) {
        // The font index belongs to the style record, so a foreign font needs the style keys too.
        // They are added here only if the style test has not added them, which keeps them from
        // standing twice.
        if (plain) {
            keys[n++] = vlKeyStyleRuns;
            keys[n++] = vlKeyStyles;
        }
        keys[n++] = vlKeyFonts;
    }
    return n;
}
