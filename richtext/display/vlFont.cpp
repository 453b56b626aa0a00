/*
 * Turns style and font records into platform fonts and measures text with them. vlCreateStyleFont
 * finds or creates a font in the cache shared through the globals and leaves its handle and cache
 * index in the style; selecting and measuring then work from these. A cache slot can pass to
 * another font, so the index is a hint that is checked against the handle before use. Measuring
 * enters at vlDefaultMeasureProc, which splits the text into runs, has vlMeasureText fill raw
 * positions and add spacing, and afterwards adjusts for soft hyphens, direction and scale. The
 * font must be selected before the text is measured.
 */
#include "richtext/display/vlFont.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/draw/QWdrawFont.h"
#include "system/QWsysInfo.h"
#include "system/QWsysText.h"
#include "richtext/core/vlBoundaries.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlDevice.h"

namespace {

std::string nameOf(const vlFontInfo* font, bool second) {
    vlNameView v = vlFontName(font, second);
    return std::string(v.text, size_t(v.length));
}

bool isRightToLeftSet(int32_t charSet) { return charSet == 177 || charSet == 178 || charSet == 222; }

// Holds a fetched context of a device for a scope.
class DeviceUse {
public:
    explicit DeviceUse(vlDevice* d) : d_(d), c_(vlUseDeviceDC(d)) {}
    ~DeviceUse() { vlUnuseDeviceDC(d_); }
    // Copying is ruled out because two destructors would give the same context back twice.
    DeviceUse(const DeviceUse&) = delete;
    DeviceUse& operator=(const DeviceUse&) = delete;
    qwdraw::Context* context() const { return c_; }

private:
    vlDevice* d_;
    qwdraw::Context* c_;
};

// The cache record of a style's font, left in use; null when the style's
// entry has since gone to another font.
vlFontCacheRec* cacheRecord(vlGlobals* g, const vlStyleInfo* style) {
    // On success the cache stays in use and the caller must call vlUnuseMemory; on null nothing is
    // held. A style that kept index 3 while slot 3 went to a new font gets null here, because the
    // handles differ.
    const int32_t index = style->fontCacheIndex;
    if (!g->fontCache || index < 0 || index >= vlGetMemoryCount(g->fontCache)) return nullptr;
    auto* rec = static_cast<vlFontCacheRec*>(vlUseMemoryRecord(g->fontCache, index, 1));
    if (vlObjectHandle(rec->font) == style->font) return rec;
    vlUnuseMemory(g->fontCache);
    return nullptr;
}

// Goes up by one at each cache hit and each new font, so the entry with the smallest lastUse is
// the one unused for longest.
uint64_t gFontUseClock = 0;

// The fonts the styles of the globals' documents hold.
std::set<vlHandle> fontsInUse(vlGlobals* g) {
    std::set<vlHandle> used;
    // The default style belongs to no document, so its font is added separately, or it could be
    // deleted while the globals still name it.
    if (g->defaultStyle.font) used.insert(g->defaultStyle.font);
    for (int32_t d = 0, n = vlLiveDocCount(g); d < n; ++d) {
        vlDocRef ref = vlLiveDoc(g, d);
        vlUsing<vlDoc> doc(ref);
        if (!doc->styles) continue;
        vlUsing<vlStyleInfo> styles(doc->styles);
        for (int32_t i = 0; i < styles.count(); ++i)
            if (styles[i].font) used.insert(styles[i].font);
    }
    return used;
}

// A cache slot for a new font when the cache is full: the least recently
// used entry no document holds, its font deleted; -1 when every one is held.
int32_t releaseOldestFont(vlGlobals* g) {
    // Collected before the cache is opened. Age alone does not decide: an old font that a style
    // still names must survive, since the style keeps its bare handle.
    std::set<vlHandle> used = fontsInUse(g);
    int32_t oldest = -1;
    {
        vlUsing<vlFontCacheRec> cache(g->fontCache);
        for (int32_t i = 0; i < cache.count(); ++i)
            if (!used.count(vlObjectHandle(cache[i].font)) && (oldest < 0 || cache[i].lastUse < cache[oldest].lastUse))
                oldest = i;
    }
    if (oldest < 0) return -1;
    vlUsing<vlFontCacheRec> cache(g->fontCache);
    qwdraw::FontHandle font = cache[oldest].font;
    // The display context may still have it selected from the last measuring.
    if (g->displayContext) {
        qwdraw::Context* c = vlContextOf(g->displayContext);
        // Selecting the system font returns what was selected before. If that was the doomed font,
        // the system font stays in its place, as Windows does not delete a font that is selected
        // in a context; any other font is put back.
        qwdraw::FontHandle previous = c->selectFont(qwdraw::systemFont());
        if (previous.id != font.id) c->selectFont(previous);
    }
    qwdraw::deleteObject(font);
    // An empty handle keeps the search in vlCreateStyleFont from matching the old description
    // before the slot is filled again.
    cache[oldest].font = {};
    return oldest;
}

qwdraw::FontHandle fontOf(const vlStyleInfo* style) { return vlPlatformObject<qwdraw::FontHandle>(style->font); }

}  // namespace

// --- Font records ------------------------------------------------------------------------------

void vlNormalizeFontNames(vlFontInfo* font) {
    // Converts a zero-terminated name in place to one with a leading length byte: "Arial" becomes
    // 5 followed by the five letters, the rest of the 64 bytes being zero.
    auto normalize = [](char* name) {
        size_t n = strnlen(name, 64);
        // One byte goes to the length and one stays zero at the end, which leaves 62 for the name.
        if (n > 62) n = 62;
        // The text moves up by one byte inside its own buffer, so it is taken out first and the
        // buffer cleared.
        char text[64] = {};
        std::memcpy(text, name, n);
        std::memset(name, 0, 64);
        name[0] = char(n);
        std::memcpy(name + 1, text, n);
    };
    if (font->flags & vlFontNameZ) {
        normalize(font->faceName);
        // Clearing the flag makes a repeated call harmless; otherwise the length byte would be
        // taken for the first letter.
        font->flags &= uint16_t(~vlFontNameZ);
    }
    if (font->flags & vlFontSecondZ) {
        normalize(font->secondName);
        font->flags &= uint16_t(~vlFontSecondZ);
    }
}

// More than a test: when the face is found, it also fills in the record's precision, quality and
// character set where they are 0, and sets the output precision of a TrueType face in any case.
// When it returns false the record is unchanged.
bool vlFontExists(vlGlobals*, vlFontInfo* font, bool alternate) {
    std::string name = nameOf(font, alternate);
    if (name.empty()) return false;
    std::optional<qwdraw::FaceInfo> face = qwdraw::findFace(name);
    if (!face) return false;
    if (face->trueType)
        font->outPrecision = qwdraw::kOutTrueTypePrecision;
    else if (font->outPrecision == 0)
        font->outPrecision = 3;
    if (font->clipPrecision == 0) font->clipPrecision = 2;
    if (font->quality == 0) font->quality = 1;
    if (font->charSet == 0) font->charSet = face->charSet;
    return true;
}

void vlGetFontLanguage(vlFontInfo* font, qwdraw::Context* context) {
    font->locale = 1024;
    // A font that was not found has no language information, unless its encoding has 0x100 in the
    // masked bits. The default encoding 257 is 0x101, which masks to 0x100, so such a font is
    // still asked.
    if ((font->encoding & 0x0FFFFF00) != 0x100 && (font->flags & vlFontNotFound))
        font->langInfo = 0;
    else
        font->langInfo = context ? int32_t(context->fontLanguageInfo()) : 0;
}

void vlDefaultFontRecord(vlGlobals* g, vlFontInfo* font) {
    font->flags = vlFontFound;
    font->encoding = 257;
    qwdraw::Context* display = vlContextOf(g->displayContext);
    // A record without a name takes the face now selected in the display context, written with its
    // length byte and cut to 62 characters.
    if (vlFontName(font, false).length == 0 && display) {
        std::string face = display->textFace();
        if (face.size() > 62) face.resize(62);
        std::memset(font->faceName, 0, sizeof font->faceName);
        font->faceName[0] = char(face.size());
        std::memcpy(font->faceName + 1, face.data(), face.size());
    }
    // The result is not needed here; the call is made for the fields it fills in. The two lines
    // after it supply values when the face was not found.
    vlFontExists(g, font, false);
    if (font->quality == 0) font->quality = 1;
    if (font->charSet == 0) font->charSet = 1;
    font->codePage = int16_t(qwsys::systemFacts().ansiCodePage);
    // From the description only: the start realises no font.
    int32_t displaySet = display ? display->textCharset() : 0;
    font->scriptFlags = uint16_t(displaySet & vlScriptCharSetMask);
    font->flags |= vlFontNotFound2;
    vlGetFontLanguage(font, display);
    if (font->charSet > 2) font->scriptFlags |= vlScriptDoubleByte;
    if (isRightToLeftSet(font->charSet)) font->scriptFlags |= vlScriptComplex;
}

void vlDefaultStyleRecord(vlGlobals*, vlStyleInfo* style, vlFontInfo*) {
    style->backColor = vlColor{0xFFFF, 0xFFFF, 0xFFFF, 0};
    // Sizes are 16.16 fixed point, so this is 12 points; vlStylePointSize falls back to the same
    // value for a size of 0.
    style->size = 0xC0000;
    style->charWidth = 0;
    style->font = nullptr;
}

void vlDefaultParRecord(vlGlobals* g, vlParInfo* par) { par->defaultTab = g->defaultTabInterval; }

void vlInitFontScript(vlDoc* doc, vlFontInfo* font) {
    vlGlobals* g = doc->globals;
    // Works on a copy, so the font handle and cache index set by vlCreateStyleFont do not end up
    // in the globals' default style.
    vlStyleInfo style = g->defaultStyle;
    vlCreateStyleFont(doc, &style, font);
    DeviceUse use(&doc->device);
    qwdraw::Context* c = use.context();
    qwdraw::FontHandle previous;
    // The font must be selected before vlGetFontLanguage, which asks the context about its current
    // font.
    if (c) previous = c->selectFont(fontOf(&style));
    font->codePage = int16_t(qwsys::systemFacts().ansiCodePage);
    int32_t charSet = 0;
    // The character set comes from the description the font was created with. If the cache entry
    // is gone it stays 0, and no script flags are added.
    if (vlFontCacheRec* rec = cacheRecord(g, &style)) {
        charSet = rec->description.charSet;
        vlUnuseMemory(g->fontCache);
    }
    font->scriptFlags = uint16_t(charSet);
    vlGetFontLanguage(font, c);
    if (charSet > 2) font->scriptFlags |= vlScriptPairs | vlScriptDoubleByte;
    if (isRightToLeftSet(charSet)) font->scriptFlags |= vlScriptComplex;
    // The earlier font goes back before the scope ends and the context is returned to the device.
    if (c && previous) c->selectFont(previous);
}

void vlDefaultFontInit(vlDoc* doc, vlFontInfo* font) {
    // A record with an empty first name is left as it is, even when it has a second name.
    if (font->faceName[0] == 0) return;
    if (font->encoding == 0) font->encoding = 257;
    font->flags &= uint16_t(~vlFontUseSecond);
    vlNormalizeFontNames(font);
    // The first byte is the length in a field of 64 bytes, so more than 63 would point past its
    // end.
    if (uint8_t(font->faceName[0]) > 63) {
        font->faceName[0] = 63;
    }
    size_t used = 1 + uint8_t(font->faceName[0]);
    if (used < sizeof font->faceName) std::memset(font->faceName + used, 0, sizeof font->faceName - used);
    font->flags &= uint16_t(~(vlFontNotFound | vlFontNotFound2));
    vlGlobals* g = doc->globals;
    // Tried in order: a record already marked as found is not looked up again, then the first
    // name, then the second. The second also sets vlFontUseSecond, which makes vlCreateStyleFont
    // take that name.
    if ((font->flags & vlFontFound) || vlFontExists(g, font, false))
        font->flags |= vlFontFound;
    else if (vlFontExists(g, font, true))
        font->flags |= vlFontFound | vlFontUseSecond;
    else
        font->flags |= vlFontNotFound | vlFontNotFound2;
    if (font->quality == 0) font->quality = 1;
    // Comes last because it creates a font from the record and so needs the final names, flags and
    // quality.
    vlInitFontScript(doc, font);
}

// --- Style fonts -----------------------------------------------------------------------------------

int32_t vlStylePointSize(vlDoc* doc, const vlStyleInfo* style) {
    // relativeSize counts in twelfths of the size, and nestingSize puts a ceiling on it that falls
    // with the depth. A size of 24 points with relativeSize 6 gives 12. With nestingSize alone at
    // depth 3, r starts at 12, is limited to 9 and gives 18. At depth 0 the limit is r itself and
    // changes nothing. The fraction of a point is dropped.
    int32_t size = style->size != 0 ? style->size : 0xC0000;
    int32_t r = style->relativeSize;
    if (r == 0 && !style->nestingSize) return size >> 16;
    if (r == 0) r = 12;
    if (style->nestingSize) {
        int32_t depth = doc->subrefDepth;
        int32_t limit = depth == 1 ? 12 : depth == 2 ? 10 : depth >= 3 ? 9 : r;
        if (limit < r) r = limit;
    }
    return vlFixMul(vlFixRatio(int16_t(r), 12), size) >> 16;
}

void vlCreateStyleFont(vlDoc* doc, vlStyleInfo* style, const vlFontInfo* font) {
    vlGlobals* g = doc->globals;
    qwdraw::LogFont lf;
    int32_t points = vlStylePointSize(doc, style);
    // A negative height asks Windows for the height of the characters without internal leading. At
    // a resolution of 96, 12 points become 12 * 96 / 72 = 16, stored as -16.
    lf.height = -qwsys::mulDiv(points, int16_t(doc->resolution >> 16), 72);
    lf.width = style->charWidth >> 16;
    lf.weight = style->attr[vlWordBold] ? qwdraw::kWeightBold : qwdraw::kWeightNormal;
    lf.italic = style->attr[vlWordItalic] ? 1 : 0;
    lf.underline = style->attr[vlWordUnderline] ? 1 : 0;
    lf.strikeOut = style->attr[vlWordStrikeOut] ? 1 : 0;
    lf.outPrecision = uint8_t(font->outPrecision);
    lf.clipPrecision = uint8_t(font->clipPrecision);
    lf.quality = uint8_t(font->quality);
    lf.pitchAndFamily = uint8_t(font->pitchFamily);
    lf.charSet = uint8_t(font->charSet);
    qwdraw::setFaceName(lf, nameOf(font, (font->flags & vlFontUseSecond) != 0));
    {
        vlUsing<vlFontCacheRec> cache(g->fontCache);
        // The whole description is compared byte by byte, so a difference in any field, such as
        // underline, leads to a separate cache entry.
        auto holds = [&](int32_t i) {
            return cache[i].font.id != 0 && std::memcmp(&cache[i].description, &lf, sizeof lf) == 0;
        };
        // Entries are never alike, so the one the style last took, when it
        // still holds the font, is the one the search would find.
        int32_t found = style->fontCacheIndex;
        // The remembered index may be negative, beyond the end or reused for another font, so it
        // is checked before it is trusted and a full search follows when it fails.
        if (found < 0 || found >= cache.count() || !holds(found)) {
            found = 0;
            while (found < cache.count() && !holds(found)) ++found;
        }
        if (found < cache.count()) {
            cache[found].lastUse = ++gFontUseClock;
            style->font = vlObjectHandle(cache[found].font);
            style->fontCacheIndex = found;
            return;
        }
    }
    qwdraw::FontHandle h = qwdraw::createFont(lf);
    // The value -1 covers two cases: the cache still has room, or all its fonts are held. Both
    // append below, so the cache can grow past its limit rather than delete a font in use.
    int32_t index = vlGetMemoryCount(g->fontCache) >= vlFontCacheLimit ? releaseOldestFont(g) : -1;
    vlFontCacheRec* rec;
    if (index >= 0) {
        // A reused slot is cleared first, so the flags and widths of the old font do not pass to
        // the new one.
        rec = static_cast<vlFontCacheRec*>(vlUseMemoryRecord(g->fontCache, index, 1));
        *rec = vlFontCacheRec{};
    } else {
        index = vlGetMemoryCount(g->fontCache);
        rec = static_cast<vlFontCacheRec*>(vlAppendMemory(g->fontCache, 1, 1));
    }
    rec->font = h;
    rec->size = points;
    rec->description = lf;
    rec->lastUse = ++gFontUseClock;
    vlUnuseMemory(g->fontCache);
    style->font = vlObjectHandle(h);
    style->fontCacheIndex = index;
}

void vlSelectStyleFont(vlDoc* doc, const vlStyleInfo* style) {
    vlDevice* d = doc->globals->currentDevice;
    if (!d || !d->context) return;
    qwdraw::Context* c = vlContextOf(d->context);
    qwdraw::FontHandle previous = c->selectFont(fontOf(style));
    // Just the first font replaced is remembered. Later selections replace our own fonts, and
    // storing those would lose the one the device started with.
    if (!d->previousFont && previous) d->previousFont = vlObjectHandle(previous);
    c->setTextColor(vlColorRefOf(&style->textColor) | d->colorFlag);
    c->setTextJustification(0, 0);
}

// Selects the style's font on the document's device and, if asked, on the shared one. A sheet or a
// relative size leads to a changed copy, so the caller's style stays as it is, and out receives
// the style that was really selected.
void vlDefaultStyleSelectProc(vlDoc* doc, vlStyleInfo* style, vlFontInfo* font, vlStyleInfo* out, int32_t sheetId,
                              int16_t alsoOffscreen) {
    vlGlobals* g = doc->globals;
    vlStyleInfo local;
    const vlStyleInfo* used = style;
    if (sheetId != 0) {
        vlFontInfo f;
        vlGetEffectiveStyle(doc, style, &local, &f, sheetId);
        vlCreateStyleFont(doc, &local, &f);
        used = &local;
    } else if (style->relativeSize != 0 || style->nestingSize != 0) {
        local = *style;
        local.size = vlStylePointSize(doc, style) << 16;
        // The size above is already the final one. If these stayed set, vlCreateStyleFont would
        // scale it a second time.
        local.relativeSize = 0;
        local.nestingSize = 0;
        vlCallHook<vlShInit>(&local, doc, &local, font);
        used = &local;
    }
    vlDevice* saved = g->currentDevice;
    // vlSelectStyleFont works on the current device, so each target is made current for the call
    // and the saved one is put back afterwards.
    g->currentDevice = &doc->device;
    vlSelectStyleFont(doc, used);
    g->currentDevice = saved;
    if (alsoOffscreen && g->sharedDevice.context) {
        g->currentDevice = &g->sharedDevice;
        vlSelectStyleFont(doc, used);
        g->currentDevice = saved;
    }
    if (out) *out = *used;
}

void vlDefaultStyleInitProc(vlDoc* doc, vlStyleInfo* style, vlFontInfo* font) {
    int32_t saved;
    vlBeginTextMetrics(doc, &saved);
    qwdraw::TextMetrics tm;
    bool measured = false;
    // vlBeginTextMetrics must be matched by vlEndTextMetrics even when creating or selecting the
    // font throws, so the catch block ends it and passes the exception on.
    try {
        vlCreateStyleFont(doc, style, font);
        vlCallHook<vlShSelect>(style, doc, style, font, nullptr, 0, 0);
        if (qwdraw::Context* c = vlContextOf(doc->device.context)) measured = c->getTextMetrics(&tm);
    } catch (...) {
        vlEndTextMetrics(doc, saved);
        throw;
    }
    vlEndTextMetrics(doc, saved);
    // When no metrics could be read, the style keeps its earlier ascent, descent, leading and
    // overhang, and the adjustments below are applied to those.
    if (measured) {
        style->ascent = tm.ascent;
        style->descent = tm.descent;
        style->leading = (doc->docFlags & 0x4) ? 0 : tm.externalLeading;
        style->overhang = int16_t(tm.overhang);
    }
    // In shift mode 1 the amount is a percentage of the line's height: with ascent 12 and descent
    // 4, an amount of 50 gives 8. In other modes it is added as it is. Superscript is handled
    // before subscript, so with both set the second percentage is taken from the raised ascent.
    auto shift = [&](int16_t amount) {
        int32_t s = amount;
        if (style->shiftMode == 1) s = vlSatMulDiv(vlSatAdd(style->ascent, style->descent), s, 100);
        return s;
    };
    if (style->attr[vlWordSuperscript]) style->ascent = vlSatAdd(style->ascent, shift(style->attr[vlWordSuperscript]));
    if (font->scriptFlags & 0xA000)
        style->classFlags |= vlClassDoubleByte;
    else
        style->classFlags &= ~uint32_t(vlClassDoubleByte);
    if (font->scriptFlags & vlScriptComplex)
        style->classFlags |= vlClassRightToLeft;
    else
        style->classFlags &= ~uint32_t(vlClassRightToLeft);
    if (style->attr[vlWordSubscript]) style->descent = vlSatAdd(style->descent, shift(style->attr[vlWordSubscript]));
    // Double underline asks for two more units outside page layout. With an overline they go above
    // the text into the ascent, otherwise below it into the leading.
    int32_t extra = style->attr[vlWordDoubleUnderline] && !(doc->attributes & vlAttrPageLayout) ? 2 : 0;
    if (style->attr[vlWordOverline])
        style->ascent += extra;
    else
        style->leading += extra;
}

void vlMarkFontWidthsStale(vlDoc* doc) {
    vlUsing<vlFontCacheRec> cache(doc->globals->fontCache);
    // While this mark is set, vlMeasureWidthTable reads fresh widths and leaves the cached ones
    // alone. vlFinishFontOutput removes the mark, after which the cached widths serve again
    // without being refilled.
    for (int32_t i = 0; i < cache.count(); ++i) cache[i].flags |= vlCacheWidthsStale;
}

void vlFinishFontOutput(vlDoc* doc, vlDevice* device) {
    vlUnuseDeviceDC(device);
    vlUsing<vlFontCacheRec> cache(doc->globals->fontCache);
    for (int32_t i = 0; i < cache.count(); ++i) cache[i].flags &= ~vlCacheWidthsStale;
}

int32_t vlDefaultAscent(vlDoc* doc) {
    vlGlobals* g = doc->globals;
    // The font is created at the first call and kept in the globals, so later calls just select it
    // and read its ascent.
    if (!g->defaultAscentFont) {
        qwdraw::LogFont lf;
        lf.height = -qwsys::mulDiv(12, int16_t(doc->resolution >> 16), 72);
        lf.weight = qwdraw::kWeightNormal;
        lf.charSet = uint8_t(g->defaultFont.charSet);
        qwdraw::setFaceName(lf, nameOf(&g->defaultFont, false));
        g->defaultAscentFont = vlObjectHandle(qwdraw::createFont(lf));
    }
    DeviceUse use(&doc->device);
    qwdraw::Context* c = use.context();
    int32_t ascent = 0;
    if (c) {
        qwdraw::FontHandle previous = c->selectFont(vlPlatformObject<qwdraw::FontHandle>(g->defaultAscentFont));
        qwdraw::TextMetrics tm;
        if (c->getTextMetrics(&tm)) ascent = tm.ascent;
        if (previous) c->selectFont(previous);
    }
    // The ascent is measured in device units and converted by the document's draw factor. Without
    // a context it is 0.
    vlScaleValue(doc->drawFactor, 0, &ascent);
    return ascent;
}

// --- Measuring ------------------------------------------------------------------------------------------

int32_t vlCountBreakChars(qwdraw::Context* c, const uint8_t* text, int32_t length, uint8_t breakChar) {
    // Passing 0 asks the selected font for its break character, with a blank as the fallback when
    // there is no context or no metrics.
    if (breakChar == 0) {
        qwdraw::TextMetrics tm;
        breakChar = c && c->getTextMetrics(&tm) ? tm.breakChar : ' ';
    }
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i) n += text[i] == breakChar;
    return n;
}

int32_t vlTextWidth(qwdraw::Context* c, const uint8_t* text, int32_t length) {
    qwdraw::Size size;
    if (!c || !c->getTextExtent(std::string_view(reinterpret_cast<const char*>(text), size_t(length)), &size)) return 0;
    return size.cx;
}

int32_t vlMeasureSpaceWidth(vlDevice* device, const vlStyleInfo* style) {
    DeviceUse use(device);
    qwdraw::Context* c = use.context();
    if (!c) return 0;
    qwdraw::FontHandle previous = c->selectFont(fontOf(style));
    int32_t w = vlTextWidth(c, reinterpret_cast<const uint8_t*>(" "), 1);
    if (previous) c->selectFont(previous);
    return w;
}

namespace {

// Justification per break (or per character when there are none), 16.16.
int32_t ratio(int32_t extra, int32_t count) {
    if (count == 0) return 0;
    // The product is taken in 64 bits because extra * 65536 would overflow 32 bits from 32768 on.
    // Sharing 10 over 4 breaks gives 163840, which is 2.5.
    return int32_t(int64_t(extra) * 65536 / count);
}

// Spacing and justification added to raw positions or widths.
int32_t spread(vlDoc* doc, int16_t mode, const uint8_t* text, int32_t n, int32_t extra, int32_t breaks,
               const std::vector<int32_t>& p, int32_t* out, const vlStyleWalk* walk, uint8_t breakChar,
               int32_t spacingAdjust, bool pairsDoubleJustify) {
    int32_t s = walk->style->charSpacing;
    if (doc->docFlags & 0x4000000) s = vlFixRound(s);
    // With break characters in the text the extra goes to them; without any it is shared by all n
    // characters.
    int32_t j = extra != 0 ? ratio(extra, breaks != 0 ? breaks : n) : 0;
    unsigned cp = walk->font->codePage ? uint16_t(walk->font->codePage) : qwsys::kCodePageAnsi;
    bool doubleByte = (walk->font->scriptFlags & vlScriptDoubleByte) != 0;
    // These carry the fractions from one character to the next, so rounding does not pile up. With
    // 2.5 per break, successive breaks get 2, 3, 2 and 3, which makes the full 10.
    int32_t a = 0, b = 0;
    auto addSpacing = [&](int32_t& w, uint8_t c, int times) {
        a += s;
        w += a >> 16;
        a &= 0xFFFF;
        if (breaks == 0 || c == breakChar) {
            for (int k = 0; k < times; ++k) {
                b += j;
                w += b >> 16;
                b &= 0xFFFF;
            }
        }
    };
    if (mode == vlMeasureWidths) {
        int32_t total = 0;
        for (int32_t i = 0; i < n; ++i) {
            // A lead byte counts as half of a pair only when another byte follows, so a lone one
            // at the end of the text is measured as a single character.
            bool lead = doubleByte && i + 1 < n && qwsys::isLeadByte(cp, text[i]);
            int32_t w = lead ? p[size_t(i) + 2] - p[size_t(i)] : p[size_t(i) + 1] - p[size_t(i)];
            addSpacing(w, text[i], lead && pairsDoubleJustify && breaks == 0 ? 2 : 1);
            total += w;
            if (lead) {
                // The whole width of a pair is put on its second byte and the first gets 0, so the
                // sum over the bytes is still right.
                out[i] = 0;
                out[i + 1] = w;
                ++i;
            } else {
                out[i] = w;
            }
        }
        return total;
    }
    s -= spacingAdjust;
    for (int32_t i = 0; i <= n; ++i) out[i] = p[size_t(i)];
    // With nothing to add the raw positions are already final. The 0 returned is not the width:
    // vlDefaultMeasureProc reads positions[length] itself in this mode.
    if (s == 0 && j == 0) return 0;
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        bool lead = doubleByte && i + 1 < n && qwsys::isLeadByte(cp, text[i]);
        int32_t add = 0;
        addSpacing(add, text[i], lead && pairsDoubleJustify && breaks == 0 ? 2 : 1);
        // Positions are cumulative, so each one moves by everything added so far. Both positions
        // of a pair move by the same amount.
        sum += add;
        out[i + 1] += sum;
        if (lead) {
            out[i + 2] += sum;
            ++i;
        }
    }
    return out[n];
}

// Measures on the document's device in text mapping: fill gives the raw
// positions after each character, spread adds spacing and justification.
template <typename Fill>
int32_t measureOnDevice(vlDoc* doc, int16_t mode, const uint8_t* text, int32_t n, int32_t extra, int32_t breaks,
                        int32_t* out, vlStyleWalk* walk, bool widthTable, Fill fill) {
    DeviceUse use(&doc->device);
    qwdraw::Context* c = use.context();
    // For an empty text the first position is still set to 0, so the caller can read it. A
    // negative length writes nothing.
    if (!c || n <= 0) {
        if (n >= 0 && mode != vlMeasureWidths) out[0] = 0;
        return 0;
    }
    // Undoes the mapping mode and justification changes on every way out. As it is declared after
    // the device use, it runs before the context is given back.
    struct Saved {
        qwdraw::Context* c;
        int level;
        ~Saved() { c->restore(level); }
    } saved{c, c->save()};
    c->setMapMode(qwdraw::kMapText);
    c->setTextJustification(0, 0);
    qwdraw::TextMetrics tm{};
    c->getTextMetrics(&tm);
    // Starts as zeros, so a fill that finds no cache record leaves the raw widths at 0 instead of
    // undefined.
    std::vector<int32_t> p(size_t(n) + 2, 0);
    fill(c, p);
    p[size_t(n) + 1] = p[size_t(n)];
    // For the width table the font's overhang is taken off the spacing, shifted to 16.16 because
    // the spacing has that form.
    return spread(doc, mode, text, n, extra, breaks, p, out, walk, tm.breakChar, widthTable ? tm.overhang << 16 : 0,
                  widthTable);
}

// The 256 widths of the current font into the cache record, once.
void fillCacheWidths(qwdraw::Context* c, vlFontCacheRec* rec, const vlGlobals* g, bool zeroBreaks) {
    // The widths are read once and kept in the record, so the record's own font must be the one
    // selected in the context at the first call.
    if (rec->flags & vlCacheWidthsFilled) return;
    int widths[256];
    c->getCharWidths(0, 255, widths);
    for (int k = 0; k < 256; ++k) rec->widths[k] = widths[k];
    // Paragraph ends and line breaks are control codes in the text and take no room on the line.
    if (zeroBreaks) {
        rec->widths[uint8_t(g->codes.parEnd)] = 0;
        rec->widths[uint8_t(g->codes.lineBreak)] = 0;
    }
    rec->flags |= vlCacheWidthsFilled;
}

}  // namespace

int32_t vlMeasureExtents(vlDoc* doc, int16_t mode, const uint8_t* text, int32_t n, int32_t extra, int32_t breaks,
                         int32_t* out, vlStyleWalk* walk) {
    return measureOnDevice(doc, mode, text, n, extra, breaks, out, walk, false,
                           [&](qwdraw::Context* c, std::vector<int32_t>& p) {
        const vlStyleInfo* style = walk->style;
        if (style->flags2 & vlStyleWidthTable) {
            vlGlobals* g = doc->globals;
            if (vlFontCacheRec* rec = cacheRecord(g, style)) {
                fillCacheWidths(c, rec, g, false);
                for (int32_t i = 0; i < n; ++i) p[size_t(i) + 1] = int16_t(p[size_t(i)] + rec->widths[text[i]]);
                vlUnuseMemory(g->fontCache);
            }
            return;
        }
        std::vector<int> extents(size_t(n), 0);
        qwdraw::Size size;
        c->getTextExtentEx(std::string_view(reinterpret_cast<const char*>(text), size_t(n)), 0x7FFF, nullptr,
                           extents.data(), &size);
        // extents[i] is the width of the text up to and including character i, which is the
        // position after it, hence the shift by one.
        for (int32_t i = 0; i < n; ++i) p[size_t(i) + 1] = extents[size_t(i)];
    });
}

int32_t vlMeasureWidthTable(vlDoc* doc, int16_t mode, const uint8_t* text, int32_t n, int32_t extra, int32_t breaks,
                            int32_t* out, vlStyleWalk* walk) {
    return measureOnDevice(doc, mode, text, n, extra, breaks, out, walk, true,
                           [&](qwdraw::Context* c, std::vector<int32_t>& p) {
        vlGlobals* g = doc->globals;
        int32_t widths[256] = {};
        vlFontCacheRec* rec = cacheRecord(g, walk->style);
        // The cached table serves only when the record still belongs to this style's font and is
        // not marked stale.
        bool cached = rec && !(rec->flags & vlCacheWidthsStale);
        if (cached) {
            fillCacheWidths(c, rec, g, true);
            std::memcpy(widths, rec->widths, sizeof widths);
        } else {
            // Output of another resolution: fresh widths in the scratch table.
            int w[256];
            c->getCharWidths(0, 255, w);
            for (int k = 0; k < 256; ++k) widths[k] = w[k];
        }
        // The cache is let go in both cases, since cacheRecord leaves it in use even when the
        // record turned out to be stale.
        if (rec) vlUnuseMemory(g->fontCache);
        if (!cached) {
            vlSetMemoryCount(g->scratchWidths, 256);
            vlUsing<int32_t> scratch(g->scratchWidths);
            for (int k = 0; k < 256; ++k) scratch[k] = widths[k];
        }
        unsigned cp = walk->font->codePage ? uint16_t(walk->font->codePage) : qwsys::kCodePageAnsi;
        bool pairs = (walk->font->scriptFlags & vlScriptPairs) != 0;
        for (int32_t i = 0; i < n; ++i) {
            // The table has one width per byte, which says nothing about a character of two bytes,
            // so a pair is measured as a whole.
            if (pairs && i + 1 < n && qwsys::isLeadByte(cp, text[i])) {
                int32_t w = vlTextWidth(c, text + i, 2);
                p[size_t(i) + 2] = p[size_t(i)] + w;
                // The position inside a pair is put near its middle. A pair 15 wide that starts at
                // 10 ends at 25, and its inner position is 25 - 7 = 18.
                p[size_t(i) + 1] = p[size_t(i) + 2] - w / 2;
                ++i;
            } else {
                p[size_t(i) + 1] = p[size_t(i)] + widths[text[i]];
            }
        }
    });
}

int32_t vlMeasureText(vlDoc* doc, int16_t mode, const uint8_t* text, int32_t count, int32_t extra, int32_t breaks,
                      int32_t* out, vlStyleWalk* walk) {
    // Both ways fill the same output; platform kind 2 adds up single character widths, while the
    // others take the extents of the whole string.
    if (doc->globals->platformKind == 2) return vlMeasureWidthTable(doc, mode, text, count, extra, breaks, out, walk);
    return vlMeasureExtents(doc, mode, text, count, extra, breaks, out, walk);
}

int32_t vlDefaultMeasureProc(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t length, int32_t extra,
                             int32_t* positions, int16_t* kinds, int16_t mode, int32_t, int16_t scaleMode,
                             int16_t direction) {
    vlGlobals* g = doc->globals;
    vlStyleInfo* style = walk->style;
    if (length <= 0) {
        if (mode != vlMeasureWidths) positions[0] = 0;
        return 0;
    }
    if (style->classFlags & vlClassUnitChars) {
        // Characters of such a style take no width here. positions[0] is read and not set, so the
        // caller must have filled it.
        for (int32_t i = 1; i <= length; ++i) positions[i] = positions[0];
        if (kinds) std::memset(kinds, 0, size_t(length) * sizeof *kinds);
        return positions[0];
    }
    DeviceUse use(&doc->device);
    qwdraw::Context* c = use.context();
    // Measuring uses this copy, which may be replaced by the case-converted text. Breaks and
    // character kinds are still taken from the original text, so the conversion must keep the byte
    // positions.
    std::vector<uint8_t> measured(text, text + length);
    if (vlMemRef converted = vlCaseConvertText(doc, style, text, length)) {
        vlUsing<uint8_t> bytes(converted);
        std::memcpy(measured.data(), bytes.get(), size_t(length));
    }
    int32_t result = 0;
    std::vector<int32_t> runOut(size_t(length) + 2, 0);
    // Runs with their first position (or first width) index.
    struct Run {
        int32_t start, length;
    };
    std::vector<Run> runs;
    // Small capitals need a second style for the smaller letters. If the companion index is out of
    // range or names the style itself, the text is measured as one ordinary run.
    bool smallCaps = style->attr[vlWordSmallCaps] != 0 && style->companion >= 0 &&
                     style->companion < walk->styleCount && style->companion != walk->styleIndex;
    if (smallCaps) {
        int32_t totalBreaks = vlCountBreakChars(c, text, length, 0);
        // Without a break character the extra is spread over the characters.
        int32_t per = extra != 0 ? ratio(extra, totalBreaks != 0 ? totalBreaks : length) : 0;
        int32_t carry = 0;
        int32_t at = 0;
        while (at < length) {
            uint32_t cls = 0;
            int32_t n = vlCaseRunLength(doc, walk, text + at, -1, length - at, &cls);
            // A run length of 0 or less would keep the loop from advancing, so the rest of the
            // text is then taken as one run.
            if (n <= 0) n = length - at;
            vlStyleInfo* runStyle = (cls & vlClsUpper) ? style : &walk->styles[style->companion];
            // Upper-case runs use the style itself and the others its companion. The font has to
            // be selected before measuring, because the widths come from the device's current
            // font.
            vlCallHook<vlShSelect>(runStyle, doc, runStyle, walk->font, nullptr, 0, 0);
            int32_t runBreaks = totalBreaks != 0 ? vlCountBreakChars(c, text + at, n, 0) : n;
            // Shares the extra among the runs by their breaks and hands the fraction to the next
            // run. An extra of 10 over 4 breaks is 2.5 each: a first run with one break gets 2 and
            // carries a half, and a second with three gets 7.5 + 0.5 = 8.
            int64_t share = int64_t(runBreaks) * per + carry;
            int32_t runExtra = int32_t(share >> 16);
            carry = int32_t(share & 0xFFFF);
            vlStyleInfo* saved = walk->style;
            // The measuring functions take the letter spacing and the cache record from
            // walk->style, so it must name the run's style during the call and be put back
            // afterwards.
            walk->style = runStyle;
            int32_t r = vlMeasureText(doc, mode, measured.data() + at, n, runExtra, totalBreaks != 0 ? runBreaks : 0,
                                      runOut.data(), walk);
            walk->style = saved;
            if (mode == vlMeasureWidths) {
                for (int32_t k = 0; k < n; ++k) positions[at + k] = runOut[size_t(k)];
                result += r;
            } else {
                // Each run is measured from 0 and moved to where the previous one ended.
                // positions[at] was written as the last position of that run.
                int32_t base = at == 0 ? 0 : positions[at];
                for (int32_t k = 0; k <= n; ++k) positions[at + k] = base + runOut[size_t(k)];
            }
            runs.push_back({at, n});
            at += n;
        }
        if (mode != vlMeasureWidths) result = positions[length];
    } else {
        vlCallHook<vlShSelect>(style, doc, style, walk->font, nullptr, 0, 0);
        int32_t breaks = extra != 0 ? vlCountBreakChars(c, text, length, 0) : 0;
        result = vlMeasureText(doc, mode, measured.data(), length, extra, breaks, positions, walk);
        // Read again from the positions, because spread returns 0 when there was no spacing or
        // extra to add.
        if (mode != vlMeasureWidths) result = positions[length];
        runs.push_back({0, length});
    }
    // Kinds are filled, and soft hyphens widened, only when the caller asks for kinds and the
    // style has no units of its own.
    if (kinds && vlStyleUnitCount(style) == 0) {
        const vlKeyCodes& k = g->codes;
        for (int32_t i = 0; i < length; ++i) {
            uint8_t ch = text[i];
            int16_t kind = 0;
            if (ch == ' ')
                kind = vlKindBlank;
            else if (ch < 32) {
                kind = vlKindControl;
                if (ch == k.parEnd)
                    kind |= vlKindParEnd;
                else if (ch == k.lineBreak)
                    kind |= vlKindLineBreak;
                else if (ch == k.tab)
                    kind |= vlKindTab;
                else if (ch == k.containerBreak)
                    kind |= vlKindContainerBreak;
                else if (ch == k.pageBreak)
                    kind = int16_t(kind | vlKindPageBreak);
                else if (ch == k.softHyphen)
                    kind |= vlKindSoftHyphen;
            }
            kinds[i] = kind;
        }
        // A soft hyphen takes the width of the hyphen shown when a line breaks there.
        uint8_t hyphen[3];
        int32_t hyphenLength = vlCopySpecialChar(g->specials[vlSpHyphen].bytes, hyphen, g->specials[vlSpHyphen].length);
        int32_t hyphenWidth = vlTextWidth(c, hyphen, hyphenLength);
        for (int32_t i = 0; i < length; ++i) {
            if (text[i] != k.softHyphen) continue;
            if (mode == vlMeasureWidths) {
                positions[i] = hyphenWidth;
            } else {
                // The difference goes to all later positions, so the text after the hyphen moves
                // along. A soft hyphen measured as 2 with a shown hyphen of 5 pushes everything
                // behind it on by 3.
                int32_t diff = hyphenWidth - (positions[i + 1] - positions[i]);
                for (int32_t m = i + 1; m <= length; ++m) positions[m] += diff;
            }
        }
        if (mode != vlMeasureWidths) result = positions[length];
    }
    if ((walk->font->scriptFlags & vlScriptComplex) && vlSystemTextDirection() >= 0 && mode != 0 &&
        mode != vlMeasureWidths) {
        for (const Run& r : runs) {
            int32_t first = positions[r.start];
            // For right-to-left runs the start is moved to the run's far end. A single run from 0
            // to 30 starts at 30, and with direction -1 it also ends at 0; the positions in
            // between are not changed.
            positions[r.start] = positions[r.start + r.length];
            if (direction == -1) positions[r.start + r.length] = first;
        }
    }
    // Runs after all other adjustments, with the opposite sign of the factor used in
    // vlDefaultAscent. Scaling is relative to each run's first position, which itself stays as it
    // is.
    if (scaleMode == 2 && doc->drawFactor != 0 && mode != vlMeasureWidths) {
        for (const Run& r : runs) {
            int32_t origin = positions[r.start];
            for (int32_t i = r.start + 1; i <= r.start + r.length; ++i) vlScaleValue(-doc->drawFactor, origin, &positions[i]);
        }
        // The last position has just been scaled, so the total is taken anew.
        result = positions[length];
    }
    return result;
}
