// The data file's block arithmetic: 128-byte blocks, the header in blocks
// 0-6, bodies of at most 16384 blocks.  Sums are taken in 64 bits so that no
// stored number can wrap a check.
#pragma once

#include <cstdint>

constexpr int kBlockSize = 128;
constexpr int32_t kFirstBodyBlock = 7;  // byte 896, the first block after the header
constexpr int32_t kMaxBodyBlocks = 16384;

// Blocks needed for a size in bytes.
constexpr int64_t QWblocksFor(int64_t bytes) { return (bytes + kBlockSize - 1) / kBlockSize; }

// Blocks in a file of this size (a partial last block counts).
constexpr int64_t QWfileBlocks(int64_t fileBytes) { return QWblocksFor(fileBytes); }

// An extent lies after the header and wholly inside the file, with a count a
// body can have.  An extent that starts in the header is damaged wherever it
// is found.
constexpr bool QWextentInFile(int64_t first, int64_t count, int64_t fileBlocks) {
    return first >= kFirstBodyBlock && count >= 0 && count <= kMaxBodyBlocks && first + count <= fileBlocks;
}
