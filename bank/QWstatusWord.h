// A status number together with the layer it comes from.  The bank keeps
// one status word for every operation, and the word may hold a number of
// the system, of the index engine, of the block file, of the rich-text
// engine's memory manager or of the bank itself; the numbers of these
// layers collide (-43 is an index "negative node", a block-file refusal and
// the bank's "index cannot be opened"), so the word keeps its layer beside
// the number, and every message that shows a status says which it is.
#pragma once

#include <cstdint>
#include <string>

#include "bank/QWblockFile.h"
#include "bank/index/ixStatus.h"

enum class QWstatusLayer : uint8_t {
    Bank,       // the bank's own codes (and a stored version number)
    System,     // the system's error codes
    Index,      // the index engine's statuses
    BlockFile,  // the block file's statuses
    Memory,     // the rich-text engine's memory errors
};

struct QWstatusWord {
    QWstatusLayer layer = QWstatusLayer::Bank;
    int32_t code = 0;
    // The system's error beneath a failed call of the index or block file
    // (0 when none is known), for the message to name the cause.
    uint32_t systemError = 0;

    static constexpr QWstatusWord bank(int32_t code) { return {QWstatusLayer::Bank, code, 0}; }
    static constexpr QWstatusWord system(uint32_t code) {
        return {QWstatusLayer::System, static_cast<int32_t>(code), 0};
    }
    static constexpr QWstatusWord index(ixStatus s, uint32_t systemError = 0) {
        return {QWstatusLayer::Index, ixCode(s), systemError};
    }
    static constexpr QWstatusWord block(QWblockStatus s, uint32_t systemError = 0) {
        return {QWstatusLayer::BlockFile, QWblockCode(s), systemError};
    }
    static constexpr QWstatusWord memory(uint16_t code) { return {QWstatusLayer::Memory, code, 0}; }

    // 0 is success in every layer.
    constexpr bool failed() const { return code != 0; }
    // A status is its layer and number; the system's error only explains it.
    friend constexpr bool operator==(const QWstatusWord& a, const QWstatusWord& b) {
        return a.layer == b.layer && a.code == b.code;
    }
};

inline constexpr QWstatusWord kStatusOk{};

// Whether the status is a read the disk failed (or cut short): what was
// being read is not damaged, only unread.
constexpr bool QWstatusIsReadFault(QWstatusWord s) {
    if (s.layer == QWstatusLayer::Index) return ixReadFault(ixStatus{s.code});
    return s.layer == QWstatusLayer::BlockFile && s.code == QWblockCode(kBlockSystemFailure);
}

// How a message shows the word, its layer named: "(index status -1)",
// "(block-file status -43)", "(system error 5)", "(memory error 256)",
// "(status 1999)" for the bank's own codes; a system error beneath an index
// or block-file status is named with its text: "(index status -10, system
// error 30: The system ...)".
std::string QWstatusNote(QWstatusWord s);
// The cause as the "error ^0" of a message shows it: the number, then the
// note ("-10 (index status -10, system error 30: ...)").
std::string QWstatusCause(QWstatusWord s);
