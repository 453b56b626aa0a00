// Whether stored pieces are sound: a compressed piece must expand.  Used by
// the bank check and by the converter, which copies bodies without reading
// them otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "bank/QWelementTable.h"

class QWlzwCodec;

// Whether length stored bytes expand with the codec (the memory manager,
// vlMainMemGlobals, must be started).  Memory running out counts as not.
bool QWpieceExpands(QWlzwCodec& codec, const uint8_t* bytes, int64_t length);
// The same, handing the expanded bytes over in *out.
bool QWexpandPiece(QWlzwCodec& codec, const uint8_t* bytes, int64_t length, std::string* out);

// Whether every compressed piece of a body expands.  The pieces follow the
// table at body + table.byteSize(); a piece running past size does not.
bool QWbodyPiecesExpand(QWlzwCodec& codec, const QWelementTable& table, const uint8_t* body, int64_t size);
