// The bank's side of its index file: the key descriptor and every index
// call, each leaving its status as the bank's.
#include <cstring>

#include "bank/QWqBank.h"
#include "bank/index/ixFormat.h"

// The row with key number 0 ends the table, and bankKeyType stops its search there. The chapter
// key has no row, because bankKeyType answers for it before it looks here.
const ixKeyDesc* QWqBank::buildKeyDescriptor() {
    static const ixKeyDesc kKeys[] = {
        {kKeyQuestion, kIxKeyLong, nullptr},       {kKeyFigure, kIxKeyLong, nullptr},
        {kKeyKeyWord, kIxKeyInt16, nullptr},       {kKeyDifficulty, kIxKeyInt16, nullptr},
        {kKeyFreeBySize, kIxKeyBinary6, nullptr},  {kKeyFreeByPlace, kIxKeyLong, nullptr},
        {kKeyQuestionExtra, kIxKeyLong, nullptr},  {kKeyQuestionExtra2, kIxKeyLong, nullptr},
        {kKeyItemStats, kIxKeyLong, nullptr},      {0, 0, nullptr},
    };
    return kKeys;
}

// Gives -1 for a key the bank does not know, which keyMatches turns into false.
int QWqBank::bankKeyType(int key) {
    if (key == kKeyChapter) return kIxKeyString;
    for (const ixKeyDesc* d = buildKeyDescriptor(); d->keyNumber != 0; ++d)
        if (d->keyNumber == key) return d->keyType;
    return -1;
}

// The range check comes first because key then indexes the header's keyTypes. Only the low five
// bits of the stored type count: a stored 34 compares as 2, since 34 & 31 is 2.
bool QWqBank::keyMatches(int key) const {
    if (key < 1 || key > 21) return false;
    int type = bankKeyType(key);
    return type >= 0 && (ixFileHeader(&index_).keyTypes[key] & 31) == type;
}

// The length given back is that of the whole stored record, which may exceed size. It is also
// given for kIxBadSegments, and is 0 after other failures.
ixStatus QWqBank::findRecord(int key, int high, int low, void* buffer, int size, int* length) {
    ixStatus r = ixFind32(key, QWitemKey(high, low), buffer, size);
    if (length != nullptr) *length = !ixFailed(r) || r == kIxBadSegments ? index_.totalLength : 0;
    return r;
}

ixStatus QWqBank::addRecord(int key, int high, int low, const void* data, int length) {
    int32_t k = QWitemKey(high, low);
    return ixAddNew(key, &k, data, length);
}

ixStatus QWqBank::ixFind32(int key, int32_t value, void* buffer, int size) {
    if (!keyUsable(key)) return keptIndexStatus(kIxNotFound);
    return keptIndexStatus(ixFind(&index_, key, &value, 0, buffer, size));
}

ixStatus QWqBank::ixFindBytes(int key, const void* value, void* buffer, int size) {
    if (!keyUsable(key)) return keptIndexStatus(kIxNotFound);
    return keptIndexStatus(ixFind(&index_, key, value, 0, buffer, size));
}

// Any direction other than first, last or next steps backwards.
ixStatus QWqBank::ixStepTo(int key, int direction, void* buffer, int size) {
    if (!keyUsable(key)) return keptIndexStatus(kIxNotFound);
    switch (direction) {
        case kIxStepFirst:
            return keptIndexStatus(ixFirst(&index_, key, buffer, size));
        case kIxStepLast:
            return keptIndexStatus(ixLast(&index_, key, buffer, size));
        case kIxStepNext:
            return keptIndexStatus(ixNext(&index_, key, buffer, size));
        default:
            return keptIndexStatus(ixPrevious(&index_, key, buffer, size));
    }
}

// Deletes whichever record is current under the key, so a find or a step on the same key must come
// first. ixUpdate depends on the current record in the same way.
ixStatus QWqBank::ixDelete(int key) {
    if (!keyUsable(key)) return keptIndexStatus(kIxNotFound);
    return keptIndexStatus(ixDeleteCurrent(&index_, key));
}

ixStatus QWqBank::ixUpdate(int key, const void* data, int length) {
    if (!keyUsable(key)) return keptIndexStatus(kIxNotFound);
    return keptIndexStatus(ixUpdateCurrent(&index_, key, data, length));
}

ixStatus QWqBank::ixAddNew(int key, const void* value, const void* data, int length) {
    if (!keyUsable(key)) return keptIndexStatus(kIxNotFound);
    // Still negative after the call when the engine gave out no record number; there is then
    // nothing to tidy up.
    int32_t record = -1;
    ixStatus r = ixAddNumbered(&index_, key, value, data, length, &record);
    if (record < 0) return keptIndexStatus(r);
    // Searching with the record number as well as the key value aims at the record this add made.
    // These calls go straight to the engine, so the bank's status is set only by the return below.
    // kIxKeyExists skips the tidying.
    if (ixFailed(r) && r != kIxKeyExists) {
        // A failed add must leave no record behind, whatever the engine kept.
        // The add's failure is the one reported; this only tidies up after it.
        if (ixFind(&index_, key, value, record, nullptr, 0) == kIxOk) static_cast<void>(ixDeleteCurrent(&index_, key));
    }
    return keptIndexStatus(r);
}

// Looks for number 0 of the chapter and goes on from where that search lands, as long as the high
// half of the key is still chapterId. The callback must not move the current record of this key,
// since the next step starts from it.
QWqBank::QWitemWalk QWqBank::forEachItemRecord(int key, int chapterId, uint8_t* buffer, int size,
                                               const std::function<void(int number, int length)>& take) {
    QWitemWalk walk{false, kIxOk};
    std::memset(buffer, 0, static_cast<size_t>(size));
    ixStatus r = ixFind32(key, QWitemKey(chapterId, 0), buffer, size);
    // The buffer is cleared before each step, so that a 40-byte record read after a 64-byte one is
    // not followed by 24 bytes of the earlier one.
    for (; (!ixFailed(r) || r == kIxBadSegments) && QWkeyHigh(currentKey32()) == chapterId;
         std::memset(buffer, 0, static_cast<size_t>(size)), r = ixStepTo(key, kIxStepNext, buffer, size)) {
        walk.any = true;
        take(QWkeyLow(currentKey32()), currentDataLength());
    }
    // Running off the end of the key, or into the next chapter, ends a walk;
    // anything else cut it short.
    if (ixFailed(r) && r != kIxNoMoreRecords && r != kIxBadSegments) walk.status = r;
    return walk;
}

// Copied bytewise because the key pointer need not be aligned for an int32_t. Without a current
// key the result is 0.
int32_t QWqBank::currentKey32() const {
    int32_t v = 0;
    if (index_.key != nullptr) std::memcpy(&v, index_.key, sizeof v);
    return v;
}

// Without a current key this points at eight zero bytes, so a caller may copy a short key value
// without testing for null.
const uint8_t* QWqBank::currentKeyBytes() const {
    static const uint8_t kEmpty[8] = {};
    return index_.key != nullptr ? index_.key : kEmpty;
}

int QWqBank::currentDataLength() const { return index_.dataLength; }
