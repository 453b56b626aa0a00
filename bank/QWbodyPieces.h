// A stored body as read: its element table and its pieces, each as the file
// holds it and, when compressed, expanded.  Bodies are read whole through
// here (from a bank's data file or a test file's header blocks), so the code
// that builds questions from them never reads files at offsets of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bank/QWelementTable.h"

class QWblockFile;
class QWlzwCodec;

struct QWbodyPiece {
    std::string stored;    // the bytes in the file
    std::string expanded;  // a compressed piece's bytes, expanded
    bool compressed = false;
    const std::string& bytes() const { return compressed ? expanded : stored; }
};

struct QWstoredBody {
    QWelementTable table;
    // False for an item with no readable body: its table is a new item's and
    // its pieces are empty.
    bool stored = false;
    std::vector<QWbodyPiece> pieces;  // one per table entry
};

// Whether a piece is stored LZW-compressed: a positive length on a picture
// or a rich-text piece.  Plain text and kinds kept as they are stay raw.
bool QWpieceIsCompressed(const QWelementEntry& entry);

// Reads the pieces that follow body.table at piecesAt in the file (a
// negative piecesAt: no stored body, every piece empty) and expands the
// compressed ones.  False when a piece lies outside the file or cannot be
// read, or a compressed piece does not expand (damaged, or past the codec's
// limit); body.pieces is then empty.
[[nodiscard]] bool QWreadBodyPieces(QWblockFile& file, QWlzwCodec& codec, int32_t piecesAt, QWstoredBody& body);
