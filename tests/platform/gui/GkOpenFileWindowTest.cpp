// The open-file window laid out from a table of controls: its own parts by
// their ids, the files and folders it lists, its double clicks and OK
// rules, the caller's hook, and a table it cannot be made from.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkOpenFileWindow.h"
#include "resources/GkBitMap.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "system/QWsysText.h"
#include "tests/support/QWtestSupport.h"

namespace {

using Kind = GkDialogItem::Kind;
using Outcome = GkOpenFileWindow::Outcome;
using Event = GkOpenFileWindow::Event;

constexpr int kExtraButton = 1040;
constexpr int kNotFound = 1520;

std::vector<GkDialogItem> table() {
    return {
        {1090, Kind::Text, "File &Name:", 7, 8, 76, 9, false},
        {1152, Kind::Edit, "", 7, 18, 90, 12, false},
        {1120, Kind::List, "", 7, 34, 90, 80, false},
        {1088, Kind::Text, "", 111, 20, 92, 9, false},
        {1121, Kind::List, "", 111, 34, 92, 80, false},
        {1136, Kind::Combo, "", 7, 121, 90, 57, true},
        {1137, Kind::Combo, "", 111, 121, 92, 57, false},
        {1, Kind::DefaultButton, "OK", 223, 19, 50, 14, false},
        {2, Kind::Button, "Cancel", 223, 39, 50, 14, false},
        {kExtraButton, Kind::Button, "&Other", 223, 59, 50, 14, false},
        {-1, Kind::Line, "", 5, 140, 270, 1, false},
    };
}

std::vector<std::string> entries(GkOpenFileWindow& w, int id) {
    std::vector<std::string> out;
    auto* list = gkCast<GkListBox>(w.item(id));
    for (int i = 0; list != nullptr && i < gk::entryCount(*list); ++i) out.push_back(gk::entryText(*list, i));
    return out;
}

int indexOf(GkOpenFileWindow& w, int id, const std::string& text) {
    const std::vector<std::string> all = entries(w, id);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == text) return static_cast<int>(i);
    return -1;
}

class OpenFileWindow : public ::testing::Test {
protected:
    OpenFileWindow() {
        std::filesystem::create_directory(dir_.file("sub"));
        for (const char* f : {"b.1", "A.1", "c.tst", ".hidden.1", "notes.txt", "sub/inner.1"})
            qwtest::writeFile(dir_.file(f), "x");
        std::filesystem::create_directory(dir_.file("Zed"));
        std::filesystem::create_directory(dir_.file(".secret"));
        request_.name = "chooser";
        request_.title = "Pick";
        request_.width = 280;
        request_.height = 150;
        request_.items = table();
        request_.filters = {{"Bank", "*.1"}, {"Test", "*.tst"}};
        request_.defaultExtension = "1";
        request_.notFoundMessage = kNotFound;
        request_.hook = [this](GkOpenFileWindow&, Event event, int id) {
            events_.push_back(event == Event::Init ? "init" : "command " + std::to_string(id));
            return handled_ == id;
        };
    }

    // Runs the window; act drives it, and a window still open afterwards
    // is cancelled.  Starts in the test's folder: its name typed and OK.
    Outcome run(const std::function<void(GkOpenFileWindow&)>& act) {
        bool shown = false;
        GkNotifier::ModalHook old = GkNotifier::notifier().setModalHook([&](GkWindow* window) {
            shown = true;
            auto* w = dynamic_cast<GkOpenFileWindow*>(window);
            ASSERT_NE(w, nullptr);
            type(*w, dir_.path());
            gk::click(*gkCast<GkControl>(w->item(1)));
            act(*w);
            if (GkNotifier::notifier().inModal(w)) gk::click(*gkCast<GkControl>(w->item(2)));
        });
        path_.clear();
        const Outcome outcome = GkOpenFileWindow::run(request_, path_);
        GkNotifier::notifier().setModalHook(std::move(old));
        shown_ = shown;
        return outcome;
    }

    // The test's folder as the window names it: absolute, cleaned.
    std::string here() const { return std::filesystem::absolute(dir_.path()).lexically_normal().string(); }

    static void type(GkOpenFileWindow& w, const std::string& text) { gk::setText(*w.item(1152), text); }

    qwtest::TempDir dir_;
    qwtest::MessageRecorder messages_;
    GkOpenFileWindow::Request request_;
    std::vector<std::string> events_;
    int handled_ = 0;  // the id the hook takes for itself
    std::string path_;
    bool shown_ = false;
};

TEST_F(OpenFileWindow, ListsTheFilesOfTheTypeChosenAndTheFolders) {
    std::vector<std::string> banks, tests, folders, places;
    std::string folder;
    bool hiddenTypes = false, folderFits = false;
    const Outcome outcome = run([&](GkOpenFileWindow& w) {
        banks = entries(w, 1120);
        folders = entries(w, 1121);
        places = entries(w, 1137);
        folder = gk::text(*w.item(1088));
        folderFits = gk::captionFits(*w.item(1088));
        hiddenTypes = w.item(1136)->hidden();
        EXPECT_EQ(entries(w, 1136), (std::vector<std::string>{"Bank", "Test"}));
        gk::chooseEntry(*gkCast<GkListBox>(w.item(1136)), 1);
        tests = entries(w, 1120);
        // A place chosen is entered, its folders listed without ".." at
        // the root.
        auto* placeList = gkCast<GkListBox>(w.item(1137));
        gk::chooseEntry(*placeList, 0);
        EXPECT_EQ(w.folder(), gk::entryText(*placeList, 0));
        gk::chooseEntry(*placeList, 1);
        EXPECT_EQ(w.folder(), "/");
        EXPECT_EQ(gk::text(*w.item(1088)), "/");
        EXPECT_EQ(indexOf(w, 1121, ".."), -1);
        EXPECT_EQ(gk::selection(*gkCast<GkListBox>(w.item(1137))), 1);
    });
    EXPECT_EQ(outcome, Outcome::Cancelled);
    // Sorted without regard to case; hidden files and folders left out.
    EXPECT_EQ(banks, (std::vector<std::string>{"A.1", "b.1"}));
    EXPECT_EQ(tests, (std::vector<std::string>{"c.tst"}));
    EXPECT_EQ(folders, (std::vector<std::string>{"..", "sub", "Zed"}));
    // The folder whole, or its last parts after "..." where the label is
    // too narrow for it: never cut.
    EXPECT_TRUE(folderFits) << folder;
    if (folder.rfind("...", 0) == 0) {
        EXPECT_GT(folder.size(), 4u);
        EXPECT_EQ(here().substr(here().size() - (folder.size() - 3)), folder.substr(3));
    } else {
        EXPECT_EQ(folder, here());
    }
    EXPECT_TRUE(hiddenTypes);
    ASSERT_GE(places.size(), 2u);
    EXPECT_EQ(places[1], "/");
}

TEST_F(OpenFileWindow, ADoubleClickOnAFileIsOkAndOnAFolderEntersIt) {
    const std::string here = this->here();
    std::vector<std::string> inner;
    std::string back;
    const Outcome outcome = run([&](GkOpenFileWindow& w) {
        auto* folders = gkCast<GkListBox>(w.item(1121));
        gk::doubleClickEntry(*folders, indexOf(w, 1121, "sub"));
        inner = entries(w, 1120);
        gk::doubleClickEntry(*folders, indexOf(w, 1121, ".."));
        back = w.folder();
        gk::doubleClickEntry(*gkCast<GkListBox>(w.item(1120)), indexOf(w, 1120, "b.1"));
    });
    EXPECT_EQ(inner, std::vector<std::string>{"inner.1"});
    EXPECT_EQ(back, here);
    ASSERT_EQ(outcome, Outcome::Chosen);
    EXPECT_EQ(path_, here + "/b.1");
    // The double click went through OK as the hook sees it.
    EXPECT_EQ(events_, (std::vector<std::string>{"init", "command 1", "command 1"}));
}

// What OK does with the name typed, from the test's folder.
TEST_F(OpenFileWindow, OkTakesAnExistingFileEntersAFolderOrSaysTheFileIsNotThere) {
    const std::string here = this->here();
    struct Case {
        const char* typed;
        bool chosen;
        std::string path;    // the file chosen, or the folder the window is in
        std::string message; // the message shown, empty for none
    } cases[] = {
        {"c.tst", true, here + "/c.tst", ""},
        {"b", true, here + "/b.1", ""},                 // the default extension
        {"sub/../A.1", true, here + "/A.1", ""},        // cleaned
        {"  A.1  ", true, here + "/A.1", ""},           // blanks around the name
        {"sub", false, here + "/sub", ""},              // a folder is entered
        {"", false, here, ""},                          // nothing happens
        {"missing.1", false, here, "missing.1\nFile not found."},
        {"notes", false, here, "notes\nFile not found."},  // notes.1 is not there
    };
    const std::string cwd = std::filesystem::current_path().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages_.clear();
        std::string folder;
        const Outcome outcome = run([&](GkOpenFileWindow& w) {
            type(w, c.typed);
            gk::click(*gkCast<GkControl>(w.item(1)));
            folder = w.folder();
        });
        EXPECT_EQ(outcome == Outcome::Chosen, c.chosen);
        EXPECT_EQ(c.chosen ? path_ : folder, c.path);
        if (c.message.empty()) {
            EXPECT_TRUE(messages_.messages().empty());
        } else {
            ASSERT_EQ(messages_.ids(), std::vector<int>{kNotFound});
            EXPECT_EQ(messages_.messages()[0].text, c.message);
        }
        // The window never moves the process's current folder.
        EXPECT_EQ(std::filesystem::current_path().string(), cwd);
    }
}

TEST_F(OpenFileWindow, TheHookSeesOkCancelAndItsOwnButtonsFirst) {
    handled_ = 1;
    const Outcome outcome = run([&](GkOpenFileWindow& w) {
        // OK is the hook's now: the window stays.
        type(w, "A.1");
        gk::click(*gkCast<GkControl>(w.item(1)));
        EXPECT_TRUE(GkNotifier::notifier().inModal(&w));
        gk::click(*gkCast<GkControl>(w.item(kExtraButton)));
        w.closeAsCancel();
    });
    EXPECT_EQ(outcome, Outcome::Cancelled);
    EXPECT_EQ(events_, (std::vector<std::string>{"init", "command 1", "command 1", "command 1040", "command 2"}));
    // Escape asks the window to close: Cancel, the hook first.
    handled_ = 0;
    events_.clear();
    EXPECT_EQ(run([](GkOpenFileWindow& w) { gk::pressKey(w, 27); }), Outcome::Cancelled);
    EXPECT_EQ(events_.back(), "command 2");
}

TEST_F(OpenFileWindow, ATableWithoutTheWindowsOwnPartsCannotBeMade) {
    for (int missing : {1152, 1120, 1121, 1088, 1136, 1137, 1, 2}) {
        SCOPED_TRACE(missing);
        std::vector<GkDialogItem> items;
        for (const GkDialogItem& it : table())
            if (it.id != missing) items.push_back(it);
        request_.items = items;
        EXPECT_EQ(run([](GkOpenFileWindow&) {}), Outcome::Failed);
        EXPECT_FALSE(shown_);
    }
    // An own part of the wrong kind is as bad as none.
    request_.items = table();
    request_.items[2].kind = Kind::Combo;
    EXPECT_EQ(run([](GkOpenFileWindow&) {}), Outcome::Failed);
}

// Places are dialog units of the window's font: a quarter of its letters'
// average width across, an eighth of its line height down.
TEST_F(OpenFileWindow, ControlsStandWhereTheirDialogUnitsPutThem) {
    run([&](GkOpenFileWindow& w) {
        const int letters = gk::textWidth(w, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        const int cw = (letters / 26 + 1) / 2, ch = gk::characterHeight(w);
        EXPECT_NEAR(cw, gk::characterWidth(w), 2);
        ASSERT_GT(cw, 0);
        const GkRectangle r = gk::frame(*w.item(1120));
        EXPECT_EQ(r.left, 7 * cw / 4);
        EXPECT_EQ(r.top, 34 * ch / 8);
        EXPECT_EQ(r.width(), 90 * cw / 4);
        EXPECT_EQ(r.height(), 80 * ch / 8);
        EXPECT_EQ(gk::clientWidth(w), 280 * cw / 4);
        EXPECT_EQ(w.name(), "chooser");
        EXPECT_EQ(gk::text(w), "Pick");
    });
}

// A picture control takes the size of its picture, whatever its place in
// dialog units gives (the Welcome window's 20-pixel pictures in 15 x 13
// units were cut at the bottom with a bare strip at the right).
TEST_F(OpenFileWindow, APictureControlTakesItsPicturesSize) {
    constexpr int kPicture = 1049;
    request_.items.push_back({kPicture, Kind::Picture, "", 9, 160, 15, 13, false});
    // A 20 x 20 picture of 24-bit rows (each 60 bytes, a multiple of 4).
    const auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
        return out;
    };
    const std::string rows(20 * 60, '\x40');
    const std::string file = "BM" + le(54 + 1200, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(20, 4) + le(20, 4) +
                             le(1, 2) + le(24, 2) + le(0, 4) + le(1200, 4) + le(3780, 4) + le(3780, 4) + le(0, 4) +
                             le(0, 4) + rows;
    GkDib dib;
    ASSERT_TRUE(GkDib::fromBmpFile(file, dib));
    GkBitMap picture;
    picture.setImage(std::move(dib));
    GkRectangle before, after;
    run([&](GkOpenFileWindow& w) {
        before = gk::frame(*w.item(kPicture));
        w.setPicture(kPicture, &picture);
        after = gk::frame(*w.item(kPicture));
    });
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.width(), 20);
    EXPECT_EQ(after.height(), 20);
}

}  // namespace

namespace {

// A folder and a file named in Cyrillic: listed, entered and chosen by the
// names the system holds; a name typed in any script is found.
TEST_F(OpenFileWindow, FoldersAndFilesInAnyScriptAreEnteredAndChosen) {
    std::filesystem::create_directory(dir_.file("Документы"));
    qwtest::writeFile(dir_.file("Документы/биология.1"), "x");
    qwtest::writeFile(dir_.file("Документы/生物学.1"), "x");
    std::string folder, firstFile;
    const Outcome outcome = run([&](GkOpenFileWindow& w) {
        auto* folders = gkCast<GkListBox>(w.item(1121));
        // Latin names sort first: the Cyrillic folder is the last entry.
        gk::doubleClickEntry(*folders, gk::entryCount(*folders) - 1);
        folder = w.folder();
        // A file chosen from the list is named whole in the name field.
        gk::chooseEntry(*gkCast<GkListBox>(w.item(1120)), 0);
        firstFile = gk::pathText(*w.item(1152));
        type(w, qwsys::pathToText("生物学"));
        gk::click(*gkCast<GkControl>(w.item(1)));
    });
    EXPECT_EQ(outcome, Outcome::Chosen);
    EXPECT_EQ(folder, here() + "/Документы");
    EXPECT_EQ(qwsys::textToUtf8(firstFile), "биология.1");
    EXPECT_EQ(path_, here() + "/Документы/生物学.1") << "the default extension added, the name kept";
    EXPECT_TRUE(messages_.ids().empty());
}

}  // namespace
