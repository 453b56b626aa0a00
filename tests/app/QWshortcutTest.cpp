/*
 * Builds Windows shell links byte by byte in memory and checks how they are parsed and resolved to
 * a file that exists. A test fills a LinkSpec, makeLink turns it into bytes, and these go either
 * straight to QWparseShellLink or into a .lnk file in a temporary folder for resolveShortcut.
 * Where a link carries a Windows path that cannot exist here, the expected target shows which
 * fallback was taken. The last test needs no link bytes: it follows symbolic links of the file
 * system.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/QWshortcut.h"
#include "tests/support/QWtestSupport.h"

namespace {

// Low byte first whatever the host's byte order: 0x1234 is stored as 34 12.
void put16(std::string& b, uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

struct LinkSpec {
    std::string localBase;  // empty: no volume path
    // Ends both the local and the network path, so one suffix serves either base.
    std::string suffix;
    std::string share;      // empty: no network path
    std::string relative;   // empty: none
    bool unicode = true;
    bool idList = true;
};

// A shell link as the shell writes one: header, an item list, link info and
// the counted strings.
std::string makeLink(const LinkSpec& s) {
    std::string b;
    put32(b, 0x4C);
    const uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    b.append(reinterpret_cast<const char*>(clsid), 16);
    // These bits announce the optional blocks, so their conditions must match the ones that write
    // the blocks below; otherwise a reader takes one block for another.
    uint32_t flags = 0x2 | (s.idList ? 0x1 : 0) | (s.relative.empty() ? 0 : 0x8) | (s.unicode ? 0x80 : 0);
    put32(b, flags);
    // 24 bytes are written so far, so 52 zeros fill the header to its fixed 76.
    b.append(76 - b.size(), '\0');  // attributes, times, size, icon, show, hot key, reserved
    if (s.idList) {
        put16(b, 6);
        // The explicit length matters: the bytes contain zeros, at which a plain C string append
        // would stop.
        b.append("\x04\x00\xAA\xBB\x00\x00", 6);  // one item, then the terminator
    }
    // Link info: 28-byte header, volume id, local base, network link, suffix.
    std::string volume;
    put32(volume, 16);
    put32(volume, 3);
    put32(volume, 0x1234);
    put32(volume, 16);  // label offset: the empty label below
    volume.push_back('\0');
    std::string network;
    if (!s.share.empty()) {
        put32(network, static_cast<uint32_t>(20 + s.share.size() + 1));
        put32(network, 0);
        put32(network, 20);
        put32(network, 0);
        put32(network, 0x20000);
        network += s.share;
        network.push_back('\0');
    }
    uint32_t flagsInfo = (s.localBase.empty() ? 0 : 1) | (s.share.empty() ? 0 : 2);
    uint32_t volumeOffset = 28;
    // Offsets count from the start of the link info. The volume block is 17 bytes, so the local
    // base starts at 28 + 17 = 45.
    uint32_t localOffset = volumeOffset + static_cast<uint32_t>(volume.size());
    // The 1 is the closing zero byte, which is written even for an empty local base, so the later
    // offsets hold in either case.
    uint32_t networkOffset = localOffset + static_cast<uint32_t>(s.localBase.size() + 1);
    uint32_t suffixOffset = networkOffset + static_cast<uint32_t>(network.size());
    uint32_t size = suffixOffset + static_cast<uint32_t>(s.suffix.size() + 1);
    put32(b, size);
    put32(b, 28);
    put32(b, flagsInfo);
    put32(b, volumeOffset);
    // An absent path gets offset 0, in step with its cleared bit in flagsInfo.
    put32(b, s.localBase.empty() ? 0 : localOffset);
    put32(b, s.share.empty() ? 0 : networkOffset);
    put32(b, suffixOffset);
    b += volume;
    b += s.localBase;
    b.push_back('\0');
    b += network;
    b += s.suffix;
    b.push_back('\0');
    if (!s.relative.empty()) {
        // UTF-16 of a link's Unicode strings: the characters of UTF-8 text.
        std::u16string wide;
        for (size_t i = 0; i < s.relative.size();) {
            const auto lead = static_cast<unsigned char>(s.relative[i]);
            // Bytes per character, from the lead byte. Text must be valid UTF-8 of at most three
            // bytes a character; without the Unicode flag each byte passes through unchanged.
            const int n = !s.unicode || lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
            char16_t c = n == 1 ? lead : n == 2 ? (lead & 0x1F) : (lead & 0x0F);
            // Each further byte adds six bits: D0 94 gives 0x10, then 0x10 << 6 | 0x14 = 0x414.
            for (int k = 1; k < n; ++k) c = static_cast<char16_t>(c << 6 | (s.relative[i + k] & 0x3F));
            wide.push_back(c);
            i += n;
        }
        // The count is in characters, not bytes, and no terminator follows the string.
        put16(b, static_cast<uint16_t>(wide.size()));
        for (char16_t c : wide) {
            b.push_back(static_cast<char>(c & 0xFF));
            if (s.unicode) b.push_back(static_cast<char>(c >> 8));
        }
    }
    put32(b, 0);  // no extra data
    return b;
}

TEST(Shortcut, ResolvesToItsLocalTarget) {
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("Econ.1"), "bank");
    LinkSpec s;
    // A real path of this system, so the link's local path itself exists and no fallback is
    // needed.
    s.localBase = dir.path() + "/";
    s.suffix = "Econ.1";
    qwtest::writeFile(dir.file("Econ.lnk"), makeLink(s));
    std::string target = "stale";
    EXPECT_EQ(resolveShortcut(dir.file("Econ.lnk"), target), kShortcutOk);
    EXPECT_EQ(target, dir.file("Econ.1"));
}

// A target in a folder named in another script, by the link's Unicode
// relative path: the path as the system names it, and the program given the
// link on its command line opens the bank there.
TEST(Shortcut, ATargetInAFolderOfAnyScriptIsFoundAndOpened) {
    qwtest::TempDir dir;
    std::filesystem::create_directory(dir.file("Документы"));
    qwtest::filledBank(dir.file("Документы/生物学"), 1, 2, 1);
    LinkSpec s;
    s.localBase = "C:\\Courses\\";
    s.suffix = "Bio.1";
    // The file name differs from the suffix Bio.1, so only the relative path can lead to the bank.
    // Its backslashes and leading dot must be gone from the result.
    s.relative = ".\\Документы\\生物学.1";
    qwtest::writeFile(dir.file("Bio.lnk"), makeLink(s));
    std::string target;
    EXPECT_EQ(resolveShortcut(dir.file("Bio.lnk"), target), kShortcutOk);
    EXPECT_EQ(target, dir.file("Документы/生物学.1"));
    const qwtest::ProcessResult r = qwtest::runAppScript(dir.file("script"), "menu File/Exit\n", {dir.file("Bio.lnk")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(qwtest::has(r.out + r.err, "message ")) << "the bank opened without a word";
}

TEST(Shortcut, WindowsPathFallsBackToRelativeThenToTheNameBesideTheLink) {
    qwtest::TempDir dir;
    std::filesystem::create_directory(dir.file("tests"));
    qwtest::writeFile(dir.file("tests/Exam1.tst"), "test");
    LinkSpec s;
    // No such drive path exists here, and Exam1.tst is not beside the link either, which leaves
    // the relative path.
    s.localBase = "C:\\Courses\\";
    s.suffix = "Exam1.tst";
    s.relative = ".\\tests\\Exam1.tst";
    qwtest::writeFile(dir.file("Exam.lnk"), makeLink(s));
    std::string target;
    EXPECT_EQ(resolveShortcut(dir.file("Exam.lnk"), target), kShortcutOk);
    EXPECT_EQ(target, dir.file("tests/Exam1.tst"));

    LinkSpec moved;
    moved.localBase = "D:\\Old\\";
    moved.suffix = "Bio.1";
    moved.unicode = false;
    // Without the item list the link info follows the header directly, at byte 76 instead of 84.
    moved.idList = false;
    qwtest::writeFile(dir.file("Bio.1"), "bank");
    qwtest::writeFile(dir.file("Bio.lnk"), makeLink(moved));
    // The target still holds the first link's result, so it has to be replaced.
    EXPECT_EQ(resolveShortcut(dir.file("Bio.lnk"), target), kShortcutOk);
    EXPECT_EQ(target, dir.file("Bio.1"));
}

TEST(Shortcut, NetworkPathIsPreferredAndParsed) {
    LinkSpec s;
    s.localBase = "C:\\x\\";
    // The share has no closing backslash, unlike the local base, yet the expected network path has
    // one before the suffix: joining must supply it.
    s.share = "\\\\server\\share";
    s.suffix = "Econ.1";
    QWshellLinkTarget t;
    ASSERT_TRUE(QWparseShellLink(makeLink(s), t));
    EXPECT_EQ(t.localPath, "C:\\x\\Econ.1");
    EXPECT_EQ(t.networkPath, "\\\\server\\share\\Econ.1");
}

TEST(Shortcut, FailuresLeaveTheResultEmpty) {
    qwtest::TempDir dir;
    std::string target = "stale";
    EXPECT_EQ(resolveShortcut(dir.file("missing.lnk"), target), kShortcutNotFound);
    EXPECT_TRUE(target.empty());

    qwtest::writeFile(dir.file("text.lnk"), "not a link at all, just some words");
    EXPECT_EQ(resolveShortcut(dir.file("text.lnk"), target), kShortcutBadFormat);

    LinkSpec s;
    s.localBase = "C:\\nowhere\\";
    s.suffix = "gone.1";
    // A well-formed link whose file is neither at its path nor beside it, which is reported apart
    // from a bad format.
    qwtest::writeFile(dir.file("gone.lnk"), makeLink(s));
    EXPECT_EQ(resolveShortcut(dir.file("gone.lnk"), target), kShortcutNoTarget);
    EXPECT_TRUE(target.empty());
}

TEST(Shortcut, DamagedLinksAreRefusedAtEveryCut) {
    LinkSpec s;
    s.localBase = "C:\\Banks\\";
    s.suffix = "Econ.1";
    s.relative = "Econ.1";
    std::string whole = makeLink(s);
    QWshellLinkTarget t;
    ASSERT_TRUE(QWparseShellLink(whole, t));
    // Every truncation before the trailing terminator block fails cleanly.
    for (size_t n = 0; n + 4 < whole.size(); ++n) EXPECT_FALSE(QWparseShellLink(whole.substr(0, n), t)) << n;
    // Offsets and sizes that point outside.
    std::string bad = whole;
    // 76 header bytes and 8 of item list put the link info at 84. The two bytes make its size
    // 65535, far beyond the link's end.
    bad[76 + 8 + 0] = '\xFF';  // link info size
    bad[76 + 8 + 1] = '\xFF';
    EXPECT_FALSE(QWparseShellLink(bad, t));
    bad = whole;
    // The local base offset lies 16 bytes into the info. 0x70 is 112, while this info is only 62
    // bytes long.
    bad[76 + 8 + 16] = '\x70';  // local base offset beyond the info
    EXPECT_FALSE(QWparseShellLink(bad, t));
}

TEST(Shortcut, SymbolicLinksAreFollowed) {
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("Econ.1"), "bank");
    ASSERT_EQ(symlink(dir.file("Econ.1").c_str(), dir.file("link.1").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("link.1").c_str(), dir.file("chain.1").c_str()), 0);
    // Both steps of the chain are followed. The expected path is canonical because the temporary
    // folder may itself be reached through a link.
    EXPECT_EQ(QWfollowSymbolicLink(dir.file("chain.1")), std::filesystem::canonical(dir.file("Econ.1")).string());
    // A path that is not a link comes back as given.
    EXPECT_EQ(QWfollowSymbolicLink(dir.file("Econ.1")), dir.file("Econ.1"));
}

}  // namespace
