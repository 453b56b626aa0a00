/*
 * Sorts characters into class bits that word, line-break and case code can ask for, and holds
 * small text conversions and the default file procedures. A class request names the wanted bits in
 * a mask; the answer is built from the style unit, the double-byte pair or the single byte, in
 * that order of preference, may be altered by the break-rules hook, and is cut down to the mask.
 * Word and case scanning call the style's class hook and not the default procedure directly, so a
 * style can replace the classes they see. The file procedures share one worker and report failure
 * through a common error code.
 */
#include "richtext/display/vlCharClass.h"

#include <cstring>

#include "system/QWsysFile.h"
#include "system/QWsysText.h"
#include "richtext/core/vlBoundaries.h"
#include "richtext/core/vlError.h"

namespace {

bool (*gTypeAheadQuery)(vlHandle) = nullptr;

// Without a font, or with a font whose code page is 0, the system's ANSI code page is used.
unsigned codePageOf(const vlFontInfo* font) {
    return font && font->codePage != 0 ? uint16_t(font->codePage) : qwsys::kCodePageAnsi;
}

bool isLead(unsigned codePage, uint8_t byte) { return qwsys::isLeadByte(codePage, byte); }

uint32_t quoteClass(const vlGlobals* g, uint32_t code) {
    // An unset special character also has code 0, so without this test a zero byte would count as
    // a quote.
    if (code == 0) return 0;
    if (code == vlSpecialCode(g->specials[vlSpStraightSingle])) return vlClsQuote | vlClsSingleQuote;
    if (code == vlSpecialCode(g->specials[vlSpStraightDouble])) return vlClsQuote;
    if (code == vlSpecialCode(g->specials[vlSpLeftSingle])) return vlClsOpeningQuote | vlClsSingleQuote;
    if (code == vlSpecialCode(g->specials[vlSpLeftDouble])) return vlClsOpeningQuote;
    if (code == vlSpecialCode(g->specials[vlSpRightSingle])) return vlClsClosingQuote | vlClsSingleQuote;
    if (code == vlSpecialCode(g->specials[vlSpRightDouble])) return vlClsClosingQuote;
    return 0;
}

}  // namespace

// Two bytes are packed with the first one high, so 0x81 0x75 becomes 0x8175. This matches the code
// vlDoubleByteClass builds, and the two can be compared directly.
uint16_t vlSpecialCode(const vlSpecialChar& special) {
    if (special.length == 0) return 0;
    if (special.length >= 2) return uint16_t((special.bytes[0] << 8) | special.bytes[1]);
    return special.bytes[0];
}

// A byte in the lead range may also be a trail byte, so the byte alone does not settle it. The
// scan goes back to a byte that cannot be a lead, after which a character must begin, and walks
// forward from there. For 0x41 0x81 0x81 with 0x81 as a lead and position 2, the walk goes from 1
// to 3, past the position, so that byte is a trail. With noScan the caller must know that position
// starts a character.
uint32_t vlDoubleBytePosition(unsigned codePage, const uint8_t* text, int32_t start, int32_t position, bool noScan) {
    if (!noScan && position > start) {
        int32_t p = position - 1;
        while (p >= start && isLead(codePage, text[p])) --p;
        int32_t i = p + 1;  // a safe character start
        while (i < position) i += isLead(codePage, text[i]) ? 2 : 1;
        if (i > position) return uint32_t(vlClsTrail);
    }
    return isLead(codePage, text[position]) ? uint32_t(vlClsLead) : 0u;
}

uint32_t vlDoubleByteClass(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t start, int32_t end,
                           int32_t position, uint32_t mask, uint16_t* type, uint16_t* code, bool noScan) {
    unsigned cp = codePageOf(walk->font);
    uint32_t kind = vlDoubleBytePosition(cp, text, start, position, noScan);
    // type and code are left untouched here, so callers set them to usable values beforehand.
    if (!kind) return 0;
    char bytes[2];
    int count = 2;
    if (kind == vlClsTrail) {
        bytes[0] = char(text[position - 1]);
        bytes[1] = char(text[position]);
    } else if (position + 1 < end) {
        bytes[0] = char(text[position]);
        bytes[1] = char(text[position + 1]);
    } else {
        bytes[0] = char(text[position]);
        bytes[1] = 0;
        // A lead byte at the very end has no partner in the buffer; it is classified alone, and
        // its code gets a zero low byte.
        count = 1;
    }
    if (code) *code = uint16_t((uint8_t(bytes[0]) << 8) | (count == 2 ? uint8_t(bytes[1]) : 0));
    uint32_t e = kind;
    // The system is asked for the character type only when the mask wants a class that depends on
    // it.
    if (mask & 0xC0D40001u) {
        uint16_t t1 = qwsys::charType1(cp, bytes, count);
        if (t1 & (qwsys::kC1Space | qwsys::kC1Blank)) e |= vlClsBlank;
        if (mask & 0xC0D40000u) {
            if (t1 & qwsys::kC1Punct) e |= vlClsPunctuation;
            if (t1 & qwsys::kC1Upper) e |= vlClsUpper;
            if (t1 & qwsys::kC1Lower) e |= vlClsOther;
            if (t1 & qwsys::kC1Digit) e |= vlClsDigit;
        }
    }
    if (type) {
        if (vlGetHook<vlGhCharType>(doc))
            *type = vlCallHook<vlGhCharType>(doc, reinterpret_cast<const uint8_t*>(bytes), count, 0, walk->font);
        else
            *type = 0;
    }
    return e;
}

bool vlScriptChangesAfter(const vlStyleWalk* w, int32_t offset) {
    int32_t next = w->styleRunIndex + 1;
    // Only a run starting exactly one past the offset counts. With offset 9 the next run must
    // start at 10, otherwise the following character has the same style.
    if (next >= w->styleRunCount || w->styleRuns[next].offset != offset + 1) return false;
    int32_t s = w->styleRuns[next].index;
    if (s < 0 || s >= w->styleCount) return false;
    int32_t f = w->styles[s].fontIndex;
    // A font index out of range falls back to font 0.
    if (f < 0 || f >= w->fontCount) f = 0;
    const vlFontInfo& a = *w->font;
    const vlFontInfo& b = w->fonts[f];
    return a.codePage != b.codePage || a.charSet != b.charSet || a.locale != b.locale;
}

uint32_t vlDefaultCharClassProc(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t offset, int32_t start,
                                int32_t end, int32_t position, uint32_t mask) {
    const vlGlobals* g = doc->globals;
    const vlStyleInfo* style = walk->style;
    const vlFontInfo* font = walk->font;
    uint8_t c = text[position];
    uint32_t e = 0;
    if ((doc->attributes & vlAttrSkipHidden) && style->attr[vlWordHidden] != 0) return 0;
    // Requests for nothing but the 0x700 bits do not need the double-byte work.
    bool doubleByteFont = (font->scriptFlags & vlScriptDoubleByte) && (mask & ~0x700u);
    if (!(mask & ~0x1800u) && !doubleByteFont) return 0;
    // Both codes stay 0 unless their class is requested, which turns off the comparisons further
    // down.
    uint16_t decimal = (mask & vlClsDecimalPoint) ? vlSpecialCode(g->specials[vlSpDecimalPoint]) : 0;
    uint16_t hyphen = (mask & vlClsBreak) ? vlSpecialCode(g->specials[vlSpHyphen]) : 0;
    uint32_t code = c;
    int32_t n = vlStyleUnitCount(style) + 1;
    bool classesDone = false;

    if (n > 1 || (style->classFlags & vlClassUnitChars)) {
        int32_t runStart = walk->styleRuns[walk->styleRunIndex].offset;
        // The place within the unit decides the class. With n 3 and a walk offset 4 past the run
        // start, r is 1 and the character is a middle one, 0x2000; r 0 gives 0x806 and r 2 gives
        // 0x1036.
        int32_t r = n > 0 ? int32_t(uint16_t(walk->offset - runStart)) % n : 0;
        e = r == 0 ? 0x806u : r == n - 1 ? 0x1036u : 0x2000u;
        e |= vlClsMultiByteStyle;
        classesDone = true;
    } else if (doubleByteFont) {
        uint16_t t = 0, dbCode = c;
        e = vlClsDoubleByteFont | vlDoubleByteClass(doc, walk, text, start, end, position, mask, &t, &dbCode, false);
        if (e & (vlClsLead | vlClsTrail)) {
            code = dbCode;
            if (position + 1 < end) n = 2;
            if (t & 0x8) e |= vlClsDoubleByteKind;
            if (e & vlClsBlank) {
                e |= vlClsDelimiter;
                if (e & vlClsTrail) e |= vlClsWord;
            }
            e |= vlClsBreak;
            // Looks at the character after this pair. A single-byte neighbour, or a double-byte
            // one of another type, adds boundary bits. The neighbour starts at position + 2 for
            // certain, so no scan is needed.
            if ((e & vlClsLead) && (mask & 0x6) && position + 2 < end) {
                uint16_t t2 = 0;
                uint32_t next = vlDoubleByteClass(doc, walk, text, start, end, position + 2, 0x1800, &t2, nullptr, true);
                if (!(next & 0x1800))
                    e |= 0x36;
                else if (t2 != t)
                    e |= 0x24;
            }
            classesDone = true;
        } else {
            // A single-byte character in a double-byte font starts afresh and is classified by the
            // branch below.
            e = 0;
        }
    }

    if (!classesDone) {
        const vlKeyCodes& k = g->codes;
        if (mask == vlClsBlank) {
            if (c <= 32) e |= vlClsBlank;
        } else if (mask & ~0x3800u) {
            if (c <= 32) {
                if (c < 32) {
                    e |= vlClsControl;
                    // Control codes are told apart only when one of these classes is requested;
                    // otherwise a control character simply counts as blank.
                    if (mask & 0xC780u) {
                        if (c == k.parEnd)
                            e |= 0x101;
                        else if (c == k.lineBreak)
                            e |= 0x201;
                        else if (c == k.tab)
                            e |= 0x401;
                        else if (c == k.containerBreak)
                            e |= 0x4001;
                        else if (c == k.pageBreak)
                            e |= 0x8001;
                        else
                            e |= vlClsOtherControl;
                    } else {
                        e |= vlClsBlank;
                    }
                } else {
                    e |= vlClsBlank;
                }
                if (c == k.softHyphen)
                    e = (e & ~0x6u) | 0x39;
                else
                    e |= 0x6;
            } else if (c == k.forwardDelete) {
                e |= vlClsOtherControl;
            } else if ((font->scriptFlags & vlScriptDoubleByte) && (mask & 0x6) && position + 1 < end &&
                       vlDoubleBytePosition(codePageOf(font), text, start, position + 1, false)) {
                e |= 0x36;
            } else if (offset != -1 && vlScriptChangesAfter(walk, offset + position)) {
                e |= 0x36;
            } else if (c < 48 && c != vlSpecialCode(g->specials[vlSpStraightSingle]) && c != decimal && c != hyphen) {
                e |= 0x14;
            } else if (c == vlSpecialCode(g->specials[vlSpLeftDouble]) ||
                       c == vlSpecialCode(g->specials[vlSpRightDouble])) {
                e |= 0x14;
            } else if (mask & 0x36) {
                e |= vlClsPrinting;
                if (c == hyphen) e |= vlClsBreak;
                if (c == decimal || (c >= 58 && c <= 64))
                    e |= vlClsDelimiter;
                else
                    e |= vlClsWord;
            }
        }
        if (mask & 0xC0D40000u) {
            if (c >= 65 && c <= 90)
                e |= vlClsUpper;
            else if (c >= 48 && c <= 57)
                e |= vlClsDigit;
            else if (c >= 33 && c <= 63)
                e |= vlClsPunctuation;
        }
    }

    if (decimal != 0 && code == decimal) e |= vlClsDecimalPoint;
    if (mask & 0x3C000000u) e |= quoteClass(g, code);
    // A fallback for characters that none of the 0x7C540000 classes has claimed.
    if ((mask & vlClsOther) && !(e & 0x7C540000u)) e |= vlClsOther;
    if (c == 7) e &= ~uint32_t(vlClsBlank);
    // The hook may replace the break classes, but it is not asked about continuations, so a unit
    // or byte pair is judged once, at its start. n tells it how many bytes belong to the
    // character.
    if ((mask & 0x30006u) && !(e & 0x2003000u) && vlGetHook<vlGhBreakRules>(doc)) {
        e = vlCallHook<vlGhBreakRules>(doc, text + position, n, style, font, e);
    }
    // Classes found but not requested are dropped, so a caller has to put every bit it tests into
    // the mask.
    return e & mask;
}

uint16_t vlDefaultCharTypeProc(vlDoc*, const uint8_t* chars, int32_t count, int32_t, const vlFontInfo* font) {
    uint16_t t3 = qwsys::charType3(codePageOf(font), reinterpret_cast<const char*>(chars), count);
    // One of 0x40 and 0x80 is always set, for single and double-byte characters, so the result is
    // never 0, the value vlDoubleByteClass gives when there is no hook.
    return uint16_t((t3 & 0x130) | (count == 1 ? 0x40 : 0x80));
}

// The query is shared by all documents. Passing null removes it, and the procedure below then
// reports no waiting input.
void vlSetTypeAheadQuery(bool (*query)(vlHandle window)) { gTypeAheadQuery = query; }

int32_t vlDefaultTypeAheadProc(vlDoc* doc, const uint8_t*, int32_t) {
    if (!doc->device.window || !gTypeAheadQuery) return 0;
    return gTypeAheadQuery(doc->device.window) ? 1 : 0;
}

// --- Case -------------------------------------------------------------------------

int32_t vlCaseRunLength(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t, int32_t count,
                        uint32_t* firstClass) {
    if (count <= 0) {
        if (firstClass) *firstClass = 0;
        return 0;
    }
    auto cls = [&](int32_t i) {
        // The offset of -1 keeps the default procedure from looking at document style runs, as
        // text here is a buffer of its own indexed from 0.
        return vlCallHook<vlShCharClass>(walk->style, doc, walk, text, -1, 0, count, i, vlClsUpper);
    };
    uint32_t first = cls(0);
    int32_t i = 1;
    while (i < count && cls(i) == first) ++i;
    if (firstClass) *firstClass = first;
    return i;
}

// A null result means that no conversion applies and the original text should be used. Otherwise
// the result is the document's own buffer, which the next converting call overwrites, so it must
// not be disposed of or kept. The lower-case option wins over both kinds of capitals.
vlMemRef vlCaseConvertText(vlDoc* doc, const vlStyleInfo* style, const uint8_t* text, int32_t length) {
    if (style->classFlags & 0x2000) return nullptr;
    bool lower = style->attr[vlWordCaseOption] != 0;
    if (!lower && style->attr[vlWordAllCaps] == 0 && style->attr[vlWordSmallCaps] == 0) return nullptr;
    if (!doc->caseBuffer) {
        int32_t saved = doc->globals->mem->currentMemoryId;
        // The buffer is allocated under the document's memory id, and the previous id is put back
        // straight after so that later allocations are not affected.
        doc->globals->mem->currentMemoryId = doc->memoryId;
        doc->caseBuffer = vlNewMemory(doc->globals->mem, 1, 0, 64, 0);
        doc->globals->mem->currentMemoryId = saved;
    }
    vlSetMemoryCount(doc->caseBuffer, length);
    vlUsing<uint8_t> buffer(doc->caseBuffer);
    vlConvertCase(text, length, buffer.get(), !lower);
    return doc->caseBuffer;
}

// Only the ASCII letters are changed, 97 to 65 and back; other byte values are copied as they are.
// Source and target may be the same buffer.
void vlConvertCase(const uint8_t* source, int32_t length, uint8_t* target, bool upper) {
    for (int32_t i = 0; i < length; ++i) {
        uint8_t c = source[i];
        if (upper && c >= 97 && c <= 122) c = uint8_t(c - 32);
        if (!upper && c >= 65 && c <= 90) c = uint8_t(c + 32);
        target[i] = c;
    }
}

// Finds the first word at or after start and returns where to go on. With the default classes, two
// blanks followed by "cat dog" give a word from 2 to 5 and return 6, past the blank that ended it.
// Without a word both bounds are end.
int32_t vlNextWordRun(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t offset, int32_t start, int32_t end,
                      int32_t* wordStart, int32_t* wordEnd, uint32_t* lastClass) {
    auto cls = [&](int32_t i, uint32_t m) {
        return vlCallHook<vlShCharClass>(walk->style, doc, walk, text, offset, start, end, i, m);
    };
    int32_t i = start;
    while (i < end) {
        uint32_t k = cls(i, 0x3020);
        // A continuation cannot begin a word, since that would split a unit or a byte pair.
        if ((k & vlClsWord) && !(k & 0x3000)) break;
        ++i;
    }
    if (wordStart) *wordStart = i;
    uint32_t k = 0;
    while (i < end) {
        k = cls(i, 0x3445);
        if (k & 0x441) break;
        // A delimiter bit on a continuation does not end the word, for the same reason.
        if ((k & vlClsDelimiter) && !(k & 0x3000)) break;
        ++i;
    }
    if (wordEnd) *wordEnd = i;
    if (lastClass) *lastClass = k;
    return i < end ? i + 1 : i;
}

// --- 16-bit text ------------------------------------------------------------------------

static bool isMark(uint16_t u) { return u == 0xFFFE || u == 0xFEFF; }

int32_t vlBytesToUnicode(const uint8_t* source, uint16_t* target, const vlFontInfo*, int32_t count) {
    if (count <= 0) return 0;
    if (count % 2 == 0) {
        uint16_t first;
        std::memcpy(&first, source, 2);
        // Text that begins with a byte order mark is already 16-bit and is copied whole, mark
        // included. A null target then just yields the number of units, and 0 for text without a
        // mark.
        if (isMark(first)) {
            if (target) std::memmove(target, source, size_t(count));
            return count / 2;
        }
    }
    if (!target) return 0;
    // Widening from the end lets source and target share a buffer: unit i is written at byte 2 *
    // i, which never covers a source byte still to be read. The target needs room for count units.
    for (int32_t i = count - 1; i >= 0; --i) {
        uint16_t u = source[i];
        std::memcpy(reinterpret_cast<uint8_t*>(target) + 2 * i, &u, 2);
    }
    return count;
}

int32_t vlUnicodeToBytes(const uint16_t* source, uint8_t* target, const vlFontInfo*, int32_t count) {
    int32_t i = 0;
    bool swap = false;
    if (count > 0 && isMark(source[0])) {
        swap = source[0] == 0xFEFF;
        i = 1;
    }
    int32_t stored = 0;
    for (; i < count; ++i) {
        uint16_t u = source[i];
        if (swap) u = uint16_t((u >> 8) | (u << 8));
        // Only the low byte is kept. A leading mark is not stored, so the result can be one less
        // than count.
        target[stored++] = uint8_t(u & 0xFF);
    }
    return stored;
}

int32_t vlFixUnicodeByteOrder(uint16_t* text, int32_t count, bool swap) {
    if (count <= 0) return count;
    if (isMark(text[0])) {
        if (text[0] == 0xFEFF) swap = true;
        // Dropping the mark moves the text down one unit and zeroes the freed one: 5 units with a
        // mark become 4, and text[4] is 0.
        std::memmove(text, text + 1, size_t(count - 1) * 2);
        --count;
        text[count] = 0;
    }
    if (swap)
        for (int32_t i = 0; i < count; ++i) text[i] = uint16_t((text[i] >> 8) | (text[i] << 8));
    return count;
}

int32_t vlCopySpecialChar(const uint8_t* source, uint8_t* target, int32_t length) {
    // A length of 2 or more allows three bytes, room for a byte pair and its terminating zero. The
    // zero is copied but not counted, so 0x81 0x75 0 returns 2. A null target only counts.
    int32_t limit = length < 2 ? 1 : 3;
    int32_t copied = 0;
    for (int32_t i = 0; i < limit; ++i) {
        if (target) target[i] = source[i];
        if (source[i] == 0) break;
        ++copied;
    }
    return copied;
}

int32_t vlCountCharInBlock(const vlTextBlock* block, uint8_t byte) {
    if (!block->text) return 0;
    vlUsing<uint8_t> text(block->text);
    int32_t n = text.count(), found = 0;
    for (int32_t i = 0; i < n; ++i) found += text[i] == byte;
    return found;
}

// --- File procedures ----------------------------------------------------------------------

namespace {

constexpr int32_t kIoFailed = 0xFFFF;

int32_t fileProc(void* data, uint16_t verb, int32_t* position, int32_t* length, qwsys::FileHandle f, bool write) {
    switch (verb) {
    case vlIoTarget:
        std::memcpy(data, &f, sizeof f);
        return 0;
    case vlIoSize: {
        int64_t size = qwsys::fileSize(f);
        // The size request also leaves the file pointer at the end, and a size too big for 32 bits
        // is reported as INT32_MAX.
        if (size < 0 || qwsys::fileSeek(f, 0, qwsys::kSeekEnd) < 0) return vlIoErrorCode(kIoFailed);
        int32_t s = size > INT32_MAX ? INT32_MAX : int32_t(size);
        std::memcpy(data, &s, sizeof s);
        return 0;
    }
    case vlIoSetEnd:
        if (!write) break;
        return vlSetFileEnd(f, *position) == 0 ? 0 : vlIoErrorCode(kIoFailed);
    default:
        break;
    }
    // The remaining verbs start from the caller's position and not from wherever the file pointer
    // was left.
    if (qwsys::fileSeek(f, *position, qwsys::kSeekBegin) < 0) return vlIoErrorCode(kIoFailed);
    if (verb == vlIoPosition) return 0;
    int32_t n = *length;
    if (n < 0) return vlIoErrorCode(kIoFailed);
    bool ok;
    if (verb == vlIoMemRef) {
        auto ref = static_cast<vlMemRef>(data);
        // Reading sizes the memory to fit. Writing takes it as it is, so it must already hold at
        // least n bytes.
        if (!write) vlSetMemoryCount(ref, n);
        vlUsing<uint8_t> bytes(ref);
        uint32_t moved = 0;
        ok = write ? qwsys::fileWrite(f, bytes.get(), uint32_t(n), &moved) : qwsys::fileRead(f, bytes.get(), uint32_t(n), &moved);
        ok = ok && moved == uint32_t(n);
    } else {
        uint32_t moved = 0;
        ok = write ? qwsys::fileWrite(f, data, uint32_t(n), &moved) : qwsys::fileRead(f, data, uint32_t(n), &moved);
        // A short read is a failure: the caller asked for bytes the file lacks.
        ok = ok && moved == uint32_t(n);
    }
    if (!ok) return vlIoErrorCode(kIoFailed);
    *position += n;
    return 0;
}

qwsys::FileHandle handleOf(vlMemRef file) {
    qwsys::FileHandle f = nullptr;
    // A missing, empty or too small record leaves the handle null, which both procedures below
    // report as a failure.
    if (file && vlGetMemoryCount(file) > 0 && vlGetMemoryRecordSize(file) >= sizeof f) vlGetMemoryRecord(file, 0, &f);
    return f;
}

}  // namespace

int32_t vlFileReadProc(void* data, uint16_t verb, int32_t* position, int32_t* length, vlMemRef file) {
    qwsys::FileHandle f = handleOf(file);
    if (!f) return vlIoErrorCode(kIoFailed);
    return fileProc(data, verb, position, length, f, false);
}

int32_t vlFileWriteProc(void* data, uint16_t verb, int32_t* position, int32_t* length, vlMemRef file) {
    qwsys::FileHandle f = handleOf(file);
    if (!f) return vlIoErrorCode(kIoFailed);
    return fileProc(data, verb, position, length, f, true);
}
