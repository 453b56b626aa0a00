/*
 * Finds the edges of the paragraph, word or delimited range around a text offset. Paragraph
 * searches scan block bytes for the paragraph-end code and confirm each hit against the style
 * there; class searches step byte by byte and ask the character-class hook of the style at that
 * position. A class range is first gathered inside one text block, then widened if it is empty,
 * and both edges are moved onto character starts. Block text and style records are held in use
 * only while they are read.
 */
#include "richtext/core/vlBoundaries.h"

#include "richtext/core/vlText.h"

int32_t vlStyleUnitCount(const vlStyleInfo* style) {
    int32_t n = style->unitCount;
    if (n <= 0) return 0;
    // An embedded object keeps whatever positive count it claims, while a plain style is capped: a
    // count of 3 stands for four bytes per character, but 4 reads as 0.
    bool object = (style->classFlags & vlClassEmbedded) != 0 || style->embedRef != nullptr;
    return object || n <= vlMaxPlainUnitCount ? n : 0;
}

bool vlIsParagraphEndAt(vlDoc* doc, int32_t offsetAfter) {
    int32_t at = offsetAfter - 1;
    // The byte is compared before the style is looked up, so ordinary characters cost no style
    // search. Offset 0 gives -1 here and is rejected, so the start of the text does not count as
    // following a paragraph end.
    if (at < 0 || at >= doc->textSize || vlByteAt(doc, at) != doc->globals->codes.parEnd) return false;
    vlStyleInfo* style = vlUseStyleAtOffset(doc, at);
    bool accepted = !(style->classFlags & 0x100) && style->attr[vlWordHidden] == 0;
    vlUnuseMemory(doc->styles);
    return accepted;
}

// Nearest accepted paragraph end before `from` (searching down), or at or
// after it (searching up); returns the offset after it, or -1.
static int32_t scanForParEnd(vlDoc* doc, int32_t from, bool down) {
    uint8_t parEnd = uint8_t(doc->globals->codes.parEnd);
    int32_t blockCount = vlGetMemoryCount(doc->blocks);
    // Searching down starts with the byte before `from`, so a paragraph end right before it
    // returns `from` itself; searching up starts with the byte at `from`.
    int32_t i = vlFindBlockIndex(doc, down ? (from > 0 ? from - 1 : 0) : from);
    for (; i >= 0 && i < blockCount; i += down ? -1 : 1) {
        if (!vlLoadBlock(doc, i)) continue;
        vlTextBlock block;
        vlGetMemoryRecord(doc->blocks, i, &block);
        vlUsing<uint8_t> text(block.text);
        int32_t length = text.count();
        if (down) {
            // In blocks before the first one searched this lies past the block's end and is cut to
            // its last byte. With `from` 50 and a block of 20 bytes beginning at 10, 39 becomes
            // 19.
            int32_t k = (from - 1) - block.begin;
            if (k >= length) k = length - 1;
            for (; k >= 0; --k)
                if (text[k] == parEnd && vlIsParagraphEndAt(doc, block.begin + k + 1)) return block.begin + k + 1;
        } else {
            int32_t k = from - block.begin;
            if (k < 0) k = 0;
            for (; k < length; ++k)
                if (text[k] == parEnd && vlIsParagraphEndAt(doc, block.begin + k + 1)) return block.begin + k + 1;
        }
    }
    return -1;
}

int32_t vlDefaultParBoundsProc(vlDoc* doc, vlSelectPair* pair) {
    if (!pair) {
        int32_t offset;
        {
            vlUsing<vlSelectPoint> points(doc->selection);
            offset = points.count() > 0 ? points[0].offset : 0;
        }
        if (offset <= 0) return 1;
        return vlIsParagraphEndAt(doc, offset) ? 1 : 0;
    }
    int32_t o = pair->begin;
    if (o < 0) o = 0;
    if (o > doc->textSize) o = doc->textSize;
    // With five bytes whose third is an accepted paragraph end, offset 4 gives begin 3 and end 5
    // and returns 0; offset 3 gives the same pair and returns 1.
    int32_t start = o > 0 ? scanForParEnd(doc, o, true) : 0;
    if (start < 0) start = 0;
    int32_t end = o < doc->textSize ? scanForParEnd(doc, o, false) : doc->textSize;
    if (end < 0) end = doc->textSize;
    pair->begin = start;
    pair->end = end;
    return start == o ? 1 : 0;
}

void vlFindParBounds(vlDocRef ref, int32_t offset, int32_t* begin, int32_t* end) {
    vlUsing<vlDoc> doc(ref);
    vlSelectPair pair{offset, offset};
    vlCallHook<vlGhParBounds>(doc.get(), &pair);
    if (begin) *begin = pair.begin;
    if (end) *end = pair.end;
}

// --- Class bounds -------------------------------------------------------------------

namespace {

constexpr uint32_t kNotCharStart = 0x3000;
constexpr uint32_t kWordChar = 0x20;
constexpr uint32_t kBlank = 0x1;
constexpr uint32_t kControl = 0x40;

uint32_t classAt(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t blockStart, int32_t length,
                 int32_t pos, uint32_t mask) {
    // The walk has to be moved first: walk->style then belongs to this position, and callers read
    // it again after the call.
    vlSetWalkStyle(walk, blockStart + pos);
    return vlCallHook<vlShCharClass>(walk->style, doc, walk, text, blockStart, 0, length, pos, mask);
}

// The loaded text of the block holding the offset, in use for the scope.
class BlockText {
public:
    BlockText(vlDoc* doc, int32_t offset) {
        int32_t i = vlFindBlockIndex(doc, offset);
        // If the block can't be loaded, text stays null and no reference is kept, so the
        // destructor has nothing to release. Callers test text before reading.
        if (!vlLoadBlock(doc, i)) return;
        vlTextBlock block;
        vlGetMemoryRecord(doc->blocks, i, &block);
        begin = block.begin;
        ref_ = block.text;
        text = static_cast<const uint8_t*>(vlUseMemory(ref_));
        length = vlGetMemoryCount(ref_);
    }
    ~BlockText() {
        if (ref_) vlUnuseMemory(ref_);
    }
    BlockText(const BlockText&) = delete;
    BlockText& operator=(const BlockText&) = delete;

    int32_t begin = 0;
    const uint8_t* text = nullptr;
    int32_t length = 0;

private:
    vlMemRef ref_ = nullptr;
};

// The character start at or after (or, backward, at or before) the offset
// within its block.
int32_t charStartAt(vlDoc* doc, int32_t offset, bool backward) {
    if (offset <= 0 || offset >= doc->textSize) return offset;
    BlockText block(doc, offset);
    if (!block.text) return offset;
    vlWalkScope scope(doc, offset, false);
    return vlSkipToCharStart(doc, &scope.walk, block.text, block.begin, block.begin, block.length, offset,
                             backward ? vlSkipBackward : 0);
}

int32_t unitCountAt(vlDoc* doc, int32_t offset) {
    vlStyleInfo* style = vlUseStyleAtOffset(doc, offset);
    int32_t n = vlStyleUnitCount(style);
    vlUnuseMemory(doc->styles);
    return n;
}

}  // namespace

int32_t vlSkipToCharStart(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t blockStart, int32_t rangeStart,
                          int32_t length, int32_t offset, uint32_t flags) {
    if (flags & vlSkipBackward) {
        while (offset > rangeStart && offset - blockStart < length &&
               (classAt(doc, walk, text, blockStart, length, offset - blockStart, kNotCharStart) & kNotCharStart))
            --offset;
    } else {
        while (offset - blockStart < length && offset >= blockStart &&
               (classAt(doc, walk, text, blockStart, length, offset - blockStart, kNotCharStart) & kNotCharStart))
            ++offset;
    }
    return offset;
}

void vlFindClassBounds(vlDoc* doc, int32_t offset, uint32_t cls, int32_t* begin, int32_t* end, bool preferLeft) {
    int32_t b = 0, e = 0;
    if (doc->textSize > 0) {
        // Bit 0 is dropped because it would otherwise ask the hook for blanks as delimiters; the
        // other option bits stay in and double as class bits.
        const uint32_t m = cls & ~uint32_t(vlBoundsTrailingBlanks);
        const bool wordMode = (cls & vlBoundsWordMode) != 0;
        const bool takeDelimiter = (cls & (vlBoundsTakeDelimiter | vlBoundsTakeDelimiter2)) != 0;
        bool done = false;
        if (wordMode && offset < doc->textSize) {
            // A style of multi-byte characters: the word is the character.
            vlWalkScope scope(doc, offset, false);
            int32_t n = vlStyleUnitCount(scope.walk.style) + 1;
            if (n > 1) {
                int32_t runStart = scope.walk.styleRuns[scope.walk.styleRunIndex].offset;
                // Rounds down to a whole character counted from the run's start: with two bytes
                // per character, a run at 10 and offset 13, b is 10 + 2 * 1 = 12 and e is 14.
                b = runStart + n * ((offset - runStart) / n);
                e = b + n < doc->textSize ? b + n : doc->textSize;
                done = true;
            }
        }
        if (!done) {
            BlockText block(doc, offset);
            if (block.text) {
                vlWalkScope scope(doc, offset, false);
                vlStyleWalk* w = &scope.walk;
                const int32_t at = offset - block.begin;
                auto multiByte = [&] { return vlStyleUnitCount(w->style) > 0; };
                int32_t p = at;
                while (p > 0) {
                    uint32_t k = classAt(doc, w, block.text, block.begin, block.length, p - 1, m | kNotCharStart);
                    // Tests the byte before p, so a delimiter ends the scan without entering the
                    // range. A trail unit is passed over even when it has a class bit, as it is no
                    // character of its own.
                    if (!(k & kNotCharStart) && (k & m)) break;
                    if (wordMode && multiByte()) break;
                    --p;
                }
                b = block.begin + p;
                p = at;
                while (p < block.length) {
                    uint32_t k =
                        classAt(doc, w, block.text, block.begin, block.length, p, m | kWordChar | kNotCharStart);
                    // multiByte reads the style that classAt has just set, so it must come after
                    // that call. In word mode the word ends where a multi-byte style begins.
                    if (wordMode && multiByte()) break;
                    if (!(k & kNotCharStart) && (k & m)) {
                        // Just one byte of the delimiter is added here; the final charStartAt
                        // moves e past any trail units.
                        if ((wordMode && (k & kWordChar)) || takeDelimiter) ++p;
                        break;
                    }
                    ++p;
                }
                if (cls & vlBoundsTrailingBlanks) {
                    while (p < block.length) {
                        uint32_t k = classAt(doc, w, block.text, block.begin, block.length, p,
                                             kNotCharStart | kControl | kBlank);
                        bool blank = (k & kBlank) && !(k & kControl);
                        if (!blank && !(k & kNotCharStart)) break;
                        ++p;
                    }
                }
                e = block.begin + p;
            }
        }
        if (b == e) {
            if (preferLeft && b > 0) {
                // Steps left by one character as the style of the byte before b measures it: at 5
                // with a unit count of 1, b becomes 3. The backward search then corrects a landing
                // inside a character.
                b -= unitCountAt(doc, b - 1) + 1;
                if (b < 0) b = 0;
                b = charStartAt(doc, b, true);
            } else if (!preferLeft && e < doc->textSize) {
                e += unitCountAt(doc, e) + 1;
                if (e > doc->textSize) e = doc->textSize;
            }
        }
        b = charStartAt(doc, b, false);
        e = charStartAt(doc, e, false);
    }
    if (begin) *begin = b;
    if (end) *end = e;
}

void vlFindWordBounds(vlDocRef ref, int32_t offset, int32_t* begin, int32_t* end, bool preferLeft, bool withBlanks) {
    vlUsing<vlDoc> doc(ref);
    uint32_t cls = vlBoundsWordMode | (withBlanks ? uint32_t(vlBoundsTrailingBlanks) : 0u);
    vlFindClassBounds(doc.get(), vlResolveOffset(doc.get(), offset), cls, begin, end, preferLeft);
}

void vlFindControlBounds(vlDocRef ref, int32_t offset, int32_t* begin, int32_t* end, bool preferLeft) {
    vlUsing<vlDoc> doc(ref);
    // kControl has the same value as vlBoundsTakeDelimiter, 0x40, so this one bit both names the
    // class that bounds the range and makes the ending character part of it.
    vlFindClassBounds(doc.get(), vlResolveOffset(doc.get(), offset), kControl, begin, end, preferLeft);
}
