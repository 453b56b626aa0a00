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

    static constexpr QWstatusWord bank(int32_t code) { return {QWstatusLayer::Bank, code}; }
    static constexpr QWstatusWord system(uint32_t code) {
        return {QWstatusLayer::System, static_cast<int32_t>(code)};
    }
    static constexpr QWstatusWord index(ixStatus s) { return {QWstatusLayer::Index, ixCode(s)}; }
    static constexpr QWstatusWord block(QWblockStatus s) { return {QWstatusLayer::BlockFile, QWblockCode(s)}; }
    static constexpr QWstatusWord memory(uint16_t code) { return {QWstatusLayer::Memory, code}; }

    // 0 is success in every layer.
    constexpr bool failed() const { return code != 0; }
    friend constexpr bool operator==(const QWstatusWord&, const QWstatusWord&) = default;
};

inline constexpr QWstatusWord kStatusOk{};

// How a message shows the word, its layer named: "(index status -1)",
// "(block-file status -43)", "(system error 5)", "(memory error 256)",
// "(status 1999)" for the bank's own codes.
std::string QWstatusNote(QWstatusWord s);
