// Whether stored pieces are sound: a compressed piece must expand.  Used by
// the bank check, the converter and the chapter import, which copy bodies
// without reading them otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "bank/QWelementTable.h"
#include "richtext/core/vlMemory.h"

class QWlzwCodec;

// Whether length stored bytes expand with the codec (the memory manager,
// vlMainMemGlobals, must be started), handing the expanded bytes over in
// *out when it is not null.  Memory running out counts as not expanding.
bool QWexpandPiece(QWlzwCodec& codec, const uint8_t* bytes, int64_t length, std::string* out);

// Whether every compressed piece of a body expands.  The pieces follow the
// table at body + table.byteSize(); a piece running past size does not.
bool QWbodyPiecesExpand(QWlzwCodec& codec, const QWelementTable& table, const uint8_t* body, int64_t size);

// Whether a whole body read from a bank is the item its index record
// describes: the table lies inside the body and names the record's entry
// count, the chapter and the type, and every compressed piece expands.
bool QWbodyIsSound(QWlzwCodec& codec, vlMemRef body, int elementCount, int chapterId, int itemType);
