// qwtool bank header PATH: the 870 bytes of a bank's header, one field a
// line in offset order, `OFFSET NAME VALUE`: numbers in decimal, the
// highlight colour as 0xBBGGRR, texts quoted with the tool's escapes,
// window records and tool-bar pairs with their parts named, and bytes of no
// known meaning as `OFFSET bytes HEX`.  Only the header is read, so a bank
// damaged further on still shows it.
#include <cstdio>
#include <string>
#include <string_view>

#include "bank/QWbankHeader.h"
#include "system/QWsysFile.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolEscapes.h"

namespace {

// Lists a bank header as text, one line for each field. The command loads the file, checks its
// length, decodes the header into a QWbankHeader and prints the fields in order, leaving the
// layout part to printLayout. The small helpers turn numbers, texts and raw bytes into strings,
// and all of them end in field, which alone sets the shape of a line. The offsets are written out
// by hand beside the fields, so they must be kept in step with the decoder.
void field(int offset, const std::string& name, const std::string& value) {
    std::printf("%d %s %s\n", offset, name.c_str(), value.c_str());
}
// Widening to int64_t lets one helper take the integer fields of different widths and keep their
// sign.
void number(int offset, const std::string& name, int64_t value) { field(offset, name, std::to_string(value)); }
// N is deduced from the argument, so texts of different capacities share this one function.
template <size_t N>
void text(int offset, const std::string& name, const QWfixedText<N>& t) {
    field(offset, name, QWtoolQuoted(t.view()));
}
// Joins the bytes in file order with no separator, two digits each: 0x0A followed by 0xFF gives
// 0AFF. A count of 0 gives an empty value.
void bytes(int offset, const uint8_t* data, size_t count) {
    std::string hex;
    for (size_t i = 0; i < count; ++i) {
        // Room for two digits and the terminating null that snprintf adds.
        char two[4];
        std::snprintf(two, sizeof two, "%02X", data[i]);
        hex += two;
    }
    field(offset, "bytes", hex);
}
void bytes(int offset, uint8_t one) { bytes(offset, &one, 1); }

// Offsets count from the start of the header, not of the layout record, which is why they begin at
// 436.
void printLayout(const QWlayoutRecord& l) {
    number(436, "leftMargin", l.leftMargin);
    number(438, "topMargin", l.topMargin);
    number(440, "rightMargin", l.rightMargin);
    number(442, "bottomMargin", l.bottomMargin);
    number(444, "questionGap", l.questionGap);
    number(446, "numberGap", l.numberGap);
    number(448, "defaultTab", l.defaultTab);
    number(450, "defaultQuestionType", l.defaultQuestionType);
    number(451, "startAtLastQuestion", l.startAtLastQuestion);
    text(452, "questionFont", l.questionFont);
    number(516, "questionFontSize", l.questionFontSize);
    number(518, "questionFontStyle", l.questionFontStyle);
    // Single bytes such as this one fill the gap before a two-byte or text field; printing them
    // keeps the listing free of holes.
    bytes(519, l.reserved519);
    text(520, "numberFont", l.numberFont);
    number(584, "numberFontSize", l.numberFontSize);
    number(586, "numberFontStyle", l.numberFontStyle);
    bytes(587, l.reserved587);
    bytes(588, l.option588);
    bytes(589, l.option589);
    text(590, "numberPrefix", l.numberPrefix);
    text(600, "numberSuffix", l.numberSuffix);
    number(610, "storeAsDIB", l.storeAsDIB);
    number(611, "showLeftMargin", l.showLeftMargin);
    number(612, "answerRequired", l.answerRequired);
    number(613, "showInvisibles", l.showInvisibles);
    number(614, "tfPrefixKind", l.tfPrefixKind);
    bytes(615, l.option615);
    text(616, "tfPrefix", l.tfPrefix);
    // Printed as a character code, not as a letter: a stored T shows as 84.
    number(626, "trueLetter", l.trueLetter);
    number(627, "falseLetter", l.falseLetter);
    number(628, "mcNumberLabels", l.mcNumberLabels);
    bytes(629, l.reserved629);
    number(630, "mcChoiceCount", l.mcChoiceCount);
    number(632, "mcGapToChoices", l.mcGapToChoices);
    number(634, "mcGapBetweenChoices", l.mcGapBetweenChoices);
    number(636, "mcLeftMargin", l.mcLeftMargin);
    number(638, "mcRightMargin", l.mcRightMargin);
    number(640, "mcChoiceColumns", l.mcChoiceColumns);
    text(642, "mcNumberPrefix", l.mcNumberPrefix);
    text(652, "mcChoicePrefix", l.mcChoicePrefix);
    text(662, "mcChoiceSuffix", l.mcChoiceSuffix);
    number(672, "maArrangement", l.maArrangement);
    number(673, "maNumberLabels", l.maNumberLabels);
    number(674, "maChoicesPerColumn", l.maChoicesPerColumn);
    number(676, "maGapToMatches", l.maGapToMatches);
    number(678, "maGapBetweenMatches", l.maGapBetweenMatches);
    number(680, "defaultMatchingLayout", l.defaultMatchingLayout);
    // Two bytes an entry: index 0 is at 682 and index 14 at 710, which ends just where
    // maColumnOnePrefix starts at 712.
    for (int i = 0; i < 15; ++i)
        number(682 + 2 * i, "customMatchingLayouts[" + std::to_string(i) + "]", l.customMatchingLayouts[i]);
    text(712, "maColumnOnePrefix", l.maColumnOnePrefix);
    text(722, "maChoicePrefix", l.maChoicePrefix);
    text(732, "maChoiceSuffix", l.maChoiceSuffix);
    bytes(742, l.option742);
    number(743, "twoColumns", l.twoColumns);
    number(744, "columnGap", l.columnGap);
    text(746, "maidNumberPrefix", l.maidNumberPrefix);
    // sizeof gives the byte count only because the member is an array; with a pointer it would
    // give the pointer's size.
    bytes(756, l.bytes756, sizeof l.bytes756);
}

}  // namespace

// Nothing is printed to the listing until the file has been read and found long enough, so a
// failure leaves no partial listing.
int QWtoolBankHeader(const std::string& arg) {
    const std::string path = QWtoolBankPath(arg);
    std::string data;
    // The whole file is loaded, though only its start is decoded. The limit is built from int64_t
    // because 1 shifted by 31 does not fit a 32-bit int.
    if (qwsys::readWholeFile(path, data, int64_t{1} << 31) != qwsys::ReadWhole::kOk)
        return QWtoolFail(path + ": cannot be read");
    // The decoder gets a bare pointer with no length, so this check must come before it.
    if (data.size() < static_cast<size_t>(kBankHeaderSize)) return QWtoolFail(path + ": shorter than a bank's header");
    const QWbankHeader h = QWdecodeBankHeader(reinterpret_cast<const uint8_t*>(data.data()));
    number(0, "version", h.version);
    number(2, "created", h.created);
    number(6, "currentChapter", h.currentChapter);
    number(8, "nextChapterId", h.nextChapterId);
    number(10, "chapterCount", h.chapterCount);
    text(12, "bankPublisher", h.bankPublisher);
    text(196, "bankAuthor", h.bankAuthor);
    text(276, "bankTitle", h.bankTitle);
    for (int k = 0; k < kWindowRecords; ++k) {
        const QWwindowRecord& w = h.windows[k];
        // Records are ten bytes apart, so windows[3] is at 386. The six parts share one line under
        // the record's own offset.
        field(356 + 10 * k, "windows[" + std::to_string(k) + "]",
              "top " + std::to_string(w.top) + " left " + std::to_string(w.left) + " height " +
                  std::to_string(w.height) + " width " + std::to_string(w.width) + " shown " +
                  std::to_string(w.shown) + " extra " + std::to_string(w.extra));
    }
    printLayout(h.layout);
    char colour[16];
    // Padded to six digits so that each colour part keeps its place: a value of 255, pure red,
    // prints as 0x0000FF.
    std::snprintf(colour, sizeof colour, "0x%06X", static_cast<unsigned>(h.highlightColor));
    field(774, "highlightColor", colour);
    number(778, "showToolBar", h.showToolBar);
    number(779, "showStatusBar", h.showStatusBar);
    // Each slot is a two-byte pair of button and gap, so toolBar[5] is at 790.
    for (int k = 0; k < kToolBarSlots; ++k)
        field(780 + 2 * k, "toolBar[" + std::to_string(k) + "]",
              std::to_string(h.toolBar[k].button) + " " + std::to_string(h.toolBar[k].gap));
    text(820, "publisherURL", h.publisherURL);
    text(844, "publisherCode", h.publisherCode);
    number(860, "answerLocation", h.answerLocation);
    bytes(861, h.reserved861);
    number(862, "quickTimeCount", h.quickTimeCount);
    bytes(866, h.bytes866, sizeof h.bytes866);
    return 0;
}
