// Fixtures and file builders shared by the index engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bank/index/ixEntry.h"
#include "bank/index/ixFile.h"
#include "bank/index/ixFormat.h"
#include "bank/index/ixVerify.h"
#include "system/QWsysFile.h"
#include "system/QWsysMemory.h"
#include "tests/support/QWstatusPrinters.h"
#include "tests/support/QWtestSupport.h"

namespace ixtest {

// The bank store's keys.
inline const ixKeyDesc kBankKeys[] = {{2, kIxKeyLong, nullptr},   {4, kIxKeyLong, nullptr},
                                      {5, kIxKeyInt16, nullptr},  {6, kIxKeyInt16, nullptr},
                                      {7, kIxKeyBinary6, nullptr}, {8, kIxKeyLong, nullptr},
                                      {3, kIxKeyLong, nullptr},   {9, kIxKeyLong, nullptr},
                                      {10, kIxKeyLong, nullptr},  {0, 0, nullptr}};
// int32 keys under key numbers 2 to 5.
inline const ixKeyDesc kIntKeys[] = {{2, kIxKeyLong, nullptr}, {3, kIxKeyLong, nullptr}, {4, kIxKeyLong, nullptr},
                                     {5, kIxKeyLong, nullptr}, {0, 0, nullptr}};

inline int32_t be32(const std::string& b, size_t at) {
    return int32_t(uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
                   uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]));
}
inline int32_t le32(const std::string& b, size_t at) {
    return int32_t(uint32_t(uint8_t(b[at + 3])) << 24 | uint32_t(uint8_t(b[at + 2])) << 16 |
                   uint32_t(uint8_t(b[at + 1])) << 8 | uint8_t(b[at]));
}

// Data that tells records apart: the key's bytes repeated.
inline std::string dataFor(int32_t key, int length) {
    std::string s(static_cast<size_t>(length), '\0');
    for (int i = 0; i < length; ++i) s[size_t(i)] = char(uint32_t(key) >> (8 * (i % 4)) ^ uint32_t(i));
    return s;
}

// An index file in a fresh folder, with helpers for the usual calls.
class IndexTest : public ::testing::Test {
protected:
    void TearDown() override {
        qwsys::fileFaults::reset();
        qwsys::memFaults::reset();
        // A test that failed writes on purpose may leave a file that cannot close.
        if (f.state == 'O') static_cast<void>(ixClose(&f));
    }

    void create(const ixKeyDesc* keys = kIntKeys, int order = kIxBigEndian) {
        ASSERT_EQ(ixCreate(&f, path, 'E', order, keys), kIxOk);
    }
    void reopen(const ixKeyDesc* keys = kIntKeys) {
        if (f.state == 'O') {
            ASSERT_EQ(ixClose(&f), kIxOk);
        }
        ASSERT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, keys), kIxOk);
    }

    ixStatus add(int32_t key, const std::string& data, int k = 2) {
        ixStatus st = ixNewRecordNumber(&f);
        if (st != kIxOk) return st;
        return ixAdd(&f, k, &key, f.recordNumber, data.data(), int32_t(data.size()));
    }
    ixStatus find(int32_t key, std::string* data = nullptr, int k = 2) {
        std::vector<char> buffer(40000);
        ixStatus st = ixFind(&f, k, &key, 0, buffer.data(), int32_t(buffer.size()));
        if (data) data->assign(buffer.data(), size_t(f.dataLength));
        return st;
    }
    // The key of the record last reached, as an int32.
    int32_t currentKey() const {
        int32_t v;
        std::memcpy(&v, f.key, 4);
        return v;
    }

    // Closes the file and runs the full check over it.
    void closeAndVerify() {
        if (f.state == 'O') {
            ASSERT_EQ(ixClose(&f), kIxOk);
        }
        std::string problem;
        EXPECT_EQ(ixVerifyFile(path, &problem), kIxOk) << problem;
    }

    std::string bytes() const { return qwtest::readFile(path); }

    qwtest::TempDir dir;
    std::string path = dir.file("bank.i");
    ixFile f;
};

// Builds index files node by node, for layouts the engine is not asked to
// make itself (damage, exact fills).
struct FileBuilder {
    ixHeader header;
    std::map<int32_t, ixNode> nodes;

    FileBuilder() {
        header.keyTypes[20] = kIxKeyBytes;
        header.highWater = 0;
        header.nodeCount = 0;
    }

    static std::vector<uint8_t> leafEntry(int k, const std::vector<uint8_t>& key, int32_t record, uint8_t segment,
                                          const std::string& data, bool big = true) {
        std::vector<uint8_t> e(key.size() + data.size() + 7);
        ixBuildLeafEntry(e.data(), k, key.data(), int(key.size()), record, segment,
                         reinterpret_cast<const uint8_t*>(data.data()), int(data.size()), big);
        return e;
    }
    static std::vector<uint8_t> separator(int k, const std::vector<uint8_t>& key, int32_t record, uint8_t segment,
                                          int32_t child, bool big = true) {
        std::vector<uint8_t> leaf = leafEntry(k, key, record, segment, "", big);
        std::vector<uint8_t> e(key.size() + 11);
        ixBuildSeparator(e.data(), leaf.data(), int(key.size()), child, big);
        return e;
    }
    static std::vector<uint8_t> intKey(int32_t v, bool big = true) {
        std::vector<uint8_t> k(4);
        ixPut32(k.data(), v, big);
        return k;
    }
    static std::vector<uint8_t> stringKey(const std::string& s) {
        std::vector<uint8_t> k(s.begin(), s.end());
        k.push_back(0);
        return k;
    }

    // Adds node n with the entries; links and level as given.
    ixNode& node(int32_t n, int level, const std::vector<std::vector<uint8_t>>& entries, int32_t next = -1,
                 int32_t prev = -1, int32_t leftChild = 0) {
        ixNode& node = nodes[n];
        node = ixNode{};
        node.level = int16_t(level);
        node.next = next;
        node.prev = prev;
        node.leftChild = leftChild;
        int at = 0;
        for (const auto& e : entries) {
            std::memcpy(node.entries + at, e.data(), e.size());
            at += int(e.size());
        }
        node.count = int16_t(entries.size());
        node.freeBytes = int16_t(kIxEntryArea - at);
        if (n + 1 > header.highWater) header.highWater = n + 1;
        return node;
    }

    // The whole file; nodes up to the node count (high-water mark + spare
    // when not set) that were not given are zero.
    std::string bytes() {
        if (header.nodeCount < header.highWater + 10) header.nodeCount = header.highWater + 10;
        std::string out(size_t(header.nodeCount + 1) * kIxBlockSize, '\0');
        ixEncodeHeader(header, reinterpret_cast<uint8_t*>(out.data()));
        for (const auto& [n, node] : nodes)
            ixEncodeNode(node, reinterpret_cast<uint8_t*>(out.data()) + size_t(n + 1) * kIxBlockSize,
                         header.bigEndian);
        return out;
    }
    void write(const std::string& path) { qwtest::writeFile(path, bytes()); }
};

}  // namespace ixtest
