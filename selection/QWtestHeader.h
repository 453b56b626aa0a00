// The test file: a 6590-byte header record at offset 0 (versions, section and
// header-item block entries, the bank's name and folder, the selection),
// followed by the header blocks it points to.  Little-endian throughout; a
// file written on a Macintosh is big-endian and is read by decoding in that
// order.  Coded field by field; every byte of the record has a field here,
// so a header read and written again comes back byte for byte.
#pragma once

#include <cstdint>
#include <vector>

#include "bank/QWbigEndian.h"
#include "bank/QWfixedText.h"

constexpr int kTestHeaderSize = 6590;
constexpr int16_t kTestVersion = 17;
constexpr int kTestVersionCount = 15;
constexpr int kTestBlockCount = 19;
constexpr int kMaxSections = 16;
constexpr int kMaxSelections = 500;
// Block entries after the 16 sections.
constexpr int kPageHeader1Block = 16;
constexpr int kPageHeader2Block = 17;
constexpr int kAnswerSheetBlock = 18;

constexpr int kVersionRecordSize = 32;
constexpr int kBlockEntrySize = 34;
constexpr int kSelectionRecordSize = 10;
constexpr int kVersionsAt = 80;
constexpr int kBlocksAt = 560;
constexpr int kBankFolderAt = 1206;
constexpr int kSelectionsAt = 1462;
constexpr int kTestReservedAt = 6462;

// The largest header block read or written: the size of the largest body a
// bank holds, so that any stored item fits.
constexpr int32_t kMaxHeaderBlockSize = 16384 * 128;

// One printed version's settings (the print dialog's).
struct QWversionRecord {
    int16_t orderSeed = 0;        // 0: none drawn yet
    int16_t startQuestion = 0;    // 1-based rotation; 0: never set up
    uint8_t selected = 0;         // selected for printing
    uint8_t orderKind = 0;        // 0 random, 1 chapter and number, 2 as selected
    int16_t firstQuestion = 0;    // number printed on the first question
    int16_t firstPage = 0;
    int16_t pageNumberPlace = 0;  // 0 top, 1 bottom, 2 none
    uint8_t printAnswerKey = 0;
    uint8_t keyHeaders = 0;       // page and section headers on the key's pages
    uint8_t printChapterNumbers = 0;
    uint8_t printExamNumbers = 0;
    uint8_t printExplanations = 0;
    uint8_t answerLocation = 0;   // 0 automatic, 1 with the number, 2 after it
    int16_t scrambleSeed = 0;     // 0: choices not scrambled
    uint8_t printAnswerSheet = 0;
    uint8_t sheetHeaders = 0;     // headers and section breaks on the answer sheet
    uint8_t reserved22[10] = {};  // offset in the version record
    bool operator==(const QWversionRecord&) const = default;
};

// A section (entries 0-15) or a header item (16-18) and its stored block.
struct QWblockEntry {
    int16_t questionCount = 0;  // sections only
    uint8_t printInOrder = 0;   // sections only
    uint8_t newPage = 0;        // sections only
    uint8_t printPlace = 0;     // page headers: 0 all pages, 1 first page only
    uint8_t elementCount = 0;   // of the stored block; 0 none
    int32_t offset = 0;         // 0 or less: no block
    int32_t size = 0;           // bytes reserved at the offset
    QWfixedText<20> title;      // sections only
    bool hasBlock() const { return offset > 0; }
    bool operator==(const QWblockEntry&) const = default;
};

// One selected question.
struct QWselectionRecord {
    int16_t number = 0;           // within its chapter
    int16_t chapterId = 0;        // the bank's internal chapter id
    int16_t chapterPosition = 0;  // in the bank's chapter list, refreshed at open
    uint8_t type = 0;             // question type when selected
    uint8_t section = 0;
    uint8_t figure = 0;           // linked figure, 0 none
    uint8_t keepOrder = 0;        // the linked figure's keep-question-order flag
    bool operator==(const QWselectionRecord&) const = default;
};

struct QWtestHeader {
    int16_t version = 0;
    int16_t sectionCount = 0;
    int16_t currentSection = 0;
    int16_t numberInUse = 0;
    int32_t bankIdentity = 0;       // the bank header's creation stamp
    uint8_t versionsSelected = 0;   // versions whose selected byte is set
    uint8_t printStatistics = 0;
    int16_t reserved14 = 0;
    QWfixedText<64> bankName;       // file name without folder
    QWversionRecord versions[kTestVersionCount];
    QWblockEntry blocks[kTestBlockCount];
    QWfixedText<256> bankFolder;    // drive and directory
    QWselectionRecord selections[kMaxSelections];  // all 500 coded, used or not
    uint8_t reserved6462[128] = {};
    bool operator==(const QWtestHeader&) const = default;
};

// Writes the whole record, little-endian.
void QWencodeTestHeader(const QWtestHeader& header, uint8_t* out /* kTestHeaderSize */);
// Reads a record stored in the given order.
QWtestHeader QWdecodeTestHeader(const uint8_t* in /* kTestHeaderSize */, QWbyteOrder order = QWbyteOrder::little);
// A header whose first word, read little-endian, is above 255 was written
// big-endian.
bool QWisBigEndianTestHeader(const uint8_t* in /* 2 */);

// The settings of a new test (everything else zero): version 17, version 1
// selected, every version printing as selected with an answer key, page
// numbers at the bottom and the bank's answer location.
void QWsetTestDefaults(QWtestHeader& header, uint8_t answerLocation);

// A span of the file that a block takes.
struct QWfileExtent {
    int32_t offset = 0;
    int32_t size = 0;
};

// Where a block of `size` bytes goes when it cannot stay where it is: the
// first gap behind the header between the blocks' extents (every entry with
// a block counts, its own old extent too, and so do the extents in `held`)
// that is large enough, else just behind the last one.
int32_t QWfirstFitBlock(const QWtestHeader& header, int32_t size, const std::vector<QWfileExtent>& held = {});
