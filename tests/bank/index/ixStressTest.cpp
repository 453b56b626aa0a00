// Large runs against a model, and files of either byte order read back.
#include <algorithm>
#include <map>
#include <random>

#include "tests/bank/index/ixTestHelpers.h"

using namespace ixtest;

namespace {

using StressTest = IndexTest;

// 100,000 random inserts and deletes; the tree stays sound and every record
// left is found with its data.
TEST_F(StressTest, RandomInsertsAndDeletesLeaveASoundTree) {
    create();
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    std::mt19937 rng(7);
    std::map<int32_t, int> model;  // key -> data length
    for (int op = 0; op < 100000; ++op) {
        // Keys run from -30000 to 29999, so 100,000 operations meet the same keys again and again,
        // and both the refused add and the failed find occur often.
        int32_t key = int32_t(rng() % 60000) - 30000;
        if (rng() % 10 < 6) {
            // About one record in fifty may be up to 1999 bytes long, which is nine segments; the
            // others fit in one.
            int length = rng() % 50 == 0 ? int(rng() % 2000) : int(rng() % 40);
            ixStatus st = add(key, dataFor(key, length));
            if (model.count(key)) {
                // ixAdd answers a key that is already held with kIxNotFound. The model keeps its
                // old length, since the stored data must not change.
                ASSERT_EQ(st, kIxNotFound) << op;
            } else {
                ASSERT_EQ(st, kIxOk) << op;
                model[key] = length;
            }
        } else {
            ixStatus st = find(key);
            if (model.count(key)) {
                ASSERT_EQ(st, kIxOtherRecord) << op;
                ASSERT_EQ(ixDeleteCurrent(&f, 2), kIxOk) << op;
                model.erase(key);
            } else {
                // For an absent key the find may reach a greater key or nothing at all, depending
                // on what is left. Both are right; landing on the key is not.
                ASSERT_NE(st, kIxOtherRecord) << op;
            }
        }
    }
    ASSERT_EQ(ixFlush(&f), kIxOk);
    ixVerifyReport report;
    ASSERT_EQ(ixClose(&f), kIxOk);
    std::string problem;
    ASSERT_EQ(ixVerifyFile(path, &problem, &report), kIxOk) << problem;
    // The report counts records and not segments, so it can be compared with the size of the model
    // directly.
    EXPECT_EQ(report.records, int64_t(model.size()));

    reopen();
    for (const auto& [key, length] : model) {
        std::string data;
        ASSERT_EQ(find(key, &data), kIxOtherRecord) << key;
        ASSERT_EQ(data, dataFor(key, length)) << key;
    }
    auto it = model.begin();
    // The map is sorted by signed key, as the file is, so the two are walked side by side. A
    // record too many trips the check inside the loop, and one too few leaves the iterator short
    // of the end afterwards.
    for (ixStatus st = ixFirst(&f, 2, nullptr, 0); st == kIxOk; st = ixNext(&f, 2, nullptr, 0), ++it) {
        ASSERT_NE(it, model.end());
        ASSERT_EQ(currentKey(), it->first);
    }
    EXPECT_EQ(it, model.end());
}

// An insertion that follows the find of its own add starts from the leaf
// that find reached; splits and new roots between must not leave it a path
// that no longer leads there.
TEST_F(StressTest, AddsAmongUpdatesAndDeletesFromAFreshFileStaySound) {
    create();
    ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
    std::mt19937 rng(99);
    std::vector<int32_t> keys;
    for (int i = 0; i < 1500; ++i) {
        int32_t key = int32_t(rng() % 100000);
        int32_t record;
        const std::string data = dataFor(key, int(rng() % 40));
        // ixAddNumbered takes the record number itself and reports a repeated key as kIxKeyExists,
        // where ixAdd gives kIxNotFound.
        ixStatus st = ixAddNumbered(&f, 2, &key, data.data(), int32_t(data.size()), &record);
        ASSERT_TRUE(st == kIxOk || st == kIxKeyExists) << i << " " << ixCode(st);
        if (st == kIxOk) keys.push_back(key);
        // The list cannot be empty here: the first add goes into an empty file and succeeds, and
        // at most one key is removed for every seven rounds.
        if (i % 7 == 3) {
            int32_t k = keys[rng() % keys.size()];
            st = ixFind(&f, 2, &k, 0, nullptr, 0);
            ASSERT_TRUE(st == kIxOk || st == kIxOtherRecord) << i;
            if (rng() % 2) {
                ASSERT_EQ(ixDeleteCurrent(&f, 2), kIxOk) << i;
                // Just the keys of successful adds are listed, so each is there once and erasing
                // one occurrence is enough.
                keys.erase(std::find(keys.begin(), keys.end(), k));
            } else {
                // The new data can be up to 299 bytes where an added record has at most 39. Such
                // growth makes leaves split between one add and the next.
                const std::string longer = dataFor(k, int(rng() % 300));
                ASSERT_EQ(ixUpdateCurrent(&f, 2, longer.data(), int32_t(longer.size())), kIxOk) << i;
            }
        }
    }
    std::string problem;
    ixVerifyReport report;
    ASSERT_EQ(ixClose(&f), kIxOk);
    ASSERT_EQ(ixVerifyFile(path, &problem, &report), kIxOk) << problem;
    // Updates keep the number of records as it was, so adds and deletes alone decide the count.
    EXPECT_EQ(report.records, int64_t(keys.size()));
}

TEST_F(StressTest, SequentialAndReversedKeysFillNodesAndWalkBothWays) {
    for (bool reversed : {false, true}) {
        create();
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
        for (int32_t i = 0; i < 5000; ++i) {
            // The keys are 0 to 4999 going up, or 5000 to 1 going down, so new entries keep
            // arriving at one end of the tree.
            int32_t key = reversed ? 5000 - i : i;
            ASSERT_EQ(add(key, dataFor(key, 12)), kIxOk);
        }
        ASSERT_EQ(ixFlush(&f), kIxOk);
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteThrough), kIxOk);
        int32_t expected = reversed ? 5000 : 4999;
        for (ixStatus st = ixLast(&f, 2, nullptr, 0); st == kIxOk; st = ixPrevious(&f, 2, nullptr, 0))
            ASSERT_EQ(currentKey(), expected--);
        // The walk leaves the expected key one below the smallest: 0 when the keys were 5000 to 1,
        // -1 when they were 0 to 4999. Any other value means that the walk ended early.
        EXPECT_EQ(expected, reversed ? 0 : -1);
        closeAndVerify();
        qwsys::fileDelete(path);
    }
}

// The same records in a big-endian and a little-endian file: each reads back
// on this machine, and only the numbers' byte order differs between them.
TEST_F(StressTest, FilesOfEitherByteOrderReadBack) {
    std::string files[2];
    int i = 0;
    for (int order : {kIxBigEndian, kIxLittleEndian}) {
        create(kBankKeys, order);
        // The multiplied key fills high and low bytes differently: 1 becomes 00 01 00 03, which
        // would read as 03 00 01 00 in the wrong order. A mix-up of byte orders thus shows in the
        // finds.
        for (int32_t key = 0; key < 300; ++key) ASSERT_EQ(add(key * 65536 + 3, dataFor(key, 50)), kIxOk);
        for (int16_t word = 1; word <= 20; ++word) {
            ASSERT_EQ(ixNewRecordNumber(&f), kIxOk);
            ASSERT_EQ(ixAdd(&f, 5, &word, f.recordNumber, "keyword", 7), kIxOk);
        }
        // The bank's keys must be given again, as the default set describes key number 5 as an
        // int32 and here it is an int16.
        reopen(kBankKeys);
        for (int32_t key = 0; key < 300; ++key) {
            std::string data;
            ASSERT_EQ(find(key * 65536 + 3, &data), kIxOtherRecord);
            ASSERT_EQ(data, dataFor(key, 50));
        }
        int16_t word = 0;
        for (ixStatus st = ixFirst(&f, 5, nullptr, 0); st == kIxOk; st = ixNext(&f, 5, nullptr, 0)) {
            int16_t got;
            // The key is handed back in the machine's own byte order whichever order the file has,
            // so a plain copy of two bytes is enough.
            std::memcpy(&got, f.key, 2);
            ASSERT_EQ(got, ++word);
        }
        EXPECT_EQ(word, 20);
        closeAndVerify();
        files[i++] = bytes();
        qwsys::fileDelete(path);
    }
    ASSERT_EQ(files[0].size(), files[1].size());
    // The word at offset 8 is the number 1 in the file's own byte order. The length 4 is given
    // because the text contains zero bytes.
    EXPECT_EQ(files[0].substr(8, 4), std::string("\0\0\0\1", 4));
    EXPECT_EQ(files[1].substr(8, 4), std::string("\1\0\0\0", 4));
}

// A big-endian file put together byte by byte from the format's tables.
TEST_F(StressTest, AHandMadeBigEndianFileIsRead) {
    // One block for the header and ten for the nodes, matching the node count put at offset 52.
    std::string file(11 * kIxBlockSize, '\0');
    auto put = [&](size_t at, std::initializer_list<int> bytes) {
        for (int b : bytes) file[at++] = char(b);
    };
    put(0, {0, 0, 0, 5});       // change counter
    put(4, {0, 0, 0, 'V'});
    put(8, {0, 0, 0, 1});       // big-endian
    put(16, {0, 0, 0, 'A'});
    put(20, {0, 0, 0, 'L'});
    put(24, {0, 0, 0, 'I'});
    put(28, {0, 0, 0, 1});      // levels
    put(32, {0, 0, 0, 'D'});
    put(36, {0, 0, 0, 1});      // high-water mark
    put(40, {0, 0, 0, 'A'});
    put(44, {0, 0, 0, 9});      // serial
    put(48, {0, 0, 0, 'T'});
    put(52, {0, 0, 0, 10});     // nodes
    put(56, {0, 0, 0, '1'});
    put(60, {0xff, 0xff, 0xff, 0xff});
    put(192 + 2, {5});          // key number 2: int32
    put(192 + 20, {2});
    put(344, {0xff, 0xff, 0xff, 0xff});
    // Node 0: a leaf with two records of key number 2.
    const size_t n = kIxBlockSize;
    put(n + 4, {0xff, 0xff, 0xff, 0xff});
    put(n + 8, {0xff, 0xff, 0xff, 0xff});
    // The number of entries in the node; they lie one after the other from offset 18.
    put(n + 14, {0, 2});
    put(n + 16, {0x03, 0xd6});  // 982 free: 1006 - 13 - 11
    // The first byte is the entry's length without itself: 12 for 13 bytes in all. Then come the
    // key number, the segment (0, marked last), record 7, key 00 00 01 02 = 258 and the data.
    put(n + 18, {12, 2, 0x80, 0, 0, 0, 7, 0, 0, 1, 2, 'h', 'i'});
    // Starts at 18 + 13 = 31. Without data the entry is 11 bytes long; it holds record 8 under key
    // 259.
    put(n + 31, {10, 2, 0x80, 0, 0, 0, 8, 0, 0, 1, 3});
    qwtest::writeFile(path, file);
    const ixKeyDesc keys[] = {{2, kIxKeyLong, nullptr}, {0, 0, nullptr}};
    ASSERT_EQ(ixOpen(&f, path, 'E', kIxAccessReadWrite, keys), kIxOk);
    std::string data;
    ASSERT_EQ(find(258, &data), kIxOtherRecord);
    EXPECT_EQ(f.recordNumber, 7);
    EXPECT_EQ(data, "hi");
    ASSERT_EQ(ixNext(&f, 2, nullptr, 0), kIxOk);
    EXPECT_EQ(currentKey(), 259);
    EXPECT_EQ(f.recordNumber, 8);
    ASSERT_EQ(ixNewRecordNumber(&f), kIxOk);
    // The 9 stored at offset 44 is itself the next number to be given, one above the highest
    // record in the leaf.
    EXPECT_EQ(f.recordNumber, 9);
    closeAndVerify();
}

}  // namespace
