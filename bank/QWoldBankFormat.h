// The stored layouts of the previous program generation's banks (header
// versions 12, 13 and 14), as far as they differ from the current ones: the
// header, the chapter record and the question type codes.  Bodies, element
// tables, pieces and the other index records are laid out as today.
#pragma once

#include <cstdint>

#include "bank/QWbankRecords.h"
#include "bank/QWfixedText.h"

constexpr int16_t kOldBankVersion12 = 12;
constexpr int16_t kOldBankVersion13 = 13;
constexpr int16_t kOldBankVersion14 = 14;

constexpr bool QWisOldBankVersion(int version) {
    return version >= kOldBankVersion12 && version <= kOldBankVersion14;
}

// Brings the 870 big-endian bytes of an old header, as read from offset 0, to
// the current layout in place, still big-endian, with version 15.  Version 12
// is first brought to the version-13 layout and then gets the column gap
// 125 (it had none); version 14 already has the current layout.  False, and
// nothing changed, for any other version.
bool QWupgradeOldHeader(uint8_t* header /* 870 */);

constexpr int kOldQuestionTypes = 4;

// Key 1 data of an old bank (the key itself is coded as today).
struct QWoldChapterRecord {
    static constexpr int kSize = 94;
    static constexpr int kFixedSize = 14;

    uint16_t chapterId = 0;
    int16_t questionCount = 0;
    int16_t typeCounts[kOldQuestionTypes] = {};  // by old question type
    uint8_t figureCount = 0;
    uint8_t reserved13 = 0;
    QWfixedText<80> title;

    // Title length + 15: the record ends with the title's NUL.
    int storedLength() const;
    void encode(uint8_t* out /* kSize */) const;
    static QWoldChapterRecord decode(const uint8_t* in, int length);
    // Today's record with the counts of the old types 0-3 in the first four places.
    QWchapterRecord inMemory() const;
};

// Old question types 0-3 (essay, true/false, multiple choice, matching) as
// today's codes 0, 5, 6, 7; -1 for any other value, which marks a damaged item.
int QWnewQuestionType(int oldType);
