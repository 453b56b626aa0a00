/*
 * Runs the lzw compress and expand commands on files in a temporary directory and judges them by
 * exit code, error text and the files left behind. A round trip must give back the exact input
 * bytes, while damaged or missing input must exit with 1 and leave the output path as it was. Each
 * test has its own directory, so files of one cannot affect the checks of the other.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/QWtestSupport.h"

namespace {

TEST(LzwTool, CompressesAndExpandsWholeFiles) {
    qwtest::TempDir dir;
    std::string text;
    for (int i = 0; i < 400; ++i) text += "Which of the following is correct? (" + std::to_string(i % 7) + ")\r";
    qwtest::writeFile(dir.file("piece.txt"), text);

    auto packed = qwtest::runQwtool({"lzw", "compress", dir.file("piece.txt"), dir.file("piece.lzw")});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    std::string stream = qwtest::readFile(dir.file("piece.lzw"));
    // 400 lines of 39 bytes make 15600 bytes, so the stream has to stay under 3900.
    EXPECT_LT(stream.size(), text.size() / 4);

    auto back = qwtest::runQwtool({"lzw", "expand", dir.file("piece.lzw"), dir.file("piece.out")});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(qwtest::readFile(dir.file("piece.out")), text);

    qwtest::writeFile(dir.file("empty"), "");
    ASSERT_EQ(qwtest::runQwtool({"lzw", "compress", dir.file("empty"), dir.file("empty.lzw")}).exitCode, 0);
    // The explicit length 3 keeps the final zero byte; read as a plain C string the literal would
    // end after two.
    EXPECT_EQ(qwtest::readFile(dir.file("empty.lzw")), std::string("\x80\x40\x00", 3));
}

TEST(LzwTool, ADamagedStreamWritesNothing) {
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("cut.lzw"), std::string("\x20\xC0", 2));
    auto r = qwtest::runQwtool({"lzw", "expand", dir.file("cut.lzw"), dir.file("out")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));

    auto missing = qwtest::runQwtool({"lzw", "expand", dir.file("nope"), dir.file("out")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));

    // A stream damaged past the first piece the command hands on leaves a
    // file already there as it was, and nothing beside it.
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "Which cell " + std::to_string(i) + " is correct?\r";
    qwtest::writeFile(dir.file("long.txt"), text);
    ASSERT_EQ(qwtest::runQwtool({"lzw", "compress", dir.file("long.txt"), dir.file("long.lzw")}).exitCode, 0);
    const std::string stream = qwtest::readFile(dir.file("long.lzw"));
    // Only the last ten bytes go, so the damage lies behind nearly all of the roughly 1.1 MB of
    // text.
    qwtest::writeFile(dir.file("long-cut.lzw"), stream.substr(0, stream.size() - 10));
    qwtest::writeFile(dir.file("kept"), "a teacher's file");
    auto cut = qwtest::runQwtool({"lzw", "expand", dir.file("long-cut.lzw"), dir.file("kept")});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.err.find("damaged"), std::string::npos) << cut.err;
    EXPECT_EQ(qwtest::readFile(dir.file("kept")), "a teacher's file");
    EXPECT_FALSE(std::filesystem::exists(dir.file("kept.part")));
    // The uncut stream then replaces the same existing file, which must hold the new text alone.
    ASSERT_EQ(qwtest::runQwtool({"lzw", "expand", dir.file("long.lzw"), dir.file("kept")}).exitCode, 0);
    EXPECT_EQ(qwtest::readFile(dir.file("kept")), text);
}


}  // namespace
