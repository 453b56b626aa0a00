// The Test to Disk dialog, the choice of the output file and the file's
// failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/printing/testToDiskDlg.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "system/QWsysFile.h"
#include "print/QWprintJob.h"
#include "print/QWtestToDisk.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/QWprogramResources.h"
#include "resources/QWstringIds.h"
#include "tests/print/QWtestToDiskFixture.h"
#include "tests/support/QWtestSupport.h"

namespace {

using printtest::DiskTest;

// Null is returned for a name the dialog does not have, so a caller can report the missing name
// instead of crashing on it.
GkExclusiveGroup* group(GkWindow& dialog, const char* name) {
    GkWindow* w = dialog.findChildByName(name);
    return w != nullptr ? gkCast<GkExclusiveGroup>(w) : nullptr;
}

// The index is the button's place in the group, from 0. The helper is void because ASSERT_NE needs
// that, and a failed assertion leaves only this helper: the calling hook goes on with its next
// click.
void clickMember(GkWindow& dialog, const char* name, int index) {
    GkExclusiveGroup* g = group(dialog, name);
    ASSERT_NE(g, nullptr) << name;
    gk::click(*gkCast<GkControl>(g->members()[static_cast<size_t>(index)]));
}

// Both flags are gathered so that a half-greyed group fails the test: with one member enabled and
// one greyed, all is false and any is true. The name must belong to a group in the dialog, as the
// result of group() is used at once.
bool membersEnabled(GkWindow& dialog, const char* name) {
    bool all = true, any = false;
    for (GkWindow* m : group(dialog, name)->members()) {
        all = all && m->enabled();
        any = any || m->enabled();
    }
    EXPECT_EQ(all, any) << name << ": some members greyed, some not";
    return all;
}

// Points the resource path at the built program's file for the length of a test and puts the old
// path back before the base class tears down, so later tests find the setting as it was.
class DiskDialogTest : public DiskTest {
protected:
    void SetUp() override {
        DiskTest::SetUp();
        // The dialog's layout comes from the program's built resource file.
        previousResources_ = QWresourceFilePath();
        QWsetResourceFilePath(std::string(QW_BINARY_DIR) + "/app/QW630.vrf");
    }
    void TearDown() override {
        QWsetResourceFilePath(previousResources_);
        DiskTest::TearDown();
    }

private:
    std::string previousResources_;
};

// The modal hook plays the user while run() is under way. The order and key are clicked first,
// then the tagged format to see both groups grey, then the format of the case. Greying must not
// lose the earlier choices, as the stored bytes are compared with them afterwards.
TEST_F(DiskDialogTest, TaggedTextGreysOrderAndKeyAndSaveStoresTheChoices) {
    struct Case {
        int format, order, key;  // key: the button, 0 with, 1 without
        uint8_t answerKey;
    } cases[] = {{kDiskTagged, 0, 1, 0}, {kDiskRtf, 1, 0, 1}, {kDiskPlainText, 2, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // 9 is no value that a case expects, so a byte the dialog failed to store would show up.
        uint8_t answerKey = 9, orderKind = 9, format = 9;
        bool greyedForTagged = false, enabledAgain = false;
        auto previous = GkNotifier::notifier().setModalHook([&](GkWindow* w) {
            // Work already queued gets its turn before the first click.
            GkNotifier::notifier().dispatchPending();
            clickMember(*w, "writeSeqRadioBtnGrp", c.order);
            clickMember(*w, "ansKeyRadioBtnGrp", c.key);
            // The format constant doubles as the button's index, so the test relies on the buttons
            // standing in the order of the constants.
            clickMember(*w, "formatRadioBtnGrp", kDiskTagged);
            greyedForTagged = !membersEnabled(*w, "writeSeqRadioBtnGrp") && !membersEnabled(*w, "ansKeyRadioBtnGrp");
            clickMember(*w, "formatRadioBtnGrp", c.format);
            enabledAgain = membersEnabled(*w, "writeSeqRadioBtnGrp") && membersEnabled(*w, "ansKeyRadioBtnGrp");
            gk::click(*gkCast<GkControl>(w->findChildByName("saveButton")));
        });
        int outcome = -1;
        {
            // The inner block ends the dialog's life before the hook is put back and the bytes are
            // compared.
            testToDiskDlg dialog(nullptr, &answerKey, &orderKind, &format);
            ASSERT_TRUE(dialog.loaded());
            outcome = dialog.run();
        }
        GkNotifier::notifier().setModalHook(std::move(previous));
        EXPECT_EQ(outcome, 1);
        EXPECT_TRUE(greyedForTagged);
        // For the tagged case the second format click changes nothing and both groups must stay
        // grey; for the other two they must come back.
        EXPECT_EQ(enabledAgain, c.format != kDiskTagged);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(orderKind, c.order);
        // The stored byte runs opposite to the button index: button 0 stores 1 and button 1 stores
        // 0.
        EXPECT_EQ(answerKey, c.answerKey);
    }
}

TEST_F(DiskDialogTest, CancelWritesNothingBack) {
    uint8_t answerKey = 9, orderKind = 9, format = 9;
    auto previous = GkNotifier::notifier().setModalHook([](GkWindow* w) {
        clickMember(*w, "formatRadioBtnGrp", kDiskRtf);
        gk::click(*gkCast<GkControl>(w->findChildByName("ButtonCancel")));
    });
    testToDiskDlg dialog(nullptr, &answerKey, &orderKind, &format);
    EXPECT_EQ(dialog.run(), 0);
    GkNotifier::notifier().setModalHook(std::move(previous));
    // Three untouched bytes of 9 add up to 27.
    EXPECT_EQ(answerKey + orderKind + format, 27);
}

// An extension that already matches is kept whatever its case, and another one is replaced. A dot
// in a folder name does not count, after either kind of slash, and a trailing dot is not doubled.
TEST_F(DiskDialogTest, TheChosenNameGetsItsExtension) {
    struct Case {
        const char* in;
        const char* extension;
        const char* out;
    } cases[] = {
        {"test", "txt", "test.txt"},         {"test.TXT", "txt", "test.TXT"},   {"test.doc", "txt", "test.txt"},
        {"test.txt", "rtf", "test.rtf"},     {"a.b/test", "rtf", "a.b/test.rtf"}, {"a.b\\t", "txt", "a.b\\t.txt"},
        {"test.", "txt", "test.txt"},        {"x.Rtf", "rtf", "x.Rtf"},
    };
    for (const Case& c : cases) EXPECT_EQ(QWwithExtension(c.in, c.extension), c.out) << c.in;
}

// The responder stands in for the file chooser and records each request. In these calls 206 brings
// the RTF title, filter and extension, and 205 the text ones.
TEST_F(DiskDialogTest, ChoosingAsksTitleFilterAndBeforeReplacing) {
    std::vector<GkFileRequest> requests;
    std::string answer = dir.file("out");
    // The answer is captured by reference, so changing it later changes the reply; once it is
    // empty the responder returns false, as a cancelled chooser does.
    auto previous = GkFileSelect::setResponder([&](const GkFileRequest& r, std::string& path) {
        requests.push_back(r);
        path = answer;
        return !answer.empty();
    });
    std::unique_ptr<QWdiskFile> file;
    std::string path;
    EXPECT_TRUE(QWchooseExportFile(file, path, 206, nullptr));
    EXPECT_EQ(path, dir.file("out.rtf"));
    ASSERT_NE(file, nullptr);
    // This content is what the replace checks below look for: still there after Cancel, gone after
    // OK.
    file->write("new");
    EXPECT_TRUE(file->close());
    file.reset();
    EXPECT_TRUE(QWchooseExportFile(file, path, 205, nullptr));
    EXPECT_EQ(path, dir.file("out.txt"));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].title, "Name the Test to RTF File");
    EXPECT_EQ(requests[0].filter, "Rich Text Format (*.rtf)|*.rtf");
    EXPECT_EQ(requests[0].flags, GkFileSelect::kSave);
    EXPECT_EQ(requests[1].title, "Name the Test to Disk File");
    EXPECT_EQ(requests[1].filter, "Quizwright Files (*.txt)|*.txt|All files (*.*)|*.*");
    file.reset();

    // An existing file: Cancel keeps it, OK replaces it.
    messages.clear();
    messages.answer(kAnswerCancel);
    EXPECT_FALSE(QWchooseExportFile(file, path, 206, nullptr));
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgReplaceFile});
    EXPECT_EQ(qwtest::readFile(dir.file("out.rtf")), "new");
    messages.clear();
    // No answer is set after the clear, so the message double's own default reply has to let the
    // replacement go on.
    EXPECT_TRUE(QWchooseExportFile(file, path, 206, nullptr));
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgReplaceFile});
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->close());
    // The new file was closed with nothing written, so an empty result shows that the old content
    // was really replaced.
    EXPECT_EQ(qwtest::readFile(dir.file("out.rtf")), "");

    // Cancel in the chooser.
    answer.clear();
    messages.clear();
    EXPECT_FALSE(QWchooseExportFile(file, path, 205, nullptr));
    EXPECT_TRUE(messages.ids().empty());
    GkFileSelect::setResponder(std::move(previous));
}

// The first half fails at creation and the second at writing. Both must give exactly one message,
// with the reason in words.
TEST_F(DiskDialogTest, AFileThatCannotBeCreatedOrWrittenIsToldOnce) {
    messages.clear();
    EXPECT_EQ(QWdiskFile::create(dir.file("missing/folder/out.txt")), nullptr);
    ASSERT_EQ(messages.ids(), std::vector<int>{kMsgDiskFileNotWritten});
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(messages.messages()[0].text.rfind("The file \"" + dir.file("missing/folder/out.txt") +
                                                "\" could not be written: The system cannot find the path "
                                                "specified.\nNothing of it was kept",
                                                0),
              0u)
        << messages.messages()[0].text;

    messages.clear();
    std::unique_ptr<QWdiskFile> file = QWdiskFile::create(dir.file("full.txt"));
    ASSERT_NE(file, nullptr);
    // Set after the file is created, so that the fault falls on writing its content and not on
    // creating it.
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
    file->write(std::string(100000, 'x'));
    // A write after the failure must be harmless and must not bring a second message; close() then
    // reports the failure.
    file->write("more");
    EXPECT_FALSE(file->close());
    qwsys::fileFaults::reset();
    EXPECT_TRUE(file->failed());
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgDiskFileNotWritten});
    EXPECT_NE(messages.messages()[0].text.find("full.txt\" could not be written: There is not enough space on the disk."),
              std::string::npos)
        << messages.messages()[0].text;
    EXPECT_FALSE(qwsys::fileExists(dir.file("full.txt"))) << "nothing that looks finished is left";
    // The folder is searched by name because the temporary file's full name is not known here.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << "left beside it: " << entry.path();
}

}  // namespace
