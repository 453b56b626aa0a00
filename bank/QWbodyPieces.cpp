/*
 * Turns the bytes behind a decoded element table into one QWbodyPiece per entry. Both
 * QWreadBodyPieces overloads go through readPieces, which adds up the table's lengths, checks the
 * range, fetches it in one go and hands each slice to QWtakeBodyPiece. body.table must be filled
 * in first, since its lengths alone say where each piece starts.
 */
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

// Fetches the stored bytes of all the pieces from at on at once with
// fetch(at, length, destination) (one read of the file), then takes each;
// the pieces end by end.
template <class Fetch>
bool readPieces(QWlzwCodec& codec, int64_t at, int64_t end, QWstoredBody& body, Fetch fetch) {
    const int n = body.table.entryCount();
    // Cleared before the first check, so that each false return leaves no pieces of an earlier
    // body behind.
    body.pieces.clear();
    int64_t total = 0;
    // Widened to 64 bits first, because INT32_MIN has no absolute value in int32_t.
    for (int i = 0; i < n; ++i) total += std::llabs(static_cast<int64_t>(body.table.entries[i].length));
    // The INT32_MAX limit keeps the file overload's casts to int32_t exact.
    if (at + total > end || at + total > INT32_MAX) return false;
    std::string stored(static_cast<size_t>(total), '\0');
    if (total > 0 && !fetch(at, total, stored.data())) return false;
    std::vector<QWbodyPiece> pieces(static_cast<size_t>(n));
    int64_t from = 0;
    for (int i = 0; i < n; ++i) {
        const QWelementEntry& e = body.table.entries[i];
        const int64_t length = std::llabs(static_cast<int64_t>(e.length));
        // An empty entry keeps its default piece, so piece i still belongs to table entry i.
        if (length == 0) continue;
        if (!QWtakeBodyPiece(codec, e, stored.data() + from, length, pieces[static_cast<size_t>(i)])) return false;
        from += length;
    }
    // Handed over only once every piece has been taken and expanded.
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
