/*
 * Checks how a browser command line is built and split, then how a web page is opened through
 * programs started from the PATH. The run tests put shell scripts in a temporary folder at the
 * head of the PATH, call openWebPage, and read back the file a script wrote. PATH and BROWSER
 * belong to the whole process, so the fixture saves them before each test and restores them
 * afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/QWwebLink.h"
#include "tests/support/QWtestSupport.h"

namespace {

TEST(WebLink, CommandLineCutAtThePlaceholder) {
    EXPECT_EQ(QWbrowserCommandLine("browser", "http://a.b/"), "browser http://a.b/");
    // The cut falls at the quote before %1; the blank already there and the one added with the
    // address make two.
    EXPECT_EQ(QWbrowserCommandLine("\"/opt/web/browser\" -nohome \"%1\"", "http://a.b/"),
              "\"/opt/web/browser\" -nohome  http://a.b/");
    // What follows the placeholder is dropped, here --new.
    EXPECT_EQ(QWbrowserCommandLine("browser %1 --new", "x"), "browser  x");
}

TEST(WebLink, SplitKeepsQuotedBlanks) {
    auto w = QWsplitCommandLine("\"/opt/my browser/run\" -a  b");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], "/opt/my browser/run");
    EXPECT_EQ(w[1], "-a");
    EXPECT_EQ(w[2], "b");
}

// A fake opener and a fake browser on the PATH record what they were given.
class WebLinkRun : public ::testing::Test {
protected:
    void SetUp() override {
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        const char* b = std::getenv("BROWSER");
        // Kept apart from the value, so that an unset BROWSER is unset again rather than left
        // empty.
        hadBrowser_ = b != nullptr;
        if (b) oldBrowser_ = b;
        // The old PATH stays behind the folder because the scripts may need system programs such
        // as sleep.
        setenv("PATH", (dir_.path() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        if (hadBrowser_) setenv("BROWSER", oldBrowser_.c_str(), 1);
        else unsetenv("BROWSER");
    }
    void script(const std::string& name, const std::string& body) {
        std::string p = dir_.file(name);
        qwtest::writeFile(p, "#!/bin/sh\n" + body + "\n");
        chmod(p.c_str(), 0755);
    }
    qwtest::TempDir dir_;
    std::string oldPath_, oldBrowser_;
    bool hadBrowser_ = false;
};

TEST_F(WebLinkRun, OpenerFirst) {
    script("xdg-open", "printf '%s' \"$1\" > '" + dir_.file("opened") + "'");
    // The blank, semicolon and $(x) must arrive as one argument, neither split nor expanded by a
    // shell.
    EXPECT_EQ(openWebPage("http://example.org/a b;$(x)"), 0);
    EXPECT_EQ(qwtest::readFileOnceWritten(dir_.file("opened")), "http://example.org/a b;$(x)");
}

TEST_F(WebLinkRun, BrowserWhenTheOpenerFails) {
    script("xdg-open", "exit 3");
    script("fakebrowser", "printf '%s|%s' \"$1\" \"$2\" > '" + dir_.file("browsed") + "'");
    setenv("BROWSER", "fakebrowser --new \"%1\"", 1);
    EXPECT_EQ(openWebPage("http://example.org/"), 0);
    EXPECT_EQ(qwtest::readFileOnceWritten(dir_.file("browsed")), "--new|http://example.org/");
}

// Neither the opener nor a browser can be started (the PATH holds neither).
TEST_F(WebLinkRun, NothingToStart) {
    setenv("PATH", dir_.path().c_str(), 1);
    unsetenv("BROWSER");
    EXPECT_EQ(openWebPage("http://example.org/"), 2);
    setenv("BROWSER", "no-such-browser-here", 1);
    EXPECT_EQ(openWebPage("http://example.org/"), 2);
}

// Where the desktop has no opener of its own, the opener runs the browser
// and waits for it: the program does not wait for the opener.
TEST_F(WebLinkRun, AnOpenerThatRunsTheBrowserDoesNotHoldUpTheProgram) {
    script("xdg-open", "sleep 3; printf '%s' \"$1\" > '" + dir_.file("opened") + "'");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(openWebPage("http://example.org/"), 0);
    // The opener sleeps 3 seconds, so a return within 1 shows that nobody waited for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(qwtest::readFile(dir_.file("opened")).empty());
}

}  // namespace
