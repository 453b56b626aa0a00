// The bank information dialog on a bank of its own: what it shows, the row
// it hides, and a header written only when a byte of it changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/createModifyQuestBankDlg.h"
#include "bank/QWbankHeader.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "system/QWsysFile.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWstringIds.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/support/QWtestSupport.h"
#include "tests/support/QWbankEdits.h"

namespace {

using qwapptest::ModalHook;
using qwapptest::ResourceFile;

class BankDialog : public ::testing::Test {
protected:
    void SetUp() override {
        gk::start();
        path_ = dir_.file("info");
        QWqBank b(nullptr);
        b.setDefaults();
        QWeditHeader(b, [&](QWbankHeader& h) { h.bankTitle.set("Chemistry"); });
        QWeditHeader(b, [&](QWbankHeader& h) { h.bankAuthor.set("A. Lavoisier"); });
        QWeditHeader(b, [&](QWbankHeader& h) { h.bankPublisher.set("Paris\rFrance"); });
        ASSERT_TRUE(b.create(path_));
        data_ = path_;
        ASSERT_TRUE(bank_.open(data_, QWbankOpen::Quiet));
    }
    void TearDown() override { bank_.close(); }

    // Runs the dialog; the hook acts on it while it is open.
    int run(bool isNew, const std::function<void(GkDialog&)>& act) {
        ModalHook hook([&](GkWindow* w) {
            auto* d = gkCast<GkDialog>(w);
            ASSERT_NE(d, nullptr);
            act(*d);
            if (GkNotifier::notifier().inModal(d)) d->endModal(0);
        });
        createModifyQuestBankDlg dialog(bank_, isNew ? QWcreateOrModify::kCreate : QWcreateOrModify::kModify);
        return dialog.run();
    }
    static void set(GkDialog& d, const char* name, const std::string& text) {
        GkWindow* w = d.findChildByName(name);
        ASSERT_NE(w, nullptr) << name;
        gk::setText(*w, text);
    }
    static void ok(GkDialog& d) { gk::click(*gkCast<GkPushButton>(d.findChildByName("okButton"))); }

    ResourceFile file_;
    qwtest::MessageRecorder messages_;
    qwtest::TempDir dir_;
    std::string path_, data_;
    QWqBank bank_{nullptr};
};

TEST_F(BankDialog, ModifyShowsTheHeaderAndWritesNothingUnchanged) {
    bank_.close();
    const std::string before = qwtest::readFile(data_);
    ASSERT_TRUE(bank_.open(data_, QWbankOpen::Quiet));
    std::string title, publisher, caption;
    EXPECT_EQ(run(false,
                  [&](GkDialog& d) {
                      caption = gk::text(d);
                      title = gk::text(*d.findChildByName("qBankEditLine"));
                      publisher = gk::text(*d.findChildByName("publisherEditBox"));
                      ok(d);
                  }),
              1);
    EXPECT_EQ(caption, "Edit Question Bank");
    EXPECT_EQ(title, "Chemistry");
    EXPECT_EQ(publisher, "Paris\r\nFrance");
    bank_.close();
    EXPECT_EQ(qwtest::readFile(data_), before);
    EXPECT_TRUE(messages_.ids().empty());
}

TEST_F(BankDialog, AChangedFieldIsWrittenAtOnceWithItsLineBreaksAsCR) {
    EXPECT_EQ(run(false,
                  [&](GkDialog& d) {
                      set(d, "authorEditLine", "M. Curie");
                      set(d, "publisherEditBox", "Warsaw\r\nPoland\r\n");
                      ok(d);
                  }),
              1);
    // On disk before the bank closes.
    const std::string bytes = qwtest::readFile(data_);
    ASSERT_GE(bytes.size(), static_cast<size_t>(kBankHeaderSize));
    const QWbankHeader h = QWdecodeBankHeader(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EQ(h.bankAuthor.str(), "M. Curie");
    EXPECT_EQ(h.bankPublisher.str(), "Warsaw\rPoland\r");
    EXPECT_EQ(h.bankTitle.str(), "Chemistry");
}

// A field over its limit keeps the dialog open with 259, the first in the
// order title, author, publisher; the publisher's line breaks count as the
// two characters the field shows.
TEST_F(BankDialog, ATextOverItsLimitKeepsTheDialogOpen) {
    struct Case {
        std::string title, publisher, length, limit;
    };
    for (const Case& c : {Case{std::string(90, 'q'), std::string(190, 'p'), "90", "79"},
                          Case{"Chemistry", std::string(100, 'p') + "\r\n" + std::string(82, 'p'), "184", "183"}}) {
        messages_.clear();
        bool open = false;
        EXPECT_EQ(run(false,
                      [&](GkDialog& d) {
                          set(d, "qBankEditLine", c.title);
                          set(d, "publisherEditBox", c.publisher);
                          ok(d);
                          open = GkNotifier::notifier().inModal(&d);
                      }),
                  0);
        EXPECT_TRUE(open);
        ASSERT_EQ(messages_.ids(), std::vector<int>{kMsgFieldTooLong});
        EXPECT_EQ(messages_.messages()[0].params[0], c.length);
        EXPECT_EQ(messages_.messages()[0].params[1], c.limit);
        EXPECT_EQ(bank_.header().bankTitle.str(), "Chemistry");
    }
}

// The publisher row and the answer location (its caption and note too: no
// caption stands without its control) are hidden, and the dialog is
// shortened to the publisher notes, its buttons moved up with it.
TEST_F(BankDialog, TheHiddenRowsAreTakenOffTheDialog) {
    GkRectangle layout, layoutOk, layoutNotes;
    {
        QWDialog plain(nullptr);
        ASSERT_TRUE(plain.loadLayoutByName("createModifyTestBankDlog", nullptr));
        layout = gk::frame(plain);
        layoutOk = gk::frame(*plain.findChildByName("okButton"));
        layoutNotes = gk::frame(*plain.findChildByName("publisherEditBox"));
    }
    GkRectangle shown, shownOk;
    bool hidden = true;
    std::string title, caption;
    run(true, [&](GkDialog& d) {
        shown = gk::frame(d);
        shownOk = gk::frame(*d.findChildByName("okButton"));
        for (const char* name : {"NZpubURLtext", "NZpubURLsuffix", "NZpubCodeText", "NZpubURL", "NZpubCode",
                                 "answerLocComboBox", "answerLocText", "defExpAnsTbox"})
            hidden = hidden && d.findChildByName(name)->hidden();
        title = gk::text(*d.findChildByName("qBankEditLine"));
        caption = gk::text(d);
    });
    EXPECT_TRUE(hidden);
    const int shift = layoutOk.top - (layoutNotes.bottom + createModifyQuestBankDlg::kButtonGap);
    EXPECT_GT(shift, 60);
    // Shown, the frame has the window's border as well.
    EXPECT_EQ(shown.height() - shown.width(), layout.height() - shift - layout.width());
    EXPECT_EQ(shownOk.top, layoutOk.top - shift);
    // A new bank's dialog starts empty.
    EXPECT_EQ(caption, "New Question Bank");
    EXPECT_EQ(title, "");
}

// A header that cannot be written is reported with its error, not passed
// over as stored.
TEST_F(BankDialog, AFailedWriteIsReported) {
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
    EXPECT_EQ(run(false,
                  [&](GkDialog& d) {
                      set(d, "authorEditLine", "M. Curie");
                      ok(d);
                  }),
              1);
    qwsys::fileFaults::reset();
    ASSERT_EQ(messages_.ids(), std::vector<int>{kMsgBankWriteFailed});
    // The error with its cause beneath it: the layer's status and the system's error.
    const std::string& text = messages_.messages()[0].text;
    EXPECT_EQ(text.rfind("Error " + std::to_string(bank_.status()) + " (", 0), 0u) << text;
    EXPECT_NE(text.find("system error"), std::string::npos) << text;
    EXPECT_NE(text.find(") occurred while writing the Question Bank."), std::string::npos) << text;
    EXPECT_NE(bank_.status(), 0);
}

}  // namespace
