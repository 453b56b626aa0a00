// The element table at the start of every stored body: an 8-byte header and
// up to 59 entries of 14 bytes, one per piece.  The pieces follow the table
// at once, each taking the absolute value of its stored length (positive:
// LZW-compressed, negative: raw, 0: none).
#pragma once

#include <cstdint>
#include <vector>

constexpr int kMaxElementEntries = 59;
constexpr int kElementTableHeaderSize = 8;
constexpr int kElementEntrySize = 14;

enum QWpieceKind : uint8_t {
    kPieceRichText = 1,
    kPiecePict = 2,
    kPieceGraphic = 3,
    kPiecePlainText = 4,
    kPieceMetafile = 5,
    kPieceQuickTime = 6,
};

// Pieces that hold text (rich or plain) and pieces that hold a picture; any
// other kind is carried as it is stored.
constexpr bool QWpieceIsText(int kind) { return kind == kPieceRichText || kind == kPiecePlainText; }
constexpr bool QWpieceIsPicture(int kind) {
    return kind == kPiecePict || kind == kPieceGraphic || kind == kPieceMetafile;
}

enum QWelementKind : uint8_t {
    kElementStem = 0,
    kElementRightFirst = 65,  // 1-63 choices or left items, 65-127 right items
    kElementAnswer = 250,
    kElementExplanation = 251,
};

// Element kinds 1-63: a multiple-choice question's choices, a matching
// question's left items.
constexpr bool QWisChoiceKind(int kind) { return kind >= 1 && kind <= 63; }
// Element kinds 65-127: a matching question's right items.
constexpr bool QWisRightKind(int kind) { return kind >= kElementRightFirst && kind <= 127; }
// Either: the elements that stand in rows beside one another.
constexpr bool QWisPairKind(int kind) { return QWisChoiceKind(kind) || QWisRightKind(kind); }

struct QWelementEntry {
    int32_t length = 0;
    uint8_t pieceKind = 0;
    uint8_t sequence = 0;
    uint8_t elementKind = 0;
    uint8_t alignment = 0;  // 0 left, 1 centred, 2 right, 3 shifted by offsetX
    int16_t offsetX = 0;
    int16_t scaleX = 0;  // thousandths
    int16_t scaleY = 0;
    bool operator==(const QWelementEntry&) const = default;
};

struct QWelementTable {
    uint8_t count = 0;
    uint8_t itemType = 0;
    uint8_t layout = 0;
    uint8_t scramble = 0;
    uint8_t answer = 0;  // 0xFF none
    uint8_t reserved5 = 0;   // must be 0
    int16_t chapterId = 0;
    QWelementEntry entries[kMaxElementEntries];

    // Entries read and written: a count above 58 counts as 59.
    int entryCount() const { return count > kMaxElementEntries ? kMaxElementEntries : count; }
    // 8 + 14 * entryCount().
    int byteSize() const { return kElementTableHeaderSize + kElementEntrySize * entryCount(); }
    // The bytes the pieces take after the table.
    int64_t pieceBytes() const;
};

// Stored size of a table with this count byte.
constexpr int QWelementTableSize(uint8_t count) {
    return kElementTableHeaderSize + kElementEntrySize * (count > kMaxElementEntries ? kMaxElementEntries : count);
}

// Big-endian in a bank's data file (and on the clipboard for questions and
// figures), little-endian in a test file's header blocks.
enum class QWtableOrder { kBigEndian, kLittleEndian };

void QWencodeElementTable(const QWelementTable& table, uint8_t* out /* byteSize() */,
                          QWtableOrder order = QWtableOrder::kBigEndian);
void QWencodeElementTableHeader(const QWelementTable& table, uint8_t* out /* 8 */,
                                QWtableOrder order = QWtableOrder::kBigEndian);
// Reads the header and as many entries as its count says (at most 59).
QWelementTable QWdecodeElementTable(const uint8_t* in, QWtableOrder order = QWtableOrder::kBigEndian);
QWelementTable QWdecodeElementTableHeader(const uint8_t* in, QWtableOrder order = QWtableOrder::kBigEndian);

// Whether the table can be walked element by element: at most 59 entries,
// element indices starting at 0 and rising by at most 1 from one entry to
// the next, the entries of one element sharing its kind, every kind one the
// item type has (a figure or test header item: one element of kind 0).
// Everything that indexes by element position relies on this.
bool QWvalidElementTable(const QWelementTable& table, int itemType);

// What the bank needs to build a new item's table.
struct QWtableDefaults {
    int choiceCount = 6;      // header offset 630
    int choiceColumns = 1;    // 640
    int pairCount = 10;       // 674
    int matchingLayout = 2;   // 680
};

// The empty table of a new item of the type (a question type, 9 figure, 10
// test header item) in the chapter.
void QWinitElementTable(QWelementTable& table, int itemType, int16_t chapterId, const QWtableDefaults& d);

// Checks a table just read against its index record and tidies it: unknown
// piece kinds become plain text, multiple-choice element kinds follow the
// sequence, empty pictures are dropped.  False only when the table does not
// belong to the record (count, byte 5, chapter or type differ; a figure's
// table may say 8 where 9 is expected; a count above 58 counts as 59).  A
// table it lets through may hold elements its type does not use, which the
// code that builds the item leaves out (QWusedElementTable).
bool QWcheckElementTable(QWelementTable& table, int elementCount, int16_t chapterId, int itemType);

// The entries of a checked table that an item of the type can use, as a
// table that can be walked (QWvalidElementTable): entries of element kinds
// the type does not use are left out, and the elements are numbered again
// in table order (a new element wherever the stored number or kind
// changes).  kept receives the index in table of each entry taken.
QWelementTable QWusedElementTable(const QWelementTable& table, int itemType, std::vector<int>* kept);

// Appends an explanation entry when the table has room and does not end
// with one; the layout byte is taken from the record.  True when it did.
bool QWrepairElementTable(QWelementTable& table, uint8_t layout);
