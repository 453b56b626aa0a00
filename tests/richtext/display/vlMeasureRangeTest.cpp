// Paragraph and table measures are kept within the range layout adds up,
// wherever a record enters a document (the format setters, a stored
// document read), so that absurd ones lay out and draw like any other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw/QWdrawRecording.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlShape.h"
#include "vlEngineFixture.h"

namespace {

// Plain paragraphs with a tab, a table of two rows, and a last paragraph.
const std::string kText = "A paragraph of words long enough to wrap\tafter a tab\r"
                          "a\tb\tc\r"
                          "d\te\tf\r"
                          "the last line";

// Every measure the range applies to, as a pointer into the record.
std::vector<int32_t*> measuresOf(vlParInfo& p) {
    std::vector<int32_t*> out{&p.leftIndent,     &p.rightIndent,          &p.firstIndent,
                              &p.lineValues[0],  &p.lineValues[1],        &p.lineValues[2],
                              &p.spaceBefore,    &p.spaceAfter,           &p.distances[0],
                              &p.distances[1],   &p.defaultTab,           &p.table.columnWidth,
                              &p.table.minRowHeight, &p.table.borderSpacing, &p.table.cellInset};
    if (p.table.columnCount == 0)
        for (int32_t k = 0; k < p.itemCount && k < vlParItemCount; ++k) out.push_back(&p.items[k].tab.position);
    return out;
}

// How the absurd measures are given: each a value for every measure (in
// turn, so that sums mix them), or a pattern of its own.
struct Profile {
    const char* name;
    std::vector<int32_t> values;  // taken in turn for the measures
};

const Profile kProfiles[] = {
    {"largest", {INT32_MAX}},
    {"smallest", {INT32_MIN}},
    {"alternating", {INT32_MAX, INT32_MIN}},
    {"just past the range", {vlMaxStoredMeasure + 1, -vlMaxStoredMeasure - 1, 0x7FFFFFF0}},
};

class MeasureRange : public TestFaceEngineTest {
protected:
    vlDocRef make() {
        vlDocRef ref = newDoc();
        insert(ref, kText);
        setFace(ref, 0, int32_t(kText.size()), kTestFace);
        int32_t row = int32_t(kText.find('\r')) + 1;
        vlTableFormat table{};
        table.columnCount = 3;
        table.borderWord = 0x01010101;
        table.tableId = 7;
        changePar(ref, row, int32_t(kText.find("the last")), [&](vlParInfo* v, vlParInfo* m) {
            v->table = table;
            v->itemCount = 3;
            m->table.columnCount = m->table.borderWord = m->table.tableId = -1;
            m->itemCount = -1;
        });
        return ref;
    }
    // Gives every paragraph the profile's measures, alignment and direction
    // through the format setter.
    static void setAll(vlDocRef ref, const Profile& profile, int16_t alignment, int16_t direction) {
        vlParInfo values, mask;
        vlFillParInfo(&values, 0);
        vlFillParInfo(&mask, 0);
        values.itemCount = mask.itemCount = 1;
        values.items[0].tab.kind = 3;
        std::vector<int32_t*> v = measuresOf(values), m = measuresOf(mask);
        mask.itemCount = -1;
        for (size_t i = 0; i < v.size(); ++i) {
            *v[i] = profile.values[i % profile.values.size()];
            *m[i] = -1;
        }
        values.alignment = alignment;
        values.direction = direction;
        mask.alignment = mask.direction = -1;
        mask.items[0].tab.kind = -1;
        vlSelectPair all{0, vlGetTextSize(ref)};
        vlSetParInfo(ref, &all, &values, &mask, vlDrawNone);
    }
    // The same, written straight into the records of a document that is
    // then stored and read back.
    vlDocRef storedWithAll(vlDocRef source, const Profile& profile, int16_t alignment, int16_t direction) {
        {
            vlUsing<vlDoc> d(source);
            vlUsing<vlParInfo> pars(d->pars);
            for (int32_t i = 0; i < pars.count(); ++i) {
                vlParInfo& p = pars[i];
                if (p.table.columnCount == 0) p.itemCount = 1;
                std::vector<int32_t*> v = measuresOf(p);
                for (size_t k = 0; k < v.size(); ++k) *v[k] = profile.values[k % profile.values.size()];
                p.alignment = alignment;
                p.direction = direction;
            }
        }
        return readStoredForm(storedForm(source));
    }
    // Lays the document out in the area (null: no page area, an unlimited
    // one) and draws it; every segment comes out ordered.  Whether anything
    // was drawn (absurd indents may move all of it out of sight).
    bool layOutAndDraw(vlDocRef ref, const vlRect* area) {
        qwdraw::RecordingSurface surface{300, 200};
        vlUsing<vlDoc> doc(ref);
        vlDevice shared = doc->device;
        vlSetShapeRect(doc->page, area);
        vlRect visible{0, 0, 200, 300};
        vlSetShapeRect(doc->visible, &visible);
        doc->info.pageFlags = vlPageNoClip;
        doc->attributes &= ~uint32_t(vlAttrPageLayout1 | vlAttrPageLayout2 | vlAttrPageLayout);
        vlCachePageBounds(doc.get());
        vlInvalidateText(doc.get());
        vlLayoutAll(doc.get());
        {
            vlUsing<vlTextBlock> blocks(doc->blocks);
            for (int32_t i = 0; i < blocks.count(); ++i) {
                vlUsing<vlLineRecord> lines(blocks[i].lines);
                for (int32_t k = 0; k < lines.count() && lines[k].flags != vlLineEndMarker; ++k) {
                    EXPECT_LE(lines[k].rect.left, lines[k].rect.right) << "segment " << k;
                    EXPECT_LE(lines[k].rect.top, lines[k].rect.bottom) << "segment " << k;
                }
            }
        }
        vlOpenDevice(&g, nullptr, surface.context(), &doc->device);
        vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawPlain);
        g.currentDevice = &g.sharedDevice;
        vlCloseDevice(&g, &doc->device);
        doc->device = shared;
        return !surface.log().empty();
    }
    static void expectInRange(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlParInfo> pars(doc->pars);
        for (int32_t i = 0; i < pars.count(); ++i)
            for (int32_t* v : measuresOf(pars[i])) {
                EXPECT_LE(*v, vlMaxStoredMeasure) << "paragraph " << i;
                EXPECT_GE(*v, -vlMaxStoredMeasure) << "paragraph " << i;
            }
    }
};

TEST_F(MeasureRange, AbsurdMeasuresAreClampedWhereTheyEnterAndLayOutAndDraw) {
    const vlRect column{0, 0, vlUnlimited, 300};
    ASSERT_TRUE(layOutAndDraw(make(), &column)) << "a sound document draws";
    for (const Profile& profile : kProfiles)
        for (bool stored : {false, true})
            for (int16_t alignment = 0; alignment <= 3; ++alignment)
                for (int16_t direction : {1, -1}) {
                    SCOPED_TRACE(std::string(profile.name) + (stored ? ", stored" : ", set") + ", alignment " +
                                 std::to_string(alignment) + ", direction " + std::to_string(direction));
                    vlDocRef doc = make();
                    if (stored)
                        doc = storedWithAll(doc, profile, alignment, direction);
                    else
                        setAll(doc, profile, alignment, direction);
                    expectInRange(doc);
                    layOutAndDraw(doc, nullptr);
                    layOutAndDraw(doc, &column);
                }
}

TEST_F(MeasureRange, MeasuresOfARealDocumentPassUnchanged) {
    vlDocRef doc = make();
    changePar(doc, 0, 1, [](vlParInfo* v, vlParInfo* m) {
        v->leftIndent = 36;
        v->firstIndent = -18;
        v->spaceAfter = 12;
        v->itemCount = 1;
        v->items[0].tab.position = 144;
        m->leftIndent = m->firstIndent = m->spaceAfter = -1;
        m->itemCount = -1;
        m->items[0].tab.position = -1;
    });
    vlDocRef back = readStoredForm(storedForm(doc));
    for (vlDocRef ref : {doc, back}) {
        vlUsing<vlDoc> d(ref);
        vlParInfo* p = vlUseParAtOffset(d.get(), 0);
        EXPECT_EQ(p->leftIndent, 36);
        EXPECT_EQ(p->firstIndent, -18);
        EXPECT_EQ(p->spaceAfter, 12);
        EXPECT_EQ(p->items[0].tab.position, 144);
        vlUnuseMemory(d->pars);
    }
}

// Spacing adds up over the paragraphs: however many there are, their lines
// begin no deeper than the layout can add to.
TEST_F(MeasureRange, ManyParagraphsOfTheLargestSpacingLayOutAndDraw) {
    vlDocRef doc = newDoc();
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line\r";
    insert(doc, text);
    changePar(doc, 0, int32_t(text.size()), [](vlParInfo* v, vlParInfo* m) {
        v->spaceBefore = v->spaceAfter = v->lineValues[1] = INT32_MAX;
        m->spaceBefore = m->spaceAfter = m->lineValues[1] = -1;
    });
    const vlRect column{0, 0, vlUnlimited, 300};
    layOutAndDraw(doc, nullptr);
    layOutAndDraw(doc, &column);
}

}  // namespace
