/*
 * Translates the bank header between its 870 stored bytes and QWbankHeader, and sets the values a
 * new bank starts with. Reading and writing both run through codeHeader, with only the coder
 * differing, so the two directions share one list of offsets. For defaults, QWsetBankDefaults
 * clears the whole header, fills in the layout and then calls QWsetDisplayDefaults, which rebuilds
 * the tool bar slot by slot through QWaddToolBarSlot.
 */
#include "bank/QWbankHeader.h"

#include "bank/QWrecordCoder.h"

namespace {

// Every field at its byte offset; H is QWbankHeader or const QWbankHeader.
template <class Coder, class H>
void codeHeader(Coder& c, H& h) {
    // The offsets are the stored format: changing one makes existing banks read wrongly.
    c.i16(0, h.version);
    c.i32(2, h.created);
    c.i16(6, h.currentChapter);
    c.i16(8, h.nextChapterId);
    c.i16(10, h.chapterCount);
    // Each text's size must fill the space up to the next offset: 12 + 184 = 196, 196 + 80 = 276,
    // and 276 + 80 = 356, where the windows begin.
    c.text(12, h.bankPublisher);
    c.text(196, h.bankAuthor);
    c.text(276, h.bankTitle);
    for (int i = 0; i < kWindowRecords; ++i) {
        auto& w = h.windows[i];
        // Ten bytes a window: the last of the eight starts at 356 + 70 = 426 and ends at 436,
        // where the layout begins.
        size_t at = 356 + 10 * static_cast<size_t>(i);
        c.i16(at, w.top);
        c.i16(at + 2, w.left);
        c.i16(at + 4, w.height);
        c.i16(at + 6, w.width);
        c.u8(at + 8, w.shown);
        c.u8(at + 9, w.extra);
    }
    auto& l = h.layout;
    c.i16(436, l.leftMargin);
    c.i16(438, l.topMargin);
    c.i16(440, l.rightMargin);
    c.i16(442, l.bottomMargin);
    c.i16(444, l.questionGap);
    c.i16(446, l.numberGap);
    c.i16(448, l.defaultTab);
    c.u8(450, l.defaultQuestionType);
    c.u8(451, l.startAtLastQuestion);
    c.text(452, l.questionFont);
    c.i16(516, l.questionFontSize);
    c.u8(518, l.questionFontStyle);
    c.u8(519, l.reserved519);
    c.text(520, l.numberFont);
    c.i16(584, l.numberFontSize);
    c.u8(586, l.numberFontStyle);
    c.u8(587, l.reserved587);
    c.u8(588, l.option588);
    c.u8(589, l.option589);
    c.text(590, l.numberPrefix);
    c.text(600, l.numberSuffix);
    c.u8(610, l.storeAsDIB);
    c.u8(611, l.showLeftMargin);
    c.u8(612, l.answerRequired);
    c.u8(613, l.showInvisibles);
    c.u8(614, l.tfPrefixKind);
    c.u8(615, l.option615);
    c.text(616, l.tfPrefix);
    c.u8(626, l.trueLetter);
    c.u8(627, l.falseLetter);
    c.u8(628, l.mcNumberLabels);
    c.u8(629, l.reserved629);
    c.i16(630, l.mcChoiceCount);
    c.i16(632, l.mcGapToChoices);
    c.i16(634, l.mcGapBetweenChoices);
    c.i16(636, l.mcLeftMargin);
    c.i16(638, l.mcRightMargin);
    c.i16(640, l.mcChoiceColumns);
    c.text(642, l.mcNumberPrefix);
    c.text(652, l.mcChoicePrefix);
    c.text(662, l.mcChoiceSuffix);
    c.u8(672, l.maArrangement);
    c.u8(673, l.maNumberLabels);
    c.u16(674, l.maChoicesPerColumn);
    c.i16(676, l.maGapToMatches);
    c.i16(678, l.maGapBetweenMatches);
    c.i16(680, l.defaultMatchingLayout);
    // Fifteen two-byte widths fill 682 to 711, right up to the next text at 712.
    for (int i = 0; i < 15; ++i) c.i16(682 + 2 * static_cast<size_t>(i), l.customMatchingLayouts[i]);
    c.text(712, l.maColumnOnePrefix);
    c.text(722, l.maChoicePrefix);
    c.text(732, l.maChoiceSuffix);
    c.u8(742, l.option742);
    c.u8(743, l.twoColumns);
    c.i16(744, l.columnGap);
    c.text(746, l.maidNumberPrefix);
    // Carried as raw bytes, so that writing the header again does not lose them; 756 + 18 = 774.
    c.raw(756, l.bytes756, sizeof l.bytes756);
    c.i32(774, h.highlightColor);
    c.u8(778, h.showToolBar);
    c.u8(779, h.showStatusBar);
    // Button and gap alternate, two bytes a slot: slot 19 takes 818 and 819, just before the
    // publisher's URL.
    for (int i = 0; i < kToolBarSlots; ++i) {
        c.u8(780 + 2 * static_cast<size_t>(i), h.toolBar[i].button);
        c.u8(781 + 2 * static_cast<size_t>(i), h.toolBar[i].gap);
    }
    c.text(820, h.publisherURL);
    c.text(844, h.publisherCode);
    c.u8(860, h.answerLocation);
    c.u8(861, h.reserved861);
    // Goes through le32, unlike the other 32-bit fields; using i32 here would reverse the count in
    // banks already stored.
    c.le32(862, h.quickTimeCount);
    // The last four bytes end at 870, which is kBankHeaderSize.
    c.raw(866, h.bytes866, sizeof h.bytes866);
}

}  // namespace

void QWencodeBankHeader(const QWbankHeader& header, uint8_t* out) {
    QWrecordWriter w(out);
    codeHeader(w, header);
}

QWbankHeader QWdecodeBankHeader(const uint8_t* in) {
    QWbankHeader h;
    QWrecordReader r(in);
    // codeHeader checks neither the version nor any range, so values come back as they were
    // stored.
    codeHeader(r, h);
    return h;
}

void QWsetBankDefaults(QWbankHeader& h, int32_t createdAt) {
    // Must come first: it wipes whatever the header held, and fields not set below, such as the
    // windows, rely on it for their zeros.
    h = QWbankHeader{};
    h.version = kBankVersion;
    h.created = createdAt;
    // Chapter positions start at 0, so -1 is needed to say that no chapter is current.
    h.currentChapter = -1;
    h.nextChapterId = 1;
    h.chapterCount = 0;
    QWlayoutRecord& l = h.layout;
    // In thousandths of an inch: 1000 is one inch, and the bottom margin of 750 is three quarters.
    l.leftMargin = 1000;
    l.topMargin = 1000;
    l.rightMargin = 1000;
    l.bottomMargin = 750;
    l.questionGap = 125;
    l.numberGap = 100;
    l.defaultTab = 500;
    l.defaultQuestionType = 6;
    l.questionFont.set("Times New Roman");
    l.questionFontSize = 12;
    l.numberFont.set("Times New Roman");
    l.numberFontSize = 12;
    l.option588 = 5;
    l.option589 = 4;
    l.numberSuffix.set(".  ");
    l.tfPrefix.set("T  F  ");
    l.trueLetter = 'T';
    l.falseLetter = 'F';
    l.mcChoiceCount = 6;
    l.mcGapToChoices = 125;
    l.mcGapBetweenChoices = 0;
    l.mcLeftMargin = 1415;
    l.mcRightMargin = 1000;
    l.mcChoiceColumns = 1;
    l.mcChoiceSuffix.set(".  ");
    l.maArrangement = 1;
    l.maNumberLabels = 1;
    l.maChoicesPerColumn = 10;
    l.maGapToMatches = 125;
    l.maGapBetweenMatches = 0;
    l.defaultMatchingLayout = 2;
    // Three widths for each of five layouts, in a row: the fourth layout is entries 9 to 11, 1000,
    // 1000 and 2000.
    static const int16_t kLayouts[15] = {1250, 1250, 2000, 1500, 1500, 2000, 1250, 1250,
                                         3000, 1000, 1000, 2000, 1250, 750,  1500};
    for (int i = 0; i < 15; ++i) l.customMatchingLayouts[i] = kLayouts[i];
    l.maChoiceSuffix.set(".  ");
    l.columnGap = 125;
    h.answerLocation = 1;
    QWsetDisplayDefaults(h, QWbars::Shown);
}

void QWsetDisplayDefaults(QWbankHeader& h, QWbars bars) {
    const bool show = bars == QWbars::Shown;
    // With red in the low byte this is red FF, green FF and blue C0, a pale yellow.
    h.highlightColor = 0xC0FFFF;
    h.showToolBar = show ? 1 : 0;
    h.showStatusBar = show ? 1 : 0;
    // The slots are emptied first because QWaddToolBarSlot only fills empty ones; otherwise the
    // defaults would land behind the buttons already there.
    for (QWtoolBarSlot& s : h.toolBar) s = QWtoolBarSlot{};
    static const QWtoolBarSlot kSlots[10] = {{1, 0}, {2, 0}, {8, 1}, {3, 0}, {4, 0},
                                            {5, 0}, {6, 0}, {7, 1}, {10, 1}, {11, 0}};
    // Ten buttons go into twenty slots just emptied, so none can be refused and the result needs
    // no test.
    for (const QWtoolBarSlot& s : kSlots) QWaddToolBarSlot(h, s.button, s.gap);
}

bool QWaddToolBarSlot(QWbankHeader& h, uint8_t button, uint8_t gap) {
    for (QWtoolBarSlot& s : h.toolBar) {
        // Button 0 marks a slot as empty, so callers must pass a non-zero button.
        if (s.button == 0) {
            s = {button, gap};
            return true;
        }
    }
    return false;
}
