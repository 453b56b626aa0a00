// The records the bank keeps in its index file, one key number per kind, and
// the in-memory entries built from them.  The data parts are the program's
// own big-endian records, coded here field by field; numeric keys go to the
// index engine in the machine's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bank/QWfixedText.h"

// The path of one of a bank's two files: the path with its extension
// replaced (or added): "1" the data file, "i" the index file.
std::string QWbankFilePath(std::string_view path, std::string_view extension);

// Index key numbers.
enum QWbankKey : int {
    kKeyChapter = 1,
    kKeyQuestion = 2,
    kKeyQuestionExtra = 3,  // 64 bytes carried along, never interpreted
    kKeyFigure = 4,
    kKeyKeyWord = 5,
    kKeyDifficulty = 6,
    kKeyFreeBySize = 7,
    kKeyFreeByPlace = 8,
    kKeyQuestionExtra2 = 9,  // as key 3
    kKeyItemStats = 10,
};

enum QWquestionType : uint8_t {
    kTypeEssay = 0,
    kTypeShortAnswer = 1,
    kTypeFillInBlank = 2,
    kTypeMatching = 3,
    kTypeIdentification = 4,
    kTypeTrueFalse = 5,
    kTypeMultipleChoice = 6,
    kTypeMatchingQuestion = 7,
    kQuestionTypes = 8,
    kTypeFigure = 9,      // item type of a figure's element table
    kTypeTestHeader = 10,  // item type of a test header item
};

constexpr int kMaxChapters = 250;
constexpr int kMaxQuestionNumber = 400;
constexpr int kMaxFigureNumber = 52;
// Visible chapter numbers run from 1 to this.
constexpr int kMaxChapterNumber = 999;
// Reading chapter 251 reads the current chapter again.
constexpr int kCurrentChapter = 251;

// The key of an int32-keyed record: internal chapter id and item number.
constexpr int32_t QWitemKey(int high, int low) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16 |
                                static_cast<uint16_t>(low));
}
constexpr int QWkeyHigh(int32_t key) { return static_cast<uint16_t>(static_cast<uint32_t>(key) >> 16); }
constexpr int QWkeyLow(int32_t key) { return static_cast<uint16_t>(static_cast<uint32_t>(key)); }

// Key 1: two bytes holding the visible number as n * 2 | 0x4001, big-endian
// (both bytes non-zero and growing with n), then the suffix and its NUL.
std::string QWchapterKey(int number, std::string_view suffix);
// Visible number and suffix of a key-1 value (a NUL-terminated string).
int QWchapterKeyNumber(const char* key);
std::string QWchapterKeySuffix(const char* key);

// Key 1 data.
struct QWchapterRecord {
    static constexpr int kSize = 102;
    static constexpr int kFixedSize = 22;

    uint16_t chapterId = 0;
    int16_t questionCount = 0;
    int16_t typeCounts[kQuestionTypes] = {};
    uint8_t figureCount = 0;
    uint8_t reserved21 = 0;
    QWfixedText<80> title;

    // Title length + 23: the record ends with the title's NUL.
    int storedLength() const;
    void encode(uint8_t* out /* kSize */) const;
    static QWchapterRecord decode(const uint8_t* in, int length);
};

// An entry of the chapter list: the record, its visible number and suffix
// from the key, and the display name ("%d.%s", or "%d" without suffix).
struct QWchapterEntry {
    QWchapterRecord record;
    int16_t number = 0;
    std::string suffix;
    char displayName[10] = {};
};

// Writes the display name into a 10-byte buffer, cut to fit.
void QWformatChapterName(char* out /* 10 */, int number, std::string_view suffix);

// Key 2 data, 14 bytes.
struct QWquestionIndex {
    static constexpr int kSize = 14;

    uint8_t elementCount = 0;
    uint8_t keyWord = 0;
    uint8_t difficulty = 0;
    uint8_t type = 0;
    uint8_t layout = 0;
    uint8_t figure = 0;
    uint8_t scramble = 0;
    uint8_t reserved7 = 0;
    int32_t firstBlock = 0;
    int16_t blockCount = 0;

    void encode(uint8_t* out) const;
    static QWquestionIndex decode(const uint8_t* in);
};

// A question of the current chapter: its number and the six attribute bytes
// of its index record.
struct QWquestionEntry {
    int16_t number = 0;
    uint8_t keyWord = 0;
    uint8_t difficulty = 0;
    uint8_t type = 0;
    uint8_t layout = 0;
    uint8_t figure = 0;
    uint8_t scramble = 0;
    bool operator==(const QWquestionEntry&) const = default;
};

// Key 4 data: 11 + title length bytes, read into a 34-byte buffer.
struct QWfigureIndex {
    static constexpr int kFixedSize = 10;
    static constexpr int kBufferSize = 34;

    uint8_t elementCount = 0;
    uint8_t attributes[3] = {};
    int32_t firstBlock = 0;
    int16_t blockCount = 0;
    QWfixedText<24> title;

    int storedLength() const;
    void encode(uint8_t* out /* kBufferSize */) const;
    static QWfigureIndex decode(const uint8_t* in, int length);
};

// A figure of the current chapter.
struct QWfigureEntry {
    uint16_t number = 0;
    uint8_t keepQuestionOrder = 0;
    uint8_t strongLink = 0;
    uint8_t notPrintBefore = 0;  // 0 or 1
    uint8_t reserved5 = 0;
    QWfixedText<24> title;
    bool operator==(const QWfigureEntry&) const = default;
};

// Key 10 data, 16 bytes.
struct QWitemStats {
    static constexpr int kSize = 16;
    static constexpr int32_t kNoDate = static_cast<int32_t>(0x83F0B900u);

    int16_t students = 0;
    int16_t upperCorrect = 0;
    int16_t lowerCorrect = 0;
    uint8_t present = 0;
    uint8_t reserved7 = 0;
    int32_t lastUsed = 0;
    uint8_t tail[4] = {};  // never swapped

    void encode(uint8_t* out) const;
    static QWitemStats decode(const uint8_t* in);
    bool operator==(const QWitemStats&) const = default;
};

// A free extent of the data file.  Key 7 holds {count, first} as a six-byte
// binary key, key 8 holds first as its key and the count as its data.
struct QWfreeExtent {
    int32_t first = 0;
    int16_t count = 0;
    bool operator==(const QWfreeExtent&) const = default;
};
constexpr int kFreeBySizeKeyLength = 6;
void QWencodeFreeBySizeKey(const QWfreeExtent& e, uint8_t* out /* 6 */);
QWfreeExtent QWdecodeFreeBySizeKey(const uint8_t* in);
constexpr int kFreeByPlaceDataLength = 2;
void QWencodeFreeByPlaceData(const QWfreeExtent& e, uint8_t* out /* 2 */);
QWfreeExtent QWdecodeFreeByPlace(int32_t key, const uint8_t* data /* 2 */);
