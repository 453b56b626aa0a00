#include "bank/QWbodyPieces.h"

#include <cstdlib>
#include <cstring>

#include "bank/QWblockFile.h"
#include "bank/QWpieceCheck.h"

bool QWpieceIsCompressed(const QWelementEntry& entry) {
    return entry.length > 0 && (entry.pieceKind == kPieceRichText || QWpieceIsPicture(entry.pieceKind));
}

bool QWtakeBodyPiece(QWlzwCodec& codec, const QWelementEntry& entry, const char* stored, int64_t length,
                     QWbodyPiece& piece) {
    piece.stored.assign(stored, static_cast<size_t>(length));
    piece.compressed = QWpieceIsCompressed(entry);
    piece.expanded.clear();
    return !piece.compressed ||
           QWexpandPiece(codec, reinterpret_cast<const uint8_t*>(piece.stored.data()), length, &piece.expanded);
}

namespace {

// Walks the pieces from at on, fetching each piece's stored bytes with
// fetch(at, length, destination); the pieces end by end.
template <class Fetch>
bool readPieces(QWlzwCodec& codec, int64_t at, int64_t end, QWstoredBody& body, Fetch fetch) {
    const int n = body.table.entryCount();
    std::vector<QWbodyPiece> pieces(static_cast<size_t>(n));
    body.pieces.clear();
    std::string stored;
    for (int i = 0; i < n; ++i) {
        const QWelementEntry& e = body.table.entries[i];
        const int64_t length = std::llabs(static_cast<int64_t>(e.length));
        if (length == 0) continue;
        if (at + length > end || at + length > INT32_MAX) return false;
        stored.resize(static_cast<size_t>(length));
        if (!fetch(at, length, stored.data())) return false;
        at += length;
        if (!QWtakeBodyPiece(codec, e, stored.data(), length, pieces[static_cast<size_t>(i)])) return false;
    }
    body.pieces = std::move(pieces);
    return true;
}

}  // namespace

bool QWreadBodyPieces(QWblockFile& file, QWlzwCodec& codec, int32_t piecesAt, QWstoredBody& body) {
    if (piecesAt < 0) {
        body.pieces.assign(static_cast<size_t>(body.table.entryCount()), QWbodyPiece{});
        return true;
    }
    return readPieces(codec, piecesAt, file.size(), body, [&](int64_t at, int64_t length, char* to) {
        return file.read(static_cast<int32_t>(at), static_cast<int32_t>(length), to) == kBlockOk;
    });
}

bool QWreadBodyPieces(QWlzwCodec& codec, const uint8_t* pieces, int64_t size, QWstoredBody& body) {
    return readPieces(codec, 0, size, body, [&](int64_t at, int64_t length, char* to) {
        std::memcpy(to, pieces + at, static_cast<size_t>(length));
        return true;
    });
}
