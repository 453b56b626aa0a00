// qwtool doc edit: `link NAME`, and the link's ends after the script's edits
// as the written document holds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "richtext/core/vlLinks.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredWriter.h"
#include "tests/support/QWtestSupport.h"
#include "vlEditToolFixture.h"

namespace {

struct Link {
    int32_t begin;
    int32_t end;
    std::string name;
    int32_t id;
    // Stays false when the link has no current style, even if its state 0 style is also 0.
    bool shown;  // in its state 0 style
};

class LinkEditToolTest : public EditToolFixture {
protected:
    // The written document's text and source links.
    std::string readBack(std::vector<Link>* links) {
        vlDocRef doc = output();
        vlUsing<vlDoc> d(doc);
        vlUsing<vlLinkInfo> list(d->sourceLinks);
        // The list's final record is left out, so a list of three yields two links and an empty
        // list or a single record yields none.
        for (int32_t i = 0; i + 1 < list.count(); ++i) {
            vlLinkTextScope name(&list[i]);
            // The name is stored as a std::string of its own, so it stays valid after the scope
            // object ends with this pass.
            links->push_back(Link{list[i].begin, list[i].end, name.get(), list[i].id,
                                  list[i].currentStyle != 0 && list[i].currentStyle == list[i].stateStyle[0]});
        }
        return textOf(doc);
    }
};

TEST_F(LinkEditToolTest, LinkEndsFollowTheScriptsEdits) {
    // The link starts at 9-14. Typing ">>" moves it to 11-16, "x" pushes it to 12-17, "y" leaves
    // it alone and "zz" widens it to 12-19. The copied range 11-20 takes in x and y, and pasting
    // at the end, offset 32, puts the second link at 33-40. Deleting the first two characters
    // shifts both back by two, to 10-17 and 31-38.
    auto r = edit("Read the first chapter now",
                  "select 9 14\nlink first\n"
                  "select 0 0\ntype >>\n"       // before the link: it moves
                  "select 11 11\ntype x\n"      // at its first character: stays outside
                  "select 17 17\ntype y\n"      // just after its last: stays outside
                  "select 14 14\ntype zz\n"     // inside: it widens
                  "select 11 20\ncopy\nkey END\npaste\n"
                  "select 0 2\nkey BACK\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<Link> links;
    EXPECT_EQ(readBack(&links), "Read the xfizzrsty chapter nowxfizzrsty");
    // Stops the test here if the count is off, because the checks below index both entries.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].begin, 10);
    EXPECT_EQ(links[0].end, 17);
    EXPECT_EQ(links[1].begin, 31) << "the pasted copy";
    EXPECT_EQ(links[1].end, 38);
    EXPECT_EQ(links[0].name, "first");
    EXPECT_EQ(links[1].name, "first");
    EXPECT_NE(links[0].id, links[1].id);
    EXPECT_TRUE(links[0].shown);
    EXPECT_TRUE(links[1].shown);
}

TEST_F(LinkEditToolTest, LongNamesAndDeletedLinks) {
    std::string name(70, 'n');
    // The second link covers 8-13. Deleting 7-13 removes it with the space before it, while the
    // link at 0-3 lies outside the range and must keep all 70 characters of its name.
    auto r = edit("one two three", "select 0 3\nlink " + name + "\nselect 8 13\nlink b\nselect 7 13\nkey BACK\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<Link> links;
    EXPECT_EQ(readBack(&links), "one two");
    ASSERT_EQ(links.size(), 1u) << "the deleted text took its link along";
    EXPECT_EQ(links[0].name, name);
}

TEST_F(LinkEditToolTest, UndoingADeletionBringsTheLinkBack) {
    // The deletion 8-15 takes the link and the space on either side, so undo has to restore the
    // link's range and name along with the text.
    auto r = edit("Read the first chapter now", "select 9 14\nlink first\nselect 8 15\nkey BACK\nundo\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<Link> links;
    EXPECT_EQ(readBack(&links), "Read the first chapter now");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].begin, 9);
    EXPECT_EQ(links[0].end, 14);
    EXPECT_EQ(links[0].name, "first");
}

TEST_F(LinkEditToolTest, BadLinkCommandsWriteNothing) {
    // In the last script the first link is valid, but the second shares character 2 with it. That
    // one failure must still keep the whole script from producing an output file.
    const std::vector<std::string> scripts = {
        "link\n",                                  // no name
        "select 0 2\nlink a b\n",                  // one word only
        "select 1 1\nlink a\n",                    // nothing selected
        "select 0 3\nlink a\nselect 2 5\nlink b\n",  // overlaps the first
    };
    for (const std::string& script : scripts) {
        auto r = edit("abcdef", script);
        EXPECT_EQ(r.exitCode, 1) << script;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out"))) << script;
    }
}

}  // namespace
