#include "bank/QWbodyPieces.h"

#include <cstdlib>

#include "bank/QWblockFile.h"
#include "bank/QWpieceCheck.h"

bool QWpieceIsCompressed(const QWelementEntry& entry) {
    switch (entry.pieceKind) {
        case kPieceRichText:
        case kPiecePict:
        case kPieceGraphic:
        case kPieceMetafile:
            return entry.length > 0;
        default:
            return false;
    }
}

bool QWreadBodyPieces(QWblockFile& file, QWlzwCodec& codec, int32_t piecesAt, QWstoredBody& body) {
    const int n = body.table.entryCount();
    std::vector<QWbodyPiece> pieces(static_cast<size_t>(n));
    if (piecesAt < 0) {
        body.pieces = std::move(pieces);
        return true;
    }
    body.pieces.clear();
    const int64_t fileSize = file.size();
    int64_t at = piecesAt;
    for (int i = 0; i < n; ++i) {
        const QWelementEntry& e = body.table.entries[i];
        const int64_t length = std::llabs(static_cast<int64_t>(e.length));
        QWbodyPiece& piece = pieces[static_cast<size_t>(i)];
        if (length == 0) continue;
        if (at + length > fileSize || at + length > INT32_MAX) return false;
        piece.stored.resize(static_cast<size_t>(length));
        if (file.read(static_cast<int32_t>(at), static_cast<int32_t>(length), piece.stored.data()) != 0) return false;
        at += length;
        piece.compressed = QWpieceIsCompressed(e);
        if (piece.compressed &&
            !QWexpandPiece(codec, reinterpret_cast<const uint8_t*>(piece.stored.data()), length, &piece.expanded))
            return false;
    }
    body.pieces = std::move(pieces);
    return true;
}
