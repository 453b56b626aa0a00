// qwtool index dump and verify.
#include "tests/bank/index/ixTestHelpers.h"

using namespace ixtest;

namespace {

// Runs the command-line tool on real index files and checks its exit code and text. Each test but
// the last builds and closes an index first, then passes its path to the tool; one damages the
// bytes on disk in between.
class ToolTest : public IndexTest {
protected:
    void build() {
        create(kBankKeys);
        // At 11 bytes plus 30 of data an entry takes 41, so 24 fit a leaf's 1006 bytes and 100
        // need a second level.
        for (int32_t key = 0; key < 100; ++key) ASSERT_EQ(add(196608 + key, dataFor(key, 30)), kIxOk);
        // Key number 1 sorts before 2, so this record, added last, leads leaf 0. The literal is
        // split because "\x03a" would read as one hex escape.
        ASSERT_EQ(ixAdd(&f, 1, "\x40\x03" "a", 500, "chapter", 7), kIxOk);
        ASSERT_EQ(ixClose(&f), kIxOk);
    }
};

TEST_F(ToolTest, VerifyAcceptsASoundFile) {
    build();
    auto r = qwtest::runQwtool({"index", "verify", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("sound; 101 records"), std::string::npos) << r.out;
}

TEST_F(ToolTest, VerifyNamesTheFirstProblem) {
    build();
    std::string file = bytes();
    // Swap the keys of the first two int32 records in leaf 0 (after the chapter's).
    const size_t chapter = kIxBlockSize + 18;
    // An entry's first byte is its length without that byte, hence the + 1; an int32 key starts 7
    // bytes in.
    const size_t e1 = chapter + uint8_t(file[chapter]) + 1, e2 = e1 + uint8_t(file[e1]) + 1;
    for (int i = 0; i < 4; ++i) std::swap(file[e1 + 7 + size_t(i)], file[e2 + 7 + size_t(i)]);
    qwtest::writeFile(path, file);
    auto r = qwtest::runQwtool({"index", "verify", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("node 0 entry 2 is not above node 0 entry 1"), std::string::npos) << r.err;

    file = qwtest::readFile(path);
    // The keys are still swapped here, yet the complaint expected is about the length.
    file.resize(file.size() - kIxBlockSize);
    qwtest::writeFile(path, file);
    r = qwtest::runQwtool({"index", "verify", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("bytes;"), std::string::npos) << r.err;
}

TEST_F(ToolTest, DumpShowsTheHeaderAndEveryNode) {
    build();
    auto r = qwtest::runQwtool({"index", "dump", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("byte order big-endian"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("levels 2"), std::string::npos);
    EXPECT_NE(r.out.find("key types (others 0): 2:5 3:5 4:5 5:4 6:4 7:9 8:5 9:5 10:5 20:2"), std::string::npos);
    EXPECT_NE(r.out.find("node 0: leaf"), std::string::npos);
    EXPECT_NE(r.out.find("key 2 196608, record 1, segment 0 last, 30 data bytes"), std::string::npos);
    EXPECT_NE(r.out.find("key 1 \"@\\x03a\", record 500"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("level 1, leftmost child 0"), std::string::npos);
    // The file grows ahead of need, so nodes past the high-water mark exist without content.
    EXPECT_NE(r.out.find(": not yet used"), std::string::npos);
}

TEST_F(ToolTest, BadUseAndNonIndexFiles) {
    // Two whole blocks, so the content and not an odd length gives it away.
    qwtest::writeFile(path, std::string(2048, 'x'));
    auto r = qwtest::runQwtool({"index", "dump", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("not an index file"), std::string::npos) << r.err;
    EXPECT_EQ(qwtest::runQwtool({"index", "verify", dir.file("missing.i")}).exitCode, 1);
}

}  // namespace
