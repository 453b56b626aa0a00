// An index file as it lies on disk, read whole for inspection, and the check
// that its tree is sound.  Used by qwtool and the tests; the engine itself
// never needs it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bank/index/ixFile.h"
#include "bank/index/ixFormat.h"

struct ixImage {
    std::vector<uint8_t> bytes;
    ixHeader header;
    int16_t marker = 0;
};

// Reads the file: 0, -101 (cannot open or read), -9 (shorter than the
// header), -5 (no tag letters).
[[nodiscard]] ixStatus ixLoadImage(std::string_view path, ixImage& image, std::string* problem);

// Node n of the image, checked as the engine checks a node it loads.
bool ixImageNode(const ixImage& image, int32_t n, ixNode& node, std::string* problem);

struct ixVerifyReport {
    int64_t records = 0;
    int64_t segments = 0;
    int64_t leaves = 0;
    int64_t interiorNodes = 0;
    int64_t freeNodes = 0;
    int64_t journalNodes = 0;
};

// 0 when the file is sound: header tags and numbers, file length, node
// structure, levels, key order inside and across nodes, separators, the leaf
// and sibling chains, records' segments, the free list, and every node
// accounted for.  Else -30 (or the load status) with the first problem.
[[nodiscard]] ixStatus ixVerifyImage(const ixImage& image, std::string* problem, ixVerifyReport* report);
[[nodiscard]] ixStatus ixVerifyFile(std::string_view path, std::string* problem, ixVerifyReport* report = nullptr);
