#include "bank/QWoldBankFormat.h"

#include <cstring>

#include "bank/QWbigEndian.h"

namespace {

constexpr int kHeaderSize = 870;
constexpr int16_t kCurrentVersion = 15;
constexpr int16_t kVersion12ColumnGap = 125;

// Version 12 kept the layout fields right after the bank texts and the seven
// window records behind them; version 13 swapped the two and left room for
// the fields version 12 did not have.
void version12To13(const uint8_t* v12, uint8_t* v13) {
    std::memcpy(v13, v12, kHeaderSize);
    std::memcpy(v13 + 426, v12 + 356, 386);
    std::memcpy(v13 + 356, v12 + 662, 70);
    std::memset(v13 + 732, 0, 112);
}

struct Range {
    int to;
    int from;
    int length;
};

// Version 13 to the current layout: an eighth window record (a copy of the
// sixth), the window records reordered, and everything from the layout on
// ten bytes later.
constexpr Range kVersion13Map[] = {
    {0, 0, 386},      // counters, texts, window records 0-2
    {386, 416, 10},   // window record 3
    {396, 386, 10},   // 4
    {406, 396, 10},   // 5
    {416, 406, 10},   // 6
    {426, 406, 10},   // 7, a second copy
    {436, 426, 342},  // layout, fonts, type options, highlight colour
    {778, 770, 2},    // bar flags
    {780, 772, 40},   // tool-bar slots
    {820, 812, 24},   // web address
    {844, 836, 16},   // web code
    {860, 852, 1},
};

}  // namespace

bool QWupgradeOldHeader(uint8_t* header) {
    int version = qwbe::get16(header);
    if (!QWisOldBankVersion(version)) return false;
    if (version != kOldBankVersion14) {
        uint8_t old[kHeaderSize];
        if (version == kOldBankVersion12)
            version12To13(header, old);
        else
            std::memcpy(old, header, kHeaderSize);
        std::memset(header, 0, kHeaderSize);
        for (const Range& r : kVersion13Map) std::memcpy(header + r.to, old + r.from, static_cast<size_t>(r.length));
        if (version == kOldBankVersion12) qwbe::put16(header + 744, kVersion12ColumnGap);
    }
    qwbe::put16(header, kCurrentVersion);
    return true;
}

int QWnewQuestionType(int oldType) {
    if (oldType == 0) return 0;
    if (oldType >= 1 && oldType <= 3) return oldType + 4;
    return -1;
}

int QWoldChapterRecord::storedLength() const {
    return static_cast<int>(title.length()) + kFixedSize + 1;
}

void QWoldChapterRecord::encode(uint8_t* out) const {
    std::memset(out, 0, kSize);
    qwbe::put16(out, chapterId);
    qwbe::put16(out + 2, questionCount);
    for (int i = 0; i < kOldQuestionTypes; ++i) qwbe::put16(out + 4 + 2 * i, typeCounts[i]);
    out[12] = figureCount;
    out[13] = reserved13;
    title.store(out + kFixedSize);
}

QWoldChapterRecord QWoldChapterRecord::decode(const uint8_t* in, int length) {
    uint8_t buf[kSize] = {};
    if (length > kSize) length = kSize;
    if (length > 0) std::memcpy(buf, in, static_cast<size_t>(length));
    QWoldChapterRecord r;
    r.chapterId = qwbe::getU16(buf);
    r.questionCount = qwbe::get16(buf + 2);
    for (int i = 0; i < kOldQuestionTypes; ++i) r.typeCounts[i] = qwbe::get16(buf + 4 + 2 * i);
    r.figureCount = buf[12];
    r.reserved13 = buf[13];
    r.title.load(buf + kFixedSize);
    return r;
}

QWchapterRecord QWoldChapterRecord::inMemory() const {
    QWchapterRecord r;
    r.chapterId = chapterId;
    r.questionCount = questionCount;
    for (int i = 0; i < kOldQuestionTypes; ++i) r.typeCounts[i] = typeCounts[i];
    r.figureCount = figureCount;
    r.title = title;
    return r;
}
