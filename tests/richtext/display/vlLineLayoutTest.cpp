#include "richtext/display/vlLineBuild.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw/QWdrawFont.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlParLayout.h"
#include "richtext/display/vlShape.h"
#include "vlEngineFixture.h"

namespace {

const char* const kFace = "QW Layout Face";

// One laid-out line of a document as tests compare them.
struct Line {
    int32_t offset, length, top, bottom, left, right;
    uint16_t flags;  // of its last segment
    int32_t page;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << "{" << l.offset << "+" << l.length << " v" << l.top << ".." << l.bottom << " h" << l.left << ".."
              << l.right << " f" << std::hex << l.flags << std::dec << " p" << l.page << "}";
}

class LineLayoutTest : public EngineTest {
protected:
    void SetUp() override {
        qwdraw::registerSyntheticFace(kFace, testFace());
        EngineTest::SetUp();
    }
    void TearDown() override {
        EngineTest::TearDown();
        qwdraw::unregisterSyntheticFace(kFace);
    }
    // A document of the text in the synthetic face (printing characters 10
    // wide, blanks 5, line height 16) in one column of the width.
    vlDocRef docWith(const std::string& text, int32_t width = 100) {
        vlDocRef doc = newDoc();
        insert(doc, text);
        if (!text.empty()) setFace(doc, 0, int32_t(text.size()), kFace);
        setColumn(doc, width);
        return doc;
    }
    void setColumn(vlDocRef ref, int32_t width, int32_t height = vlUnlimited) {
        vlUsing<vlDoc> doc(ref);
        vlRect column{0, 0, height, width};
        vlSetShapeRect(doc->page, &column);
    }
    void layout(vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        vlLayoutAll(doc.get());
    }
    // Lines in text order (a line continued into the next block counted once).
    std::vector<Line> linesOf(vlDocRef ref) {
        layout(ref);
        vlUsing<vlDoc> doc(ref);
        std::vector<Line> out;
        bool open = false;
        vlUsing<vlTextBlock> blocks(doc->blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) {
            const vlTextBlock& b = blocks[i];
            EXPECT_FALSE(b.flags & (vlBlockRebuild | vlBlockNeedsMove)) << "block " << i << " laid out";
            vlUsing<vlLineRecord> records(b.lines);
            for (int32_t k = 0; k < records.count() && records[k].flags != vlLineEndMarker; ++k) {
                const vlLineRecord& r = records[k];
                if (((r.flags & vlLineFirst) && !(open && k == 0)) || out.empty()) {
                    if (!out.empty()) out.back().length = b.begin + r.start - out.back().offset;
                    out.push_back(Line{b.begin + r.start, 0, r.rect.top, r.rect.bottom, r.rect.left, r.rect.right,
                                       r.flags, r.page});
                } else {
                    Line& l = out.back();
                    l.top = std::min(l.top, r.rect.top);
                    l.bottom = std::max(l.bottom, r.rect.bottom);
                    l.right = std::max(l.right, r.rect.right);
                    l.flags = r.flags;
                }
                out.back().length = b.end - out.back().offset;
                open = (r.flags & vlLineContinues) != 0;
            }
        }
        return out;
    }
    std::vector<vlLineRecord> segmentsOf(vlDocRef ref, int32_t block = 0) {
        layout(ref);
        vlUsing<vlDoc> doc(ref);
        vlUsing<vlTextBlock> blocks(doc->blocks);
        vlUsing<vlLineRecord> records(blocks[block].lines);
        std::vector<vlLineRecord> out;
        for (int32_t k = 0; k < records.count() && records[k].flags != vlLineEndMarker; ++k) out.push_back(records[k]);
        return out;
    }
};

TEST_F(LineLayoutTest, BreaksGreedilyAtBlanks) {
    // "aaa bbb ccc ddd": words 30 wide, blanks 5; 70 fits two words and a blank.
    vlDocRef doc = docWith("aaa bbb ccc ddd", 70);
    std::vector<Line> lines = linesOf(doc);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (Line{0, 8, 0, 16, 0, 65, 0x8C00 | 0x0200 | 0x0800, 0}));
    EXPECT_EQ(lines[1], (Line{8, 7, 16, 32, 0, 65, 0x8C00, 0}));
}

}  // namespace
