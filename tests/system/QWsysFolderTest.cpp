/*
 * Checks that directoryCreate makes a new folder, accepts an existing one with its contents
 * untouched, and fails with a matching lastError when a file holds the name or the parent is
 * missing.
 */
#include "system/QWsysFolder.h"

#include <gtest/gtest.h>

#include <string>

#include "system/QWsysFile.h"
#include "tests/support/QWtestSupport.h"

namespace {

TEST(SysFolder, MakesAFolderOrTakesTheOneThere) {
    qwtest::TempDir dir;
    const std::string folder = dir.file("made");
    EXPECT_TRUE(qwsys::directoryCreate(folder));
    qwtest::writeFile(folder + "/inside", "kept");
    EXPECT_TRUE(qwsys::directoryCreate(folder)) << "an existing folder is used as it is";
    EXPECT_EQ(qwtest::readFile(folder + "/inside"), "kept");

    qwtest::writeFile(dir.file("plain"), "a file");
    EXPECT_FALSE(qwsys::directoryCreate(dir.file("plain")));
    EXPECT_EQ(qwsys::lastError(), qwsys::kErrFileExists);
    EXPECT_EQ(qwtest::readFile(dir.file("plain")), "a file");

    // Only the last path part is ever made: "missing" does not exist, so "deeper" has no parent.
    EXPECT_FALSE(qwsys::directoryCreate(dir.file("missing/deeper")));
    EXPECT_EQ(qwsys::lastError(), qwsys::kErrPathNotFound);
}

}  // namespace
