/*
 * Converts the 6590-byte test header record to a QWtestHeader and back, fills in a new test's
 * header, and finds room in the file for header blocks. One template walks the record in both
 * directions: with a writer it stores a const header, with a reader it fills one, so the two
 * layouts cannot drift apart. The byte order check needs just the first two bytes, and its answer
 * tells which order to pass to the decoder.
 */
#include "selection/QWtestHeader.h"

#include <algorithm>

#include "bank/QWrecordCoder.h"

namespace {

// Every field at its byte offset; H is QWtestHeader or const QWtestHeader.
template <class Coder, class H>
void codeHeader(Coder& c, H& h) {
    c.i16(0, h.version);
    c.i16(2, h.sectionCount);
    c.i16(4, h.currentSection);
    c.i16(6, h.numberInUse);
    c.i32(8, h.bankIdentity);
    c.u8(12, h.versionsSelected);
    c.u8(13, h.printStatistics);
    c.i16(14, h.reserved14);
    c.text(16, h.bankName);
    for (int i = 0; i < kTestVersionCount; ++i) {
        auto& v = h.versions[i];
        // Version 2 (index 1) starts at 80 + 32 = 112; the fifteenth ends at 560, where the block
        // entries begin.
        size_t at = kVersionsAt + kVersionRecordSize * static_cast<size_t>(i);
        c.i16(at, v.orderSeed);
        c.i16(at + 2, v.startQuestion);
        c.u8(at + 4, v.selected);
        c.u8(at + 5, v.orderKind);
        c.i16(at + 6, v.firstQuestion);
        c.i16(at + 8, v.firstPage);
        c.i16(at + 10, v.pageNumberPlace);
        c.u8(at + 12, v.printAnswerKey);
        c.u8(at + 13, v.keyHeaders);
        c.u8(at + 14, v.printChapterNumbers);
        c.u8(at + 15, v.printExamNumbers);
        c.u8(at + 16, v.printExplanations);
        c.u8(at + 17, v.answerLocation);
        c.i16(at + 18, v.scrambleSeed);
        c.u8(at + 20, v.printAnswerSheet);
        c.u8(at + 21, v.sheetHeaders);
        c.raw(at + 22, v.reserved22, sizeof v.reserved22);
    }
    for (int i = 0; i < kTestBlockCount; ++i) {
        auto& b = h.blocks[i];
        // Entry 16, the first page header, lies at 560 + 34 * 16 = 1104; the nineteenth entry ends
        // at 1206, where the bank folder begins.
        size_t at = kBlocksAt + kBlockEntrySize * static_cast<size_t>(i);
        c.i16(at, b.questionCount);
        c.u8(at + 2, b.printInOrder);
        c.u8(at + 3, b.newPage);
        c.u8(at + 4, b.printPlace);
        c.u8(at + 5, b.elementCount);
        c.i32(at + 6, b.offset);
        c.i32(at + 10, b.size);
        c.text(at + 14, b.title);
    }
    c.text(kBankFolderAt, h.bankFolder);
    for (int i = 0; i < kMaxSelections; ++i) {
        auto& r = h.selections[i];
        size_t at = kSelectionsAt + kSelectionRecordSize * static_cast<size_t>(i);
        c.i16(at, r.number);
        c.i16(at + 2, r.chapterId);
        c.i16(at + 4, r.chapterPosition);
        c.u8(at + 6, r.type);
        c.u8(at + 7, r.section);
        c.u8(at + 8, r.figure);
        c.u8(at + 9, r.keepOrder);
    }
    c.raw(kTestReservedAt, h.reserved6462, sizeof h.reserved6462);
}

}  // namespace

void QWencodeTestHeader(const QWtestHeader& header, uint8_t* out) {
    QWrecordWriter w(out, QWbyteOrder::little);
    codeHeader(w, header);
}

QWtestHeader QWdecodeTestHeader(const uint8_t* in, QWbyteOrder order) {
    QWtestHeader header;
    QWrecordReader r(in, order);
    codeHeader(r, header);
    return header;
}

// Version 17 stored big-endian is the bytes 00 11, which read little-endian give 0x1100 = 4352;
// stored little-endian they give 17. This tells the orders apart only while versions stay within 1
// to 255.
bool QWisBigEndianTestHeader(const uint8_t* in) { return qwbe::getLE16(in) > 255; }

void QWsetTestDefaults(QWtestHeader& h, uint8_t answerLocation) {
    h = QWtestHeader{};
    h.version = kTestVersion;
    for (int i = 0; i < kTestVersionCount; ++i) {
        QWversionRecord& v = h.versions[i];
        v.startQuestion = i == 0 ? 1 : 0;
        v.selected = i == 0 ? 1 : 0;
        v.orderKind = 2;
        v.firstQuestion = 1;
        v.firstPage = 1;
        v.pageNumberPlace = 1;
        v.printAnswerKey = 1;
        v.answerLocation = answerLocation;
    }
    // Must agree with the selected bytes set in the loop, where only index 0 is selected.
    h.versionsSelected = 1;
}

int32_t QWfirstFitBlock(const QWtestHeader& header, int32_t size, const std::vector<QWfileExtent>& held) {
    std::vector<QWfileExtent> used;
    for (const QWblockEntry& b : header.blocks)
        if (b.offset > 0) used.push_back({b.offset, b.size});
    for (const QWfileExtent& e : held)
        if (e.offset > 0) used.push_back(e);
    std::stable_sort(used.begin(), used.end(),
                     [](const QWfileExtent& a, const QWfileExtent& b) { return a.offset < b.offset; });
    // The end of everything placed so far: extents of a damaged file may
    // overlap, and nothing new may land inside one of them.
    int64_t end = kTestHeaderSize;
    for (const QWfileExtent& e : used) {
        // With blocks at 6590 (100 bytes) and 6800, end is 6690 when the second is reached: the
        // gap of 110 takes a block of 110 bytes, while one of 111 moves on behind the second.
        if (e.offset - end >= size) break;
        // A negative size counts as 0, so a damaged entry cannot pull the end back.
        end = std::max(end, static_cast<int64_t>(e.offset) + std::max(e.size, 0));
    }
    return static_cast<int32_t>(end);
}
