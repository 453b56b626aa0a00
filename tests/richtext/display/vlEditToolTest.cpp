// qwtool doc edit: scripts of selections, typing, keys and scrolling
// replayed on a stored document in an editing window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredWriter.h"
#include "tests/support/QWtestSupport.h"
#include "vlEditToolFixture.h"

namespace {

class EditToolTest : public EditToolFixture {};

// The text as show prints it.
std::string shown(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned so that a byte such as 0x93 compares as 147 and prints as \x93. As a
    // negative char it would be widened with leading Fs and cut off by the small buffer.
    for (unsigned char c : text) {
        char hex[8];
        // The named escapes come before the range test, which would otherwise print a return as
        // \x0D.
        if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == '\\' || c == '"') out += std::string("\\") + char(c);
        else if (c < 32 || c > 126) {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += char(c);
    }
    return out + "\"";
}

TEST_F(EditToolTest, ScriptOfTypingAndKeys) {
    // The typed argument carries escapes of its own: a comma, a tab, a backslash, x and \x41 (A)
    // make five characters, so the caret goes from 5 to 10. HOME and two shifted RIGHTs select
    // "He", BACK removes it, and three RIGHTs bring the caret to the comma that DELETE takes. END
    // then goes behind the final return, to 14; the "!" lands there, and two LEFTs lead from 15
    // back to 13.
    auto r = edit("Hello world\r", "select 5 5\ntype ,\\t\\\\x\\x41\nshow\nkey HOME\nkey shift+RIGHT\nkey shift+RIGHT\nshow\n"
                                    "key BACK\nkey RIGHT\nkey RIGHT\nkey RIGHT\nkey DELETE\nshow\n"
                                    "key END\ntype !\nkey LEFT\nkey LEFT\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "selection 10 10\ntext \"Hello,\\t\\\\xA world\\r\"\n"
              "selection 0 2\ntext \"Hello,\\t\\\\xA world\\r\"\n"
              "selection 3 3\ntext \"llo\\t\\\\xA world\\r\"\n"
              "selection 13 13\ntext \"llo\\t\\\\xA world\\r!\"\n");
    // The output must also be readable as a document by another command, not just look right in
    // show.
    auto back = qwtest::runQwtool({"doc", "roundtrip", dir.file("out"), dir.file("again")});
    EXPECT_EQ(back.exitCode, 0) << "the written document reads back: " << back.err;
}

TEST_F(EditToolTest, BadScriptsAndDocumentsWriteNothing) {
    auto r = edit("abc", "type x\nfrobnicate\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
    r = edit("abc", "key SIDEWAYS\n");
    EXPECT_EQ(r.exitCode, 1);
    r = edit("abc", "click 1\n");
    EXPECT_EQ(r.exitCode, 1);
    // This run calls qwtool directly, as edit() would store a proper document as the input.
    qwtest::writeFile(dir.file("bad"), "not a document at all");
    r = qwtest::runQwtool({"doc", "edit", dir.file("bad"), dir.file("out"), dir.file("script")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

TEST_F(EditToolTest, RandomEditsMatchASimpleModel) {
    // The seed is fixed, so a failing sequence comes again on the next run.
    uint32_t seed = 2026;
    // A linear congruential generator whose state wraps at 32 bits. The result is taken from the
    // upper half because the low bits of such a generator repeat after short periods. From 2026
    // the first state is 2338904795, whose upper half is 35688, so next(10) gives 8 and the first
    // step is a DELETE.
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::string model = "The quick brown fox\rjumps over the lazy dog.\r";
    const std::string start = model;
    int32_t lo = 0, hi = 0;
    std::string script = "select 0 0\n", expect;
    for (int step = 0; step < 150; ++step) {
        // Of ten values three select, three type, two backspace and two delete forward.
        uint32_t what = next(10);
        int32_t size = int32_t(model.size());
        if (what < 3) {
            // size + 1 lets the offset behind the last character be drawn too, and keeps the
            // divisor above zero when the text is empty.
            int32_t a = int32_t(next(uint32_t(size + 1))), b = int32_t(next(uint32_t(size + 1)));
            if (next(2)) b = a;
            script += "select " + std::to_string(a) + " " + std::to_string(b) + "\n";
            // The script gets the two ends in the order they were drawn, while show prints the
            // lower one first, so the model sorts them.
            lo = std::min(a, b);
            hi = std::max(a, b);
        } else if (what < 6) {
            // The two tables run in parallel: words holds the script's spelling and bytes what it
            // must put into the text. An entry added to one needs its partner at the same index,
            // and next(7) must follow the count.
            static const char* words[] = {"x", "ab", " ", "\\r", "Q z", "\\t", "\\x93"};
            static const char* bytes[] = {"x", "ab", " ", "\r", "Q z", "\t", "\x93"};
            uint32_t k = next(7);
            script += std::string("type ") + words[k] + "\n";
            // Typing replaces the selection; with a caret the replaced length is zero and this is
            // an insertion.
            model.replace(size_t(lo), size_t(hi - lo), bytes[k]);
            lo = hi = lo + int32_t(std::string(bytes[k]).size());
        } else if (what < 8) {
            script += "key BACK\n";
            // Backspace takes the selection if there is one, otherwise the character before the
            // caret, and does nothing at offset 0.
            if (lo != hi) {
                model.erase(size_t(lo), size_t(hi - lo));
            } else if (lo > 0) {
                model.erase(size_t(lo - 1), 1);
                --lo;
            }
            hi = lo;
        } else {
            script += "key DELETE\n";
            // Forward delete leaves lo where it is in every case; at the text's end nothing is
            // removed.
            if (lo != hi)
                model.erase(size_t(lo), size_t(hi - lo));
            else if (lo < int32_t(model.size()))
                model.erase(size_t(lo), 1);
            hi = lo;
        }
        // The text is compared after steps 9, 19 and so on, fifteen times in all, which narrows a
        // difference down to ten steps.
        if (step % 10 == 9) {
            script += "show\n";
            expect += "selection " + std::to_string(lo) + " " + std::to_string(hi) + "\ntext " + shown(model) + "\n";
        }
    }
    auto r = edit(start, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expect);
    auto again = qwtest::runQwtool({"doc", "edit", dir.file("out"), dir.file("out2")});
    EXPECT_EQ(again.exitCode, 0) << "reads back (an empty script from standard input): " << again.err;
}

TEST_F(EditToolTest, DraggingPastTheWindowsEdgeScrolls) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\r";
    // The first click gives the offset at the window's top before any scrolling. After the two
    // drags the same click point must hit later text, and the large negative scroll must bring the
    // first line back under it.
    auto r = edit(text, "click 0 5\nshow\ndrag 0 5 0 450\ndrag 0 5 0 450\nclick 0 5\nshow\nscroll -10000\nclick 0 5\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // show prints two lines, the selection and the text with its returns escaped, so three shows
    // make six lines and the selections stand at 0, 2 and 4.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < r.out.size()) {
        size_t end = r.out.find('\n', at);
        lines.push_back(r.out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 6u) << r.out;
    EXPECT_EQ(lines[0], "selection 0 0");
    EXPECT_NE(lines[2], "selection 0 0") << "the window's top shows later text after the drags";
    EXPECT_EQ(lines[4], "selection 0 0") << "scrolled back to the top";
}

}  // namespace

namespace {

TEST_F(EditToolTest, CutCopyAndPasteGoThroughTheClipboard) {
    // The cut takes "two " and leaves "one three" with the caret at 4; pasted at the end, 9, it
    // brings the caret to 13. Two pastes of "one" at 0 end at 6. The last copy has no selection
    // and must leave the clipboard as it was, so the paste after it inserts "one" once more and
    // ends at 9.
    auto r = edit("one two three", "select 4 8\ncut\nshow\nkey END\npaste\nshow\nselect 0 3\ncopy\nselect 0 0\npaste\n"
                                   "paste\nshow\ncopy\npaste\nshow\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "selection 4 4\ntext \"one three\"\n"
              "selection 13 13\ntext \"one threetwo \"\n"
              "selection 6 6\ntext \"oneoneone threetwo \"\n"
              "selection 9 9\ntext \"oneoneoneone threetwo \"\n");
}

}  // namespace

namespace {

TEST_F(EditToolTest, UndoPerformsTheLastRecordAndASecondUndoRedoes) {
    // There is one record to undo, and undoing it twice redoes it, so the text swings between "one
    // two" and "oneabc two". Undoing the cut restores the selection 4 7 as well as the text. The
    // two DELETEs form one record: a single undo brings both characters back.
    auto r = edit("one two", "select 3 3\ntype abc\nshow\nundo\nshow\nundo\nshow\nundo\nshow\n"
                             "select 4 7\ncut\nundo\nshow\nundo\nshow\n"
                             "select 0 0\nkey DELETE\nkey DELETE\nshow\nundo\nshow\nundo\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "selection 6 6\ntext \"oneabc two\"\n"
              "selection 3 3\ntext \"one two\"\n"
              "selection 6 6\ntext \"oneabc two\"\n"
              "selection 3 3\ntext \"one two\"\n"
              "selection 4 7\ntext \"one two\"\n"
              "selection 4 4\ntext \"one \"\n"
              "selection 0 0\ntext \"e \"\n"
              "selection 0 0\ntext \"one \"\n");
    auto none = edit("abc", "undo\nshow\n");
    ASSERT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, edit("abc", "show\n").out) << "nothing to undo";
}

// What the script's undo must reproduce: each recorded change remembers the
// state before it and after it; typing, backspace and forward delete extend
// the last record while the caret stays at its end.
TEST_F(EditToolTest, RandomEditsCutsPastesAndUndosMatchAModel) {
    // The selection belongs to the state, as an undo restores it together with the text.
    struct State {
        std::string text;
        int32_t lo = 0, hi = 0;
    };
    struct Record {
        // False until the first change; an undo before that does nothing.
        bool present = false;
        int perform = 0;  // 1, 2 or 4 while it may be extended; 0 otherwise
        // Where the caret stood after the last change of this record. A later change joins the
        // record if it starts from here.
        int32_t end = 0;
        // Tells which side the next undo gives back: before while false, after while true.
        bool undone = false;
        State before, after;
    };
    uint32_t seed = 1999;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // The state starts as the script's first two lines leave it, with 0 to 3 selected and copied.
    // The clipboard is therefore filled before the first paste, and later cuts and copies replace
    // it just when something is selected.
    State s{"The quick brown fox\rjumps over the lazy dog.\r", 0, 3};
    const std::string start = s.text;
    std::string clip = s.text.substr(0, 3);
    Record rec;
    std::string script = "select 0 3\ncopy\n", expect;
    // A change of the typing kinds: extends the record or starts one.
    auto typed = [&](int perform, const State& before, int32_t end) {
        // To join the record a change must be of the same kind, start from a caret and start where
        // the last one ended. Typing "x" at 5 ends at 6; typing "ab" at 6 joins it, and one undo
        // takes all three characters.
        bool extends = rec.present && !rec.undone && rec.perform == perform && before.lo == before.hi &&
                       rec.end == before.lo;
        // A joined record keeps its old before state, which is what lets one undo take back the
        // whole run; just the end and the after state move on. s must already hold the changed
        // text when this is called.
        if (!extends) rec = Record{true, perform, 0, false, before, {}};
        rec.end = end;
        rec.after = s;
    };
    // Cuts and pastes get perform 0, which no typing kind equals, so typing after them starts a
    // record of its own.
    auto recorded = [&](const State& before) { rec = Record{true, 0, 0, false, before, s}; };
    for (int step = 0; step < 200; ++step) {
        uint32_t what = next(20);
        int32_t size = int32_t(s.text.size());
        // Taken ahead of the change, since the branches below alter s in place.
        State before = s;
        if (what < 4) {
            int32_t a = int32_t(next(uint32_t(size + 1))), b = int32_t(next(uint32_t(size + 1)));
            if (next(2)) b = a;
            script += "select " + std::to_string(a) + " " + std::to_string(b) + "\n";
            s.lo = std::min(a, b);
            s.hi = std::max(a, b);
        } else if (what < 8) {
            static const char* words[] = {"x", "ab", " ", "\\r", "Q z"};
            static const char* bytes[] = {"x", "ab", " ", "\r", "Q z"};
            uint32_t k = next(5);
            script += std::string("type ") + words[k] + "\n";
            s.text.replace(size_t(s.lo), size_t(s.hi - s.lo), bytes[k]);
            s.lo = s.hi = s.lo + int32_t(std::string(bytes[k]).size());
            typed(1, before, s.lo);
        } else if (what < 10) {
            script += "key BACK\n";
            if (s.lo != s.hi) {
                s.text.erase(size_t(s.lo), size_t(s.hi - s.lo));
            } else if (s.lo > 0) {
                s.text.erase(size_t(--s.lo), 1);
            } else {
                // A key that finds nothing to delete makes no record and leaves the last one open
                // to extension. The jump also skips the show below, in the script and the
                // expectation alike.
                continue;
            }
            s.hi = s.lo;
            typed(2, before, s.lo);
        } else if (what < 12) {
            script += "key DELETE\n";
            bool selected = s.lo != s.hi;
            if (selected) {
                s.text.erase(size_t(s.lo), size_t(s.hi - s.lo));
            } else if (s.lo < size) {
                s.text.erase(size_t(s.lo), 1);
            } else {
                continue;
            }
            s.hi = s.lo;
            // Over a selection it is recorded as a backspace.
            typed(selected ? 2 : 4, before, s.lo);
        } else if (what < 13) {
            script += "cut\n";
            // Cutting without a selection keeps both the clipboard and the undo record.
            if (s.lo == s.hi) continue;
            clip = s.text.substr(size_t(s.lo), size_t(s.hi - s.lo));
            s.text.erase(size_t(s.lo), size_t(s.hi - s.lo));
            s.hi = s.lo;
            recorded(before);
        } else if (what < 14) {
            script += "copy\n";
            // Copying touches no undo record, so an undo after it still takes back the change
            // before.
            if (s.lo != s.hi) clip = s.text.substr(size_t(s.lo), size_t(s.hi - s.lo));
        } else if (what < 16) {
            script += "paste\n";
            s.text.replace(size_t(s.lo), size_t(s.hi - s.lo), clip);
            s.lo = s.hi = s.lo + int32_t(clip.size());
            recorded(before);
        } else {
            script += "undo\n";
            if (!rec.present) continue;
            // Undoing an undo gives back the state before it.
            State now = s;
            // The two sides trade places with the present: s takes the side that undone selects,
            // and the state just left goes into the other. Both steps read undone, so it is
            // flipped after them. A selection moved since the change is kept this way and returns
            // with the redo.
            s = rec.undone ? rec.after : rec.before;
            (rec.undone ? rec.before : rec.after) = now;
            rec.undone = !rec.undone;
            // Two undos bring undone back to false; without this reset, typing at the old end
            // would then join the record.
            rec.perform = 0;
        }
        if (step % 10 == 9) {
            script += "show\n";
            expect += "selection " + std::to_string(s.lo) + " " + std::to_string(s.hi) + "\ntext " + shown(s.text) + "\n";
        }
    }
    auto r = edit(start, script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expect) << script;
}

// qwtool doc view: the document in a window, the script's lines posted as the
// window's own key and mouse events; Ctrl+S writes it back.
TEST_F(EditToolTest, ViewTakesTheWindowsEventsAndSavesBack) {
    const std::string path = dir.file("doc");
    qwtest::writeFile(path, storedDoc("Hello world\r"));
    // END leads to 12, behind the return, and the second blank after "type" belongs to the text.
    // HOME and a shifted RIGHT select the H, which J replaces. The next typing is UTF-8: the first
    // character is dropped, "!" stays and the last becomes the byte E9, so the caret goes from 1
    // to 3. What is typed after the save must not reach the file.
    qwtest::writeFile(dir.file("view"),
                      "click 1 5\nkey END\ntype  again\\r\nkey HOME\nkey shift+RIGHT\ntype J\nshow\n"
                      "type \xE6\x97\xA5!\xC3\xA9\nshow\nsave\ntype unsaved\n");
    auto r = qwtest::runQwtool({"doc", "view", path, "--script", dir.file("view")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "selection 1 1\ntext \"Jello world\\r again\\r\"\n"
              "selection 3 3\ntext \"J!\\xE9ello world\\r again\\r\"\n")
        << "a character outside the character set is dropped";
    // A script of one show tells what the saved file holds, the caret at 3 included.
    qwtest::writeFile(dir.file("script"), "show\n");
    auto back = qwtest::runQwtool({"doc", "edit", path, dir.file("out"), dir.file("script")});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(back.out, "selection 3 3\ntext \"J!\\xE9ello world\\r again\\r\"\n") << "saved, and only what was saved";
}

TEST_F(EditToolTest, ViewScrollsWhileADragPassesTheBottomEdge) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\r";
    const std::string path = dir.file("doc");
    qwtest::writeFile(path, storedDoc(text));
    // The drag starts on the first line and ends past the bottom edge. The click afterwards uses
    // the start point again and so reports which text the scrolled window has at its top.
    qwtest::writeFile(dir.file("view"), "drag 1 5 1 450\nshow\nclick 1 5\nshow\n");
    auto r = qwtest::runQwtool({"doc", "view", path, "--script", dir.file("view")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int lo = -1, hi = -1, top = -1;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "selection %d %d", &lo, &hi), 2) << r.out;
    EXPECT_EQ(lo, 0);
    EXPECT_GT(hi, 100);
    // The search starts at 1 to pass over the word that opens the output.
    size_t second = r.out.find("selection", 1);
    ASSERT_NE(second, std::string::npos);
    ASSERT_EQ(std::sscanf(r.out.c_str() + second, "selection %d", &top), 1) << r.out;
    EXPECT_GT(top, 0) << "the window's top shows later text after the drag";
}

TEST_F(EditToolTest, ViewRefusesABadScriptOrDocument) {
    const std::string path = dir.file("doc");
    qwtest::writeFile(path, storedDoc("abc"));
    qwtest::writeFile(dir.file("view"), "type x\nwave 1 2\n");
    auto r = qwtest::runQwtool({"doc", "view", path, "--script", dir.file("view")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
    qwtest::writeFile(dir.file("bad"), "not a document");
    // The script asks for a save, so the last check shows that a refused document's file is left
    // as it was.
    qwtest::writeFile(dir.file("view"), "save\n");
    r = qwtest::runQwtool({"doc", "view", dir.file("bad"), "--script", dir.file("view")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(qwtest::readFile(dir.file("bad")), "not a document");
}

}  // namespace
