/*
 * Loads dialogs from the built resource file and checks the services their common class gives
 * them: refusing unknown layouts, checking typed fields, ending on Cancel and fitting lists. The
 * field tests share one loaded dialog; they put text in its chapter title line, call a check, and
 * compare the return value, the recorded message and the output variable. A refused text must
 * leave that variable as it was. The last test stores the quick start choice in a resource file,
 * so it works on a copy.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkRscArchiver.h"
#include "resources/GkTextControls.h"
#include "dialogs/QWDialog.h"
#include "resources/QWstringIds.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

using qwapptest::ResourceFile;

// SetUp runs after the members are built, so the resource path and the recorder are in place when
// the layout loads. If loading fails, the ASSERT keeps the test body from running on a dialog
// without its field.
class LoadedDialog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dialog_.loadLayoutByName("createModifyChapterDlog", nullptr)); }
    // A field whose layout allows 79 characters.
    GkWindow* field() { return dialog_.findChildByName("chapTitleEditLine"); }
    void type(const std::string& text) { gk::setText(*field(), text); }

    ResourceFile file_;
    qwtest::MessageRecorder messages_;
    QWDialog dialog_{nullptr};
};

TEST(Dialog, MissingLayoutShows198) {
    ResourceFile file;
    qwtest::MessageRecorder messages;
    QWDialog d(nullptr);
    // Here the file is good but lacks the name; below, the path is moved to a file that does not
    // exist and the layout is asked for by number. Each failed load records its own message.
    EXPECT_FALSE(d.loadLayoutByName("noSuchDlog", nullptr));
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgResourceFileMissing});
    qwtest::TempDir dir;
    QWsetResourceFilePath(dir.file("QW630.vrf"));
    QWDialog other(nullptr);
    EXPECT_FALSE(other.loadLayout(630 + 128, 0, nullptr));
    EXPECT_EQ(messages.ids(), (std::vector<int>{kMsgResourceFileMissing, kMsgResourceFileMissing}));
}

TEST_F(LoadedDialog, PlacedAndItsEditLinesKnowTheirDialog) {
    EXPECT_TRUE(gk::realized(dialog_));
    EXPECT_EQ(field()->className(), std::string("QWEditLine"));
    auto* line = static_cast<QWEditLine*>(field());
    // The call reports the focus directly, and the dialog must then name this line as its current
    // one.
    line->noteFocus();
    EXPECT_EQ(dialog_.currentEditField(), line);
}

// Every layout's bitmap buttons wear the faces the resource file keeps for
// them, whichever dialog loads the layout.
TEST(Dialog, BitmapButtonsOfALoadedLayoutWearTheirFaces) {
    ResourceFile file;
    qwtest::MessageRecorder messages;
    QWDialog d(nullptr);
    ASSERT_TRUE(d.loadLayoutByName("printQbankDlog", nullptr));
    // Counted so that the test cannot pass by finding no button with a face name; buttons without
    // one are skipped.
    int buttons = 0;
    for (const auto& child : d.children()) {
        auto* b = gkCast<GkBitMapButton>(child.get());
        if (b == nullptr || b->faceName().empty()) continue;
        ++buttons;
        EXPECT_NE(b->face(), nullptr) << b->faceName();
    }
    EXPECT_GT(buttons, 0);
}

// min, max and value are in thousandths. low and high are the limits as the message words them,
// 10000 as 10.0 but zero as a plain 0; they stay empty for accepted text.
struct ThousandthsCase {
    const char* text;
    int32_t min, max;
    int decimals;
    bool ok;
    int32_t value;
    const char* low;
    const char* high;
};

TEST_F(LoadedDialog, ThousandthsChecks) {
    // Blanks are ignored and empty text counts as 0. 2.5555 fails for its fourth decimal; 12.55
    // would be 12550 and in range, but one decimal is allowed. 0.2 is 200, under 250, and 4.001 is
    // 4001, over 4000. The last text is too large for 32 bits and must be refused, not wrapped
    // round.
    const ThousandthsCase cases[] = {
        {"2.5", 0, 10000, 3, true, 2500, "", ""},
        {"2.5555", 0, 10000, 3, false, 0, "0", "10.0"},
        {" - 1.5", -3000, 3000, 3, true, -1500, "", ""},
        {"1e3", 0, 10000, 3, false, 0, "0", "10.0"},
        {"", 0, 4000, 3, true, 0, "", ""},
        {"0.2", 250, 3500, 3, false, 0, "0.25", "3.5"},
        {"4.001", 0, 4000, 3, false, 0, "0", "4.0"},
        {"12.55", 10000, 800000, 1, false, 0, "10.0", "800.0"},
        {"1.2.3", 0, 10000, 3, false, 0, "0", "10.0"},
        {"99999999999", 0, 2000, 3, false, 0, "0", "2.0"},
    };
    for (const auto& c : cases) {
        messages_.clear();
        type(c.text);
        // No accepted case gives -1, so this value shows whether a refused text left v alone.
        int32_t v = -1;
        EXPECT_EQ(dialog_.checkThousandths(field(), v, c.min, c.max, c.decimals), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_TRUE(messages_.ids().empty());
        } else {
            ASSERT_EQ(messages_.ids(), std::vector<int>{kMsgValueOutOfRange}) << c.text;
            const auto& p = messages_.messages()[0].params;
            EXPECT_EQ(p[0], c.low) << c.text;
            EXPECT_EQ(p[1], c.high) << c.text;
            EXPECT_EQ(p[2], c.text);
            EXPECT_EQ(v, -1);
        }
    }
}

TEST_F(LoadedDialog, ShortRangeAndThousandthsShort) {
    struct {
        const char* text;
        bool ok;
        // 65537 is the case for narrowing: cut to 16 bits it would be 1 and pass the range 0 to
        // 999, so the range must be checked on the full number. A lone minus counts as 0, while a
        // minus after the digit is refused.
        int16_t value;
    } cases[] = {{"12 3", true, 123}, {"65537", false, 0}, {"1000", false, 0}, {"-", true, 0}, {"3-", false, 0}};
    for (auto c : cases) {
        messages_.clear();
        type(c.text);
        int16_t v = -9;
        EXPECT_EQ(dialog_.checkShortRange(field(), v, 0, 999), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -9);
        if (!c.ok) {
            ASSERT_EQ(messages_.ids(), std::vector<int>{kMsgValueOutOfRange});
            EXPECT_EQ(messages_.messages()[0].params[1], "999");
        }
    }
    // 0.200 is 200, below 250, so the margin keeps its 777; 1.5 is 1500 and replaces it.
    int16_t margin = 777;
    type("0.200");
    EXPECT_FALSE(dialog_.checkThousandthsShort(field(), margin, 250, 3500));
    EXPECT_EQ(margin, 777);
    type("1.5");
    EXPECT_TRUE(dialog_.checkThousandthsShort(field(), margin, 250, 3500));
    EXPECT_EQ(margin, 1500);
}

TEST_F(LoadedDialog, TextLength) {
    // Ten bytes hold the nine characters of the limit and the ending null.
    char dest[10] = "old";
    type("123456789");
    EXPECT_TRUE(dialog_.checkTextLength(field(), 9, dest));
    EXPECT_STREQ(dest, "123456789");
    type("1234567890");
    EXPECT_FALSE(dialog_.checkTextLength(field(), 9, dest));
    ASSERT_EQ(messages_.ids(), std::vector<int>{kMsgFieldTooLong});
    EXPECT_EQ(messages_.messages()[0].params[0], "10");
    EXPECT_EQ(messages_.messages()[0].params[1], "9");
    EXPECT_STREQ(dest, "123456789");
    int first = -1, last = -1;
    gk::textSelection(*gkCast<GkEditBox>(field()), first, last);
    // The selection starts at index 9, the first character over the limit.
    EXPECT_EQ(first, 9);

    // A field shorter than the limit bounds the text too.
    char small[4] = "ab";
    // Four bytes hold three characters and the null, so five characters are refused although the
    // limit passed is 9; three fit exactly.
    type("12345");
    EXPECT_FALSE(dialog_.checkTextLength(field(), 9, small));
    EXPECT_STREQ(small, "ab");
    type("123");
    EXPECT_TRUE(dialog_.checkTextLength(field(), 9, small));
    EXPECT_STREQ(small, "123");
}

TEST_F(LoadedDialog, CancelEndsWithOutcomeZero) {
    auto* cancel = gkCast<GkPushButton>(dialog_.findChildByName("ButtonCancel"));
    ASSERT_NE(cancel, nullptr);
    // run() returns when the modal loop ends, so the click has to come from inside it, through the
    // hook.
    qwapptest::ModalHook hook([&](GkWindow*) { gk::click(*cancel); });
    EXPECT_EQ(dialog_.run(), 0);
}

TEST(Dialog, ListHeightFollowsItsEntries) {
    ResourceFile file;
    QWDialog d(nullptr);
    ASSERT_TRUE(d.loadLayoutByName("diffLevelAndKeyWordDlog", nullptr));
    auto* list = gkCast<GkListBox>(d.findChildByName("listBox"));
    ASSERT_NE(list, nullptr);
    // A row is the character height plus 3. The empty list still gets 4 rows, and 20 entries get
    // 12, so the height is bounded both ways.
    int row = gk::characterHeight(*list) + 3;
    d.fitListHeight(list);
    EXPECT_EQ(gk::frame(*list).height(), 4 * row);
    for (int i = 0; i < 20; ++i) gk::addEntry(*list, "entry");
    d.fitListHeight(list);
    EXPECT_EQ(gk::frame(*list).height(), 12 * row);
}

TEST(Dialog, QuickStartRecordWrittenAndRead) {
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("QW630.vrf"), qwtest::readFile(qwapptest::builtResourceFile()));
    ResourceFile file(dir.file("QW630.vrf"));
    // Each call opens the file afresh and closes it again, so the answer comes from what was
    // stored and not from an archiver kept open across the writes.
    auto skip = [] {
        GkRscArchiver ar;
        EXPECT_TRUE(openResourceFile(ar, 0));
        bool s = QWreadSkipQuickStart(ar);
        ar.close();
        return s;
    };
    EXPECT_FALSE(skip());
    EXPECT_TRUE(QWwriteSkipQuickStart(true));
    EXPECT_TRUE(skip());
    EXPECT_TRUE(QWwriteSkipQuickStart(false));
    EXPECT_FALSE(skip());
    // After the two writes the layouts must still pass the tool's check: storing the choice may
    // not damage the rest of the file.
    auto r = qwtest::runQwtool({"check-layouts", dir.file("QW630.vrf"),
                                std::string(QW_SOURCE_DIR) + "/resources/layouts/requiredControls.list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
