/*
 * Checks that an undo record, prepared before an edit, brings a document back to its earlier
 * state, and that the record returned by the undo brings the edit back. A test calls
 * vlPrepareUndo, makes the matching edit, then calls vlUndo and compares text, styles and
 * selection. The order matters, because the record must take in what the edit is about to remove.
 * vlUndo does not take over the record it performs, so the tests dispose of it or leave it to the
 * fixture. The later tests count hook calls and refuse allocations one at a time, to see that a
 * failed step leaves document and record usable.
 */
#include "richtext/display/vlUndo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/QWsysMemory.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlClipboard.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTable.h"
#include "richtext/display/vlTextEdit.h"
#include "vlEngineFixture.h"

namespace {

// Holds the records a test still has at its end. A record goes into the list once and must not
// also be disposed of by the test, or TearDown would dispose of it a second time.
class UndoTest : public EngineTest {
protected:
    // The records go before the base class is torn down, while the engine they were made with
    // still exists.
    void TearDown() override {
        for (vlUndoRef r : records) vlDisposeUndo(r);
        EngineTest::TearDown();
    }
    // Puts the caret at 0 whatever the insertion left behind, so a test that sets no selection of
    // its own starts typing at the front of the text.
    vlDocRef docWith(const std::string& text) {
        vlDocRef doc = newDoc();
        if (!text.empty()) insert(doc, text);
        vlSetSelection(doc, 0, 0, 0, vlDrawNone);
        return doc;
    }
    // Keeps the record as the program's editors do: the one given back
    // replaces the one held.
    void keep(vlUndoRef* held, vlUndoRef made) {
        // vlPrepareUndo may extend the held record and give the same one back; disposing of it
        // then would leave *held pointing at a dead record. On the first key *held is null, so
        // vlDisposeUndo is also called with null here.
        if (made != *held) {
            vlDisposeUndo(*held);
            *held = made;
        }
    }
    // One keystroke: the record is prepared first, while the character to be deleted is still in
    // the text, and then the byte goes in at the selection (position -1). Handing in *rec is what
    // lets a run of keys grow one record. In typing mode the bytes 8 and 127 delete instead of
    // being inserted.
    void typeKey(vlDocRef doc, vlUndoRef* rec, int16_t verb, uint8_t byte) {
        keep(rec, vlPrepareUndo(doc, verb, *rec));
        vlInsertText(doc, &byte, 1, -1, vlInsertModeTyping, 0, vlDrawNone);
    }
    void type(vlDocRef doc, vlUndoRef* rec, const std::string& text) {
        for (char c : text) typeKey(doc, rec, vlUndoTyping, uint8_t(c));
    }
    void backspace(vlDocRef doc, vlUndoRef* rec) { typeKey(doc, rec, vlUndoBackspace, 8); }
    void forwardDelete(vlDocRef doc, vlUndoRef* rec) { typeKey(doc, rec, vlUndoForwardDelete, 127); }
    // Undoes the held record and holds its redo record.
    void undo(vlDocRef doc, vlUndoRef* rec) {
        // Called again on the same variable, this alternates between undo and redo, since the
        // record returned by one step performs the opposite one. If the assertion fails, just this
        // helper returns and *rec still holds the old record.
        vlUndoRef redo = vlUndo(doc, *rec, vlUndoWithRedo, vlDrawNone);
        ASSERT_NE(redo, nullptr);
        vlDisposeUndo(*rec);
        *rec = redo;
    }
    // Gives a snapshot of the record: later extensions do not show in it. The memory handles in
    // it, such as deleted and savedStyles, still belong to the record and must not be disposed of
    // through the copy.
    vlUndoRec fields(vlUndoRef rec) {
        vlUndoRec r;
        vlGetMemoryRecord(rec, 0, &r);
        return r;
    }
    std::pair<int32_t, int32_t> selection(vlDocRef doc) {
        int32_t lo = 0, hi = 0;
        vlGetSelection(doc, &lo, &hi);
        return {lo, hi};
    }
    // Has the shape changeStyle expects: a mask entry of -1 marks the attribute to be changed, and
    // the values entry says what it becomes.
    static void bold(vlStyleInfo* values, vlStyleInfo* mask) {
        values->attr[vlWordBold] = 1;
        mask->attr[vlWordBold] = -1;
    }
    std::vector<vlUndoRef> records;
};

TEST_F(UndoTest, ThreeTypedCharactersUndoAsOneStep) {
    vlDocRef doc = docWith("ab");
    vlSetSelection(doc, 1, 1, 0, vlDrawNone);
    vlUndoRef rec = nullptr;
    type(doc, &rec, "xyz");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(textOf(doc), "axyzb");
    // The range covers the text put in, not the text replaced: three bytes typed at 1 give 1 to 1
    // + 3 = 4.
    vlUndoRec r = fields(rec);
    EXPECT_EQ(r.begin, 1);
    EXPECT_EQ(r.end, 4);
    EXPECT_EQ(vlGetUndoVerb(rec), vlUndoTyping);
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "ab");
    EXPECT_EQ(selection(doc), std::make_pair(1, 1));
    // A record that redoes carries the negated verb, so the sign tells an undo from a redo of the
    // same kind of edit.
    EXPECT_EQ(vlGetUndoVerb(rec), -vlUndoTyping);
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "axyzb");
    EXPECT_EQ(selection(doc), std::make_pair(4, 4));
    EXPECT_EQ(vlGetUndoVerb(rec), vlUndoTyping) << "shown as typing again";
    // The verb shown and the verb performed are separate fields. After undo and redo the record
    // still counts as typing for display, but it is carried out as a paste.
    EXPECT_EQ(fields(rec).performVerb, vlUndoPaste) << "performed as a paste";
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "ab");
    checkInvariants(doc);
    records.push_back(rec);
}

TEST_F(UndoTest, ACaretMoveStartsANewRecord) {
    vlDocRef doc = docWith("abc");
    vlUndoRef rec = nullptr;
    type(doc, &rec, "x");
    // The x went in at 0, so its record ends at 1. With the caret at 3 the next key does not
    // continue that range, and the y gets a record of its own covering 3 to 4. The record of the x
    // is disposed of by keep() and can no longer be undone.
    vlSetSelection(doc, 3, 3, 0, vlDrawNone);
    type(doc, &rec, "y");
    vlUndoRec r = fields(rec);
    EXPECT_EQ(r.begin, 3);
    EXPECT_EQ(r.end, 4);
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "xabc") << "only the typing after the move is undone";
    records.push_back(rec);
}

TEST_F(UndoTest, TypingOverASelectionPutsTheSelectionBack) {
    vlDocRef doc = docWith("one BIG two");
    changeStyle(doc, 4, 7, bold);
    vlSetSelection(doc, 4, 7, 0, vlDrawNone);
    vlUndoRef rec = nullptr;
    // The first key replaces BIG, so the record has to hold that text with its bold style and the
    // old selection 4 to 7; the other four keys just extend the range put in.
    type(doc, &rec, "small");
    EXPECT_EQ(textOf(doc), "one small two");
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "one BIG two");
    EXPECT_EQ(boldMap(doc), "....BBB....");
    EXPECT_EQ(selection(doc), std::make_pair(4, 7));
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "one small two");
    checkInvariants(doc);
    records.push_back(rec);
}

TEST_F(UndoTest, BackspaceAndForwardDeleteBurstsUndoAsOneStep) {
    struct Case {
        int16_t verb;
        int32_t caret;
        int presses;
        const char* after;
        int32_t caretAfterUndo;
    };
    // In the first row three backspaces from 6 take f, e and d, and the undo puts the caret back
    // at 6. In the third row the caret is at 2, so two of the five presses delete and the other
    // three find nothing. The d deleted in the first two rows and the b in the third are bold,
    // which tests that styles return too.
    const Case cases[] = {
        {vlUndoBackspace, 6, 3, "abcghi", 6},
        {vlUndoForwardDelete, 3, 2, "abcfghi", 3},
        {vlUndoBackspace, 2, 5, "cdefghi", 2},      // stops at the start
        {vlUndoForwardDelete, 7, 4, "abcdefg", 7},  // stops at the end
    };
    for (const Case& c : cases) {
        vlDocRef doc = docWith("abcdefghi");
        changeStyle(doc, 1, 4, bold);
        vlSetSelection(doc, c.caret, c.caret, 0, vlDrawNone);
        vlUndoRef rec = nullptr;
        for (int i = 0; i < c.presses; ++i) typeKey(doc, &rec, c.verb, c.verb == vlUndoBackspace ? 8 : 127);
        EXPECT_EQ(textOf(doc), c.after);
        ASSERT_NE(rec, nullptr);
        int32_t before = vlGetChangeCount(doc);
        undo(doc, &rec);
        EXPECT_EQ(textOf(doc), "abcdefghi") << "verb " << c.verb << " at " << c.caret;
        EXPECT_EQ(boldMap(doc), ".BBB.....") << "the deleted characters come back with their styles";
        EXPECT_EQ(selection(doc), std::make_pair(c.caretAfterUndo, c.caretAfterUndo));
        // The undo lowers the counter by one, however many keys were pressed in the burst.
        EXPECT_EQ(vlGetChangeCount(doc), before - 1);
        checkInvariants(doc);
        undo(doc, &rec);
        EXPECT_EQ(textOf(doc), c.after) << "redone";
        // Disposed of here rather than put into records, because this document also goes at the
        // end of the pass.
        vlDisposeUndo(rec);
        dispose(doc);
    }
}

TEST_F(UndoTest, BackspaceAtTheStartKeepsTheRecord) {
    vlDocRef doc = docWith("abc");
    vlUndoRef rec = nullptr;
    type(doc, &rec, "x");
    vlSetSelection(doc, 0, 0, 0, vlDrawNone);
    // At position 0 a backspace has nothing to delete, so the record passed in comes back as it
    // was, and null comes back as null. A null result therefore does not by itself mean that
    // preparing failed.
    vlUndoRef same = vlPrepareUndo(doc, vlUndoBackspace, rec);
    EXPECT_EQ(same, rec);
    EXPECT_EQ(vlGetUndoVerb(same), vlUndoTyping) << "the old record, unchanged";
    EXPECT_EQ(vlPrepareUndo(doc, vlUndoBackspace, nullptr), nullptr);
    records.push_back(rec);
}

TEST_F(UndoTest, BackspaceOverADoubleByteCharacter) {
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape before it.
    vlDocRef doc = docWith("a\x82\xA0" "b");
    {
        vlUsing<vlDoc> d(doc);
        vlUsing<vlFontInfo> fonts(d->fonts);
        // Whichever font the text uses must be double-byte for the two bytes to count as one
        // character, so the loop changes them all. The low twelve bits of scriptFlags are replaced
        // and the upper four are kept.
        for (int32_t i = 0; i < fonts.count(); ++i) {
            fonts[i].charSet = 128;
            fonts[i].codePage = 932;
            fonts[i].scriptFlags = uint16_t((fonts[i].scriptFlags & ~0xFFF) | vlScriptDoubleByte | 128);
        }
    }
    vlSetSelection(doc, 3, 3, 0, vlDrawNone);
    vlUndoRef rec = nullptr;
    backspace(doc, &rec);
    EXPECT_EQ(textOf(doc), "ab") << "one key deletes both bytes";
    vlUndoRec r = fields(rec);
    ASSERT_NE(r.deleted, nullptr);
    EXPECT_EQ(vlGetMemoryCount(r.deleted), 2) << "both bytes recorded";
    // Styles are saved per run, not per byte: the two bytes share one style and need one entry.
    EXPECT_EQ(vlGetMemoryCount(r.savedStyles), 1);
    // A backspace puts nothing in, so the range is empty and lies where the deleted character
    // began.
    EXPECT_EQ(r.begin, 1);
    EXPECT_EQ(r.end, 1);
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "a\x82\xA0" "b");
    EXPECT_EQ(selection(doc), std::make_pair(3, 3));
    records.push_back(rec);
}

TEST_F(UndoTest, UndoRedoUndoAndTheChangeCounter) {
    vlDocRef doc = docWith("hello world");
    vlSetSelection(doc, 5, 11, 0, vlDrawNone);
    // Prepared while " world" is still selected and in the text. vlCut then removes it and returns
    // it as a new document, which this test does not need.
    vlUndoRef rec = vlPrepareUndo(doc, vlUndoDelete, nullptr);
    vlDocRef cut = vlCut(doc, nullptr, vlDrawNone);
    ASSERT_NE(cut, nullptr);
    vlDisposeDoc(cut);
    EXPECT_EQ(textOf(doc), "hello");
    int32_t afterCut = vlGetChangeCount(doc);
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "hello world");
    EXPECT_EQ(selection(doc), std::make_pair(5, 11)) << "undoing a cut reselects the text";
    int32_t afterUndo = vlGetChangeCount(doc);
    // The counter follows the state of the document instead of growing with each step: the undo
    // takes one off, the redo returns it to the value after the cut, and the next undo takes one
    // off again.
    EXPECT_EQ(afterUndo, afterCut - 1);
    EXPECT_EQ(vlGetUndoVerb(rec), -vlUndoDelete);
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "hello") << "redo deletes the reselected text again";
    EXPECT_EQ(selection(doc), std::make_pair(5, 5));
    EXPECT_EQ(vlGetChangeCount(doc), afterCut);
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "hello world");
    EXPECT_EQ(vlGetChangeCount(doc), afterUndo);
    records.push_back(rec);
}

TEST_F(UndoTest, PasteUndoesToTheReplacedSelectionAndRedoes) {
    vlDocRef source = docWith("aaBBccDDee");
    changeStyle(source, 2, 4, bold);
    changeStyle(source, 6, 8, bold);
    // The two ranges are aB (1 to 3, with B bold) and DD (6 to 8, bold), with a gap of three
    // characters between them in the source.
    vlMemRef list = vlNewMemory(&mem, sizeof(vlSelectPair), 0, 4, 0);
    for (vlSelectPair p : {vlSelectPair{1, 3}, vlSelectPair{6, 8}}) {
        *static_cast<vlSelectPair*>(vlAppendMemory(list, 1, 0)) = p;
        vlUnuseMemory(list);
    }
    vlDocRef copy = vlCopy(source, list);
    vlDisposeMemory(list);
    ASSERT_NE(copy, nullptr);
    docs.push_back(copy);

    vlDocRef doc = docWith("0123456789");
    vlSetSelection(doc, 1, 2, 0, vlDrawNone);
    // The record needs the document about to be pasted, since its ranges decide which places in
    // the target change. The same copy has to be given to vlPaste.
    vlUndoRef rec = vlPrepareUndo(doc, vlUndoPaste, copy);
    ASSERT_NE(rec, nullptr);
    vlPaste(doc, copy, -1, 0, vlDrawNone);
    const std::string pasted = textOf(doc), pastedBold = boldMap(doc);
    // aB replaces the 1. The gap of three from the source is kept by leaving 234 in place, and DD
    // then goes in before the 5. One undo must therefore take text out of two separate places.
    EXPECT_EQ(pasted, "0aB234DD56789");
    EXPECT_EQ(pastedBold, "..B...BB.....") << "both ranges keep their styles";
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "0123456789");
    EXPECT_EQ(boldMap(doc), "..........");
    EXPECT_EQ(selection(doc), std::make_pair(1, 2));
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), pasted);
    EXPECT_EQ(boldMap(doc), pastedBold);
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "0123456789");
    checkInvariants(doc);
    records.push_back(rec);
}

// The pasted text itself is not judged, as it depends on how odd ranges are treated. What must
// hold is that the record and the paste agree on it: undo gives back 0123 with 2 to 3 selected,
// and redo gives the same pasted text again.
TEST_F(UndoTest, PastesOfOddMarkedRangesUndoSoundly) {
    struct Case {
        const char* name;
        std::vector<vlSelectPair> marked;
    };
    // The source has six characters. The ranges of the sound row add up to 2 + 4 = 6, those of the
    // row longer than the text to 4 + 4 = 8. The last row adds up to six again, but its second
    // range begins at 100 while the target has four characters.
    const Case cases[] = {
        {"none", {}},
        {"sound, gap", {{0, 2}, {3, 7}}},
        {"negative begin", {{-5, 2}, {3, 7}}},
        {"overlapping", {{0, 4}, {2, 4}}},
        {"longer than the text", {{0, 4}, {5, 9}}},
        {"huge", {{0, 2}, {0x7FFFFFF0, 0x7FFFFFFF}}},
        {"beyond the target", {{0, 2}, {100, 104}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlDocRef source = docWith("ABCDEF");
        {
            // The ranges are written straight into the document, which allows values that do not
            // match its text. The block ends the use of the document before it is pasted.
            vlUsing<vlDoc> d(source);
            if (!c.marked.empty()) {
                d->markedRanges = vlNewMemory(&mem, sizeof(vlSelectPair), 0, 4, 0);
                for (vlSelectPair p : c.marked) {
                    *static_cast<vlSelectPair*>(vlAppendMemory(d->markedRanges, 1, 0)) = p;
                    vlUnuseMemory(d->markedRanges);
                }
            }
        }
        vlDocRef doc = docWith("0123");
        vlSetSelection(doc, 2, 3, 0, vlDrawNone);
        vlUndoRef rec = vlPrepareUndo(doc, vlUndoPaste, source);
        ASSERT_NE(rec, nullptr);
        vlPaste(doc, source, -1, 0, vlDrawNone);
        const std::string pasted = textOf(doc);
        undo(doc, &rec);
        EXPECT_EQ(textOf(doc), "0123");
        EXPECT_EQ(selection(doc), std::make_pair(2, 3));
        undo(doc, &rec);
        EXPECT_EQ(textOf(doc), pasted);
        undo(doc, &rec);
        EXPECT_EQ(textOf(doc), "0123");
        checkInvariants(doc);
        vlDisposeUndo(rec);
        dispose(doc);
        dispose(source);
    }
}

TEST_F(UndoTest, EditsInTableCellsUndoWithTheirRows) {
    vlDocRef doc = docWith("intro\r");
    vlTableFormat f{};
    f.columnCount = 2;
    vlInsertTable(doc, 6, &f, 2, vlDrawNone);
    const std::string start = textOf(doc);
    // A row of two columns is stored as a tab between the cells and a CR at the end, so the table
    // starts at 6 and its two rows take four characters.
    ASSERT_EQ(start, "intro\r\t\r\t\r");
    vlSetSelection(doc, 6, 6, 0, vlDrawNone);
    vlUndoRef rec = nullptr;
    type(doc, &rec, "ab");
    backspace(doc, &rec);
    backspace(doc, &rec);
    backspace(doc, &rec);  // stops at the cell's start: the CR before the table stays
    EXPECT_EQ(textOf(doc), start);
    EXPECT_EQ(vlCountTableRows(doc, 6), 2);
    vlDisposeUndo(rec);
    rec = nullptr;
    vlSetSelection(doc, 6, 6, 0, vlDrawNone);
    type(doc, &rec, "xy");
    // 2 to 8 runs from inside the first paragraph, over its CR, to the end of xy in the first
    // cell, so the deletion joins ordinary text and a table row.
    vlSetSelection(doc, 2, 8, 0, vlDrawNone);
    // Passing null instead of rec keeps the deletion apart from the typing. The two records then
    // have to be undone in reverse order.
    vlUndoRef cut = vlPrepareUndo(doc, vlUndoDelete, nullptr);
    vlDeleteText(doc, nullptr, vlDrawNone);
    const std::string afterCut = textOf(doc);
    undo(doc, &cut);
    EXPECT_EQ(textOf(doc), "intro\rxy\t\r\t\r");
    EXPECT_EQ(vlCountTableRows(doc, 6), 2) << "the rows keep their table format";
    undo(doc, &cut);
    EXPECT_EQ(textOf(doc), afterCut);
    // Leaves the deletion undone, so that the text is again as the typing left it and the
    // positions in rec fit.
    undo(doc, &cut);
    EXPECT_EQ(vlCountTableRows(doc, 6), 2);
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), start) << "the typing undone, the cell empty again";
    EXPECT_EQ(vlCountTableRows(doc, 6), 2);
    checkInvariants(doc);
    records.push_back(rec);
    records.push_back(cut);
}

// Typing in a table's cell and in the paragraph after a table that ends the
// text, as made and as stored and read again: Undo takes it out, Redo puts
// it back.
TEST_F(UndoTest, TypingInAndAfterATableRedoesAfterUndo) {
    const std::string start = "intro\r\t\r\t\r";
    // With the table at 6, the positions are the first cell (6), the second cell (7), the first
    // cell of the second row (8) and the end of the text (10). The negative entry is the end
    // again, marking the pass that stores the document and reads it back.
    for (int32_t at : {6, 7, 8, int32_t(start.size()), -int32_t(start.size())}) {
        vlDocRef doc = docWith("intro\r");
        vlTableFormat f{};
        f.columnCount = 2;
        f.borderWord = 0x01010101;
        vlInsertTable(doc, 6, &f, 2, vlDrawNone);
        if (at < 0) {
            at = -at;
            doc = readStoredForm(storedForm(doc));
        }
        ASSERT_EQ(textOf(doc), start);
        vlSetSelection(doc, at, at, 0, vlDrawNone);
        vlUndoRef rec = nullptr;
        type(doc, &rec, "xyz");
        std::string typed = start;
        typed.insert(size_t(at), "xyz");
        ASSERT_EQ(textOf(doc), typed) << at;
        undo(doc, &rec);
        EXPECT_EQ(textOf(doc), start) << at;
        undo(doc, &rec);
        EXPECT_EQ(textOf(doc), typed) << at << ": the redo";
        EXPECT_EQ(vlCountTableRows(doc, 6), 2) << at;
        checkInvariants(doc);
        records.push_back(rec);
    }
}

TEST_F(UndoTest, FormatChangesUndoAndRedo) {
    vlDocRef doc = docWith("plain text\rsecond\r");
    vlSetSelection(doc, 2, 8, 0, vlDrawNone);
    // One record covers both changes that follow, the style and the paragraph format, because the
    // format verb is prepared once before them.
    vlUndoRef rec = vlPrepareUndo(doc, vlUndoFormat, nullptr);
    ASSERT_NE(rec, nullptr);
    changeStyle(doc, 2, 8, bold);
    changePar(doc, 2, 8, [](vlParInfo* v, vlParInfo* m) {
        v->alignment = 1;
        m->alignment = -1;
    });
    undo(doc, &rec);
    EXPECT_EQ(boldMap(doc), std::string(18, '.'));
    vlParInfo par, mask;
    // Any range inside the first paragraph will do, even one outside 2 to 8: alignment belongs to
    // the whole paragraph, while bold stays with the six characters.
    vlSelectPair first{0, 1};
    vlGetParInfo(doc, &first, 0, &par, &mask);
    EXPECT_EQ(par.alignment, 0);
    checkInvariants(doc);
    undo(doc, &rec);
    EXPECT_EQ(boldMap(doc), "..BBBBBB..........");
    vlGetParInfo(doc, &first, 0, &par, &mask);
    EXPECT_EQ(par.alignment, 1);
    checkInvariants(doc);
    records.push_back(rec);
}

TEST_F(UndoTest, InsertionsAndBreaksUndoAsRanges) {
    vlDocRef doc = docWith("abcdef");
    vlSetSelection(doc, 2, 4, 0, vlDrawNone);
    // What the third argument of vlPrepareUndo points to depends on the verb: here the length of
    // the data to be inserted, elsewhere a position, a pair of numbers, the document to paste or
    // the record to extend.
    int32_t length = 3;
    vlUndoRef rec = vlPrepareUndo(doc, vlUndoInsert, &length);
    const uint8_t bytes[] = {'X', 'Y', 'Z'};
    vlInsertText(doc, bytes, 3, -1, vlInsertModeData, 0, vlDrawNone);
    EXPECT_EQ(textOf(doc), "abXYZef");
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "abcdef");
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "abXYZef");
    vlDisposeUndo(rec);

    int32_t at = 1;
    rec = vlPrepareUndo(doc, vlUndoContainerBreak, &at);
    const uint8_t brk[] = {14, 13};
    vlInsertText(doc, brk, 2, 1, vlInsertModeData, 0, vlDrawNone);
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "abXYZef");
    vlDisposeUndo(rec);

    int32_t column[2] = {0, 1};
    rec = vlPrepareUndo(doc, vlUndoColumnBreak, column);
    EXPECT_EQ(vlGetUndoVerb(rec), vlUndoColumnBreak);
    // Like redone typing, a column break keeps its own verb for display and is performed as
    // something more general, here an insertion.
    EXPECT_EQ(fields(rec).performVerb, vlUndoInsert);
    vlInsertText(doc, brk, 1, 0, vlInsertModeData, 0, vlDrawNone);
    undo(doc, &rec);
    EXPECT_EQ(textOf(doc), "abXYZef");
    vlDisposeUndo(rec);

    rec = vlPrepareUndo(doc, vlUndoPageBreak, nullptr);
    ASSERT_NE(rec, nullptr);
    // Calls vlUndo directly, since the undo() helper asserts that a redo record comes back and
    // this test does not require one.
    vlUndoRef redo = vlUndo(doc, rec, vlUndoWithRedo, vlDrawNone);
    EXPECT_EQ(textOf(doc), "abXYZef") << "a page-break record undoes to nothing";
    vlDisposeUndo(redo);
    records.push_back(rec);
}

TEST_F(UndoTest, AreaAndInformationChangesAreRestored) {
    vlDocRef doc = docWith("text");
    // The last member of vlRect is right, so the page starts 300 wide and wider makes it 600;
    // those are the numbers compared below.
    vlRect page{0, 0, 500, 300}, visible{0, 0, 100, 200}, wider{0, 0, 500, 600};
    vlSetAreas(doc, &page, &visible);
    vlUndoRef rec = vlPrepareUndo(doc, vlUndoPageArea, nullptr);
    vlSetAreas(doc, &wider, nullptr);
    undo(doc, &rec);
    vlRect gotPage{}, gotVisible{};
    vlGetAreaBounds(doc, &gotPage, &gotVisible);
    EXPECT_EQ(gotPage.right, 300);
    undo(doc, &rec);
    vlGetAreaBounds(doc, &gotPage, &gotVisible);
    EXPECT_EQ(gotPage.right, 600);
    vlDisposeUndo(rec);

    vlDocInfo info;
    vlGetDocInfo(doc, &info);
    rec = vlPrepareUndo(doc, vlUndoDocInfo, nullptr);
    vlDocInfo changed = info;
    changed.eraseColor = 77;
    changed.reserved228[0] = vlNewMemory(&mem, 1, 3, 0, 1);
    vlSetDocInfo(doc, &changed, 1, vlDrawNone);
    // The test gives up its own handle straight after setting the information. The redo must still
    // find three bytes, so neither the document nor the record may depend on this handle.
    vlDisposeMemory(changed.reserved228[0]);
    undo(doc, &rec);
    vlDocInfo back;
    vlGetDocInfo(doc, &back);
    EXPECT_EQ(back.eraseColor, info.eraseColor);
    EXPECT_EQ(back.reserved228[0], nullptr);
    undo(doc, &rec);
    vlGetDocInfo(doc, &back);
    EXPECT_EQ(back.eraseColor, 77);
    ASSERT_NE(back.reserved228[0], nullptr);
    EXPECT_EQ(vlGetMemoryCount(back.reserved228[0]), 3);
    records.push_back(rec);
}

// Style hooks that count what they are told.
struct Told {
    int disposedBytes = 0;
    int disposeCalls = 0;
    int recordsGone = 0;
    int parsGone = 0;
    int copies = 0;
};
// The hooks are plain functions without a place for test data, so they share this counter. A test
// that reads it has to reset it first.
Told told;
// Calls with verbs other than 12 are ignored, so the byte total and the number of calls describe
// one kind of event.
void countTextDelete(vlDoc*, intptr_t verb, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t count) {
    if (verb == 12) {
        told.disposedBytes += int(count);
        ++told.disposeCalls;
    }
}
void countStyleGone(vlDoc*, vlGlobals*, int16_t verb, vlMemRef, vlStyleInfo*) {
    if (verb == 12) ++told.recordsGone;
}
void countParGone(vlDoc*, int16_t verb, vlMemRef, vlParInfo*) {
    if (verb == 12) ++told.parsGone;
}
void countCopy(vlDoc*, intptr_t verb, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t count) {
    if (verb == 5 || verb == 6) told.copies += int(count);
}

TEST_F(UndoTest, DisposingABackspaceRecordTellsItsStylesAndParagraphs) {
    told = Told{};
    // Set on the defaults before the document is made, so that the styles and paragraph formats it
    // starts with carry the hooks.
    vlSetHook<vlShTextDelete>(&g.defaultStyle, countTextDelete);
    vlSetHook<vlShDeleted>(&g.defaultStyle, countStyleGone);
    vlSetHook<vlPhDeleted>(&g.defaultPar, countParGone);
    vlDocRef doc = docWith("abcdef");
    changeStyle(doc, 2, 4, bold);
    vlSetSelection(doc, 5, 5, 0, vlDrawNone);
    vlUndoRef rec = nullptr;
    for (int i = 0; i < 4; ++i) backspace(doc, &rec);
    EXPECT_EQ(textOf(doc), "af");
    // Typing, styling and deleting may have called the hooks already; the reset leaves the
    // disposal alone to be counted.
    told = Told{};
    vlDisposeUndo(rec);
    EXPECT_EQ(told.disposedBytes, 4);
    // The deleted text is bcde with cd in bold, which gives three runs and four bytes. The plain
    // style occurs in two of the runs but is told once, so two style records go, and one paragraph
    // format.
    EXPECT_EQ(told.disposeCalls, 3) << "e, then cd in bold, then b";
    EXPECT_EQ(told.recordsGone, 2);
    EXPECT_EQ(told.parsGone, 1);
}

TEST_F(UndoTest, CopiesTellStylesThatKeepDataWithTheirText) {
    told = Told{};
    vlDocRef doc = docWith("abcdef");
    {
        vlUsing<vlDoc> d(doc);
        vlUsing<vlStyleInfo> styles(d->styles);
        for (int32_t i = 0; i < styles.count(); ++i) {
            styles[i].classFlags |= 0x200;
            vlSetHook<vlShTextCopy>(&styles[i], countCopy);
        }
    }
    vlSetSelection(doc, 1, 4, 0, vlDrawNone);
    vlDocRef copy = vlCopy(doc, nullptr);
    ASSERT_NE(copy, nullptr);
    docs.push_back(copy);
    // Copying 1 to 4 tells of three characters. The counter is not reset before the paste, so
    // three more make six.
    EXPECT_EQ(told.copies, 3);
    vlPaste(doc, copy, 6, 0, vlDrawNone);
    EXPECT_EQ(told.copies, 6);
}

TEST_F(UndoTest, FailuresLeaveTheDocumentAndTheRecordAsTheyWere) {
    const std::string start = "one TWO three\rfour\r", startBold = "....BBB............";
    // Each change prepares its record (in the fault window) and then changes
    // the document.
    struct Change {
        const char* name;
        vlUndoRef (*prepare)(vlDocRef doc, vlDocRef extra);
        void (*change)(vlDocRef doc, vlDocRef extra);
    };
    // The rows share the selection 2 to 9 set in the loop, except for backspace, which needs a
    // caret and sets it to 6 while preparing. Its change then inserts at -1 and meets the same
    // caret as its record.
    const Change changes[] = {
        {"cut", [](vlDocRef d, vlDocRef) { return vlPrepareUndo(d, vlUndoDelete, nullptr); },
         [](vlDocRef d, vlDocRef) { vlDeleteText(d, nullptr, vlDrawNone); }},
        {"paste", [](vlDocRef d, vlDocRef x) { return vlPrepareUndo(d, vlUndoPaste, x); },
         [](vlDocRef d, vlDocRef x) { vlPaste(d, x, -1, 0, vlDrawNone); }},
        {"backspace",
         [](vlDocRef d, vlDocRef) {
             vlSetSelection(d, 6, 6, 0, vlDrawNone);
             return vlPrepareUndo(d, vlUndoBackspace, nullptr);
         },
         [](vlDocRef d, vlDocRef) {
             uint8_t b = 8;
             vlInsertText(d, &b, 1, -1, vlInsertModeTyping, 0, vlDrawNone);
         }},
        {"format", [](vlDocRef d, vlDocRef) { return vlPrepareUndo(d, vlUndoFormat, nullptr); },
         [](vlDocRef d, vlDocRef) {
             vlStyleInfo values, mask;
             vlFillStyleInfo(&values, 0);
             vlFillStyleInfo(&mask, 0);
             values.attr[vlWordItalic] = 1;
             mask.attr[vlWordItalic] = -1;
             vlSetStyleInfo(d, nullptr, &values, &mask, vlDrawNone);
         }},
    };
    vlDocRef pasted = docWith("new\rtext");
    changeStyle(pasted, 0, 2, bold);
    vlSetSelection(pasted, 0, 8, 0, vlDrawNone);
    vlDocRef clip = vlCopy(pasted, nullptr);
    ASSERT_NE(clip, nullptr);
    docs.push_back(clip);
    // Purging that frees too little makes a refused allocation an error.
    mem.purgeHook = [](vlMemGlobals*, vlMemRef, int64_t) -> int64_t { return 10; };
    auto failNth = [&](int n) {
        // Done before the fault is armed, so that this allocation is not counted among the n.
        vlDisposeMemory(vlNewMemory(&mem, 1, 1, 0, 0));  // makes the reserve again
        qwsys::memFaults::failNthAlloc(n);
    };
    for (const Change& c : changes) {
        int preparesFailed = 0, undosFailed = 0, lastFailure = 0;
        // Past the last allocation of both, nothing fails any more.
        for (int n = 1; n < 400 && n - lastFailure < 40; ++n) {
            vlDocRef doc = docWith(start);
            changeStyle(doc, 4, 7, bold);
            vlSetSelection(doc, 2, 9, 0, vlDrawNone);
            failNth(n);
            vlUndoRef rec = c.prepare(doc, clip);
            qwsys::memFaults::reset();
            if (rec == nullptr) {
                ++preparesFailed;
                lastFailure = n;
                // A failed preparation must not have touched the text. Preparing again without a
                // fault has to succeed, so the pass can still go on to the undo.
                EXPECT_EQ(textOf(doc), start) << c.name << ", allocation " << n;
                // The undo still fails at its own n-th allocation, however
                // many the preparing took.
                rec = c.prepare(doc, clip);
                ASSERT_NE(rec, nullptr) << c.name << ", allocation " << n;
            }
            c.change(doc, clip);
            const std::string changed = textOf(doc);
            const std::string changedBold = boldMap(doc);
            const int32_t count = vlGetChangeCount(doc);
            failNth(n);
            // Null here means the undo was refused. The text, the bold map and the counter must
            // then be those from just before the call, with no half-done step, and the same record
            // must work on the second try.
            vlUndoRef redo = vlUndo(doc, rec, vlUndoWithRedo, vlDrawNone);
            qwsys::memFaults::reset();
            if (redo == nullptr) {
                ++undosFailed;
                lastFailure = n;
                EXPECT_EQ(textOf(doc), changed) << c.name << ", allocation " << n;
                EXPECT_EQ(vlGetChangeCount(doc), count);
                EXPECT_EQ(boldMap(doc), changedBold);
                checkInvariants(doc);
                redo = vlUndo(doc, rec, vlUndoWithRedo, vlDrawNone);
                ASSERT_NE(redo, nullptr) << "the record is still usable";
            }
            EXPECT_EQ(textOf(doc), start) << c.name << ", allocation " << n;
            EXPECT_EQ(boldMap(doc), startBold) << c.name << ", allocation " << n;
            checkInvariants(doc);
            // The performed record and its redo record are separate objects, even after a refused
            // first try, so both are disposed of.
            vlDisposeUndo(rec);
            vlDisposeUndo(redo);
            dispose(doc);
        }
        // Without these two checks the test would also pass if no allocation had been refused at
        // all.
        EXPECT_GT(preparesFailed, 0) << c.name;
        EXPECT_GT(undosFailed, 0) << c.name;
    }
    mem.purgeHook = vlDefaultPurgeProc;
}

TEST_F(UndoTest, AFailedExtensionKeepsTheTypingRecord) {
    mem.purgeHook = [](vlMemGlobals*, vlMemRef, int64_t) -> int64_t { return 10; };
    int refused = 0;
    for (int n = 1; n < 60; ++n) {
        // Three styles, so that the record's style list must grow for the
        // third backspace.
        vlDocRef doc = docWith("xabcy");
        changeStyle(doc, 2, 3, bold);
        changeStyle(doc, 3, 4, [](vlStyleInfo* v, vlStyleInfo* m) {
            v->attr[vlWordItalic] = 1;
            m->attr[vlWordItalic] = -1;
        });
        vlSetSelection(doc, 4, 4, 0, vlDrawNone);
        vlUndoRef rec = nullptr;
        // These two delete the italic c and the bold b. The third, which is prepared below, would
        // delete the plain a and so needs a third style entry.
        backspace(doc, &rec);
        backspace(doc, &rec);
        ASSERT_NE(rec, nullptr);
        const vlUndoRec before = fields(rec);
        const int32_t chars = vlGetMemoryCount(before.deleted), styles = vlGetMemoryCount(before.savedStyles);
        vlDisposeMemory(vlNewMemory(&mem, 1, 1, 0, 0));
        qwsys::memFaults::failNthAlloc(n);
        // The text is not changed after this call, as the record alone is examined. The fixture's
        // keep() is avoided because it would dispose of the held record when null comes back.
        vlUndoRef again = vlPrepareUndo(doc, vlUndoBackspace, rec);
        qwsys::memFaults::reset();
        // Null means the extension was refused, not that the record is gone: rec still belongs to
        // the caller, with its old characters, styles and range. That is why it is disposed of
        // below in either case.
        if (again == nullptr) {
            ++refused;
            vlUndoRec now = fields(rec);
            EXPECT_EQ(vlGetMemoryCount(now.deleted), chars) << "allocation " << n;
            EXPECT_EQ(vlGetMemoryCount(now.savedStyles), styles);
            EXPECT_EQ(now.end, before.end);
            EXPECT_EQ(now.begin, before.begin);
        } else {
            EXPECT_EQ(again, rec);
            EXPECT_EQ(vlGetMemoryCount(fields(rec).savedStyles), 3);
        }
        vlDisposeUndo(rec);
        dispose(doc);
    }
    mem.purgeHook = vlDefaultPurgeProc;
    EXPECT_GT(refused, 0);
}

}  // namespace
