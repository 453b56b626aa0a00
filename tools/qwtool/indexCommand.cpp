// qwtool index: the bank's index file (the indexed-file engine's B-tree)
// dumped node by node, or checked for soundness.
#include <cstdio>
#include <cstring>
#include <string>

#include "bank/index/ixEntry.h"
#include "bank/index/ixKey.h"
#include "bank/index/ixVerify.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

// At most limit bytes are shown, and a trailing " ..." tells that more exist. A count of zero
// gives an empty string.
std::string hex(const uint8_t* p, int n, int limit) {
    std::string out;
    char buf[4];
    for (int i = 0; i < n && i < limit; ++i) {
        // The blank goes before each byte but the first; with two digits and the terminator that
        // fills the four-byte buffer exactly.
        std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", p[i]);
        out += buf;
    }
    if (n > limit) out += " ...";
    return out;
}

// Ends at the first zero byte or after n bytes, whichever comes first, so the text need not be
// terminated.
std::string quoted(const uint8_t* p, int n) {
    std::string out = "\"";
    char buf[8];
    for (int i = 0; i < n && p[i] != 0; ++i) {
        // Quotes and backslashes are escaped as well, so a closing quote or an escape in the
        // output cannot be mistaken for key bytes.
        if (p[i] < 32 || p[i] >= 127 || p[i] == '"' || p[i] == '\\') {
            std::snprintf(buf, sizeof buf, "\\x%02x", p[i]);
            out += buf;
        } else {
            out += char(p[i]);
        }
    }
    return out + "\"";
}

// A key too short for its type leaves the switch and is shown as hexadecimal bytes, as is a key of
// unknown type. A three-byte kIxKeyInt32 key 01 02 03 thus prints as [01 02 03], without reading
// past its end.
std::string keyText(int type, const uint8_t* key, int n, bool big) {
    char buf[64];
    switch (type) {
        case kIxKeyString:
        case kIxKeyStringNoCase: return quoted(key, n);
        case kIxKeyInt32:
        case kIxKeyLong:
            if (n < 4) break;
            return std::to_string(ixGet32(key, big));
        case kIxKeyInt16:
            if (n < 2) break;
            return std::to_string(ixGet16(key, big));
        case kIxKeyUInt16:
            if (n < 2) break;
            // The cast drops the sign of the 16-bit read: the bytes of -2 print as 65534.
            return std::to_string(uint16_t(ixGet16(key, big)));
        case kIxKeyFloat: {
            if (n < 4) break;
            uint32_t u = uint32_t(ixGet32(key, big));
            float v;
            // Copies the bit pattern; converting the integer by value would give a different
            // number.
            std::memcpy(&v, &u, 4);
            std::snprintf(buf, sizeof buf, "%g", double(v));
            return buf;
        }
        case kIxKeyDouble: {
            if (n < 8) break;
            uint64_t u = 0;
            // Gathers the bytes from the most significant down, which sit at the front of a
            // big-endian key and at the back of a little-endian one.
            for (int i = 0; i < 8; ++i) u = u << 8 | key[big ? i : 7 - i];
            double v;
            std::memcpy(&v, &u, 8);
            std::snprintf(buf, sizeof buf, "%g", v);
            return buf;
        }
        default: break;
    }
    return n > 0 ? "[" + hex(key, n, 64) + "]" : "(none)";
}

// Tables that are mostly zero are printed sparsely as number:value pairs, so a slot missing from
// the output holds 0.
void dumpHeader(const char* path, const ixImage& image) {
    const ixHeader& h = image.header;
    std::printf("index file %s (%zu bytes)\n", path, image.bytes.size());
    std::printf("  byte order %s, change counter %d\n", h.bigEndian ? "big-endian" : "little-endian",
                int(h.changeCounter));
    std::printf("  root %d, levels %d, high-water mark %d, nodes %d, serial %d, free list %d\n", int(h.root),
                int(h.levels), int(h.highWater), int(h.nodeCount), int(h.serial), int(h.freeHead));
    std::printf("  journal node %d, reserved %d %d %d, in-progress marker %d\n", int(h.journalNode),
                int(h.reserved64), int(h.reserved68), int(h.reserved348), int(image.marker));
    std::printf("  header text (%d) %s\n", int(h.textLength), quoted(h.text, h.textLength).c_str());
    std::string types;
    // Key types are numbered from 0, as entries refer to them, whereas the tree map and the trees
    // below are printed from 1 and indexed one lower.
    for (int k = 0; k < 22; ++k)
        if (h.keyTypes[k] != 0) types += " " + std::to_string(k) + ":" + std::to_string(h.keyTypes[k]);
    std::printf("  key types (others 0):%s\n", types.c_str());
    std::string trees;
    for (int k = 1; k <= 22; ++k)
        if (h.treeMap[k - 1] != 0) trees += " " + std::to_string(k) + ":" + std::to_string(h.treeMap[k - 1]);
    for (int t = 1; t <= 20; ++t)
        if (h.treeLevels[t - 1] != 0 || h.treeRoots[t - 1] != 0)
            trees += " tree " + std::to_string(t) + " root " + std::to_string(h.treeRoots[t - 1]) + " levels " +
                     std::to_string(h.treeLevels[t - 1]);
    if (!trees.empty()) std::printf("  extra trees:%s\n", trees.c_str());
}

// A free node takes one line and a damaged one its header fields and the problem. The entries are
// walked only in a node found sound, because their positions and lengths come from the node's own
// bytes.
void dumpNode(const ixImage& image, int32_t n) {
    const ixHeader& h = image.header;
    ixNode node;
    std::string problem;
    bool sound = ixImageNode(image, n, node, &problem);
    // Tested before soundness: a free node is reported by its link to the next free one, whatever
    // the check said of it.
    if (node.level == -1) {
        std::printf("node %d: free, next %d\n", int(n), int(node.next));
        return;
    }
    std::printf("node %d: %s, leftmost child %d, next %d, prev %d, %d entries, %d free bytes\n", int(n),
                node.level == 0 ? "leaf" : ("level " + std::to_string(node.level)).c_str(), int(node.leftChild),
                int(node.next), int(node.prev), int(node.count), int(node.freeBytes));
    if (!sound) {
        std::printf("  damaged: %s\n", problem.c_str());
        return;
    }
    const ixEntryKind kind = ixEntryKindOfLevel(node.level);
    for (int i = 0; i < node.count; ++i) {
        const uint8_t* e = ixEntryAt(node, i);
        int k = ixEntryKeyNumber(e);
        // The length depends on the types of the key and on whether the node is a leaf, so it is
        // worked out for each entry. It also locates the data that follows the key.
        int length = ixEntryKeyLength(h.keyTypes, e, kind);
        std::string key = keyText(ixTypeCode(h.keyTypes[k]), ixEntryKey(e), length, h.bigEndian);
        uint8_t segment = ixEntrySegment(e);
        std::printf("  %3d: key %d %s, record %d, segment %d%s", i, k, key.c_str(),
                    int(ixEntryRecord(e, h.bigEndian)), ixSequence(segment), ixIsLastSegment(segment) ? " last" : "");
        // Interior entries lead to a child node, and leaf entries carry data, of which the first
        // 24 bytes are shown.
        if (kind == ixEntryKind::Interior) {
            std::printf(", child %d\n", int(ixEntryChild(e, h.bigEndian)));
        } else {
            int data = ixEntryDataLength(e, length);
            std::printf(", %d data bytes%s%s\n", data, data ? ": " : "",
                        hex(ixEntryKey(e) + length, data, 24).c_str());
        }
    }
}

// Declared ahead because the command entry and the function refer to each other.
int runIndex(const QWtoolArgs& args);
QWtoolCommand indexCommand{"index", "index dump|verify FILE",
                           "index file: dump header and nodes, or check the tree", runIndex};

int runIndex(const QWtoolArgs& args) {
    if (args.size() != 2 || (args[0] != "dump" && args[0] != "verify")) return QWtoolUsage(indexCommand);
    const std::string& path = args[1];
    ixImage image;
    std::string problem;
    // Both commands work on the loaded image, so a file that fails to load is reported before
    // either begins.
    if (ixLoadImage(path, image, &problem) != kIxOk) return QWtoolFail(path + ": " + problem);
    if (args[0] == "dump") {
        dumpHeader(path.c_str(), image);
        // One block of the file is not a node: a file of 10 blocks holds 9, numbered 0 to 8.
        int64_t inFile = int64_t(image.bytes.size()) / kIxBlockSize - 1;
        int32_t used = image.header.highWater;
        // The high-water mark comes from the file and may exceed what a truncated file still
        // holds, so it is cut to the nodes present.
        if (used > inFile) used = int32_t(inFile);
        for (int32_t n = 0; n < used; ++n) dumpNode(image, n);
        // Nodes between the mark and the end of the file are named as a range and not decoded.
        if (used < inFile) std::printf("nodes %d to %lld: not yet used\n", int(used), (long long)(inFile - 1));
        return 0;
    }
    ixVerifyReport report;
    // The report's counts are printed after the check has passed; otherwise the problem text takes
    // their place.
    if (ixVerifyImage(image, &problem, &report) != kIxOk) return QWtoolFail(path + ": " + problem);
    std::printf("%s: sound; %lld records in %lld segments, %lld leaves, %lld interior nodes, %lld free nodes\n",
                path.c_str(), (long long)report.records, (long long)report.segments, (long long)report.leaves,
                (long long)report.interiorNodes, (long long)report.freeNodes);
    return 0;
}

}  // namespace
