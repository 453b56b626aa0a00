/*
 * Checks the block file that holds resources, both through its calls and by looking at the bytes
 * on disk. A test usually builds a file with make(), then reads it with readAll() or damages it
 * with patch() and expects a certain status. The offsets rest on one layout: a 98-byte file
 * header, then blocks of 535 bytes, each with a 35-byte header and 500 data bytes. Block 0 starts
 * the directory, and -3 as the next block ends a chain. Patches are made only while the file is
 * closed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "resources/GkBlockFile.h"
#include "tests/support/QWtestSupport.h"

namespace {

constexpr int64_t kBlock = 535;
// Offset of block n in the file: block 0 starts at 98, block 1 at 633.
int64_t blockStart(int n) {
    return 98 + n * kBlock;
}

class BlockFileTest : public ::testing::Test {
protected:
    // Must stay declared before path, whose initialiser asks it for a file name.
    qwtest::TempDir dir;
    std::string path = dir.file("test.vrf");

    // Creates a file holding the given resources (name, class, bytes).
    void make(const std::vector<std::tuple<std::string, std::string, std::string>>& resources) {
        GkBlockFile f(path);
        f.setFileType(3000003);
        // A fixed time keeps the bytes the same from run to run; it comes back as the timeStamp of
        // the directory entries.
        f.setFixedTime(1000);
        // A failing ASSERT leaves only make(); the test that called it goes on.
        ASSERT_TRUE(f.open(GkBlockFile::kCreate));
        for (auto& [name, cls, bytes] : resources) {
            ASSERT_TRUE(f.seekResource(GkBlockFileDirItem(name, cls)));
            ASSERT_EQ(f.write(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
        }
        ASSERT_TRUE(f.close());
    }

    std::string readAll(GkBlockFile& f, const std::string& name, const std::string& cls = "") {
        // In a file open for writing, seekResource() creates what it does not find, so a missing
        // resource then reads as an empty string and not as this marker.
        if (!f.seekResource(GkBlockFileDirItem(name, cls))) return "<missing>";
        std::string out;
        // 97 does not divide the 500 data bytes of a block, so longer resources are also read in
        // pieces that span two blocks.
        char buf[97];
        uint32_t n;
        while ((n = f.read(buf, sizeof buf)) > 0) out.append(buf, n);
        return out;
    }

    std::string bytes() { return qwtest::readFile(path); }
    void patch(int64_t at, const std::string& text) {
        std::string b = bytes();
        // Replaces as many bytes as the text has, so nothing behind it moves. A field must
        // therefore be given in its full width, blanks included.
        b.replace(static_cast<size_t>(at), text.size(), text);
        qwtest::writeFile(path, b);
    }
    int openStatus(int mode = GkBlockFile::kRead) {
        GkBlockFile f(path);
        bool ok = f.open(mode);
        // Taken before close(), so that it is the status open() left.
        int s = f.status();
        if (ok) f.close();
        return ok ? 0 : s;
    }
};

// Builds the 35 bytes in front of a block's data. The block number stands at offset 2, the used
// count at 13 and the next block at 24, each ten wide; the patches below rely on these offsets.
std::string blockHeader(long n, long used, long next) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "\n!% 10ld % 10ld %10ld\n", n, used, next);
    return buf;
}

}  // namespace

TEST_F(BlockFileTest, FreshFileIsHeaderAndEmptyDirectoryBlock) {
    make({});
    std::string b = bytes();
    ASSERT_EQ(b.size(), 98u + 535u);
    EXPECT_EQ(b.substr(0, 25), std::string(9, ' ') + "2" + std::string(4, ' ') + "3000003 4b\n");
    EXPECT_EQ(b.substr(25, 51), "Resource GkBlockFile\n" + std::string(29, ' ') + "\n");
    EXPECT_EQ(b.substr(76, 22), "       500         -3\n");
    // Even an empty directory uses one byte, a newline; blanks fill the other 499.
    EXPECT_EQ(b.substr(98, 35), blockHeader(0, 1, -3));
    EXPECT_EQ(b.substr(133), "\n" + std::string(499, ' '));
}

TEST_F(BlockFileTest, HeaderChecksumVersionAndNewlineAreChecked) {
    make({{"a", "GkString", "x"}});
    std::string good = bytes();
    // Byte 9 is the version digit. Both version and checksum are wrong now, and the checksum is
    // the one reported.
    patch(9, "3");  // version 3, checksum now wrong
    EXPECT_EQ(openStatus(), GkBlockFile::kStatusBadChecksum);

    qwtest::writeFile(path, good);
    patch(9, "3");
    // The digit went up by one, and so does the checksum, from 4b to 4c. With that in order the
    // version itself is refused.
    patch(22, "4c");  // checksum of the changed line
    EXPECT_EQ(openStatus(), GkBlockFile::kStatusBadVersion);

    qwtest::writeFile(path, good);
    // Byte 24 is the newline that ends the first header line.
    patch(24, " ");
    EXPECT_EQ(openStatus(), GkBlockFile::kStatusNoNewline);

    qwtest::writeFile(path, good);
    // The 23 characters cover bytes 25 to 47, within the 51 of the signature, so the block size at
    // byte 76 stays as it was.
    patch(25, "Something else entirely");
    EXPECT_EQ(openStatus(), 0) << "the signature is not compared";
}

TEST_F(BlockFileTest, ResourcesRoundTripAcrossBlocks) {
    std::string big(1234, '\0');
    // Multiples of 7 run through all 256 byte values before they repeat, so NUL and newline are
    // among the data. The 1234 bytes fill two blocks and 234 bytes of a third.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    make({{"one", "GkString", "hello"}, {"two", "GkBitMap", big}, {"three", "", "no class"}});
    GkBlockFile f(path);
    ASSERT_TRUE(f.open(GkBlockFile::kRead));
    EXPECT_EQ(readAll(f, "one"), "hello");
    EXPECT_EQ(readAll(f, "two", "GkBitMap"), big);
    EXPECT_EQ(readAll(f, "three"), "no class");
    ASSERT_EQ(f.directory().size(), 3u);
    EXPECT_EQ(f.directory()[1].className, "GkBitMap");
    EXPECT_EQ(f.directory()[1].timeStamp, 1000u);
}

// A file opened for reading only is read whole when it opens: what is on
// disk afterwards does not change what it reads, while a file opened for
// writing reads the disk.
TEST_F(BlockFileTest, AFileOpenedForReadingIsReadWholeWhenItOpens) {
    std::string big(1234, 'b');
    make({{"one", "GkString", "hello"}, {"two", "GkBitMap", big}});
    const std::string original = bytes();
    GkBlockFile f(path);
    ASSERT_TRUE(f.open(GkBlockFile::kRead));
    // Blanks of the same length wipe out block headers and data alike, so a read that went to the
    // disk could not give the old contents.
    qwtest::writeFile(path, std::string(original.size(), ' '));
    EXPECT_EQ(readAll(f, "two", "GkBitMap"), big);
    EXPECT_EQ(readAll(f, "one"), "hello");
    EXPECT_TRUE(f.close());

    qwtest::writeFile(path, original);
    GkBlockFile g(path);
    ASSERT_TRUE(g.open(GkBlockFile::kReadWrite));
    qwtest::writeFile(path, std::string(original.size(), ' '));
    EXPECT_NE(readAll(g, "two", "GkBitMap"), big);
}

// Lines come whole inside a block and across two or three, a line longer
// than the limit in pieces of the limit, the last one without its newline
// at the chain's end; bytes read between lines and the bytes left keep
// step.  A file read whole and one read from the disk read alike, and so
// does a reader that takes a line in place whenever it lies whole in the
// block loaded.
TEST_F(BlockFileTest, LinesAreReadAcrossBlocks) {
    // 1632 bytes in four blocks. The a's take bytes 6 to 500, so their last one lies in the second
    // block. The b's run from 502 to 1601; the first 600 end in the third block and the rest reach
    // into the fourth.
    const std::string text = "short\n" + std::string(495, 'a') + "\n" + std::string(1100, 'b') + "\n\nxyz" +
                             std::string(20, 'c') + "\ntail";
    make({{"lines", "GkString", text}});
    struct Step {
        int bytes;  // read() this many bytes, or else
        size_t max;  // readLine(max)
        std::string expected;
    };
    const std::vector<Step> steps{
        {0, 100, "short"},
        {0, 1000, std::string(495, 'a')},  // into the second block
        {0, 600, std::string(600, 'b')},   // cut at the limit
        {0, 600, std::string(500, 'b')},   // the rest, into the fourth block
        {0, 10, ""},                       // an empty line
        {3, 0, "xyz"},
        {0, 100, std::string(20, 'c')},
        {0, 100, "tail"},                  // the chain's end, no newline
        {0, 100, ""},
    };
    for (int mode : {GkBlockFile::kRead, GkBlockFile::kReadWrite})
        for (bool inPlace : {false, true}) {
            GkBlockFile f(path);
            ASSERT_TRUE(f.open(mode));
            ASSERT_TRUE(f.seekResource(GkBlockFileDirItem("lines", "")));
            // The test's own count of the bytes consumed, against which bytesLeft() is checked
            // after every step.
            size_t at = 0;
            int taken = 0, declined = 0;
            for (const Step& step : steps) {
                std::string got;
                std::string_view line;
                if (step.bytes > 0) {
                    got.resize(static_cast<size_t>(step.bytes));
                    EXPECT_EQ(f.read(got.data(), static_cast<uint32_t>(step.bytes)),
                              static_cast<uint32_t>(step.bytes));
                    at += got.size();
                    EXPECT_EQ(got, step.expected);
                    EXPECT_EQ(f.bytesLeft(), text.size() - at);
                    continue;
                }
                // A refusal must leave the position alone, since readLine() then has to deliver
                // the same line from its start.
                if (inPlace && f.lineInBlock(step.max, line)) {
                    // Copied at once, because the view points into the loaded block, which a later
                    // read may replace.
                    got = line;
                    ++taken;
                } else {
                    declined += inPlace;
                    got = f.readLine(step.max);
                }
                // A line shorter than the limit has also used up its newline, while a piece as
                // long as the limit has not. After "tail" there is no newline: 1628 + 4 + 1 is
                // 1633, which is held at the size, 1632.
                at = std::min(text.size(), at + got.size() + (got.size() < step.max ? 1 : 0));
                EXPECT_EQ(got, step.expected) << "mode " << mode << " in place " << inPlace << " at " << at;
                EXPECT_EQ(f.bytesLeft(), text.size() - at)
                    << "mode " << mode << " in place " << inPlace << " after \"" << step.expected << "\"";
            }
            if (inPlace) {
                EXPECT_GT(taken, 0);
                EXPECT_GT(declined, 0) << "lines across blocks and the chain's end are not in place";
            }
            EXPECT_EQ(f.getChar(), 0xFF);
            EXPECT_TRUE(f.close());
        }
}

TEST_F(BlockFileTest, LookupByClass) {
    make({{"r", "GkString", "string"}, {"r", "GkBitMap", "bitmap"}, {"plain", "", "plain"}});
    GkBlockFile f(path);
    // Open for writing, because the last lookup is to create an entry.
    ASSERT_TRUE(f.open(GkBlockFile::kReadWrite));
    EXPECT_EQ(readAll(f, "r"), "string") << "no class: the first entry of the name";
    EXPECT_EQ(readAll(f, "r", "GkBitMap"), "bitmap");
    size_t before = f.directory().size();
    // Looked up with a class, an entry stored without one does not match (a
    // new resource is created instead).
    EXPECT_EQ(readAll(f, "plain", "GkString"), "");
    EXPECT_EQ(f.directory().size(), before + 1);
}

TEST_F(BlockFileTest, NewResourceKeepsMarkUntilWritten) {
    make({});
    GkBlockFile f(path);
    ASSERT_TRUE(f.open(GkBlockFile::kReadWrite));
    ASSERT_TRUE(f.seekResource(GkBlockFileDirItem("fresh", "GkString")));
    // The number has to be fetched while the file is open; the block is then examined on disk.
    int block = f.currentBlock();
    f.close();
    std::string b = bytes();
    EXPECT_EQ(b.substr(static_cast<size_t>(blockStart(block)), 35), blockHeader(block, 0, -3));
    // The last of the 500 data bytes, at offset 534 of the block. A resource never written has
    // used count 0 and still carries the x there.
    EXPECT_EQ(b[static_cast<size_t>(blockStart(block) + kBlock - 1)], 'x');
}

TEST_F(BlockFileTest, ShorterRewriteFreesBlocksForReuse) {
    std::string big(1200, 'b');  // three blocks
    make({{"big", "GkString", big}});
    GkBlockFile f(path);
    ASSERT_TRUE(f.open(GkBlockFile::kReadWrite));
    ASSERT_TRUE(f.seekResource(GkBlockFileDirItem("big", "GkString")));
    int first = f.currentBlock();
    // Five bytes need only the first block, so the two behind it are released, and the nearer one
    // heads the free chain.
    ASSERT_EQ(f.write("small", 5), 5u);
    int freed = f.freeHead();
    EXPECT_EQ(freed, first + 1) << "the surplus chain goes on the free chain";
    // Measured after the blocks went free and before the new resource is made, so that growth by
    // the new one would show.
    int64_t size = static_cast<int64_t>(bytes().size());
    ASSERT_TRUE(f.seekResource(GkBlockFileDirItem("new", "GkString")));
    EXPECT_EQ(f.currentBlock(), freed) << "the most recently freed block is taken before the file grows";
    EXPECT_EQ(static_cast<int64_t>(bytes().size()), size);
    ASSERT_TRUE(f.close());
    ASSERT_TRUE(f.open(GkBlockFile::kRead));
    EXPECT_EQ(readAll(f, "big", "GkString"), "small");
}

TEST_F(BlockFileTest, BadNamesAreRefusedAndWriteNothing) {
    make({});
    std::string before = bytes();
    GkBlockFile f(path);
    ASSERT_TRUE(f.open(GkBlockFile::kReadWrite));
    // One character over the limit of 50, a newline, which would break the line-based directory,
    // and no name at all.
    for (const std::string& name : {std::string(51, 'n'), std::string("two\nlines"), std::string()}) {
        EXPECT_FALSE(f.seekResource(GkBlockFileDirItem(name, "GkString")));
        EXPECT_EQ(f.status(), GkBlockFile::kStatusBadName);
    }
    EXPECT_FALSE(f.seekResource(GkBlockFileDirItem("ok", std::string(51, 'c'))));
    f.close();
    // Compared after close(), so that neither the refusals nor the closing may have changed a
    // byte.
    EXPECT_EQ(bytes(), before);
}

TEST_F(BlockFileTest, ReadingPastTheEnd) {
    make({{"r", "GkString", "abc"}});
    GkBlockFile f(path);
    ASSERT_TRUE(f.open(GkBlockFile::kRead));
    ASSERT_TRUE(f.seekResource(GkBlockFileDirItem("r", "")));
    EXPECT_EQ(f.bytesLeft(), 3u);
    char buf[10];
    // Asking for more than there is gives a short count; only the next read, which gets nothing,
    // leaves a status.
    EXPECT_EQ(f.read(buf, 10), 3u);
    EXPECT_EQ(f.read(buf, 1), 0u);
    EXPECT_EQ(f.status(), GkBlockFile::kStatusNoCurrent);
    EXPECT_EQ(f.getChar(), 0xFF);
}

TEST_F(BlockFileTest, LongNamesAndBlanksInNamesSurviveTheDirectory) {
    std::string cls(50, 'C'), name(50, 'N');
    // Both names are at the limit of 50, and the blank at the end of the second name must not be
    // trimmed off.
    make({{name, cls, "first"}, {"a name with blanks ", "GkString", "second"}, {"last", "", "third"}});
    GkBlockFile f(path);
    ASSERT_TRUE(f.open(GkBlockFile::kRead));
    ASSERT_EQ(f.directory().size(), 3u) << "a 130-byte directory line loses no later entry";
    EXPECT_EQ(f.directory()[0].name, name);
    EXPECT_EQ(f.directory()[0].className, cls);
    EXPECT_EQ(f.directory()[1].name, "a name with blanks ");
    EXPECT_EQ(readAll(f, "last"), "third");
}

TEST_F(BlockFileTest, SetFileTypeRewritesTheHeader) {
    make({});
    GkBlockFile f(path);
    ASSERT_TRUE(f.open(GkBlockFile::kReadWrite));
    // Set on a file that is already open, unlike in make(), so the header on disk has to be
    // written anew.
    f.setFileType(42);
    f.close();
    ASSERT_TRUE(f.open(GkBlockFile::kRead));
    EXPECT_EQ(f.fileType(), 42);
}

// Damaged files: each is refused with status 10, never a crash or a hang.
TEST_F(BlockFileTest, DamagedFilesAreRefused) {
    std::string big(1200, 'z');
    make({{"r", "GkString", big}});
    const std::string good = bytes();
    // Directory line of "r": first block 1.
    const int64_t dirData = blockStart(0) + 35;
    struct Case {
        const char* what;
        int64_t at;
        std::string text;
        // The file header and the directory are checked by open(); the chain of a single resource
        // is checked only when that resource is looked up.
        bool atOpen;
    };
    const Case cases[] = {
        {"block size not 500", 76, "       400", true},
        {"free head outside the file", 87, "        77", true},
        {"class length over 50", dirData + 22, "   51", true},
        {"class length beyond the line", dirData + 22, "   40", true},
        {"first block outside the file", dirData, "        99", true},
        {"first block in the directory", dirData, "         0", true},
        {"directory used count over 500", blockStart(0) + 13, "       501", true},
        {"directory next outside the file", blockStart(0) + 24, "        50", true},
        {"resource used count negative", blockStart(1) + 13, "        -5", false},
        {"resource chain loops", blockStart(2) + 24, "         1", false},
        {"resource next outside the file", blockStart(1) + 24, "      1234", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the intact file, so that damage does not add up.
        qwtest::writeFile(path, good);
        patch(c.at, c.text);
        GkBlockFile f(path);
        bool opened = f.open(GkBlockFile::kReadWrite);
        if (c.atOpen) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(f.status(), GkBlockFile::kStatusIoError);
            continue;
        }
        ASSERT_TRUE(opened);
        // Although this mode creates missing resources, a damaged one must fail and not be
        // replaced by a new one. The loop 1, 2, 1 has to be noticed as well.
        EXPECT_FALSE(f.seekResource(GkBlockFileDirItem("r", "GkString")));
        EXPECT_EQ(f.status(), GkBlockFile::kStatusIoError);
    }
}

TEST_F(BlockFileTest, DirectoryLineLongerThanAnyEntryIsDamage) {
    make({{"r", "GkString", "x"}});
    // Replace the directory with one long line.
    std::string line(140, 'q');
    // 140 characters and the newline make 141 used bytes, while an entry with both names at their
    // limit takes 130.
    patch(blockStart(0) + 13, "       141");
    patch(blockStart(0) + 35, line + "\n");
    EXPECT_EQ(openStatus(), GkBlockFile::kStatusIoError);
}

TEST_F(BlockFileTest, LoopingFreeChainIsDamage) {
    std::string big(1200, 'z');
    make({{"r", "GkString", big}});
    {
        // The inner scope ends with the file closed, before its bytes are patched.
        GkBlockFile f(path);
        ASSERT_TRUE(f.open(GkBlockFile::kReadWrite));
        ASSERT_TRUE(f.seekResource(GkBlockFileDirItem("r", "GkString")));
        ASSERT_EQ(f.write("s", 1), 1u);  // blocks 2 and 3 go free
        ASSERT_TRUE(f.close());
    }
    // Shows that the free chain 2, 3 is accepted as it stands, so the failure below comes from the
    // patch.
    EXPECT_EQ(openStatus(), 0);
    patch(blockStart(3) + 24, "         2");  // 3 -> 2 -> 3 ...
    EXPECT_EQ(openStatus(GkBlockFile::kReadWrite), GkBlockFile::kStatusIoError);
}

TEST_F(BlockFileTest, TruncatedFilesAreRefused) {
    make({{"r", "GkString", std::string(700, 'r')}});
    const std::string good = bytes();
    // The file has 98 + 3 * 535 = 1703 bytes. The cuts fall in the file header, right behind it,
    // in the directory block, in block 1 and, at 1503, in block 2. That last cut loses only
    // filler, as the 200 used bytes end at 1403, but a block has to be there in full.
    for (size_t cut : {size_t(0), size_t(50), size_t(97), size_t(98), size_t(120), size_t(700), good.size() - 200}) {
        SCOPED_TRACE(cut);
        qwtest::writeFile(path, good.substr(0, cut));
        GkBlockFile f(path);
        // Either open() or the lookup may notice the loss, but one of them must.
        if (!f.open(GkBlockFile::kRead)) {
            EXPECT_NE(f.status(), 0);
            continue;
        }
        EXPECT_FALSE(f.seekResource(GkBlockFileDirItem("r", "GkString")));
    }
}

TEST_F(BlockFileTest, OpenFailures) {
    GkBlockFile f(dir.file("missing.vrf"));
    EXPECT_FALSE(f.open(GkBlockFile::kRead));
    EXPECT_EQ(f.status(), GkBlockFile::kStatusOpenFailed);
    // The mode is judged before the file is looked for, or the missing file would give the open
    // failure again. Each failing call replaces the status of the one before.
    EXPECT_FALSE(f.open(7));
    EXPECT_EQ(f.status(), GkBlockFile::kStatusBadMode);
    EXPECT_FALSE(f.seekResource(GkBlockFileDirItem("r", "")));
    EXPECT_EQ(f.status(), GkBlockFile::kStatusNotOpen);
}
