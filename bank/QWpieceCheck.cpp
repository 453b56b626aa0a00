/*
 * Tests stored pieces by running them through the codec, on copies in managed memory. The
 * whole-body check first bounds and verifies the element table, then has its pieces read from the
 * bytes behind it.
 */
#include "bank/QWpieceCheck.h"

#include <cstdlib>
#include <cstring>

#include "bank/QWbodyPieces.h"
#include "bank/QWlzwCodec.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlMemory.h"

bool QWexpandPiece(QWlzwCodec& codec, const uint8_t* bytes, int64_t length, std::string* out) {
    // The manager's sizes are 32-bit, so a longer piece would be cut by the casts below.
    if (length < 0 || length > INT32_MAX) return false;
    vlMemRef source = nullptr, target = nullptr;
    int32_t result = -1;
    uint16_t err = vlCatchErrors(&vlMainMemGlobals, [&] {
        source = vlNewMemory(&vlMainMemGlobals, 1, static_cast<int32_t>(length), 0, 0);
        target = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
        if (length > 0) std::memcpy(vlUseMemory(source), bytes, static_cast<size_t>(length));
        vlUnuseMemory(source);
        result = codec.expand(source, target);
        if (result == 0 && out != nullptr) {
            out->assign(static_cast<const char*>(vlUseMemory(target)), static_cast<size_t>(vlGetMemoryByteSize(target)));
            vlUnuseMemory(target);
        }
    });
    // Outside the caught block, so both references are released also when an error ended it early;
    // one not yet made is still null.
    vlDisposeMemoryIfAny(source);
    vlDisposeMemoryIfAny(target);
    return err == 0 && result == 0;
}

bool QWbodyPiecesExpand(QWlzwCodec& codec, const QWelementTable& table, const uint8_t* body, int64_t size) {
    const int64_t piecesAt = table.byteSize();
    if (piecesAt > size) return false;
    QWstoredBody read;
    read.table = table;
    // With a 100-byte table in a 700-byte body, the reader gets the 600 bytes from offset 100.
    return QWreadBodyPieces(codec, body + piecesAt, size - piecesAt, read);
}

bool QWbodyIsSound(QWlzwCodec& codec, vlMemRef body, int elementCount, int chapterId, int itemType) {
    if (body == nullptr) return false;
    const int32_t size = vlGetMemoryByteSize(body);
    if (size < kElementTableHeaderSize) return false;
    const uint8_t* p = static_cast<const uint8_t*>(vlUseMemory(body));
    QWelementTable table = QWdecodeElementTableHeader(p);
    bool sound = table.byteSize() <= size;
    // Entries are decoded only once the header's count is known to keep them inside the body.
    if (sound) table = QWdecodeElementTable(p);
    sound = sound && table.byteSize() + table.pieceBytes() <= size;
    const QWelementTable stored = table;  // the check tidies the table it is given
    sound = sound && QWcheckElementTable(table, elementCount, static_cast<int16_t>(chapterId), itemType);
    sound = sound && QWbodyPiecesExpand(codec, stored, p, size);
    // The checks chain through sound instead of returning, so each path from vlUseMemory gets
    // here.
    vlUnuseMemory(body);
    return sound;
}
