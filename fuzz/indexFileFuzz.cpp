// An index file opened with the key list its header declares: every key
// walked, the file checked, a record of each key added and deleted, and a
// file that was sound is sound afterwards.
#include <cstring>
#include <vector>

#include "bank/index/ixFile.h"
#include "bank/index/ixVerify.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"

namespace qwfuzz {

namespace {

constexpr size_t kKeyTypesAt = 192;  // header: type byte of key k at 192 + k

// A key value of the type (native order), in a buffer large enough for any.
std::vector<uint8_t> sampleKey(uint8_t type) {
    std::vector<uint8_t> key(256, 0);
    switch (type & 31) {
        case kIxKeyString:
        case kIxKeyStringNoCase: std::memcpy(key.data(), "fuzz", 5); break;
        case kIxKeyBytes: key[0] = 3, key[1] = 'f', key[2] = 'u', key[3] = 'z'; break;
        case kIxKeyInt16:
        case kIxKeyUInt16: key[0] = 7; break;
        default: key[0] = 7; break;
    }
    return key;
}

}  // namespace

int indexFile(const uint8_t* data, size_t size) {
    const std::string path = scratchFile("index.i");
    writeWhole(path, std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<ixKeyDesc> keys;
    for (int k = 1; k <= 15 && kKeyTypesAt + k < size; ++k) {
        uint8_t type = data[kKeyTypesAt + k] & 31;
        // Compound keys need an element list the file does not hold.
        if (type != 0 && type <= 20 && type != kIxKeyCompound) keys.push_back({uint8_t(k), type, nullptr});
    }
    keys.push_back({0, 0, nullptr});
    const bool soundBefore = ixVerifyFile(path, nullptr) == kIxOk;

    ixFile ix;
    if (ixOpen(&ix, path, 'E', kIxAccessReadWrite, keys.data()) == kIxOk) {
        uint8_t buffer[512];
        for (const ixKeyDesc& d : keys) {
            if (d.keyNumber == 0) break;
            int guard = 0;
            for (ixStatus r = ixFirst(&ix, d.keyNumber, buffer, sizeof buffer); (r == kIxOk || r == kIxBadSegments) && ++guard < 5000;
                 r = ixNext(&ix, d.keyNumber, buffer, sizeof buffer)) {
            }
            for (ixStatus r = ixLast(&ix, d.keyNumber, buffer, 8); (r == kIxOk || r == kIxBadSegments) && ++guard < 10000;
                 r = ixPrevious(&ix, d.keyNumber, buffer, 8)) {
            }
        }
        std::vector<uint8_t> payload(700, 0x5A);  // more than one segment
        for (const ixKeyDesc& d : keys) {
            if (d.keyNumber == 0) break;
            std::vector<uint8_t> key = sampleKey(d.keyType);
            if (ixNewRecordNumber(&ix) != kIxOk) break;
            const int32_t record = ix.recordNumber;
            if (ixAdd(&ix, d.keyNumber, key.data(), record, payload.data(), static_cast<int32_t>(payload.size())) ==
                    kIxOk &&
                ixFind(&ix, d.keyNumber, key.data(), record, buffer, sizeof buffer) == kIxOk)
                static_cast<void>(ixDeleteCurrent(&ix, d.keyNumber));
        }
        // A damaged file may fail to close; the next opening starts afresh.
        if (ixClose(&ix) != kIxOk && ixIsOpen(&ix)) static_cast<void>(ixClose(&ix));
    }
    if (soundBefore) require(ixVerifyFile(path, nullptr) == kIxOk, "a sound index file is no longer sound");
    removeFile(path);
    return 0;
}

}  // namespace qwfuzz
