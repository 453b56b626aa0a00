// The engine started on its display layer, with helpers to fill documents and
// check the invariants of their runs and records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/draw/QWdrawFont.h"
#include "system/QWsysMemory.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlServices.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/core/vlSubref.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlClipboard.h"
#include "richtext/display/vlDisplayServices.h"
#include "richtext/display/vlEmbed.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextInsert.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        blocksBefore = qwsys::memBlocksLive();
        vlInstallDisplayServices();
        vlMemoryStartup(&mem, 0);
        vlStartup(&g, &mem);
    }
    void TearDown() override {
        for (vlDocRef d : docs) vlDisposeDoc(d);
        vlShutdown(&g);
        vlMemoryShutdown(&mem);
        qwsys::memFaults::reset();
        EXPECT_EQ(qwsys::memBlocksLive(), blocksBefore);
    }

    // A default document disposed at the end of the test.
    vlDocRef newDoc() {
        vlDocRef d = vlNewDefaultDoc(&g);
        EXPECT_NE(d, nullptr);
        docs.push_back(d);
        return d;
    }
    // A copy of the document's range (null when copying fails), disposed at
    // the end of the test.
    vlDocRef copyOf(vlDocRef doc, vlSelectPair range) {
        vlMemRef ranges = vlNewMemory(&mem, sizeof(vlSelectPair), 1, 0, 0);
        *static_cast<vlSelectPair*>(vlUseMemory(ranges)) = range;
        vlUnuseMemory(ranges);
        vlDocRef copy = vlCopy(doc, ranges);
        vlDisposeMemory(ranges);
        if (copy != nullptr) docs.push_back(copy);
        return copy;
    }
    void dispose(vlDocRef d) {
        for (auto it = docs.begin(); it != docs.end(); ++it)
            if (*it == d) {
                docs.erase(it);
                break;
            }
        vlDisposeDoc(d);
    }

    // Inserts data bytes as a data insertion does.
    void insert(vlDocRef ref, const std::string& text, int32_t offset = -1) {
        vlUsing<vlDoc> doc(ref);
        int32_t at = offset < 0 ? doc->textSize : offset;
        vlInsertData(doc.get(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), at);
    }
    // The document's stored form (every key, no end record).
    std::string storedForm(vlDocRef doc) {
        vlMemRef target = vlNewMemory(&mem, 1, 0, 512, 0);
        int32_t position = 0;
        EXPECT_EQ(vlWriteDoc(doc, &position, nullptr, 0, vlMemoryWriteProc, target, 0), 0);
        std::string stored(static_cast<const char*>(vlUseMemory(target)), size_t(vlGetMemoryCount(target)));
        vlUnuseMemory(target);
        vlDisposeMemory(target);
        return stored;
    }
    // A new document read from a stored form.
    vlDocRef readStoredForm(const std::string& bytes) {
        vlDocRef doc = newDoc();
        vlMemRef source = vlNewMemory(&mem, 1, int32_t(bytes.size()), 0, 0);
        std::memcpy(vlUseMemory(source), bytes.data(), bytes.size());
        vlUnuseMemory(source);
        int32_t at = 0;
        EXPECT_EQ(vlReadDoc(doc, &at, nullptr, 0, vlMemoryReadProc, source), 0);
        vlDisposeMemory(source);
        return doc;
    }
    // The embedded object of the style at a text offset (0 for none).
    vlMemRef objectAt(vlDocRef ref, int32_t offset) {
        vlUsing<vlDoc> doc(ref);
        vlStyleInfo* s = vlUseStyleAtOffset(doc.get(), offset);
        vlMemRef obj = vlEmbedOfStyle(s);
        vlUnuseMemory(doc->styles);
        return obj;
    }
    std::string textOf(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        std::string out;
        vlUsing<vlTextBlock> blocks(doc->blocks);
        int32_t expectBegin = 0;
        for (int32_t i = 0; i < blocks.count(); ++i) {
            EXPECT_EQ(blocks[i].begin, expectBegin) << "blocks follow each other";
            vlUsing<uint8_t> text(blocks[i].text);
            EXPECT_EQ(text.count(), blocks[i].end - blocks[i].begin) << "block " << i;
            EXPECT_LE(text.count(), vlMaxBlockLength);
            out.append(reinterpret_cast<const char*>(text.get()), size_t(text.count()));
            expectBegin = blocks[i].end;
        }
        EXPECT_EQ(int32_t(out.size()), doc->textSize);
        return out;
    }
    std::vector<vlStyleRun> runsOf(vlMemRef runs) {
        vlUsing<vlStyleRun> r(runs);
        return std::vector<vlStyleRun>(r.get(), r.get() + r.count());
    }
    // Style indexes of each character.
    std::vector<int> styleMap(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        std::vector<int> map;
        std::vector<vlStyleRun> runs = runsOf(doc->styleRuns);
        for (int32_t o = 0; o < doc->textSize; ++o) {
            int32_t i = vlRunIndexAt(runs.data(), int32_t(runs.size()), o);
            map.push_back(runs[size_t(i)].index);
        }
        return map;
    }

    // Bold or not, character by character ('B' or '.').
    std::string boldMap(vlDocRef ref) {
        std::vector<int> map = styleMap(ref);
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlStyleInfo> styles(doc->styles);
        std::string out;
        for (int index : map) out += styles[index].attr[vlWordBold] ? 'B' : '.';
        return out;
    }

    // Run and record invariants after cleanup: ordered runs from 0, an end run
    // past the text with the record before it, no equal neighbours, usage
    // counts equal to the runs (plus sheet holds and companions), and no
    // unused record but the insertion style.
    void checkInvariants(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        auto checkRuns = [&](vlMemRef list, int32_t records, bool styles) {
            std::vector<vlStyleRun> runs = runsOf(list);
            ASSERT_GE(runs.size(), 2u);
            EXPECT_EQ(runs[0].offset, 0);
            for (size_t i = 1; i < runs.size(); ++i) {
                EXPECT_LT(runs[i - 1].offset, runs[i].offset) << "run " << i;
                if (i + 1 < runs.size()) {
                    EXPECT_NE(runs[i - 1].index, runs[i].index) << "equal neighbours at " << i;
                }
            }
            EXPECT_GE(runs.back().offset, doc->textSize);
            if (styles) {
                EXPECT_EQ(runs.back().index, runs[runs.size() - 2].index);
            }
            for (const vlStyleRun& r : runs) EXPECT_LT(int32_t(r.index), records);
        };
        int32_t styleCount = vlGetMemoryCount(doc->styles), parCount = vlGetMemoryCount(doc->pars);
        checkRuns(doc->styleRuns, styleCount, true);
        checkRuns(doc->parRuns, parCount, false);
        std::vector<int32_t> styleUses(size_t(styleCount), 0), parUses(size_t(parCount), 0);
        {
            vlUsing<vlStyleInfo> styles(doc->styles);
            for (const vlStyleRun& r : runsOf(doc->styleRuns)) {
                styleUses[r.index]++;
                if (styles[r.index].attr[vlWordSmallCaps]) styleUses[size_t(styles[r.index].companion)]++;
            }
            for (int32_t i = 0; i < styleCount; ++i) {
                if (styles[i].sheetId > 0) {
                    styleUses[size_t(i)]++;
                    if (styles[i].attr[vlWordSmallCaps]) styleUses[size_t(styles[i].companion)]++;
                }
            }
            for (int32_t i = 0; i < styleCount; ++i) {
                EXPECT_EQ(styles[i].usage, styleUses[size_t(i)]) << "style " << i;
                if (i != doc->insertStyle) {
                    EXPECT_GT(styles[i].usage, 0) << "unused style " << i;
                }
            }
        }
        {
            vlUsing<vlParInfo> pars(doc->pars);
            for (const vlStyleRun& r : runsOf(doc->parRuns)) parUses[r.index]++;
            for (int32_t i = 0; i < parCount; ++i) {
                if (pars[i].parId > 0) parUses[size_t(i)]++;
                EXPECT_EQ(pars[i].usage, parUses[size_t(i)]) << "paragraph " << i;
                EXPECT_GT(pars[i].usage, 0) << "unused paragraph " << i;
            }
        }
    }

    // Sets the fields that change() puts in the values and the mask over
    // [begin, end) (null range: nothing selected).
    template <typename Change>  // (vlStyleInfo* values, vlStyleInfo* mask)
    void changeStyle(vlDocRef doc, int32_t begin, int32_t end, Change change) {
        vlStyleInfo values, mask;
        vlFillStyleInfo(&values, 0);
        vlFillStyleInfo(&mask, 0);
        change(&values, &mask);
        vlSelectPair range{begin, end};
        vlSetStyleInfo(doc, &range, &values, &mask, vlDrawNone);
    }
    template <typename Change>  // (vlParInfo* values, vlParInfo* mask)
    void changePar(vlDocRef doc, int32_t begin, int32_t end, Change change) {
        vlParInfo values, mask;
        vlFillParInfo(&values, 0);
        vlFillParInfo(&mask, 0);
        change(&values, &mask);
        vlSelectPair range{begin, end};
        vlSetParInfo(doc, &range, &values, &mask, vlDrawNone);
    }
    // A font record naming a face (or only a second name).
    static vlFontInfo fontNamed(const char* name, bool second = false) {
        vlFontInfo font;
        vlFillFontInfo(&font, 0);
        font.flags = second ? vlFontSecondZ : vlFontNameZ;
        std::strncpy(second ? font.secondName : font.faceName, name, 63);
        return font;
    }
    // Gives [begin, end) the face.
    void setFace(vlDocRef doc, int32_t begin, int32_t end, const char* face) {
        vlFontInfo font = fontNamed(face), mask;
        vlFillFontInfo(&mask, 0);
        mask.faceName[0] = char(0xFF);
        vlSelectPair range{begin, end};
        vlSetFontInfo(doc, &range, &font, &mask, vlDrawNone);
    }

    // Selects [begin, end) directly in the selection points.
    void select(vlDocRef ref, int32_t begin, int32_t end) {
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlSelectPoint> points(doc->selection);
        points[0].offset = begin;
        points[1].offset = end;
        doc->selectCount = begin == end ? 0 : 1;
    }

    vlMemGlobals mem{};
    vlGlobals g;
    std::vector<vlDocRef> docs;
    size_t blocksBefore = 0;
};

// A synthetic face whose widths are easy to add up: every printing
// character is 10 units wide at 10 units per em, a blank 5 units.
inline qwdraw::SyntheticFace testFace() {
    qwdraw::SyntheticFace f;
    f.unitsPerEm = 16;
    f.ascent = 12;
    f.descent = 4;
    f.lineGap = 0;
    for (int c = 0; c < 256; ++c) f.advances[size_t(c)] = c < 32 ? 0 : 10;
    f.advances[' '] = 5;
    f.advances['i'] = 4;
    f.advances['W'] = 15;
    f.averageWidth = 10;
    return f;
}

// The engine with testFace() registered as kTestFace.
class TestFaceEngineTest : public EngineTest {
protected:
    static constexpr const char* kTestFace = "QW Test Face";
    void SetUp() override {
        qwdraw::registerSyntheticFace(kTestFace, testFace());
        EngineTest::SetUp();
    }
    void TearDown() override {
        EngineTest::TearDown();
        qwdraw::unregisterSyntheticFace(kTestFace);
    }
    // A nested-text mark at the offset of the main text, its nested text
    // holding the text in the test face; returns the nested text.
    vlMemRef addNestedText(vlDocRef ref, int32_t at, const std::string& text) {
        vlMemRef sub = nullptr;
        {
            vlUsing<vlDoc> d(ref);
            const uint8_t mark = vlNestedMark;
            vlInsertData(d.get(), &mark, 1, at);
            sub = vlNewSubref(d.get(), nullptr);
            vlEnterSubref(d.get(), sub);
            vlInsertData(d.get(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0);
        }
        setFace(ref, 0, int32_t(text.size()), kTestFace);
        vlUsing<vlDoc> d(ref);
        vlLeaveSubref(d.get());
        int32_t index = vlFindBlockIndex(d.get(), at);
        vlUsing<vlTextBlock> blocks(d->blocks);
        vlInsertSubrefEntries(&blocks[index], at - blocks[index].begin, {sub});
        return sub;
    }
};
