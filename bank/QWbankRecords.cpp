/*
 * Converts the index file's records and keys between in-memory structs and their stored bytes.
 * Encoders place fields at fixed offsets through the qwbe functions, and the matching decoders
 * read the same offsets, so a layout change must be made in both. Records that end in a title vary
 * in length: their decoders take the length and pad with zeros, while fixed-size ones expect a
 * full buffer. Chapter keys carry the visible number and suffix, which are not in the chapter
 * record.
 */
#include "bank/QWbankRecords.h"

#include <cstdio>
#include <cstring>

#include "bank/QWbigEndian.h"

std::string QWbankFilePath(std::string_view path, std::string_view extension) {
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    std::string out(path);
    // A dot counts only after the last slash, so a dot in a folder name is not taken for an
    // extension. With "1", "a.b/bio" becomes "a.b/bio.1" and "bio.old" becomes "bio.1".
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) out.resize(dot);
    out += '.';
    out += extension;
    return out;
}

std::string QWchapterKey(int number, std::string_view suffix) {
    // The set bits keep a zero byte out of the number, which would end the key string early.
    // Number 12 gives 24, or 0x18, and so 0x4019, stored as 0x40 0x19. Numbers must stay below
    // 8192, or they run into the 0x4000 bit.
    uint16_t coded = static_cast<uint16_t>(number * 2) | 0x4001;
    std::string key;
    key.push_back(static_cast<char>(coded >> 8));
    key.push_back(static_cast<char>(coded & 0xFF));
    key.append(suffix.substr(0, suffix.find('\0')));
    return key;  // the engine stores it with its NUL
}

int QWchapterKeyNumber(const char* key) {
    // A key with fewer than two bytes before its NUL gives 0, which lies outside the visible
    // chapter numbers.
    if (key == nullptr || key[0] == 0 || key[1] == 0) return 0;
    uint16_t coded = qwbe::getU16(reinterpret_cast<const uint8_t*>(key));
    // Clears the two marker bits before halving: 0x4019 becomes 0x18, which is 24, and gives 12.
    return (coded & ~0x4001) / 2;
}

std::string QWchapterKeySuffix(const char* key) {
    if (key == nullptr || key[0] == 0 || key[1] == 0) return {};
    return std::string(key + 2);
}

void QWformatChapterName(char* out, int number, std::string_view suffix) {
    // The copy ends at the first NUL and gives snprintf the terminated string that a string_view
    // does not promise.
    std::string s(suffix.substr(0, suffix.find('\0')));
    if (s.empty())
        std::snprintf(out, 10, "%d", number);
    else
        std::snprintf(out, 10, "%d%c%s", number, '.', s.c_str());
}

int QWchapterRecord::storedLength() const { return static_cast<int>(title.length()) + 23; }

void QWchapterRecord::encode(uint8_t* out) const {
    // Clears the full 102 bytes, so out must have that size even when storedLength() is smaller.
    std::memset(out, 0, kSize);
    qwbe::put16(out, chapterId);
    qwbe::put16(out + 2, questionCount);
    // Eight two-byte counts fill offsets 4 to 19, which is why the figure count sits at 20. Adding
    // a question type would move what follows.
    for (int i = 0; i < kQuestionTypes; ++i) qwbe::put16(out + 4 + 2 * i, typeCounts[i]);
    out[20] = figureCount;
    out[21] = reserved21;
    title.store(out + kFixedSize);
}

QWchapterRecord QWchapterRecord::decode(const uint8_t* in, int length) {
    // A short record reads as zero beyond its end.
    uint8_t buf[kSize] = {};
    // The cut keeps the copy inside buf; a length of zero or less copies nothing and yields an
    // all-zero record.
    if (length > kSize) length = kSize;
    if (length > 0) std::memcpy(buf, in, static_cast<size_t>(length));
    QWchapterRecord r;
    r.chapterId = qwbe::getU16(buf);
    r.questionCount = qwbe::get16(buf + 2);
    for (int i = 0; i < kQuestionTypes; ++i) r.typeCounts[i] = qwbe::get16(buf + 4 + 2 * i);
    r.figureCount = buf[20];
    r.reserved21 = buf[21];
    r.title.load(buf + kFixedSize);
    return r;
}

// No clearing is needed: eight single bytes, a four-byte block number and a two-byte count fill
// all 14 bytes.
void QWquestionIndex::encode(uint8_t* out) const {
    out[0] = elementCount;
    out[1] = keyWord;
    out[2] = difficulty;
    out[3] = type;
    out[4] = layout;
    out[5] = figure;
    out[6] = scramble;
    out[7] = reserved7;
    qwbe::put32(out + 8, firstBlock);
    qwbe::put16(out + 12, blockCount);
}

QWquestionIndex QWquestionIndex::decode(const uint8_t* in) {
    QWquestionIndex r;
    r.elementCount = in[0];
    r.keyWord = in[1];
    r.difficulty = in[2];
    r.type = in[3];
    r.layout = in[4];
    r.figure = in[5];
    r.scramble = in[6];
    r.reserved7 = in[7];
    r.firstBlock = qwbe::get32(in + 8);
    r.blockCount = qwbe::get16(in + 12);
    return r;
}

// Ten fixed bytes, the title and its NUL: a four-letter title takes 15.
int QWfigureIndex::storedLength() const { return static_cast<int>(title.length()) + 11; }

void QWfigureIndex::encode(uint8_t* out) const {
    std::memset(out, 0, kBufferSize);
    out[0] = elementCount;
    std::memcpy(out + 1, attributes, 3);
    qwbe::put32(out + 4, firstBlock);
    qwbe::put16(out + 8, blockCount);
    title.store(out + kFixedSize);
}

QWfigureIndex QWfigureIndex::decode(const uint8_t* in, int length) {
    uint8_t buf[kBufferSize] = {};
    // As with chapters, the length is cut to the buffer and missing bytes read as zero.
    if (length > kBufferSize) length = kBufferSize;
    if (length > 0) std::memcpy(buf, in, static_cast<size_t>(length));
    QWfigureIndex r;
    r.elementCount = buf[0];
    std::memcpy(r.attributes, buf + 1, 3);
    r.firstBlock = qwbe::get32(buf + 4);
    r.blockCount = qwbe::get16(buf + 8);
    r.title.load(buf + kFixedSize);
    return r;
}

void QWitemStats::encode(uint8_t* out) const {
    qwbe::put16(out, students);
    qwbe::put16(out + 2, upperCorrect);
    qwbe::put16(out + 4, lowerCorrect);
    out[6] = present;
    out[7] = reserved7;
    qwbe::put32(out + 8, lastUsed);
    std::memcpy(out + 12, tail, 4);
}

QWitemStats QWitemStats::decode(const uint8_t* in) {
    QWitemStats r;
    r.students = qwbe::get16(in);
    r.upperCorrect = qwbe::get16(in + 2);
    r.lowerCorrect = qwbe::get16(in + 4);
    r.present = in[6];
    r.reserved7 = in[7];
    r.lastUsed = qwbe::get32(in + 8);
    std::memcpy(r.tail, in + 12, 4);
    return r;
}

// With the count first and both parts big-endian, comparing non-negative extents byte by byte
// orders them by size, then by place. Count 3 at block 512 gives 00 03 00 00 02 00.
void QWencodeFreeBySizeKey(const QWfreeExtent& e, uint8_t* out) {
    qwbe::put16(out, e.count);
    qwbe::put32(out + 2, e.first);
}

QWfreeExtent QWdecodeFreeBySizeKey(const uint8_t* in) { return {qwbe::get32(in + 2), qwbe::get16(in)}; }

void QWencodeFreeByPlaceData(const QWfreeExtent& e, uint8_t* out) { qwbe::put16(out, e.count); }

// The start comes from the key and only the count from the data, so both are needed to rebuild the
// extent.
QWfreeExtent QWdecodeFreeByPlace(int32_t key, const uint8_t* data) { return {key, qwbe::get16(data)}; }
