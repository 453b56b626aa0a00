/*
 * Writes a document, or a fragment of one, as RTF text. Beginning the document puts out the header
 * tables and the starting format, each run then follows with its format and characters, and ending
 * it closes the groups still open. Formats are written as differences: a run that differs from the
 * base format gets a group of its own, and closing that group returns the reader to the base. The
 * output primitives share two pieces of state, the distance from the last line end and whether a
 * control word still needs a delimiter before text. Whatever bypasses them has to keep both up to
 * date.
 */
#include "richtext/display/vlRtfExport.h"

#include <algorithm>
#include <cstring>

#include "richtext/core/vlError.h"
#include "richtext/core/vlNamedStyles.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlEmbed.h"
#include "richtext/display/vlTableLayout.h"

namespace {

// Keyword lists: a word is addressed by its 1-based position.
const vlKeywordList kSpecialWords(
    "bullet ldblquote line lquote page par rdblquote rquote sect tab ");
constexpr const vlKeywordList* kSpecial = &kSpecialWords;
// The enumerators follow the order of the list above, starting at 1: kBullet is 1, kLine 3, kTab
// 10. A word inserted in one place has to be inserted at the same position in the other.
enum Special { kBullet = 1, kLdblquote, kLine, kLquote, kPage, kPar, kRdblquote, kRquote, kSect, kTab };

const vlKeywordList kDocumentWords(
    "ansi bin colortbl deff fonttbl mac macpict objdata object objh objw pict pich pichgoal picscalex picscaley picw "
    "picwgoal result rtf sbasedon stylesheet trowd wmetafile ");
constexpr const vlKeywordList* kDocument = &kDocumentWords;
enum Document {
    kAnsi = 1, kBin, kColortbl, kDeff, kFonttbl, kMac, kMacpict, kObjdata, kObject, kObjh, kObjw, kPict, kPich,
    kPichgoal, kPicscalex, kPicscaley, kPicw, kPicwgoal, kResult, kRtf, kSbasedon, kStylesheet, kTrowd, kWmetafile
};

const vlKeywordList kPageList(
    "margb margl margr margt paperh paperw ");
constexpr const vlKeywordList* kPageWords = &kPageList;
enum Page { kMargb = 1, kMargl, kMargr, kMargt, kPaperh, kPaperw };

const vlKeywordList kParagraphWords(
    "box brdrb brdrcf brdrdb brdrdot brdrl brdrr brdrs brdrsh brdrt brdrth brdrw brsp fi keepn li pagebb pard qc qj "
    "ql qr ri sa sb shading sl tldot tlhyph tqc tqdec tqr tx ");
constexpr const vlKeywordList* kParagraph = &kParagraphWords;
enum Paragraph {
    kBox = 1, kBrdrb, kBrdrcf, kBrdrdb, kBrdrdot, kBrdrl, kBrdrr, kBrdrs, kBrdrsh, kBrdrt, kBrdrth, kBrdrw, kBrsp,
    kFi, kKeepn, kLi, kPagebb, kPard, kQc, kQj, kQl, kQr, kRi, kSa, kSb, kShading, kSl, kTldot, kTlhyph, kTqc,
    kTqdec, kTqr, kTx
};

const vlKeywordList kCharacterWords(
    "b bk blue caps cchs cf dn expnd f fcharset fs green i outl plain red s scaps shad strike sub super tc tcl ul uld "
    "uldb ulw up v xe ");
constexpr const vlKeywordList* kCharacter = &kCharacterWords;
enum Character {
    kB = 1, kBk, kBlue, kCaps, kCchs, kCf, kDn, kExpnd, kF, kFcharset, kFs, kGreen, kI, kOutl, kPlain, kRed, kS,
    kScaps, kShad, kStrike, kSub, kSuper, kTc, kTcl, kUl, kUld, kUldb, kUlw, kUp, kV, kXe
};

const vlKeywordList kTableWords(
    "cell cellx clbrdrb clbrdrl clbrdrr clbrdrt clmgf clmrg clshdng intbl row trbrdrb trbrdrh trbrdrl trbrdrr "
    "trbrdrv trbrdrt trgaph trhdr trkeep trleft trqc trql trqr trrh ");
constexpr const vlKeywordList* kTable = &kTableWords;
// Ends at kRow, 11; the list's later words have no enumerator here.
enum Table { kCell = 1, kCellx, kClbrdrb, kClbrdrl, kClbrdrr, kClbrdrt, kClmgf, kClmrg, kClshdng, kIntbl, kRow };

// Font families by name, sorted by name.
constexpr const char* kFamilies[] = {
    "Arial*[fswiss",   "Book*[froman",         "Century Gothic[fswiss", "Century Sch*[froman", "Courie*[fmodern",
    "FixedSys[fswiss", "Helvetic*[fswiss",     "Monotype Cors*[fmodern", "MS S*[fswiss",       "Roman[froman",
    "Script[fscript",  "Small Fonts[fmodern",  "Terminal[fmodern",      "Times*[froman",       "Tms Rmn[froman",
    "WingDings[ftech",
};
constexpr int kFamilyCount = int(sizeof kFamilies / sizeof *kFamilies);

// Tenths of an inch of a letter page's text (8.5 inches less two 1-inch margins).
constexpr int32_t kLineInches = 65;
// Bytes put on a line before it is broken at the next control word or group.
constexpr int32_t kLineLength = 128;
// Character flags in the order their control words are written, with the
// control word's position in the character list.
constexpr struct {
    int flag;
    int keyword;
} kFlagWords[] = {{vlWordBold, kB},        {vlWordAllCaps, kCaps},    {vlWordSubscript, kDn},
                  {vlWordItalic, kI},      {vlWordOutline, kOutl},    {vlWordSmallCaps, kScaps},
                  {vlWordStrikeOut, kStrike}, {vlWordShadow, kShad},  {vlWordUnderline, kUl},
                  {vlWordSuperscript, kUp}, {vlWordWordUnderline, kUlw}, {vlWordDoubleUnderline, kUldb},
                  {vlWordDottedUnderline, kUld}, {vlWordHidden, kV}};


// The view copies no text, so the font record has to outlive it. A negative length counts as an
// empty name.
std::string_view nameOf(const vlFontInfo& f) {
    vlNameView n = vlFontName(&f, false);
    return std::string_view(n.text, size_t(std::max(n.length, 0)));
}

// Border words hold one byte a side: 0 left, 1 right, 2 top, 3 bottom. In 0x00000140 the left byte
// is 0x40 and the right one 0x01.
int32_t byteOf(uint32_t word, int side) { return int32_t((word >> (8 * side)) & 0xFF); }

vlStyleInfo emptyStyle() {
    vlStyleInfo s;
    vlFillStyleInfo(&s, 0);
    // A negative index belongs to no font of the document; fontNumber turns it into 0 when no font
    // list is set.
    s.fontIndex = -2;
    return s;
}

vlParInfo emptyPar() {
    vlParInfo p;
    vlFillParInfo(&p, 0);
    return p;
}

// Rounds a 16.16 value to the nearest whole, halves upwards: 0x000C8000 (12.5) gives 13,
// 0x000C4000 (12.25) gives 12.
int32_t wholePoints(int32_t size16) { return (size16 + 0x8000) >> 16; }

}  // namespace

vlRtfExportFilter::vlRtfExportFilter() {
    kind_ = vlExportRtf;
    // Four bytes, so the terminating zero is copied too.
    std::memcpy(fileType_, "RTF", 4);
    features_ = 0x120010F;
}

vlRtfExportFilter::~vlRtfExportFilter() = default;

// --- Output primitives ---------------------------------------------------------------------

void vlRtfExportFilter::putRaw(char c) {
    putByte(uint8_t(c));
    // lineBreak measures line length from this count, so bytes sent past this method must be added
    // to it by hand, as writeRun does.
    ++written_;
}

void vlRtfExportFilter::lineBreak(bool force) {
    // A line of 128 bytes still stands; from 129 on the next chance to break is taken.
    if (!force && written_ - lastLineEnd_ <= kLineLength) return;
    putRaw('\r');
    if (lineEndMode_ == 2) putRaw('\n');
    lastLineEnd_ = written_;
    // RTF readers skip line ends, and a line end also terminates a control word, so no space is
    // owed after it.
    delimiterPending_ = false;
}

void vlRtfExportFilter::writeControlWord(const vlKeywordList* list, int n, const int32_t* parameter, bool blank) {
    // Breaking before the backslash keeps the word and its parameter on one line.
    lineBreak(false);
    putRaw('\\');
    for (char c : (*list)[n]) putRaw(c);
    if (parameter) {
        // Parameters are kept in the signed 16-bit range: 40000 goes out as 32767.
        int32_t v = std::clamp(*parameter, -32767, 32767);
        for (char c : std::to_string(v)) putRaw(c);
    }
    if (blank) putRaw(' ');
    // Without the blank, a following control word or brace ends this one by itself. Text does not,
    // so the debt is noted and paid by whatever writes text next.
    delimiterPending_ = !blank;
}

void vlRtfExportFilter::openGroup() {
    lineBreak(false);
    putRaw('{');
    delimiterPending_ = false;
    // Each level stores the format it starts from, which is the base format; writeRun compares
    // against the top entry.
    groups_.push_back(base_);
}

void vlRtfExportFilter::closeGroup() {
    // With no group open no brace is written, so an extra call cannot unbalance the file.
    if (!groups_.empty()) {
        putRaw('}');
        delimiterPending_ = false;
        groups_.pop_back();
    }
    lineBreak(false);
}

// One byte of text: the characters RTF gives a meaning escaped, bytes above
// 127 as hexadecimal.
void vlRtfExportFilter::textByte(uint8_t c) {
    // The reader swallows this space. Without it the text 1 after \fs24 would be read as \fs241.
    if (delimiterPending_) {
        putRaw(' ');
        delimiterPending_ = false;
    }
    const char one = char(c);
    for (char e : escapedText(std::string_view(&one, 1))) putRaw(e);
}

std::string vlRtfExportFilter::escapedText(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = uint8_t(ch);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += ch;
        } else if (c > 127) {
            // Two hexadecimal digits, high half first: the byte 0xE9 becomes \'e9. Bytes below 32
            // pass through unchanged, so callers must deal with them beforehand.
            out += "\\'";
            out += digits[c >> 4];
            out += digits[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

void vlRtfExportFilter::putText(std::string_view text) {
    for (char c : text) textByte(uint8_t(c));
}

int32_t vlRtfExportFilter::toTwips(int32_t value, bool device, bool twentieths) const {
    int64_t v = value;
    // Converts device units to points; without a document the value is taken as points already.
    if (device) v = doc_ ? vlExportPointSize(doc_, value) : value;
    // Twips are twentieths of a point, so 36 points give 720. The product is formed in 64 bits and
    // then limited: 2000 points would be 40000 and become 32767.
    if (twentieths) v *= 20;
    return int32_t(std::clamp<int64_t>(v, -32767, 32767));
}

// --- Tables of the header ----------------------------------------------------------------------

std::vector<vlFontInfo> vlRtfExportFilter::fontsOf(vlDocRef ref) const {
    vlUsing<vlDoc> doc(ref);
    vlUsing<vlFontInfo> fonts(doc->fonts);
    // Returns a copy, because the list is used long after the two locks above have ended.
    return std::vector<vlFontInfo>(fonts.get(), fonts.get() + fonts.count());
}

void vlRtfExportFilter::writeFontName(const vlFontInfo& font) {
    std::string family = mapFontFamily(kFamilies, kFamilyCount, nameOf(font));
    putRaw('\\');
    // A name matching none of the patterns gets the family fnil.
    for (char c : family.empty() ? std::string("fnil") : family) putRaw(c);
    putRaw(' ');
    // The space is already out; a second one would become part of the font name.
    delimiterPending_ = false;
    putText(nameOf(font));
    putRaw(';');
}

void vlRtfExportFilter::writeFontTable() {
    openGroup();
    controlWord(kDocument, kFonttbl);
    fontTable_ = fontsOf(docRef_);
    // Fonts are numbered by their position in the document's list, which lets fontNumber return a
    // style's font index directly when no font list is set.
    for (size_t i = 0; i < fontTable_.size(); ++i) {
        openGroup();
        controlWord(kCharacter, kF, int32_t(i));
        writeFontName(fontTable_[i]);
        closeGroup();
    }
    closeGroup();
}

int32_t vlRtfExportFilter::findColor(Color c) const {
    // The index found is the number that \cf refers to. All 16 bits of each channel have to match.
    for (size_t i = 0; i < colors_.size(); ++i)
        if (colors_[i].red == c.red && colors_[i].green == c.green && colors_[i].blue == c.blue) return int32_t(i);
    return -1;
}

void vlRtfExportFilter::addColor(Color c) {
    // Each colour is written as it is added, so the positions in colors_ and in the file stay in
    // step. That holds only while the colour table's group is open.
    if (findColor(c) >= 0) return;
    colors_.push_back(c);
    controlWord(kCharacter, kRed, c.red >> 8);
    controlWord(kCharacter, kGreen, c.green >> 8);
    controlWord(kCharacter, kBlue, c.blue >> 8);
    putRaw(';');
    delimiterPending_ = false;
}

// A Windows colour value (red in the low byte) widened to 16-bit channels.
void vlRtfExportFilter::addWindowsColor(int32_t rgb) {
    // 0x00C08040 becomes red 0x4000, green 0x8000, blue 0xC000. writeRowDefinition widens shading
    // the same way; otherwise its lookup would miss the entries made here.
    auto wide = [](int32_t byte) { return uint16_t((byte & 0xFF) << 8); };
    addColor(Color{wide(rgb), wide(rgb >> 8), wide(rgb >> 16)});
}

// Collects the colours before any format is written, because later lookups do not add: a text
// colour missing here is simply left out of the runs.
void vlRtfExportFilter::writeColorTable() {
    openGroup();
    controlWord(kDocument, kColortbl);
    {
        vlUsing<vlStyleInfo> styles(doc_->styles);
        for (int32_t i = 0; i < styles.count(); ++i)
            addColor(Color{styles[i].textColor.red, styles[i].textColor.green, styles[i].textColor.blue});
    }
    vlUsing<vlParInfo> pars(doc_->pars);
    for (int32_t i = 0; i < pars.count(); ++i) {
        const vlParInfo& p = pars[i];
        if (p.table.columnCount == 0 && p.table.borderWord == 0) continue;
        addWindowsColor(p.table.borderWord);
        addWindowsColor(p.table.shading);
        addWindowsColor(p.table.cellBorders);
        // The stored count is limited to the size of the item array before it is used as an index.
        int32_t columns = std::clamp<int32_t>(p.table.columnCount, 0, vlParItemCount);
        for (int32_t c = 0; c < columns; ++c) {
            addWindowsColor(p.items[c].column.borderFlags);
            addWindowsColor(p.items[c].column.shading);
        }
    }
    closeGroup();
}

void vlRtfExportFilter::writeStyleSheet() {
    openGroup();
    controlWord(kDocument, kStylesheet);
    int32_t count = doc_->namedStyles ? vlGetMemoryCount(doc_->namedStyles) : 0;
    if (count == 0) {
        // Without named styles the sheet consists of the starting format alone, as style 0.
        writeStyleEntry(0, startStyle_, startFont_, startPar_, defaultStyleName_);
    } else {
        int32_t first = doc_->defaultNamedStyle;
        auto named = [&](int32_t number, int32_t stored) {
            vlStyleInfo style;
            vlFontInfo font;
            vlParInfo par;
            vlGetNamedStyle(docRef_, number, &style, &font, &par);
            vlNamedStyle record;
            vlGetMemoryRecord(doc_->namedStyles, number - 1, &record);
            // strnlen, because a name may fill its field without a terminating zero.
            writeStyleEntry(stored, style, font, par, std::string_view(record.name, strnlen(record.name, sizeof record.name)));
        };
        // The default style goes first, under number 0, and the loop skips it. With three styles
        // and default 2 the entries are 0, 1 and 3. A default out of range writes no entry 0, and
        // the styles keep their own numbers.
        if (first >= 1 && first <= count) named(first, 0);
        for (int32_t i = 1; i <= count; ++i)
            if (i != first) named(i, i);
    }
    closeGroup();
}

// One style of the sheet: its number, formats and name.
void vlRtfExportFilter::writeStyleEntry(int32_t number, const vlStyleInfo& style, const vlFontInfo& font,
                                        const vlParInfo& par, std::string_view name) {
    openGroup();
    controlWord(kCharacter, kS, number);
    // No base: a style entry states its character format in full.
    writeCharFormat(style, font, nullptr);
    writeParFormat(par, emptyPar());
    putRaw(' ');
    delimiterPending_ = false;
    putText(name);
    putRaw(';');
    closeGroup();
}

void vlRtfExportFilter::writeMargins() {
    const vlRect& m = docInfo_.pageInsets;
    // The pairs are copies, so assigning the converted value leaves docInfo_ alone and merely
    // provides storage whose address can be passed. Margins of 0 are not written.
    for (auto [value, word] : {std::pair{m.left, kMargl}, {m.right, kMargr}, {m.top, kMargt}, {m.bottom, kMargb}})
        if (value != 0) writeControlWord(kPageWords, word, &(value = toTwips(value, true, true)), true);
}

// --- Formats -----------------------------------------------------------------------------------

// The number of the font in the table the file uses: its position in the
// font list set for numbering (found by name), else in the document's list.
int32_t vlRtfExportFilter::fontNumber(const vlStyleInfo& s, const vlFontInfo& font) const {
    // Without a font list the index itself is the number, negative ones becoming 0.
    if (!haveFontList_) return s.fontIndex < 0 ? 0 : s.fontIndex;
    std::string_view name = nameOf(font);
    for (size_t i = 0; i < numberingFonts_.size(); ++i)
        if (nameOf(numberingFonts_[i]) == name) return int32_t(i);
    // The font is not in the list; writeCharFormat then writes no \f, and the font in force stays.
    return -1;
}

// Compares what would be written, not the raw records: 12.1 and 12.2 points both come out as 12
// and so count as equal. The style sheet number is ignored, since the character format does not
// state it.
bool vlRtfExportFilter::sameCharFormat(const vlStyleInfo& s, const vlFontInfo& font, const Group& base) const {
    const vlStyleInfo& b = base.style;
    for (int k = 0; k < 32; ++k)
        if (k != vlWordSheetId && s.attr[k] != b.attr[k]) return false;
    return fontNumber(s, font) == fontNumber(b, base.font) && wholePoints(s.size) == wholePoints(b.size) &&
           s.textColor.red == b.textColor.red && s.textColor.green == b.textColor.green &&
           s.textColor.blue == b.textColor.blue && s.charSpacing == b.charSpacing;
}

// The globals' defaults that prepare starts from, at their own size.
vlRtfExportFilter::Group vlRtfExportFilter::receivingFormat() const {
    // Without globals an empty style stands in, so that callers still have something to compare
    // with.
    if (!globals_) return Group{emptyStyle(), vlFontInfo{}};
    return Group{globals_->defaultStyle, globals_->defaultFont};
}

void vlRtfExportFilter::writeCharFormat(const vlStyleInfo& s, const vlFontInfo& font, const Group* base) {
    // A word the base sets and the run does not can only be cleared by
    // \plain, after which everything is stated again.
    if (base) {
        const vlStyleInfo& b = base->style;
        // Spacing that returns to 0 needs the reset as well, because the \expnd line at the end
        // writes nonzero values alone.
        bool reset = s.charSpacing != b.charSpacing && s.charSpacing == 0;
        // A changed nonzero value counts too, not just a cleared one. A bold base with an italic
        // run gives \plain, then font, size and \i.
        for (int k = 0; k < 32 && !reset; ++k)
            reset = k != vlWordSheetId && b.attr[k] != 0 && s.attr[k] != b.attr[k];
        if (reset) {
            controlWord(kCharacter, kPlain);
            // From here on the run is treated as having no base, which makes every later step
            // state its value.
            base = nullptr;
        }
    }
    if (!base || fontNumber(s, font) != fontNumber(base->style, base->font)) {
        int32_t n = fontNumber(s, font);
        if (n >= 0) controlWord(kCharacter, kF, n);
    }
    if (!base || wholePoints(s.size) != wholePoints(base->style.size))
        controlWord(kCharacter, kFs, wholePoints(s.size) * 2);
    for (const auto& fw : kFlagWords) {
        if (s.attr[fw.flag] == 0 || (base && s.attr[fw.flag] == base->style.attr[fw.flag])) continue;
        if (fw.flag == vlWordSubscript || fw.flag == vlWordSuperscript)
            controlWord(kCharacter, fw.keyword, toTwips(s.attr[fw.flag], true, false) * 2);
        else
            controlWord(kCharacter, fw.keyword);
    }
    // A fragment has no colour table of its own.
    const vlStyleInfo b = base ? base->style : emptyStyle();
    bool colorDiffers = s.textColor.red != b.textColor.red || s.textColor.green != b.textColor.green ||
                        s.textColor.blue != b.textColor.blue;
    if (colorDiffers && !(exportFlags_ & vlExportFragment)) {
        int32_t n = findColor(Color{s.textColor.red, s.textColor.green, s.textColor.blue});
        if (n >= 0) controlWord(kCharacter, kCf, n);
    }
    // \expnd counts quarter points: 65536 gives 4, one point. Amounts below 16384 are cut to 0.
    if (s.charSpacing != 0 && s.charSpacing != b.charSpacing) controlWord(kCharacter, kExpnd, s.charSpacing / 16384);
}

void vlRtfExportFilter::writeBorderSide(int keywordIndex, int32_t side) {
    controlWord(kParagraph, keywordIndex);
    // The bits of a side's byte map to separate words: 0x42 gives \brdrdb for 0x40 and, as its low
    // three bits exceed 1, \brdrth.
    if (side & 0x40) controlWord(kParagraph, kBrdrdb);
    if (side & 0x20) controlWord(kParagraph, kBrdrsh);
    if ((side & 7) > 1) controlWord(kParagraph, kBrdrth);
    if (side & 0x10) controlWord(kParagraph, kBrdrdot);
}

void vlRtfExportFilter::writeParFormat(const vlParInfo& p, const vlParInfo& q) {
    uint32_t border = uint32_t(p.table.borderWord);
    if (border != uint32_t(q.table.borderWord) && border != 0) {
        // Bit 0 set on all four sides selects the one word \box; if it is missing on any side, the
        // sides are written one by one.
        if ((byteOf(border, 0) & byteOf(border, 1) & byteOf(border, 2) & byteOf(border, 3) & 1) != 0) {
            controlWord(kParagraph, kBox);
            if (byteOf(border, 1) & 0x20) controlWord(kParagraph, kBrdrsh);
        } else {
            for (auto [side, word] : {std::pair{0, kBrdrl}, {2, kBrdrt}, {1, kBrdrr}, {3, kBrdrb}})
                if (byteOf(border, side) != 0) writeBorderSide(word, byteOf(border, side));
        }
        if (p.table.borderSpacing != 0) controlWord(kParagraph, kBrsp, toTwips(p.table.borderSpacing, true, true));
        int32_t left = byteOf(border, 0);
        controlWordBlank(kParagraph, (left & 7) ? kBrdrth : (left & 0x40) ? kBrdrdb : kBrdrs);
    }
    if (p.alignment != q.alignment) {
        // Indexed by the alignment; 4 and 5 fall back to left and right, and values outside the
        // table write nothing.
        static constexpr int kJustify[] = {kQl, kQc, kQr, kQj, kQl, kQr};
        if (p.alignment >= 0 && p.alignment < 6) controlWord(kParagraph, kJustify[p.alignment]);
    }
    for (auto [value, baseValue, word] : {std::tuple{p.leftIndent, q.leftIndent, kLi},
                                          {p.rightIndent, q.rightIndent, kRi},
                                          {p.firstIndent, q.firstIndent, kFi},
                                          {p.spaceBefore, q.spaceBefore, kSb},
                                          {p.spaceAfter, q.spaceAfter, kSa}})
        if (value != baseValue) controlWord(kParagraph, word, toTwips(value, true, true));
    if (p.lineSpacing != q.lineSpacing || p.lineValues[1] != q.lineValues[1]) {
        if (p.lineSpacing != 0)
            controlWord(kParagraph, kSl, int32_t((int64_t(p.lineSpacing) * 14 >> 16) * 20));
        else if (p.lineValues[1] != 0)
            controlWord(kParagraph, kSl, toTwips(p.lineValues[1], true, true));
    }
    if (p.options & 0x4) controlWord(kParagraph, kPagebb);
    if (p.options & 0x1) controlWord(kParagraph, kKeepn);
    // In a paragraph with columns the items describe columns, so they must not be read as tab
    // stops. The base paragraph gets the same check below.
    if (p.table.columnCount != 0) return;
    int32_t tabs = std::clamp<int32_t>(p.itemCount, 0, vlParItemCount);
    int32_t baseTabs = q.table.columnCount != 0 ? 0 : std::clamp<int32_t>(q.itemCount, 0, vlParItemCount);
    for (int32_t i = 0; i < tabs; ++i) {
        const vlTabStop& t = p.items[i].tab;
        bool inBase = false;
        for (int32_t k = 0; k < baseTabs && !inBase; ++k)
            inBase = q.items[k].tab.position == t.position && q.items[k].tab.kind == t.kind;
        // A stop with the same position and kind is already in force from the base.
        if (inBase) continue;
        // Kind and leader words apply to the next \tx, so they have to come before it.
        if (t.kind == 2) controlWord(kParagraph, kTqc);
        if (t.kind == 3) controlWord(kParagraph, kTqr);
        if (t.kind == 4) controlWord(kParagraph, kTqdec);
        if (t.leader == '.') controlWord(kParagraph, kTldot);
        else if (t.leader != 0) controlWord(kParagraph, kTlhyph);
        controlWord(kParagraph, kTx, toTwips(t.position, true, true));
    }
}

// The cells of the row that starts here: borders, shading and right edges.
void vlRtfExportFilter::writeRowDefinition() {
    controlWordBlank(kDocument, kTrowd);
    const vlParInfo& p = par_;
    // At least one column, so a row definition has at least one \cellx.
    int32_t columns = std::clamp<int32_t>(p.table.columnCount, 1, vlParItemCount);
    // Columns without a width share what the others leave of the row.
    int32_t fixed = 0, open = 0;
    for (int32_t c = 0; c < columns; ++c) {
        int32_t w = vlGetColumnWidth(&p, c);
        if (w > 0) fixed += w;
        else ++open;
    }
    int32_t share = 0;
    if (open > 0) {
        int32_t left = 0, right = 0;
        vlParagraphEdges(doc_, runOffset_, &left, &right);
        int64_t width = int64_t(right) - left;
        // A page without a width gives the row the width of a letter page's text.
        if (width <= 0 || width >= vlUnlimited / 2) width = int64_t(kLineInches) * std::max(doc_->resolution & 0xFFFF, 1) / 10;
        int32_t room = int32_t(std::clamp<int64_t>(width - p.leftIndent - p.rightIndent - fixed, 0, vlUnlimited / 2));
        // A negative column width of the table is a percentage of the room: -50 leaves half of it.
        if (p.table.columnWidth < 0) room = int32_t(int64_t(room) * -p.table.columnWidth / 100);
        // A row 4000 wide with one column of 1000 and two without a width leaves 3000, so 1500
        // each. The minimum of 1 keeps the edges rising even when no room is left.
        share = std::max(room / open, 1);
    }
    int32_t total = 0;
    for (int32_t c = 0; c < columns; ++c) {
        const vlTableColumn& col = p.items[c].column;
        // A column without borders of its own takes those of the table; shading below follows the
        // same rule.
        uint32_t border = uint32_t(col.borderFlags != 0 ? col.borderFlags : p.table.borderWord);
        for (auto [side, word] : {std::pair{0, kClbrdrl}, {2, kClbrdrt}, {1, kClbrdrr}, {3, kClbrdrb}}) {
            if (byteOf(border, side) == 0) continue;
            controlWord(kTable, word);
            controlWordBlank(kParagraph, kBrdrs);
        }
        int32_t shading = col.shading != 0 ? col.shading : p.table.shading;
        if (shading != 0 && !(exportFlags_ & vlExportFragment)) {
            int32_t n = findColor(Color{uint16_t((shading & 0xFF) << 8), uint16_t(shading & 0xFF00),
                                        uint16_t((shading >> 8) & 0xFF00)});
            if (n >= 0) controlWord(kParagraph, kBrdrcf, n);
        }
        int32_t w = vlGetColumnWidth(&p, c);
        // \cellx wants the right edge and not the width, hence the running sum. It is kept in
        // device units and converted afresh for each cell, so rounding errors do not add up.
        total += w > 0 ? w : share;
        writeControlWord(kTable, kCellx, &(w = toTwips(total, true, true)), true);
    }
}

void vlRtfExportFilter::intable() {
    // Written once per row; the flag is cleared at the end of a row and after a \pard, which
    // cancels the word.
    if (par_.table.columnCount == 0 || inTableWritten_) return;
    controlWord(kTable, kIntbl);
    inTableWritten_ = true;
}

// --- The hooks ---------------------------------------------------------------------------------

int32_t vlRtfExportFilter::beginDocument() {
    // Tested before any output, so a refused document leaves nothing written.
    if (doc_->version < vlRtfOldestVersion) return vlErrOldDocument;
    groups_.clear();
    colors_.clear();
    fontTable_.clear();
    startStyle_ = style_;
    startPar_ = par_;
    startFont_ = font_;
    lineStart_ = true;
    const bool fragment = (exportFlags_ & vlExportFragment) != 0;
    // A fragment's first run states its format too; the receiving paragraph
    // may hold text already.
    formatStated_ = !fragment;
    paragraphOpen_ = fragment;
    // Must be set before the group below is opened, since openGroup stores a copy of it for
    // writeRun to compare with.
    base_ = fragment ? receivingFormat() : Group{startStyle_, startFont_};
    openGroup();
    if (fragment) {
        // The caller's file states the paragraph the fragment starts in.
        fontTable_ = fontsOf(docRef_);
        parBase_ = startPar_;
    } else {
        controlWord(kDocument, kRtf, 1);
        // The character set word follows the line end mode: carriage return with line feed goes
        // with \ansi, a lone carriage return with \mac.
        controlWord(kDocument, lineEndMode_ == 2 ? kAnsi : kMac);
        int32_t deff = startStyle_.fontIndex < 0 ? 0 : startStyle_.fontIndex;
        writeControlWord(kDocument, kDeff, &deff, true);
        // The colour table has to precede the style sheet, whose entries look up their colours in
        // it.
        writeFontTable();
        writeColorTable();
        writeStyleSheet();
        writeMargins();
        if (int32_t r = extendHeader()) raise(r);
        if (int32_t r = extendHeaderEnd()) raise(r);
        controlWordBlank(kParagraph, kPard);
        // Paragraph formats are stated against what \pard leaves, the start
        // paragraph's too.
        parBase_ = emptyPar();
        writeParFormat(startPar_, parBase_);
        writeCharFormat(startStyle_, startFont_, nullptr);
    }
    // Groups above this depth belong to runs. writeRun closes those and leaves the document's own
    // open.
    baseDepth_ = groups_.size();
    return 0;
}

bool vlRtfExportFilter::writeRun() {
    // A run whose format did not change continues in the group the previous run left open.
    if (styleChanged_ || parChanged_ || fontChanged_ || !formatStated_) {
        formatStated_ = true;
        if (groups_.size() > baseDepth_) closeGroup();
        // A table starts its own paragraph.
        if (par_.table.columnCount != 0 && paragraphOpen_) {
            controlWord(kSpecial, kPar);
            paragraphOpen_ = false;
        }
        // Records are kept once: another index is another paragraph.
        bool parDiffers = parIndex_ != startIndexes_[1];
        bool opened = false;
        // A run in the base format and the start paragraph gets no group; its text goes straight
        // into the document's.
        if (!sameCharFormat(style_, font_, base_) || parDiffers) {
            openGroup();
            opened = true;
        }
        // A group states its paragraph again: what the group before it said
        // ended with it.
        if (parChanged_ || (opened && parDiffers)) {
            controlWordBlank(kParagraph, kPard);
            inTableWritten_ = false;
            writeParFormat(par_, parBase_);
        }
        writeCharFormat(style_, font_, &groups_.back());
        if (int32_t r = extendRunFormat()) raise(r);
    }
    if (object_) {
        // The picture is part of the paragraph, so a table after it must first end that paragraph.
        if (par_.table.columnCount == 0) paragraphOpen_ = true;
        if (int32_t r = writePicture(object_)) raise(r);
        return true;
    }
    const vlKeyCodes& codes = globals_->codes;
    const bool table = par_.table.columnCount != 0;
    vlUsing<uint8_t> text(runText_);
    for (int32_t i = 0; i < runLength_; ++i) {
        uint8_t c = text[i];
        // The row definition has to come before the first cell's text; in a table lineStart_ means
        // the start of a row.
        if (lineStart_ && table) {
            writeRowDefinition();
            lineStart_ = false;
        }
        if (c >= 32) {
            intable();
            if (!table) paragraphOpen_ = true;
            // Bytes that need no escape go out together.
            int32_t plain = i;
            // In ab{c the first pass finds two plain bytes and writes ab, the brace goes through
            // textByte, and c follows as the next stretch.
            while (plain < runLength_ && text[plain] >= 32 && text[plain] <= 127 && text[plain] != '\\' &&
                   text[plain] != '{' && text[plain] != '}')
                ++plain;
            if (plain > i) {
                if (delimiterPending_) putRaw(' ');
                delimiterPending_ = false;
                putBytes(text.get() + i, plain - i);
                // putBytes does not count, so the line length is kept up here.
                written_ += plain - i;
                // The loop's own increment then moves on to the first byte not yet written.
                i = plain - 1;
            } else {
                textByte(c);
            }
            continue;
        }
        // The byte is below 32 here: it is either one of the globals' codes or is dropped without
        // output.
        lineStart_ = false;
        if (c == codes.tab) {
            if (table) {
                intable();
                // In a table a tab ends a cell. \intbl is made sure of first, so that an empty
                // cell belongs to the row too.
                controlWordBlank(kTable, kCell);
            } else {
                controlWordBlank(kSpecial, kTab);
                paragraphOpen_ = true;
            }
        } else if (c == codes.parEnd) {
            if (table) {
                intable();
                controlWordBlank(kTable, kCell);
                // The paragraph end closes the last cell and then the row.
                controlWord(kTable, kRow);
                paragraphOpen_ = false;
            } else {
                // With a font list paragraph ends are line breaks, so that the
                // caller's paragraph goes on; before a table a paragraph ends.
                const bool tableNext = i + 1 == runLength_ && endPar_ && endPar_->table.columnCount != 0;
                const bool asLine = haveFontList_ && !tableNext;
                controlWord(kSpecial, asLine ? kLine : kPar);
                // A \line leaves the paragraph open, so a table that follows still gets its \par
                // from the start of a run.
                paragraphOpen_ = asLine;
            }
            if (i + 1 < runLength_) lineBreak(true);
            lineStart_ = true;
            inTableWritten_ = false;
        } else if (c == codes.lineBreak) {
            // A line break inside a paragraph (in a table a paragraph of the cell).
            controlWord(kSpecial, table ? kPar : kLine);
            if (table) lineBreak(true);
            else paragraphOpen_ = true;
        } else if (c == codes.pageBreak) {
            controlWordBlank(kSpecial, kPage);
        }
    }
    return true;
}

int32_t vlRtfExportFilter::endDocument() {
    while (!groups_.empty()) closeGroup();
    // Skipped when the output already ends with a line end, so the file closes with a single one.
    if (written_ != lastLineEnd_) lineBreak(true);
    flushOutput();
    return endOutput();
}

// The picture of an embedded object as a group: its kind and size, then its
// bytes in hexadecimal.
int32_t vlRtfExportFilter::writePicture(vlMemRef object) {
    int32_t count = 0;
    vlMemRef held = nullptr;
    const uint8_t* bytes = getPictureData(object, &count, &held);
    if (!bytes || count <= 0) {
        // An object without picture data is left out and not reported as an error. The data is
        // released on this path as well.
        releasePictureData(object, held);
        return 0;
    }
    vlEmbedRef o;
    vlGetMemoryRecord(object, 0, &o);
    vlEmbedPicture picture;
    // Copied out of the object's raw byte area instead of being read through a cast pointer.
    std::memcpy(&picture, o.inlineArea, sizeof picture);
    const int32_t w = toTwips(o.width, true, true), h = toTwips(o.height, true, true);
    // The kinds below open one group or two; closing back to this depth fits both.
    const size_t depth = groups_.size();
    openGroup();
    switch (o.kind & vlEmbedTypeMask) {
        case 5: {
            vlBitmapHeader bitmap{};
            {
                vlUsing<uint8_t> record(static_cast<vlMemRef>(o.data));
                // An unreadable header leaves the object's own size.
                if (!vlReadBitmapHeader(record.get(), record.count(), &bitmap)) bitmap = {o.width, o.height, 0, 0};
            }
            controlWord(kDocument, kPict);
            lineBreak(false);
            // Not in the keyword lists, so it is spelled out; lineBreak was called first to keep
            // it in one piece.
            for (char c : std::string_view("\\dibitmap0")) putRaw(c);
            // \picw and \pich give the bitmap's own size, the goal words the size it is to be
            // shown at, in twips.
            controlWord(kDocument, kPicw, bitmap.width);
            controlWord(kDocument, kPich, bitmap.height);
            controlWord(kDocument, kPicwgoal, w);
            controlWord(kDocument, kPichgoal, h);
            break;
        }
        case 7:
        case 36:
            controlWord(kDocument, kObject);
            controlWord(kDocument, kObjw, w);
            controlWord(kDocument, kObjh, h);
            // The data sits in a group of its own inside the object's.
            openGroup();
            controlWord(kDocument, kObjdata);
            break;
        case 8:
            controlWord(kDocument, kPict);
            controlWord(kDocument, kMacpict);
            controlWord(kDocument, kPicw, o.width);
            controlWord(kDocument, kPich, o.height);
            break;
        case 9:
            controlWord(kDocument, kPict);
            // Mapping mode 8, anisotropic, is used when the picture records none.
            controlWord(kDocument, kWmetafile, picture.mapMode != 0 ? picture.mapMode : 8);
            controlWord(kDocument, kPicw, w);
            controlWord(kDocument, kPich, h);
            controlWord(kDocument, kPicwgoal, w);
            controlWord(kDocument, kPichgoal, h);
            break;
    }
    // The space ends the last control word, whose parameter would otherwise run on into the first
    // hexadecimal digit.
    putRaw(' ');
    delimiterPending_ = false;
    for (int32_t i = 0; i < count; ++i) {
        static const char digits[] = "0123456789abcdef";
        putRaw(digits[bytes[i] >> 4]);
        putRaw(digits[bytes[i] & 0xF]);
        // Called after a whole pair, so the two digits of a byte stay on one line.
        lineBreak(false);
    }
    while (groups_.size() > depth) closeGroup();
    releasePictureData(object, held);
    return 0;
}

int32_t vlRtfExportFilter::setFontList(vlDocRef doc) {
    numberingFonts_ = fontsOf(doc);
    // The flag counts, not the contents: even an empty list switches font numbers to lookup by
    // name and paragraph ends to \line. Call this before the export begins.
    haveFontList_ = true;
    return 0;
}

int32_t vlRtfExportFilter::writeFileStart(vlDocRef doc) {
    if (!globals_) return vlErrEndOfData;
    return vlCatchErrors(globals_->mem, [&] {
        // Uses the list that fontNumber searches, in the same order, so the numbers in fragments
        // written later match this table.
        std::vector<vlFontInfo> fonts = haveFontList_ ? numberingFonts_ : fontsOf(doc);
        // Written raw, not through openGroup, so endDocument will not close it. The file's group
        // stays open after this method, and whoever finishes the file must write its last brace.
        putRaw('{');
        controlWord(kDocument, kRtf, 1);
        controlWord(kDocument, kAnsi);
        int32_t first = 0;
        writeControlWord(kDocument, kDeff, &first, true);
        putRaw('{');
        controlWord(kDocument, kFonttbl);
        for (size_t i = 0; i < fonts.size(); ++i) {
            putRaw('{');
            controlWord(kCharacter, kF, int32_t(i));
            writeFontName(fonts[i]);
            putRaw('}');
        }
        putRaw('}');
        delimiterPending_ = false;
        flushOutput();
    });
}

int32_t vlRtfExportFilter::writeDefaultCharFormat() {
    if (!globals_) return vlErrEndOfData;
    return vlCatchErrors(globals_->mem, [&] {
        const Group receiving = receivingFormat();
        // No base is passed, so font, size and attributes are stated in full, whatever was in
        // force.
        writeCharFormat(receiving.style, receiving.font, nullptr);
        flushOutput();
    });
}

int32_t vlRtfExportFilter::writeReceivingFormat() {
    if (!globals_) return vlErrEndOfData;
    // Clears the paragraph and character formats first. If that fails, its error is returned and
    // the default format is not written.
    const int32_t plain = vlCatchErrors(globals_->mem, [&] {
        controlWord(kParagraph, kPard);
        controlWord(kCharacter, kPlain);
    });
    return plain != 0 ? plain : writeDefaultCharFormat();
}
