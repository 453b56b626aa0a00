// Hyperlinks: how their ends follow edits, their names, ids and styles,
// clicks through their procedures, and their travel through copy and paste
// and the stored format.
#include "richtext/core/vlLinks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/draw/QWdrawWindow.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlNamedStyles.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlClipboard.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlLinkClicks.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextEdit.h"
#include "vlEngineFixture.h"

namespace {

// What link procedures were told.
struct Call {
    int16_t verb;
    int32_t begin;
    // Held as a std::string because the procedure receives a bare pointer; the copy can still be
    // read after the call has returned and the link is gone.
    std::string name;
    uint16_t modifiers;
};
// Global because a link procedure is a plain function with no argument for a caller's own data.
// SetUp empties it, and tests with several steps clear it again between them.
std::vector<Call> gCalls;
// What recordingProc returns. The click test sets it to 9 to see the value come back out of
// vlDragSelect.
int32_t gResult = 0;

// Stands in for a link's procedure and logs the call. It also checks that the begin argument
// agrees with the record's own begin, so a deletion has to update the record before it calls. The
// fields of Call are in another order than the parameters, so keep the braces in step with the
// struct.
int32_t recordingProc(vlDoc*, vlLinkInfo* link, int16_t verb, uint16_t modifiers, int32_t begin, const char* name) {
    EXPECT_EQ(link->begin, begin);
    gCalls.push_back(Call{verb, begin, name, modifiers});
    return gResult;
}

// A half-open piece of text: begin belongs to it, end does not. The comparison and the stream
// operator let gtest compare whole vectors of ranges and print them readably when they differ.
struct Range {
    int32_t begin;
    int32_t end;
    bool operator==(const Range&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Range& r) { return os << "[" << r.begin << "," << r.end << ")"; }

// Ten digits in the test face on one line: every digit 10 units wide.
constexpr const char* kDigits = "0123456789";

// Builds one-line documents with links and reads the link lists back as plain copies. The helpers
// take a vlDocRef and use the document only for their own duration, so a test can mix them with
// edits, clicks and pastes.
class LinksTest : public TestFaceEngineTest {
protected:
    void SetUp() override {
        TestFaceEngineTest::SetUp();
        gCalls.clear();
        gResult = 0;
    }

    // Returns a document that is already laid out, as clicks and point lookups need lines to work
    // on. The rectangles give top, left, bottom, right: the column is 400 wide, so ten digits of
    // 10 units each take 100 and stay on one line.
    vlDocRef docWith(const std::string& text) {
        vlDocRef doc = newDoc();
        insert(doc, text);
        setFace(doc, 0, int32_t(text.size()), kTestFace);
        vlUsing<vlDoc> d(doc);
        vlRect column{0, 0, vlUnlimited, 400};
        vlSetShapeRect(d->page, &column);
        vlRect visible{0, 0, 200, 400};
        vlSetShapeRect(d->visible, &visible);
        vlLayoutAll(d.get());
        return doc;
    }
    // Adds a link of the kind with the recording procedure.
    void addLink(vlDocRef ref, vlLinkKind kind, int32_t begin, int32_t end, const std::string& name = "link",
                 vlLinkProc proc = recordingProc) {
        vlUsing<vlDoc> doc(ref);
        vlLinkInfo link{};
        link.begin = begin;
        link.end = end;
        vlMemRef list = vlLinkList(doc.get(), kind);
        // The id is chosen from the list before the link is in it, so it differs from the ids
        // already there.
        link.id = vlNewLinkId(list);
        vlSetLinkName(doc.get(), &link, name.data(), int32_t(name.size()));
        vlSetLinkProc(&link, proc);
        // A failed ASSERT leaves this helper only, and the calling test goes on without the link.
        // ASSERT also needs a void function, which is why nothing is returned here.
        ASSERT_TRUE(vlInsertLink(doc.get(), list, &link));
    }
    // Adds a link with the default styles and procedure of its kind, showing
    // the style of the state (-1: its current style stays 0).
    vlLinkInfo addDefaultLink(vlDocRef ref, vlLinkKind kind, int32_t begin, int32_t end, int state = -1) {
        vlLinkInfo link;
        if (kind == vlSourceLinks)
            vlInitSourceLink(ref, &link);
        else
            vlInitTargetLink(ref, &link);
        link.begin = begin;
        link.end = end;
        // Set before the insertion, so the record enters the list already showing the state. With
        // -1 the style stays 0 and the text keeps its own look.
        if (state >= 0) link.currentStyle = link.stateStyle[state];
        vlUsing<vlDoc> doc(ref);
        EXPECT_TRUE(vlInsertLink(doc.get(), vlLinkList(doc.get(), kind), &link));
        return link;
    }
    // Copies the records out so that they can be read after the list is no longer in use. The last
    // record must be the sentinel at text size plus 2, for ten digits [12, 12); it is checked and
    // dropped, so callers see real links only. A longText in a copy still refers to the document's
    // memory, so read names before disposing of the document.
    std::vector<vlLinkInfo> linksOf(vlDocRef ref, vlLinkKind kind = vlSourceLinks) {
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlLinkInfo> links(vlLinkList(doc.get(), kind));
        std::vector<vlLinkInfo> out(links.get(), links.get() + links.count());
        EXPECT_FALSE(out.empty());
        if (!out.empty()) {
            EXPECT_EQ(out.back().begin, doc->textSize + 2) << "the sentinel stays past the text";
            EXPECT_EQ(out.back().end, doc->textSize + 2);
            out.pop_back();
        }
        return out;
    }
    // Goes through linksOf, so each comparison of ranges also checks that the sentinel followed
    // the text size.
    std::vector<Range> rangesOf(vlDocRef ref, vlLinkKind kind = vlSourceLinks) {
        std::vector<Range> out;
        for (const vlLinkInfo& l : linksOf(ref, kind)) out.push_back(Range{l.begin, l.end});
        return out;
    }
    // Works for inline and long names alike. The string is built before the scope object ends, so
    // the result does not depend on the link's text staying in use.
    std::string nameOf(const vlLinkInfo& link) {
        vlLinkTextScope name(&link);
        return name.get();
    }
    // Inserts at a given offset, whatever the selection is. The typing test calls vlInsertText
    // itself with offset -1 to insert at the selection instead.
    void insertAt(vlDocRef doc, int32_t offset, const std::string& text) {
        vlInsertText(doc, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), offset, vlInsertModeData,
                     0, vlDrawNone);
    }
    void erase(vlDocRef doc, int32_t begin, int32_t end) {
        vlSelectPair range{begin, end};
        vlDeleteText(doc, &range, vlDrawNone);
    }
    // Window point in the middle of the character at the offset (one line).
    vlPoint pointAt(int32_t offset) { return vlPoint{5, offset * 10 + 3}; }
    // Presses and releases at the same point, so one click offers two verbs to a link. Offset 6
    // gives the horizontal position 63, inside the digit that covers 60 to 70.
    void click(vlDocRef doc, int32_t offset, uint16_t modifiers = 0) {
        vlDragSelect(doc, pointAt(offset), vlMouseDown, modifiers, 0, 1);
        vlDragSelect(doc, pointAt(offset), vlMouseUp, modifiers, 0, 1);
    }
};

TEST_F(LinksTest, ANewDocumentHoldsOneSentinelInEachList) {
    vlDocRef doc = newDoc();
    vlUsing<vlDoc> d(doc);
    for (vlLinkKind kind : {vlSourceLinks, vlTargetLinks}) {
        vlMemRef list = vlLinkList(d.get(), kind);
        ASSERT_EQ(vlGetMemoryCount(list), 1);
        vlLinkInfo sentinel;
        vlGetMemoryRecord(list, 0, &sentinel);
        // The text is empty, so text size plus 2 is 2.
        EXPECT_EQ(sentinel.begin, 2);
        EXPECT_EQ(sentinel.end, 2);
        EXPECT_EQ(vlNewLinkId(list), 2);
        EXPECT_EQ(vlLinkIndexAt(list, 0), -1) << "the sentinel is no link";
        // Index 0 is the sentinel here, as the list holds nothing else. The call must leave it
        // alone, since lookups rely on a last record that ends past the text.
        vlDeleteLink(d.get(), list, 0);
        EXPECT_EQ(vlGetMemoryCount(list), 1) << "and is never deleted";
    }
}

// Link [3, 7) of ten digits; one edit each.
struct EditCase {
    const char* what;
    int32_t at;
    int32_t count;  // > 0 inserted, < 0 deleted from at
    // The ranges left after the edit; empty when the link is gone.
    std::vector<Range> expected;
    bool deleted;
};

TEST_F(LinksTest, LinkEndsFollowInsertionsAndDeletions) {
    // An insertion at or before the begin moves the link, one strictly inside widens it, and one
    // at the end leaves it. A deletion takes away what it shares with the link. "Delete its head"
    // erases [2, 5): the characters at 3 and 4 go, the two left now begin at 2, so the link is [2,
    // 4).
    const std::vector<EditCase> cases = {
        {"insert before the link", 1, 2, {{5, 9}}, false},
        {"insert at its first character", 3, 2, {{5, 9}}, false},
        {"insert inside it", 5, 2, {{3, 9}}, false},
        {"insert just after its last character", 7, 2, {{3, 7}}, false},
        {"insert after it", 9, 2, {{3, 7}}, false},
        {"delete before it", 0, -2, {{1, 5}}, false},
        {"delete up to its begin", 1, -2, {{1, 5}}, false},
        {"delete its head", 2, -3, {{2, 4}}, false},
        {"delete from its begin", 3, -2, {{3, 5}}, false},
        {"delete inside it", 4, -2, {{3, 5}}, false},
        {"delete its tail", 5, -4, {{3, 5}}, false},
        {"delete from its end", 7, -2, {{3, 7}}, false},
        {"delete exactly its text", 3, -4, {}, true},
        {"delete over the whole link", 2, -6, {}, true},
        {"delete everything", 0, -10, {}, true},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        vlDocRef doc = docWith(kDigits);
        addLink(doc, vlSourceLinks, 3, 7, "name");
        // SetUp runs once for the whole loop, so the log is cleared for each case; what it holds
        // afterwards comes from the edit below.
        gCalls.clear();
        if (c.count > 0)
            insertAt(doc, c.at, std::string(size_t(c.count), 'x'));
        else
            erase(doc, c.at, c.at - c.count);
        EXPECT_EQ(rangesOf(doc), c.expected);
        if (c.deleted) {
            ASSERT_EQ(gCalls.size(), 1u);
            EXPECT_EQ(gCalls[0].verb, vlLinkDeleted);
            // A link that loses all its text collapses to the place of the deletion before its
            // procedure is called. For "delete over the whole link" that is 2, not the old begin
            // 3.
            EXPECT_EQ(gCalls[0].begin, c.at) << "the procedure sees the emptied link";
            EXPECT_EQ(gCalls[0].name, "name");
        } else {
            EXPECT_TRUE(gCalls.empty());
        }
        dispose(doc);
    }
}

TEST_F(LinksTest, TargetLinksMoveLikeSourceLinks) {
    vlDocRef doc = docWith(kDigits);
    addLink(doc, vlTargetLinks, 2, 4);
    addLink(doc, vlTargetLinks, 6, 8);
    // Offset 3 is inside [2, 4), which widens to [2, 6), and before [6, 8), which moves to [8,
    // 10). Deleting the first character then moves both back by one.
    insertAt(doc, 3, "xx");
    EXPECT_EQ(rangesOf(doc, vlTargetLinks), (std::vector<Range>{{2, 6}, {8, 10}}));
    erase(doc, 0, 1);
    EXPECT_EQ(rangesOf(doc, vlTargetLinks), (std::vector<Range>{{1, 5}, {7, 9}}));
}

TEST_F(LinksTest, ADeletionOverSeveralLinksDeletesEachAndMovesTheRest) {
    vlDocRef doc = docWith(kDigits);
    addLink(doc, vlSourceLinks, 1, 2, "a");
    addLink(doc, vlSourceLinks, 2, 4, "b");
    addLink(doc, vlSourceLinks, 5, 6, "c");
    addLink(doc, vlSourceLinks, 8, 10, "d");
    // Covers a, b and c completely. The link d at [8, 10) moves back by the six deleted characters
    // to [2, 4), and the procedures are called in text order.
    erase(doc, 1, 7);
    EXPECT_EQ(rangesOf(doc), (std::vector<Range>{{2, 4}}));
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[0].name, "a");
    EXPECT_EQ(gCalls[1].name, "b");
    EXPECT_EQ(gCalls[2].name, "c");
    EXPECT_EQ(nameOf(linksOf(doc)[0]), "d");
}

TEST_F(LinksTest, TypingMovesLinksLikeData) {
    vlDocRef doc = docWith(kDigits);
    addLink(doc, vlSourceLinks, 3, 7);
    vlSetSelection(doc, 3, 3, 0, vlDrawNone);
    const uint8_t typed[] = {'a', 'b'};
    // Offset -1 inserts at the selection set just before. The link goes from [3, 7) to [5, 9), so
    // the next two steps use the moved ends: 9 is just after its last character, 6 is inside.
    vlInsertText(doc, typed, 2, -1, vlInsertModeNow, 0, vlDrawNone);
    EXPECT_EQ(rangesOf(doc), (std::vector<Range>{{5, 9}})) << "typing at the first character stays outside";
    vlSetSelection(doc, 9, 9, 0, vlDrawNone);
    vlInsertText(doc, typed, 2, -1, vlInsertModeNow, 0, vlDrawNone);
    EXPECT_EQ(rangesOf(doc), (std::vector<Range>{{5, 9}})) << "typing after the last character too";
    vlSetSelection(doc, 6, 6, 0, vlDrawNone);
    vlInsertText(doc, typed, 2, -1, vlInsertModeNow, 0, vlDrawNone);
    EXPECT_EQ(rangesOf(doc), (std::vector<Range>{{5, 11}})) << "typing inside widens it";
}

TEST_F(LinksTest, NamesOf63CharactersStayInlineLongerOnesGetTheirOwnText) {
    vlDocRef doc = docWith(kDigits);
    // One character on either side of the limit. The 64-character name needs 65 bytes with its
    // terminating zero, the size checked below, while a null longText marks a name kept in the
    // record.
    std::string inlineName(63, 'i'), longName(64, 'L');
    addLink(doc, vlSourceLinks, 0, 2, inlineName);
    addLink(doc, vlSourceLinks, 4, 6, longName);
    std::vector<vlLinkInfo> links = linksOf(doc);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].longText, nullptr);
    EXPECT_EQ(nameOf(links[0]), inlineName);
    ASSERT_NE(links[1].longText, nullptr);
    EXPECT_EQ(vlGetMemoryByteSize(links[1].longText), 65);
    EXPECT_EQ(nameOf(links[1]), longName);
    {
        vlUsing<vlDoc> d(doc);
        EXPECT_EQ(vlGetMemoryId(links[1].longText), d->memoryId) << "the long name goes with the document";
    }
    // The procedure must still be given the full long name, so its text has to outlive the call
    // and can be freed only afterwards.
    erase(doc, 4, 6);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].name, longName);
}

TEST_F(LinksTest, IdsAreNewWithinTheirList) {
    vlDocRef doc = docWith(kDigits);
    vlUsing<vlDoc> d(doc);
    vlMemRef list = d->sourceLinks;
    vlLinkInfo link{};
    link.begin = 0;
    link.end = 1;
    link.id = 3;
    ASSERT_TRUE(vlInsertLink(d.get(), list, &link));
    // The result is a position counted from 1, with 0 for an id not found. The link is record 1
    // and the sentinel, whose id is 0, is record 2.
    EXPECT_EQ(vlFindLinkById(list, 3), 1);
    EXPECT_EQ(vlFindLinkById(list, 0), 2) << "the sentinel's id counts";
    EXPECT_EQ(vlFindLinkById(list, 9), 0);
    // The numbers fit a search that counts up from the record count plus one: two records give 3,
    // which is taken, so 4. After the next insertion three records give 4, taken again, so 5.
    EXPECT_EQ(vlNewLinkId(list), 4) << "3 is taken";
    link.begin = 2;
    link.end = 3;
    link.id = 4;
    ASSERT_TRUE(vlInsertLink(d.get(), list, &link));
    EXPECT_EQ(vlNewLinkId(list), 5);
}

TEST_F(LinksTest, InsertingRefusesEmptyOverlappingAndOutsideLinks) {
    vlDocRef doc = docWith(kDigits);
    addLink(doc, vlSourceLinks, 3, 6);
    vlUsing<vlDoc> d(doc);
    // In order: empty, reversed, running into the head of [3, 6), over its tail, the same range,
    // inside it, past the ten characters, and before the text.
    const std::vector<Range> refused = {{4, 4}, {5, 4}, {2, 4}, {5, 8}, {3, 6}, {4, 5}, {9, 11}, {-1, 2}};
    for (const Range& r : refused) {
        vlLinkInfo link{};
        link.begin = r.begin;
        link.end = r.end;
        EXPECT_FALSE(vlInsertLink(d.get(), d->sourceLinks, &link)) << r;
    }
    // Links may touch, because an end is not part of its link: [6, 8) starts where [3, 6) ends.
    // The earlier range is inserted last to show that the list is sorted by position, not by
    // insertion.
    for (const Range& r : std::vector<Range>{{6, 8}, {0, 3}}) {
        vlLinkInfo link{};
        link.begin = r.begin;
        link.end = r.end;
        EXPECT_TRUE(vlInsertLink(d.get(), d->sourceLinks, &link)) << r;
    }
    EXPECT_EQ(rangesOf(doc), (std::vector<Range>{{0, 3}, {3, 6}, {6, 8}})) << "kept in order";
}

TEST_F(LinksTest, FindingALinkAtAnOffset) {
    vlDocRef doc = docWith(kDigits);
    addLink(doc, vlSourceLinks, 3, 5);
    addLink(doc, vlSourceLinks, 7, 8);
    vlUsing<vlDoc> d(doc);
    // Pairs of an offset and the index of the link there. The offsets 5 and 8 are the ends of the
    // links and already lie outside them; 10 is the end of the text.
    const std::vector<std::pair<int32_t, int32_t>> cases = {{0, -1}, {2, -1}, {3, 0}, {4, 0}, {5, -1},
                                                            {6, -1}, {7, 1},  {8, -1}, {10, -1}};
    for (auto [offset, index] : cases) {
        EXPECT_EQ(vlLinkIndexAt(d->sourceLinks, offset), index) << offset;
        int32_t found = -1;
        // Returns a record even when no link holds the offset: the next one, or the sentinel. At
        // offset 10 that is the sentinel ending at 12. The pointer goes into the list, so it may
        // be read only until vlUnuseMemory below.
        vlLinkInfo* link = vlFindLinkAt(d->sourceLinks, offset, &found);
        EXPECT_EQ(vlLinkContains(link, offset), index >= 0) << offset;
        EXPECT_GT(link->end, offset) << "the first record ending after the offset";
        vlUnuseMemory(d->sourceLinks);
    }
}

TEST_F(LinksTest, LinkStylesAreSharedStyleSheets) {
    vlDocRef doc = docWith(kDigits);
    // The style is found again by its colour, its attribute bits and whether the colour is for
    // text or background. Changing the bits or the place of the colour gives another sheet, as the
    // next checks show.
    int32_t blue = vlAddLinkStyle(doc, 0, 0, 0xE000, 1u << vlWordUnderline, vlLinkTextColor);
    EXPECT_GT(blue, 0);
    EXPECT_EQ(vlAddLinkStyle(doc, 0, 0, 0xE000, 1u << vlWordUnderline, vlLinkTextColor), blue) << "found again";
    EXPECT_NE(vlAddLinkStyle(doc, 0, 0, 0xE000, 0, vlLinkTextColor), blue);
    EXPECT_NE(vlAddLinkStyle(doc, 0, 0, 0xE000, 1u << vlWordUnderline, vlLinkBackColor), blue);

    vlLinkInfo source, target;
    vlInitSourceLink(doc, &source);
    vlInitTargetLink(doc, &target);
    // The default link finds the sheet added by hand above, so links with the same look share one
    // sheet in the document.
    EXPECT_EQ(source.stateStyle[0], blue);
    EXPECT_NE(source.stateStyle[1], source.stateStyle[0]);
    EXPECT_NE(source.stateStyle[2], source.stateStyle[1]);
    EXPECT_EQ(source.currentStyle, 0);
    EXPECT_EQ(vlGetLinkProc(&source), vlDefaultSourceLinkProc);
    EXPECT_EQ(vlGetLinkProc(&target), vlDefaultTargetLinkProc);
    EXPECT_EQ(target.stateStyle[1], 0);
    vlUsing<vlDoc> d(doc);
    // The pointer goes into the document's styles, which stay in use until vlUnuseMemory; read the
    // fields before that call. The second lookup below follows the same pattern.
    vlStyleInfo* red = vlFindStyleById(d.get(), source.stateStyle[1], nullptr);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->textColor.red, 0xE000);
    EXPECT_NE(red->attr[vlWordUnderline], 0);
    vlUnuseMemory(d->styles);
    vlStyleInfo* back = vlFindStyleById(d.get(), target.stateStyle[0], nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->backColor.red, 0xFC00);
    EXPECT_EQ(back->backColor.green, 0xFD00);
    EXPECT_EQ(back->backColor.blue, 0x7C00);
    EXPECT_EQ(back->attr[vlWordUnderline], 0);
    vlUnuseMemory(d->styles);
}

TEST_F(LinksTest, TheWalkerLaysTheCurrentStyleOverTheLinkText) {
    vlDocRef doc = docWith(kDigits);
    vlLinkInfo link = addDefaultLink(doc, vlSourceLinks, 3, 6, 1);
    {
        vlUsing<vlDoc> d(doc);
        vlWalkScope walk(d.get(), 0, false);
        std::string sheets;
        for (int32_t o = 0; o < 10; ++o) {
            vlSetWalkStyle(&walk.walk, o);
            sheets += walk.walk.sheetId == link.stateStyle[1] ? 'L' : '.';
        }
        EXPECT_EQ(sheets, "...LLL....") << "walking forward";
        std::string back;
        for (int32_t o = 9; o >= 0; --o) {
            vlSetWalkStyle(&walk.walk, o);
            // Added at the front because the walk runs from 9 down to 0; the string then reads in
            // text order and can be compared with the forward one.
            back.insert(back.begin(), walk.walk.sheetId == link.stateStyle[1] ? 'L' : '.');
        }
        EXPECT_EQ(back, "...LLL....") << "and back";
        vlSetWalkStyle(&walk.walk, 0);
        // The offset up to which the link state holds: before the link that is its begin, inside
        // it its end, and after the last link a place past the text.
        EXPECT_EQ(vlWalkLinkEnd(&walk.walk), 3);
        vlSetWalkStyle(&walk.walk, 4);
        EXPECT_EQ(vlWalkLinkEnd(&walk.walk), 6);
        vlSetWalkStyle(&walk.walk, 7);
        EXPECT_GT(vlWalkLinkEnd(&walk.walk), d->textSize);
    }
    // Lines are cut into segments at the link's ends.
    vlUsing<vlDoc> d(doc);
    // docWith laid the text out before the link existed, so the lines are made again. The link [3,
    // 6) then splits the one line into segments starting at 0, 3 and 6.
    vlInvalidateRange(d.get(), 0, 10);
    vlLayoutAll(d.get());
    vlTextBlock block;
    vlGetMemoryRecord(d->blocks, 0, &block);
    vlUsing<vlLineRecord> lines(block.lines);
    std::vector<int32_t> starts;
    for (int32_t i = 0; i < lines.count() && lines[i].flags != vlLineEndMarker; ++i) starts.push_back(lines[i].start);
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 3, 6}));
}

TEST_F(LinksTest, SettingStatesGivesTheStateStyles) {
    vlDocRef doc = docWith(kDigits);
    for (Range r : {Range{1, 3}, Range{5, 8}}) addDefaultLink(doc, vlSourceLinks, r.begin, r.end);
    std::vector<vlLinkInfo> links = linksOf(doc);
    vlSetLinkState(doc, vlSourceLinks, 6, 2, vlLinkRedraw);
    // linksOf returns copies, so the list is read again after each change that is to be seen.
    links = linksOf(doc);
    EXPECT_EQ(links[0].currentStyle, 0);
    EXPECT_EQ(links[1].currentStyle, links[1].stateStyle[2]);
    vlSetLinkState(doc, vlSourceLinks, 4, 1, vlLinkRedraw);
    EXPECT_EQ(linksOf(doc)[1].currentStyle, links[1].stateStyle[2]) << "no link at 4: nothing changes";
    // Offset -1 means all links of the kind: both now show state 0, including the one that was in
    // state 2.
    vlSetLinkState(doc, vlSourceLinks, -1, 0, vlLinkNoDraw);
    links = linksOf(doc);
    EXPECT_EQ(links[0].currentStyle, links[0].stateStyle[0]);
    EXPECT_EQ(links[1].currentStyle, links[1].stateStyle[0]);
    // A link has three state styles, so 7 picks none of them and the links keep the style they
    // had.
    vlSetLinkState(doc, vlSourceLinks, -1, 7, vlLinkNoDraw);
    EXPECT_EQ(linksOf(doc)[0].currentStyle, links[0].stateStyle[0]) << "no such state";
}

TEST_F(LinksTest, ClickingASourceLinkWithTheDefaultProcedureResetsTheOthers) {
    vlDocRef doc = docWith(kDigits);
    for (Range r : {Range{1, 3}, Range{5, 8}}) addDefaultLink(doc, vlSourceLinks, r.begin, r.end);
    click(doc, 6);
    std::vector<vlLinkInfo> links = linksOf(doc);
    // The link was added with style 0 and was not clicked. That it now has its state 0 style shows
    // that the procedure gives the other links a state too, not just the clicked one.
    EXPECT_EQ(links[0].currentStyle, links[0].stateStyle[0]);
    EXPECT_EQ(links[1].currentStyle, links[1].stateStyle[1]);
    click(doc, 2);
    links = linksOf(doc);
    EXPECT_EQ(links[0].currentStyle, links[0].stateStyle[1]);
    EXPECT_EQ(links[1].currentStyle, links[1].stateStyle[0]) << "the other link is back in state 0";
}

TEST_F(LinksTest, LinkTextIsDrawnInItsCurrentStyle) {
    vlDocRef doc = docWith(kDigits);
    vlLinkInfo link = addDefaultLink(doc, vlSourceLinks, 3, 6);
    qwdraw::WindowSurface window(200, 40);
    vlDoc* d = vlUseDoc(doc);
    // The document's own device is kept aside while d->device is opened on the test window, and
    // put back at the end.
    vlDevice shared = d->device;
    vlOpenDevice(&g, &window, nullptr, &d->device);
    // Which colours the ink of the characters [from, to) has: 'k' black, 'b'
    // blue, 'r' red.
    auto inks = [&](int32_t from, int32_t to) {
        std::string found;
        for (int y = 0; y < 20; ++y)
            for (int x = from * 10; x < to * 10; ++x) {
                qwdraw::ColorRef c = window.pixel(x, y) & 0xFFFFFF;
                char k = c == qwdraw::rgb(0, 0, 0) ? 'k' : c == qwdraw::rgb(0, 0, 0xE0) ? 'b'
                         : c == qwdraw::rgb(0xE0, 0, 0) ? 'r' : 0;
                // Notes each colour once, in the order it is met. Pixels of other colours give 0
                // and are skipped, so "b" means blue ink and neither black nor red.
                if (k && found.find(k) == std::string::npos) found += k;
            }
        return found;
    };
    auto underlined = [&](int32_t from, int32_t to, qwdraw::ColorRef color) {
        // One row of unbroken colour across the characters counts as an underline; a unit at
        // either side is left out of the check.
        for (int y = 12; y < 16; ++y) {
            bool whole = true;
            for (int x = from * 10 + 1; x < to * 10 - 1; ++x) whole &= (window.pixel(x, y) & 0xFFFFFF) == color;
            if (whole) return true;
        }
        return false;
    };
    vlDisplay(doc, nullptr, nullptr, nullptr, nullptr, vlDrawDirect);
    EXPECT_EQ(inks(3, 6), "k") << "current style 0: the text's own style";
    vlSetLinkState(doc, vlSourceLinks, 4, 0, vlLinkRedraw);
    EXPECT_EQ(inks(3, 6), "b") << "redrawn through an offscreen band";
    vlDisplay(doc, nullptr, nullptr, nullptr, nullptr, vlDrawDirect);
    EXPECT_EQ(inks(3, 6), "b") << "and drawn straight";
    EXPECT_TRUE(underlined(3, 6, qwdraw::rgb(0, 0, 0xE0)));
    EXPECT_EQ(inks(0, 3), "k");
    EXPECT_EQ(inks(6, 10), "k");
    // Called directly with the local copy of the link, whose style is still 0. The drawn result
    // depends on the record in the document's list, which the procedure has to change and redraw.
    vlDefaultSourceLinkProc(d, &link, vlLinkMouseDown, 0, 3, "");
    EXPECT_EQ(inks(3, 6), "r") << "clicked: state 1";
    EXPECT_FALSE(underlined(0, 3, qwdraw::rgb(0xE0, 0, 0)));

    // Target links show only when the document asks for them.
    addDefaultLink(doc, vlTargetLinks, 7, 9, 0);
    const qwdraw::ColorRef yellow = qwdraw::rgb(0xFC, 0xFD, 0x7C);
    vlDisplay(doc, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
    EXPECT_NE(window.pixel(75, 2) & 0xFFFFFF, yellow);
    d->docFlags |= vlDocLinkTargets;
    // The flag is set directly in the document, so the text is invalidated by hand before the next
    // drawing. Column 75 lies in the link [7, 9) and column 95 just after it.
    vlInvalidateRange(d, 0, d->textSize);
    vlDisplay(doc, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);
    EXPECT_EQ(window.pixel(75, 2) & 0xFFFFFF, yellow) << "the target's background";
    EXPECT_NE(window.pixel(95, 2) & 0xFFFFFF, yellow);
    // Point the current device back to the shared one and restore d->device around the closing, so
    // that neither is left on the closed device.
    g.currentDevice = &g.sharedDevice;
    vlCloseDevice(&g, &d->device);
    d->device = shared;
    vlUnuseDoc(doc);
}

TEST_F(LinksTest, AClickPassesTheLinksNameToItsProcedure) {
    vlDocRef doc = docWith(kDigits);
    std::string longName(80, 'n');
    addLink(doc, vlSourceLinks, 2, 4, longName);
    addLink(doc, vlTargetLinks, 6, 8, "target");
    click(doc, 3);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].verb, vlLinkMouseDown);
    EXPECT_EQ(gCalls[1].verb, vlLinkMouseUp);
    EXPECT_EQ(gCalls[0].name, longName) << "the long text, not the inline buffer";
    EXPECT_EQ(gCalls[0].begin, 2);
    gCalls.clear();
    click(doc, 7);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].name, "target") << "target links take clicks no source link takes";
    gCalls.clear();
    {
        // A double click selects the word (all ten digits here), so the
        // double-click verb is offered directly.
        vlUsing<vlDoc> d(doc);
        vlSetSelection(doc, 7, 7, 0, vlDrawNone);
        bool taken = false;
        // The selection at 7 tells which link is meant, as no point is passed. With vlSelWords a
        // press becomes the double-click verb.
        vlClickLink(d.get(), vlMouseDown, vlSelWords, d->targetLinks, &taken);
        EXPECT_TRUE(taken);
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].verb, vlLinkDoubleDown);
        // taken is still true from the call before, so the call has to write false itself when its
        // list has no link at the selection.
        vlClickLink(d.get(), vlMouseDown, 0, d->sourceLinks, &taken);
        EXPECT_FALSE(taken);
    }
    gCalls.clear();
    click(doc, 5);
    EXPECT_TRUE(gCalls.empty()) << "no link there";
    gResult = 9;
    EXPECT_EQ(vlDragSelect(doc, pointAt(3), vlMouseDown, 0, 0, 1), 9) << "the procedure's result";
    // gResult is still 9, so the 0 shows that the procedure was not called.
    EXPECT_EQ(vlDragSelect(doc, pointAt(3), vlMouseDrag, 0, 0, 1), 0) << "drags are not offered";
    gCalls.clear();
    vlDragSelect(doc, pointAt(3), vlMouseUp, vlSelVertical, 0, 1);
    EXPECT_TRUE(gCalls.empty()) << "keyboard vertical moves are not offered";
}

TEST_F(LinksTest, TheLinkUnderAPoint) {
    vlDocRef doc = docWith(kDigits);
    addLink(doc, vlSourceLinks, 4, 6);
    addLink(doc, vlTargetLinks, 1, 3);
    // The result is the begin of the link, not its index, so the points over 4 and 5 both give 4.
    EXPECT_EQ(vlFindSourceLinkAtPoint(doc, pointAt(4)), 4);
    EXPECT_EQ(vlFindSourceLinkAtPoint(doc, pointAt(5)), 4);
    // The first record ending after offset 1 is the link [4, 6), so the lookup must also check
    // that the link contains the offset.
    EXPECT_EQ(vlFindSourceLinkAtPoint(doc, pointAt(1)), -1) << "a link later in the text does not count";
    EXPECT_EQ(vlFindSourceLinkAtPoint(doc, pointAt(7)), -1);
    EXPECT_EQ(vlFindTargetLinkAtPoint(doc, pointAt(2)), 1);
    EXPECT_EQ(vlFindLinkAtPoint(doc, vlTargetLinks, pointAt(4)), -1);
    vlUsing<vlDoc> d(doc);
    EXPECT_EQ(vlLineStartOffset(d.get(), 7), 0);
}

TEST_F(LinksTest, CopiedAndPastedLinksGetNewIdsAndTheirOwnNames) {
    vlDocRef source = docWith(kDigits);
    std::string longName(70, 'q');
    addLink(source, vlSourceLinks, 1, 3, "one");
    addLink(source, vlSourceLinks, 4, 6, longName);
    addLink(source, vlSourceLinks, 7, 9, "cut by the range end");
    addLink(source, vlTargetLinks, 5, 6, "target");
    // Offsets in the copy count from 2. [1, 3) is cut to [2, 3) and becomes [0, 1), [4, 6) becomes
    // [2, 4), and [7, 9) runs past the end at 8 and is left out whole.
    vlDocRef copy = copyOf(source, vlSelectPair{2, 8});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(rangesOf(copy), (std::vector<Range>{{0, 1}, {2, 4}})) << "a head cut off starts at the range";
    EXPECT_EQ(rangesOf(copy, vlTargetLinks), (std::vector<Range>{{3, 4}}));
    std::vector<vlLinkInfo> copied = linksOf(copy);
    EXPECT_EQ(nameOf(copied[1]), longName);
    {
        vlUsing<vlDoc> c(copy);
        EXPECT_EQ(vlGetMemoryId(copied[1].longText), c->memoryId) << "the copy owns its own long name";
    }

    vlDocRef target = docWith("abcdef");
    addLink(target, vlSourceLinks, 0, 1, "first");
    vlPaste(target, copy, 2, 0, vlDrawNone);
    // The first paste makes the text "ab234567cdef", so 10 is just after "cd". The copy's links
    // [0, 1) and [2, 4) land at [10, 11) and [12, 14), and the same links pasted twice must still
    // differ in id.
    vlPaste(target, copy, 10, 0, vlDrawNone);
    EXPECT_EQ(textOf(target), "ab234567cd234567ef");
    EXPECT_EQ(rangesOf(target), (std::vector<Range>{{0, 1}, {2, 3}, {4, 6}, {10, 11}, {12, 14}}));
    std::vector<int32_t> ids;
    for (const vlLinkInfo& l : linksOf(target)) {
        for (int32_t id : ids) EXPECT_NE(l.id, id) << "ids stay unique";
        ids.push_back(l.id);
    }
    EXPECT_EQ(nameOf(linksOf(target)[4]), longName);
    dispose(source);
    dispose(copy);
    EXPECT_EQ(nameOf(linksOf(target)[2]), longName) << "names outlive the documents they came from";

    // Pasted inside a link, the link widens over the pasted text, which
    // brings no links of its own.
    vlDocRef inside = docWith("wxyz");
    addLink(inside, vlSourceLinks, 1, 3, "around");
    vlDocRef piece = vlCopy(target, nullptr);
    EXPECT_EQ(piece, nullptr) << "nothing selected";
    // Selects "2345", which holds two links of its own. Pasted at 2 inside [1, 3) it adds four
    // characters, so the outer link becomes [1, 7) and the two inner ones are dropped, as links
    // may not overlap.
    vlSetSelection(target, 2, 6, 0, vlDrawNone);
    piece = vlCopy(target, nullptr);
    ASSERT_NE(piece, nullptr);
    docs.push_back(piece);
    vlPaste(inside, piece, 2, 0, vlDrawNone);
    EXPECT_EQ(rangesOf(inside), (std::vector<Range>{{1, 7}}));
}

TEST_F(LinksTest, PastedLinksKeepTheirStylesInTheTarget) {
    vlDocRef source = docWith(kDigits);
    vlLinkInfo link = addDefaultLink(source, vlSourceLinks, 2, 4, 2);
    vlDocRef target = docWith("abc");
    // A sheet of the target's own takes the id the source's first sheet has.
    vlStyleInfo sheet;
    vlFillStyleInfo(&sheet, 0);
    sheet.attr[vlWordBold] = -1;
    // The assertion makes sure that the ids really clash. Without the clash the test would pass
    // even if the paste kept the source's ids unchanged.
    ASSERT_EQ(vlAddStyleSheet(target, &sheet, nullptr), link.stateStyle[0]);
    vlSetSelection(source, 0, 10, 0, vlDrawNone);
    vlDocRef copy = vlCopy(source, nullptr);
    ASSERT_NE(copy, nullptr);
    docs.push_back(copy);
    vlPaste(target, copy, 1, 0, vlDrawNone);
    std::vector<vlLinkInfo> pasted = linksOf(target);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ((Range{pasted[0].begin, pasted[0].end}), (Range{3, 5}));
    vlUsing<vlDoc> d(target);
    for (int state = 0; state < 3; ++state) {
        vlStyleInfo* style = vlFindStyleById(d.get(), pasted[0].stateStyle[state], nullptr);
        ASSERT_NE(style, nullptr) << state;
        // State 0 is blue, so its red part is 0; states 1 and 2 both have red 0xE000.
        EXPECT_EQ(style->textColor.red, state == 0 ? 0 : 0xE000) << state;
        EXPECT_NE(style->attr[vlWordUnderline], 0) << state;
        EXPECT_EQ(style->attr[vlWordBold], 0) << "not the target's own sheet";
        vlUnuseMemory(d->styles);
    }
    // The source link was showing state 2, so its current style has to be given the target's id as
    // well, along with the three state styles.
    EXPECT_EQ(pasted[0].currentStyle, pasted[0].stateStyle[2]);
}

TEST_F(LinksTest, TextOnlyPastesBringNoLinks) {
    vlDocRef source = docWith(kDigits);
    addLink(source, vlSourceLinks, 1, 3);
    vlSetSelection(source, 0, 5, 0, vlDrawNone);
    vlDocRef copy = vlCopy(source, nullptr);
    ASSERT_NE(copy, nullptr);
    docs.push_back(copy);
    vlDocRef target = docWith("ab");
    // The fourth argument is 1 here and 0 in the other pastes; it asks for text only. The link [1,
    // 3) lies inside the copied [0, 5), so a normal paste would have brought it.
    vlPaste(target, copy, 1, 1, vlDrawNone);
    EXPECT_TRUE(rangesOf(target).empty());
}

TEST_F(LinksTest, LinksSurviveTheStoredFormatWithTheDefaultProcedures) {
    vlDocRef doc = docWith(kDigits);
    addLink(doc, vlSourceLinks, 1, 3, "short");
    addLink(doc, vlSourceLinks, 5, 9, std::string(100, 'w'));
    addLink(doc, vlTargetLinks, 2, 7, "target");
    {
        vlUsing<vlDoc> d(doc);
        vlUsing<vlLinkInfo> links(d->sourceLinks);
        // Written straight into the list's record, with distinct numbers so that swapped fields
        // would show. The block ends before the document is written, so the list is no longer in
        // use by then.
        links[0].valueA = 11;
        links[0].valueB = 12;
        links[0].valueC = 13;
        links[0].stateStyle[2] = 5;
    }
    vlMemRef out = vlNewMemory(&mem, 1, 0, 256, 0);
    int32_t position = 0;
    ASSERT_EQ(vlWriteDoc(doc, &position, nullptr, 0, vlMemoryWriteProc, out, 0), 0);
    vlDocRef back = newDoc();
    int32_t at = 0;
    ASSERT_EQ(vlReadDoc(back, &at, nullptr, 0, vlMemoryReadProc, out), 0);
    // Gone before the comparisons, so the names read below have to belong to the document read
    // back, not to the stream.
    vlDisposeMemory(out);

    EXPECT_EQ(rangesOf(back), rangesOf(doc));
    EXPECT_EQ(rangesOf(back, vlTargetLinks), rangesOf(doc, vlTargetLinks));
    std::vector<vlLinkInfo> before = linksOf(doc), after = linksOf(back);
    ASSERT_EQ(after.size(), 2u);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(nameOf(after[i]), nameOf(before[i]));
        EXPECT_EQ(after[i].id, before[i].id);
        // The links were added with recordingProc, so the default one here shows that the
        // procedure is chosen on reading by the kind of link and not taken from the original.
        EXPECT_EQ(vlGetLinkProc(&after[i]), vlDefaultSourceLinkProc);
    }
    EXPECT_EQ(after[0].valueA, 11);
    EXPECT_EQ(after[0].valueB, 12);
    EXPECT_EQ(after[0].valueC, 13);
    EXPECT_EQ(after[0].stateStyle[2], 5);
    EXPECT_EQ(vlGetLinkProc(&linksOf(back, vlTargetLinks)[0]), vlDefaultTargetLinkProc);

    // Read links move with edits of the read document.
    insertAt(back, 0, "xy");
    EXPECT_EQ(rangesOf(back), (std::vector<Range>{{3, 5}, {7, 11}}));
}

}  // namespace
