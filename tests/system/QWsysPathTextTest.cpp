// File and folder names in any script: the file layer takes the system's
// UTF-8 as it is, and path text keeps any name inside Windows-1252 text.
#include <gtest/gtest.h>

#include <string>

#include "system/QWsysFile.h"
#include "system/QWsysFolder.h"
#include "system/QWsysText.h"
#include "tests/support/QWtestSupport.h"

namespace {

// Names in several scripts, in UTF-8 as the system holds them.
const char* const kNames[] = {
    "Документы", "考试题库", "Café", "Ελληνικά", "😀 emoji", "plain", "mixed Caf\xC3\xA9 Ж",
};

TEST(SysPathText, FilesAndFoldersInAnyScriptAreMadeOpenedAndFound) {
    qwtest::TempDir dir;
    for (const char* name : kNames) {
        const std::string folder = dir.file(name);
        ASSERT_TRUE(qwsys::directoryCreate(folder)) << name << ": " << qwsys::lastErrorText();
        const std::string file = folder + "/" + name + ".1";
        qwsys::FileHandle f = qwsys::fileCreateNew(file, qwsys::kAccessReadWrite);
        ASSERT_NE(f, nullptr) << name << ": system error " << qwsys::lastError();
        uint32_t written = 0;
        EXPECT_TRUE(qwsys::fileWrite(f, "kept", 4, &written));
        EXPECT_TRUE(qwsys::fileClose(f));
        EXPECT_TRUE(qwsys::fileExists(file)) << name;
        EXPECT_EQ(qwtest::readFile(file), "kept") << "the system holds the name as given: " << name;
        EXPECT_TRUE(qwsys::fileRename(file, folder + "/renamed"));
        EXPECT_TRUE(qwsys::fileSameFile(folder + "/renamed", folder + "/./renamed"));
        EXPECT_TRUE(qwsys::fileDelete(folder + "/renamed"));
    }
}

TEST(SysPathText, EveryNameComesBackExactlyAndOldTextReadsAsBefore) {
    for (const char* name : kNames) {
        const std::string text = qwsys::pathToText(name);
        EXPECT_EQ(qwsys::textToUtf8(text), name);
    }
    // A name inside Windows-1252 is its plain text, as every name stored before.
    EXPECT_EQ(qwsys::pathToText("/home/t/Caf\xC3\xA9"), "/home/t/Caf\xE9");
    EXPECT_TRUE(qwsys::pathIsPlainText("/home/t/Caf\xC3\xA9"));
    EXPECT_FALSE(qwsys::pathIsPlainText("/home/t/Документы"));
    EXPECT_EQ(qwsys::textToUtf8("C:\\BANKS\\Caf\xE9\x80"), "C:\\BANKS\\Caf\xC3\xA9\xE2\x82\xAC");
    // Bytes that are no UTF-8, and the marks' own characters, come back too.
    for (std::string odd : {std::string("latin1 \xE9 name"), std::string("ends \xD0"), std::string("\xC2\x81\xC2\x8D"),
                            std::string("\x81 and \x8D")}) {
        EXPECT_EQ(qwsys::textToUtf8(qwsys::pathToText(odd)), odd);
        EXPECT_FALSE(qwsys::pathIsPlainText(odd));
    }
    // A lone mark in plain text is its own character.
    EXPECT_EQ(qwsys::textToUtf8("a\x81"), "a\xC2\x81");
}

}  // namespace
