// An item the disk would not store: each editor tells the teacher why, with
// the system's reason, and keeps what was typed, so that Save stores it
// once the disk has room.  Transcripts of qwtool app with every write
// failing as on a full disk (`disk full`), then with room again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWsmallDisk.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwapptest::hasText;

class EditorStoreFailure : public ::testing::Test {
protected:
    // Each case gets a bank and a test of its own.
    void SetUp() override {
        const std::string n = std::to_string(++banks_);
        bank_ = dir_.file("bank" + n);
        qwtest::filledBank(bank_, 1, 4, 2, 2, "Disk");
        test_ = dir_.file("exam" + n);
        ASSERT_EQ(qwtest::runQwtool({"test", "create", test_, bank_}).exitCode, 0);
    }

    qwtest::ProcessResult app(const std::string& script, const std::string& file) {
        return qwtest::runAppScript(dir_.file("script" + std::to_string(++scripts_)), script, {file});
    }

    qwtest::TempDir dir_;
    std::string bank_;
    std::string test_;
    int scripts_ = 0;
    int banks_ = 0;
};

TEST_F(EditorStoreFailure, TheTeacherIsToldWhyAndTheTextStaysToBeStoredOnceThereIsRoom) {
    struct Case {
        const char* window;
        bool onTest;          // the test open (the header editors), else the bank alone
        const char* store;    // how the teacher stores on the full disk
        const char* message;  // what tells it: the bank's 455, the test's 192
        const char* stored;   // what the teacher's text reads back from
    };
    const Case cases[] = {
        // Next asks 144 first; Yes stores.
        {"question", false, "button 3\nanswer yes\n", "message 455 \"Error ", "question"},
        {"figure", false, "button 3\nanswer yes\n", "message 455 \"Error ", "figure"},
        // The header editors' Save button.
        {"page1", true, "button 2\n", "message 192 \"Error ", "header"},
        {"section", true, "button 2\n", "message 192 \"Error ", "header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        SetUp();
        const std::string file = c.onTest ? test_ + ".tst" : bank_ + ".1";
        const std::string editor = std::string("editor ") + c.window;
        // The bank's items are closed with it: File > Close Question Bank
        // stores first, is refused as the store is, and says why too.
        const std::string close = c.onTest ? "" : "menu File/Close Question Bank\nanswer yes\nanswer ok\nshow\n";
        const qwtest::ProcessResult r = app(std::string("open ") + c.window + "\nwait 300\ntype Kept text \n" +
                                                "disk full\n" + c.store + "answer ok\nshow\n" + close +
                                                "disk room\nbutton 2\nwait 300\n",
                                            file);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        // Told once for each store, with the system's reason.
        size_t told = 0;
        for (size_t at = r.out.find(c.message); at != std::string::npos; at = r.out.find(c.message, at + 1)) ++told;
        EXPECT_EQ(told, c.onTest ? 1u : 2u) << r.out;
        EXPECT_TRUE(hasText(r.out, "system error 112")) << r.out;
        // The item stays shown, its text unsaved.
        const size_t shown = r.out.find(editor + " item ");
        ASSERT_NE(shown, std::string::npos) << r.out;
        const std::string number = r.out.substr(shown + editor.size() + 6, r.out.find(' ', shown + editor.size() + 6) - shown - editor.size() - 6);
        EXPECT_FALSE(hasText(r.out, " modified 0")) << r.out;
        EXPECT_TRUE(hasText(r.out, "\"Kept text ")) << r.out;
        // Save with room stored it.
        std::string back;
        if (std::string(c.stored) == "header") {
            const qwtest::ProcessResult again = app(std::string("open ") + c.window + "\nwait 300\nshow\n", file);
            back = again.out;
        } else {
            std::vector<std::string> args{"question", "text", bank_, "1", number};
            if (std::string(c.stored) == "figure") args.push_back("--figure");
            back = qwtest::runQwtool(args).out;
        }
        EXPECT_TRUE(hasText(back, "Kept text ")) << back;
        const qwtest::ProcessResult verified = qwtest::runQwtool({"bank", "verify", bank_});
        EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    }
}

}  // namespace

// The same on a real full disk (a small tmpfs filled to the last byte):
// the question is refused with the system's reason and stays shown, and
// the bank holds what it held (the block the body took at the file's end
// is lost to it, never handed out twice).
TEST(EditorOnAFullDisk, AQuestionTheDiskHasNoRoomForIsToldAndStaysShown) {
    qwtest::TempDir dir;
    qwtest::SmallDisk disk(dir.file("disk"), 2048);
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const std::string bank = disk.file("bank");
    qwtest::filledBank(bank, 1, 4, 2, 2, "Full");
    // The bank's records, after the data file's size.
    const auto records = [&] {
        const std::string d = qwtest::runQwtool({"bank", "dump", bank}).out;
        return d.substr(d.find('\n'));
    };
    const std::string before = records();
    ASSERT_TRUE(disk.fill());
    const qwtest::ProcessResult r = qwtest::runAppScript(
        dir.file("script"),
        "open question\nbutton 4\nbutton 3\nwait 300\nmenu Question/Essay\nwait 300\ntype Kept text \n"
        "button 2\nanswer ok\nshow\n",
        {bank + ".1"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(hasText(r.out, "message 455 \"Error ")) << r.out;
    EXPECT_TRUE(hasText(r.out, "system error 112: ")) << r.out;
    EXPECT_TRUE(hasText(r.out, "editor question item 5 chapter 1 modified 1")) << r.out;
    EXPECT_TRUE(hasText(r.out, "\"Kept text ")) << r.out;
    disk.makeRoom();
    const qwtest::ProcessResult verified = qwtest::runQwtool({"bank", "verify", bank});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    EXPECT_EQ(records(), before);
}
