/*
 * Runs the qwtool program from outside and judges it by exit codes, messages and the files it
 * leaves. Streams put together by hand go through "doc roundtrip", which reads them and writes
 * them out again, and that output is then read again, dumped or sent through the LZW commands.
 * Damaged streams must fail without leaving an output file. The last test fills a whole bank and
 * reads its listing line by line. Each test works in a temporary directory of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/richtext/core/vlStoredStreams.h"
#include "tests/support/QWtestSupport.h"

namespace {

using namespace vlStoredTest;

const std::string kHeader = kStreamHeader;

TEST(DocTool, RoundtripWritesEveryKeyAndDumpListsTheRecords) {
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("in"), kHeader + record(2, block("Which is larger?\r") + "\x03", 0));
    auto first = qwtest::runQwtool({"doc", "roundtrip", dir.file("in"), dir.file("one")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    auto second = qwtest::runQwtool({"doc", "roundtrip", dir.file("one"), dir.file("two")});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // The hand-made input may differ from what the writer produces, so it is not compared. The
    // writer's own output is: reading and writing it again must change nothing.
    EXPECT_EQ(qwtest::readFile(dir.file("two")), qwtest::readFile(dir.file("one"))) << "write, read, write";

    auto dump = qwtest::runQwtool({"doc", "dump", dir.file("one")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // The 17 in the block text line is the 16 characters of the question plus its carriage return,
    // which the dump prints as a backslash and an r.
    const char* lines[] = {
        "FFFF stream header version 30002 length 6: 16:77AA\n",
        "0000 document header aux 0 length",
        "0001 text blocks aux 1",
        "0002 block text aux 0 length 22: [17 \"Which is larger?\\r\"]\n",
        "0004 style runs aux 2 length 9: 32:0 16:0 32:13 16:0\n",
        "0008 fonts aux 1",
        "0013 character settings aux 0",
        "0129 target links aux 1",
        "FFFE end version",
    };
    size_t at = 0;
    for (const char* line : lines) {
        // Each search starts where the previous match began, so the lines must appear in this
        // order, with other output allowed between them.
        size_t found = dump.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << dump.out;
        at = found;
    }
    EXPECT_EQ(dump.out.find("after the end record"), std::string::npos) << "the end record comes last";
}

TEST(DocTool, ThroughTheLzwCodecAndBack) {
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("in"), kHeader + record(2, block("text of a stored piece\r") + "\x03", 0));
    ASSERT_EQ(qwtest::runQwtool({"doc", "roundtrip", dir.file("in"), dir.file("doc")}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"lzw", "compress", dir.file("doc"), dir.file("lzw")}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"lzw", "expand", dir.file("lzw"), dir.file("back")}).exitCode, 0);
    ASSERT_EQ(qwtest::runQwtool({"doc", "roundtrip", dir.file("back"), dir.file("again")}).exitCode, 0);
    // Expanding gives back a document that is read and rewritten once more, so the comparison
    // covers a readable stream as well as equal bytes.
    EXPECT_EQ(qwtest::readFile(dir.file("again")), qwtest::readFile(dir.file("doc")));
}

TEST(DocTool, DamagedInputWritesNothing) {
    qwtest::TempDir dir;
    // The first case swaps the 20 header characters for a copy with a G among the hex digits and
    // keeps the rest. The second has a record but no stream header in front.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"bad header digits", "FFFF00000006000300G2" + kHeader.substr(20)},
        {"key 1 first", record(1, "\x02" "0\x03", 1)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        qwtest::writeFile(dir.file("bad"), c.bytes);
        auto r = qwtest::runQwtool({"doc", "roundtrip", dir.file("bad"), dir.file("out")});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        // All cases share one output path, so a file left by one case would also fail those after
        // it.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out"))) << c.name;
    }
    // The header takes 20 digits and 6 bytes of data, so the record with GG in its digits starts
    // at byte 26, the position the message must name.
    qwtest::writeFile(dir.file("bad"), kHeader + "0002000000GG00000000");
    auto dump = qwtest::runQwtool({"doc", "dump", dir.file("bad")});
    EXPECT_EQ(dump.exitCode, 1);
    EXPECT_NE(dump.err.find("damaged record header at byte 26"), std::string::npos) << dump.err;
    EXPECT_EQ(qwtest::runQwtool({"doc", "dump", dir.file("missing")}).exitCode, 1);
}

// A bank filled by the tool holds styled rich-text pieces made by the
// writer with the bank's key list and compressed; listing them reads each
// one back the way the question code loads it.
TEST(DocTool, BankPiecesGoThroughTheWholePath) {
    qwtest::TempDir dir;
    std::string bank = dir.file("b.1");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank}).exitCode, 0);
    auto fill = qwtest::runQwtool({"bank", "fill", bank, "--chapters", "1", "--questions", "16", "--figures", "2"});
    ASSERT_EQ(fill.exitCode, 0) << fill.err;
    EXPECT_EQ(qwtest::runQwtool({"bank", "verify", bank}).exitCode, 0);
    auto dump = qwtest::runQwtool({"bank", "dump", bank, "--pieces"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    int rich = 0, plain = 0, styled = 0;
    size_t at = 0;
    while ((at = dump.out.find("    piece ", at)) != std::string::npos) {
        size_t end = dump.out.find('\n', at);
        std::string line = dump.out.substr(at, end - at);
        // Continues from the end of this line, so each piece is counted once.
        at = end;
        EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
        if (line.find("rich text") != std::string::npos) {
            ++rich;
            EXPECT_NE(line.find(" bytes LZW -> "), std::string::npos) << line;
            EXPECT_NE(line.find(".\""), std::string::npos) << "the whole sentence came back: " << line;
            if (line.find("1 styles") == std::string::npos) ++styled;
        } else if (line.find("plain text") != std::string::npos) {
            ++plain;
        }
    }
    // Without a lower limit the checks in the loop would pass on a listing with no pieces at all.
    EXPECT_GT(rich, 10);
    EXPECT_EQ(styled, rich) << "every rich-text piece has formats of its own";
    EXPECT_GT(plain, 0);
}


}  // namespace
