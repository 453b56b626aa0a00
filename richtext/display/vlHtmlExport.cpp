/*
 * Writes a styled document as HTML, run by run. beginDocument decides whether the whole text sits
 * in one pre element, finds the reference styles and opens the page; writeRun takes a run's bytes
 * through paragraph, list, table and link handling; endDocument closes what is left. The open_
 * stack holds elements still owing an end tag, while openState_ and parState_ hold the formats the
 * output already states, so tags come from differences. closeTag and forget keep the stack and
 * that state in step. Attributes are queued first and go out with the next opening tag.
 */
#include "richtext/display/vlHtmlExport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "system/QWsysText.h"
#include "richtext/core/vlLinks.h"
#include "richtext/core/vlNamedStyles.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlEmbed.h"
#include "richtext/display/vlFont.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextEdit.h"

namespace {

// Keyword lists: a word is addressed by its 1-based position.
const vlKeywordList kBlockWords(
    "base basefont body br dir dl head hr html li listing menu ol p title ul wbr ");
// Lists are told apart by address, as in list == kBlock, so the same keyword number can mean
// different tags in different lists. Pass these pointers, not a copy of a list.
constexpr const vlKeywordList* kBlock = &kBlockWords;
// The enumerators count in the order of the words above: br is the fourth word and kBr is 4. A
// word added to the list needs an enumerator at the same place, or the later tags come out under
// wrong names.
enum Block { kBase = 1, kBasefont, kBody, kBr, kDir, kDl, kHead, kHr, kHtml, kLi, kListing, kMenu, kOl, kP, kTitle, kUl, kWbr };
const vlKeywordList kBodyAttrsWords(
    "align alink background bgcolor color href leftmargin link noshade size start text topmargin type vlink width ");
constexpr const vlKeywordList* kBodyAttrs = &kBodyAttrsWords;
// Only the first four words have names here. kBodyAlign also serves the align attribute of
// paragraphs.
enum BodyAttr { kBodyAlign = 1, kAlink, kBackground, kBgcolor };
const vlKeywordList kTextWords(
    "address b big blink blockquote center cite code dd dfn dt em font h1 h2 h3 h4 h5 h6 i nobr pre s small strike "
    "strong sub sup tt u var ");
constexpr const vlKeywordList* kText = &kTextWords;
enum Text {
    kAddress = 1, kB, kBig, kBlink, kBlockquote, kCenter, kCite, kCode, kDd, kDfn, kDt, kEm, kFont, kH1, kH2, kH3,
    kH4, kH5, kH6, kI, kNobr, kPre, kS, kSmall, kStrike, kStrong, kSub, kSup, kTt, kU, kVar
};
const vlKeywordList kFontAttrsWords(
    "align color face size ");
constexpr const vlKeywordList* kFontAttrs = &kFontAttrsWords;
enum FontAttr { kFontAlign = 1, kColor, kFace, kSize };
const vlKeywordList kTableTagsWords(
    "table td th tr ");
constexpr const vlKeywordList* kTableTags = &kTableTagsWords;
enum TableTag { kTable = 1, kTd, kTh, kTr };
const vlKeywordList kAnchorWords(
    "a img ");
constexpr const vlKeywordList* kAnchor = &kAnchorWords;
enum AnchorTag { kA = 1, kImg };
const vlKeywordList kTableAttrsWords(
    "align alt bgcolor border cellpadding cellspacing colspan height hspace href ismap lowsrc name src valign vspace "
    "width ");
// Despite its name this list also gives the attributes of anchors and images, such as href, name
// and src.
constexpr const vlKeywordList* kTableAttrs = &kTableAttrsWords;
enum TableAttr {
    kAlign = 1, kAlt, kCellBgcolor, kBorder, kCellpadding, kCellspacing, kColspan, kHeight, kHspace, kHref, kIsmap,
    kLowsrc, kName, kSrc, kValign, kVspace, kWidth
};

// An attribute value written without quotes.
constexpr int16_t kNoQuotes = 0x4000;
// Counted in raw bytes, before writeTag turns some of them into longer entities.
constexpr size_t kMaxAttributeBytes = 256;

// Font families by name, sorted by name.
constexpr const char* kFamilies[] = {
    "Arial*[Helvetica]",       "Book*[Bookman]",      "Century Gothic[Avant Garde]", "Century Sch*[New Century Schoolbook]",
    "Courie*[Courier]",        "FixedSys[Chicago]",   "Helvetic*[Helvetica]",        "Monotype Cors*[Zapf Chancery]",
    "MS S*[Geneva]",           "Roman[New York]",     "Script[Zapf Chancery]",       "Small Fonts[Monaco]",
    "Terminal[Monaco]",        "Times*[Times]",       "Tms Rmn[Times]",              "WingDings[Zapf Dingbats]",
};
constexpr int kFamilyCount = int(sizeof kFamilies / sizeof *kFamilies);

// HTML 4 entity names: the markup characters, the Windows-1252 punctuation
// that has one, and Latin-1 from 0xA0.
constexpr const char* kLatin1[96] = {
    "nbsp",   "iexcl",  "cent",   "pound", "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",   "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",  "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",  "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",  "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring", "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",   "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc", "uuml",   "yacute", "thorn",  "yuml",
};

// Gives null for a byte without a name, which writeEntity takes as the sign to use a number. The
// Latin-1 table starts at 0xA0, so 0xE9 reads entry 73, eacute.
const char* entityName(uint8_t c) {
    switch (c) {
        case '"': return "quot";
        case '&': return "amp";
        case '<': return "lt";
        case '>': return "gt";
        case 0x85: return "hellip";
        case 0x86: return "dagger";
        case 0x87: return "Dagger";
        case 0x91: return "lsquo";
        case 0x92: return "rsquo";
        case 0x93: return "ldquo";
        case 0x94: return "rdquo";
        case 0x95: return "bull";
        case 0x97: return "mdash";
        default: return c >= 0xA0 ? kLatin1[c - 0xA0] : nullptr;
    }
}

// The Unicode character of a Windows-1252 byte; U+FFFD for the five bytes
// the code page leaves undefined.
int32_t unicodeOf(uint8_t c) {
    // Outside 0x80 to 0x9F a Windows-1252 byte equals its Unicode code point, so only that range
    // needs converting.
    if (c < 0x80 || c > 0x9F) return c;
    char b = char(c);
    char32_t u = qwsys::toCodePoint(qwsys::kCodePageAnsi, &b, 1);
    // A byte of this range that converts to itself has no character in the code page. 0x80 becomes
    // U+20AC and is kept, while 0x81 stays 0x81 and so gives U+FFFD.
    return u == char32_t(c) ? 0xFFFD : int32_t(u);
}

bool isHeading(int32_t kind) { return kind >= 9 && kind <= 14; }

// Element kinds a browser sets on lines of their own (pre aside):
// blockquote, address and the headings.
bool breaksLines(int32_t kind) { return kind == 3 || kind == 4 || isHeading(kind); }

// The kind written for preformatted text that a pre element would break
// out of its line: tt, monospaced like pre but inside the line.
constexpr int32_t kInlinePreKind = 2;

// The tag of an element kind (the text list), 0 for none.
int elementTag(int32_t kind) {
    // Indexed by element kind, with entry 0 for no element. Kinds 9 to 14 are h1 to h6, the range
    // isHeading tests, so the two must change together.
    static constexpr int tags[] = {0, kPre, kTt, kBlockquote, kAddress, kCite, kCode, kDfn, kVar,
                                   kH1, kH2, kH3, kH4, kH5, kH6};
    return kind >= 1 && kind <= 14 ? tags[kind] : 0;
}

// Style flags and their tags, in the order they open.
constexpr struct {
    // Index into a style's attr array, and also the bit number in the mask compareWithOpenState
    // returns.
    int flag;
    int tag;
} kFlagTags[] = {{vlWordBold, kB},          {vlWordItalic, kI},    {vlWordUnderline, kU}, {vlWordSubscript, kSub},
                 {vlWordSuperscript, kSup}, {vlWordStrikeOut, kS}, {vlWordBlink, kBlink}};


// The result is a view, not a copy, and a negative length counts as an empty name.
std::string_view fontNameOf(const vlFontInfo& f) {
    vlNameView n = vlFontName(&f, false);
    return std::string_view(n.text, size_t(std::max(n.length, 0)));
}

int32_t wholePoints(int32_t size16) { return (size16 + 0x8000) >> 16; }

bool sameColor(const vlColor& a, const vlColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
bool isBlack(const vlColor& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }

// Elements whose end tags are followed (lists: preceded) by a line end.
bool lineAfterEnd(const vlKeywordList* list, int16_t n) {
    return (list == kTableTags && (n == kTable || n == kTr)) ||
           (list == kBlock && (n == kP || n == kBody || n == kHtml || n == kHead || n == kTitle));
}
bool isList(const vlKeywordList* list, int16_t n) {
    return list == kBlock && (n == kOl || n == kUl || n == kDl || n == kDir || n == kMenu);
}

// Elements whose tags, opening or closing, start a new line in a browser.
bool startsLine(const vlKeywordList* list, int n) {
    // End tags arrive as negative keywords, and they start a line just as their opening tags do.
    n = std::abs(n);
    if (list == kBlock) return isList(list, int16_t(n)) || n == kBr || n == kP || n == kHr || n == kLi || n == kBody;
    if (list == kText)
        return n == kDd || n == kDt || n == kPre || n == kBlockquote || n == kAddress || n == kCenter ||
               (n >= kH1 && n <= kH6);
    return list == kTableTags && (n == kTable || n == kTr);
}

}  // namespace

vlHtmlExportFilter::vlHtmlExportFilter() {
    kind_ = vlExportHtml;
    std::memcpy(fileType_, "HTM", 4);
    features_ = 0x1120050F;
    // Point sizes that stand for HTML font sizes 1 to 7, stored times 65536 so that they compare
    // directly with style sizes. Entry 2, 12 points, is HTML size 3.
    static constexpr int32_t points[7] = {9, 10, 12, 14, 18, 24, 32};
    for (int i = 0; i < 7; ++i) sizes_[i] = points[i] << 16;
}

vlHtmlExportFilter::~vlHtmlExportFilter() = default;

// Does nothing here. openCharFormat and beginDocument call it with the format before, the format
// after and the document offset, ahead of the tags for the new format.
void vlHtmlExportFilter::styleChanged(const vlStyleInfo&, const vlStyleInfo&, int32_t) {}
void vlHtmlExportFilter::paragraphChanged(const vlParInfo&, const vlParInfo&, int32_t) {}

// --- Tags ----------------------------------------------------------------------------------------

void vlHtmlExportFilter::putLineEnd() {
    putByte('\r');
    putByte('\n');
}

// Queues an attribute for the next opening tag. Trailing blanks and control bytes go first, then
// the length limit applies unless whole is set, as it is for URLs and anchor names, which a cut
// would break.
void vlHtmlExportFilter::addAttribute(const vlKeywordList* list, int keyword, std::string_view value, bool whole) {
    while (!value.empty() && uint8_t(value.back()) <= 32) value.remove_suffix(1);
    if (!whole && value.size() > kMaxAttributeBytes) value = value.substr(0, kMaxAttributeBytes);
    attributes_.push_back(Attribute{int16_t(keyword), list, std::string(value)});
}

// The flag shares the keyword's integer, which works while list positions stay below 0x4000:
// width, position 17, is stored as 0x4011, and writeTag masks the flag off before looking up the
// name.
void vlHtmlExportFilter::addNumberAttribute(const vlKeywordList* list, int keyword, int32_t value) {
    attributes_.push_back(Attribute{int16_t(keyword | kNoQuotes), list, std::to_string(value)});
}

// Builds the #RRGGBB form, high digit first: 255, 128, 0 gives #FF8000.
void vlHtmlExportFilter::addColorAttribute(const vlKeywordList* list, int keyword, uint8_t red, uint8_t green, uint8_t blue) {
    static const char digits[] = "0123456789ABCDEF";
    std::string v = "#";
    for (uint8_t b : {red, green, blue}) {
        v += digits[b >> 4];
        v += digits[b & 0xF];
    }
    attributes_.push_back(Attribute{int16_t(keyword), list, v});
}

// A justification outside 0 to 2 queues nothing, so the tag goes out without an align attribute.
void vlHtmlExportFilter::addAlignAttribute(const vlKeywordList* list, int keyword, int32_t justification) {
    static constexpr const char* names[] = {"left", "center", "right"};
    if (justification >= 0 && justification <= 2) addAttribute(list, keyword, names[justification]);
}

// Writes the bytes of one tag, an end tag when n is negative, and leaves open_ alone. Callers that
// need an end tag later go through openTag or openBlock; those that write br, p or li directly get
// none.
void vlHtmlExportFilter::writeTag(const vlKeywordList* list, int n, bool lineEnd) {
    // A tag that starts a line itself pays the break still owed. This also clears the debt when
    // writeOwedBreak writes its br.
    if (startsLine(list, n)) breakOwed_ = false;
    putByte('<');
    if (n < 0) putByte('/');
    std::string_view word = (*list)[std::abs(n)];
    putBytes(word.data(), int32_t(word.size()));
    // Attributes queued belong to the next opening tag.
    for (const Attribute& a : n > 0 ? attributes_ : std::vector<Attribute>{}) {
        putByte(' ');
        std::string_view name = (*a.list)[a.keyword & ~kNoQuotes];
        putBytes(name.data(), int32_t(name.size()));
        // An attribute with an empty value is written as a bare name.
        if (a.value.empty()) continue;
        putByte('=');
        if (a.keyword & kNoQuotes) {
            putBytes(a.value.data(), int32_t(a.value.size()));
            continue;
        }
        // Quoted values are escaped as text is, so that no byte of the value
        // ends the tag.
        putByte('"');
        for (char c : a.value) {
            uint8_t b = uint8_t(c);
            if (b == '"' || b == '&' || b == '<' || b == '>' || b > 127) writeEntity(b);
            else if (b >= 32) putByte(b);
        }
        putByte('"');
    }
    // End tags leave the queue untouched. That matters because openBlock closes character tags
    // first: startTable queues the border, the end tags of font and b may follow, and the border
    // must still be there for the table tag.
    if (n > 0) attributes_.clear();
    putByte('>');
    if (lineEnd) putLineEnd();
}

// Tags of the block and table lists are block elements; text and anchor
// tags are character elements.
void vlHtmlExportFilter::openTag(const vlKeywordList* list, int n, bool lineEnd) {
    if (list == kBlock || list == kTableTags) {
        openBlock(list, n, lineEnd);
        return;
    }
    writeTag(list, n, lineEnd);
    // An img has no end tag, so it stays off the stack; other elements opened here wait there for
    // closeTag.
    if (!(list == kAnchor && n == kImg)) open_.push_back(Element{list, int16_t(n), false});
}

// Character tags may not reach across a block tag, so they are closed first; forget then clears
// charFormatOpen_ and the next character opens its formats again inside the block. The tags
// counted as void below, li among them, get no end tag.
void vlHtmlExportFilter::openBlock(const vlKeywordList* list, int n, bool lineEnd) {
    closeCharacterTags();
    writeTag(list, n, lineEnd);
    bool voidTag = list == kBlock && (n == kBr || n == kHr || n == kLi || n == kWbr || n == kBasefont || n == kBase);
    if (!voidTag) open_.push_back(Element{list, int16_t(n), true});
}

bool vlHtmlExportFilter::isOpen(const vlKeywordList* list, int n) const {
    for (const Element& e : open_)
        if (e.list == list && e.keyword == n) return true;
    return false;
}

// Closes the innermost matching element together with everything opened inside it, so the output
// stays properly nested. Does nothing when no such element is open, which lets callers ask without
// checking.
void vlHtmlExportFilter::closeTag(const vlKeywordList* list, int n) {
    auto at = std::find_if(open_.rbegin(), open_.rend(), [&](const Element& e) { return e.list == list && e.keyword == n; });
    if (at == open_.rend()) return;
    // Turns the reverse iterator into an index. With html, body, font, b open and font to close,
    // rend() - at is 3 and the index 2, so the loop pops b, then font, and leaves two elements.
    size_t index = size_t(open_.rend() - at) - 1;
    while (open_.size() > index) {
        Element e = open_.back();
        open_.pop_back();
        if (isList(e.list, e.keyword)) putLineEnd();
        writeTag(e.list, -e.keyword, lineAfterEnd(e.list, e.keyword));
        forget(e);
    }
}

// Closes every character tag (those opened since the innermost block).
void vlHtmlExportFilter::closeCharacterTags() {
    // The element is copied because closeTag removes it from the stack. The loop stops at the
    // first block element, so a pre opened through openBlock survives.
    while (!open_.empty() && !open_.back().block) {
        Element e = open_.back();
        closeTag(e.list, e.keyword);
    }
}

// An element is closed: what its tag stood for is no longer written.
void vlHtmlExportFilter::forget(const Element& e) {
    // With charFormatOpen_ cleared, writeRun calls openCharFormat again before the next character
    // that needs formats, and the reset fields of openState_ make it see the lost format as a
    // difference.
    if (e.list == kText) {
        charFormatOpen_ = false;
        if (e.keyword == kFont) {
            // Font elements can nest, so the face, size and colour count as unstated only when the
            // last one has closed.
            fontTags_ = std::max(fontTags_ - 1, 0);
            if (fontTags_ == 0) {
                // No face, size or colour is open now.
                openState_.fontIndex = INT16_MIN;
                openState_.size = 0;
                openState_.textColor = vlColor{};
            }
            return;
        }
        for (const auto& ft : kFlagTags)
            if (ft.tag == e.keyword) openState_.attr[ft.flag] = 0;
        if (e.keyword == elementTag(openState_.htmlKind)) openState_.htmlKind = 0;
        // The document's pre, or an element of kind 1, ends.
        if (e.keyword == kPre) preformatted_ = false;
    } else if (e.list == kTableTags && e.keyword == kTable) {
        inTable_ = false;
    }
}

// Used for the title. Escapes the same set of bytes as the body text in writeRun and drops control
// bytes, so line ends in a title disappear.
void vlHtmlExportFilter::writeText(std::string_view text) {
    for (char c : text) {
        uint8_t b = uint8_t(c);
        if (b == '<' || b == '>' || b == '&' || b == '"' || b == '?' || b == '#' || b == ':' || b > 127)
            writeEntity(b);
        else if (b >= 32)
            putByte(b);
    }
}

// --- Characters --------------------------------------------------------------------------------

void vlHtmlExportFilter::writeEntity(uint8_t c) {
    // Tries a name first, then a plain quote, then a number. Text in the Symbol font skips the
    // names and takes the later ways.
    bool symbol = fontNameOf(font_) == "Symbol";
    const char* name = entityName(c);
    if (name && !symbol) {
        putString('&', name, ';');
        return;
    }
    // Compares the byte with the quote characters set in the globals; a slot matches only when it
    // holds exactly that one byte.
    auto quote = [&](vlSpecialSlot slot) {
        const vlSpecialChar& s = globals_->specials[slot];
        return s.length == 1 && s.bytes[0] == c;
    };
    if (quote(vlSpLeftSingle) || quote(vlSpRightSingle)) {
        putByte('\'');
        return;
    }
    if (quote(vlSpLeftDouble) || quote(vlSpRightDouble)) {
        putByte('"');
        return;
    }
    // Only a byte above 127 without a name is reported. Bytes such as '?' or '#' also end up as
    // numbers, but they lose nothing by it.
    if (c > 127 && !name) addReport(vlReportCharacter, runOffset_, runOffset_ + runLength_, std::string(1, char(c)));
    putString('&', "#" + std::to_string(unicodeOf(c)), ';');
}

// Fills up to the next tab stop with spaces. The width of a space is measured again only when font
// or size differ from the last measured ones, and on a copy of the style, so that style_ keeps its
// values.
void vlHtmlExportFilter::tabToSpaces() {
    if (spaceFont_ != style_.fontIndex || spaceSize_ != style_.size) {
        vlStyleInfo measured = style_;
        vlCreateStyleFont(doc_, &measured, &font_);
        spaceWidth_ = vlMeasureSpaceWidth(&doc_->device, &measured);
        spaceFont_ = style_.fontIndex;
        spaceSize_ = style_.size;
    }
    // Both at least 1, and no tab wider than a line of spaces.
    constexpr int32_t kMostSpaces = 255;
    // A width or tab distance of 0 would stall the loop or divide by zero, and the 64-bit product
    // keeps a long column from overflowing.
    const int64_t w = std::max(spaceWidth_, 1);
    const int64_t t = std::max(par_.defaultTab != 0 ? par_.defaultTab : 28, 1);
    int64_t x = w * column_ + par_.leftIndent;
    // Finds the stop after x. With w 7, column 5, no indent and t 28, x is 35 and the stop 56, so
    // three spaces follow. Integer division rounds toward zero, hence the separate form for
    // negative x: -30 gives the stop -28.
    int64_t stop = (x >= 0 ? x / t + 1 : -((-x) / t)) * t;
    for (int32_t n = 0; x < stop && n < kMostSpaces; ++n) {
        putByte(' ');
        x += w;
        ++column_;
    }
}

// Collects source, size and alternative text from the object's record, then lets the object's own
// procedure adjust them. An object that ends up without a source writes nothing and is not counted
// as an image.
void vlHtmlExportFilter::writeEmbeddedImage() {
    vlEmbedRef o;
    vlGetMemoryRecord(object_, 0, &o);
    vlEmbedImageRef ref{};
    ref.type = int16_t(o.kind & vlEmbedTypeMask);
    ref.width = o.width;
    ref.height = o.height;
    if (ref.type == 33 && o.data) {
        vlUsing<uint8_t> record(static_cast<vlMemRef>(o.data));
        // The height is the last field read, at bytes 200 and 201, so a shorter record is left
        // alone. Both sizes are stored low byte first and joined here by hand.
        if (record.count() >= 202) {
            const uint8_t* r = record.get();
            // Copies one byte less than the field holds; ref started zeroed, so the last byte
            // remains the terminator.
            std::memcpy(ref.source, r, sizeof ref.source - 1);
            std::memcpy(ref.alt, r + 128, sizeof ref.alt - 1);
            ref.width = int16_t(r[198] | r[199] << 8);
            ref.height = int16_t(r[200] | r[201] << 8);
        }
    }
    // Without alternative text the run's own text serves, cut to fit the field.
    if (ref.alt[0] == 0) {
        vlUsing<uint8_t> text(runText_);
        std::memcpy(ref.alt, text.get(), size_t(std::min<int32_t>(runLength_, sizeof ref.alt - 1)));
    }
    vlEmbedProc proc = o.proc ? o.proc : vlDefaultEmbedProc;
    proc(doc_, object_, ref.type, vlEmbedExportReference, o.userValue, reinterpret_cast<intptr_t>(&ref), 0);
    // The procedure had write access to both buffers, so the terminators are set again before they
    // are read as strings.
    ref.source[sizeof ref.source - 1] = 0;
    ref.alt[sizeof ref.alt - 1] = 0;
    if (ref.source[0] == 0) return;
    addAttribute(kTableAttrs, kSrc, ref.source, true);
    addNumberAttribute(kTableAttrs, kWidth, ref.width);
    addNumberAttribute(kTableAttrs, kHeight, ref.height);
    if (ref.alt[0]) addAttribute(kTableAttrs, kAlt, ref.alt);
    openTag(kAnchor, kImg);
    ++images_;
}

std::string vlHtmlExportFilter::translateURL(std::string_view url) {
    // A colon anywhere counts as the sign of a scheme, so such a URL is left as it is, as is every
    // URL when no extension is set.
    if (url.empty() || url.find(':') != std::string_view::npos || extension_[0] == 0) return std::string(url);
    size_t hash = url.find('#');
    std::string_view name = url.substr(0, hash);
    // A link to a place in the same page keeps its empty name.
    if (name.empty()) return std::string(url);
    // Only the part before '#' gets the new extension: for page.doc#top it is applied to page.doc,
    // and #top is put back behind it.
    std::string out = vlSetFileExtension(name, extension_);
    if (hash != std::string_view::npos) out += url.substr(hash);
    return out;
}

// --- Formats -----------------------------------------------------------------------------------

int32_t vlHtmlExportFilter::nearestHtmlSize(int32_t size) const {
    // Ties go to the smaller size because the test is strict: 11 points lies one from both 10 and
    // 12 and gives HTML size 2. The 64-bit differences cannot overflow for extreme sizes.
    int best = 0;
    for (int i = 1; i < 7; ++i)
        if (std::abs(int64_t(size) - sizes_[i]) < std::abs(int64_t(size) - sizes_[best])) best = i;
    return best + 1;
}

// Text counts as preformatted by its element kind or by looking like it, with the pre font at the
// pre size in whole points. A preFont_ of -1 means the document has no such font.
bool vlHtmlExportFilter::preLike(const vlStyleInfo& s) const {
    return s.htmlKind == 1 || (preFont_ >= 0 && s.fontIndex == preFont_ && wholePoints(s.size) == preSize_);
}

// closeTag also ends whatever was opened inside a font element, such as b or i. forget clears the
// state of those tags, so openCharFormat can write them again.
void vlHtmlExportFilter::closeFont() {
    while (isOpen(kText, kFont)) closeTag(kText, kFont);
    fontTags_ = 0;
}

void vlHtmlExportFilter::closeCharFormat() {
    // The run's flags 0-15 count as cleared: those tags close at every run.
    auto runHas = [&](int flag) { return style_.attr[flag] != 0 && (flag > 15 || cellStarted_); };
    // Runs against the order in kFlagTags, so that inner tags close before the outer ones.
    for (int flag : {vlWordBlink, vlWordStrikeOut, vlWordSuperscript, vlWordSubscript, vlWordUnderline, vlWordItalic,
                     vlWordBold}) {
        if (openState_.attr[flag] == 0 || runHas(flag)) continue;
        for (const auto& ft : kFlagTags)
            if (ft.flag == flag) closeTag(kText, ft.tag);
    }
    // One font tag carries face, size and colour together, so a change in one of them ends it.
    if (openState_.fontIndex != style_.fontIndex || openState_.size != style_.size ||
        !sameColor(openState_.textColor, style_.textColor))
        closeFont();
    if (openState_.htmlKind != style_.htmlKind && openState_.htmlKind != 0) {
        closeFont();
        if (int tag = elementTag(openState_.htmlKind)) closeTag(kText, tag);
        openState_.htmlKind = 0;
    }
}

// Which formats of the run the open tags do not state: bits of the style
// flags, and the font, size and colour through the arguments.
uint32_t vlHtmlExportFilter::compareWithOpenState(bool* fontChanged, bool* sizeChanged, bool* colorChanged) {
    auto runFlag = [&](int k) { return style_.attr[k] != 0; };
    // closeCharFormat ends the tags of flags 0 to 15 at a run, so here they count as not open. For
    // them the mask simply holds the flags the run has set; for 16 to 31 it holds real
    // differences.
    auto openFlag = [&](int k) { return k > 15 && openState_.attr[k] != 0; };
    uint32_t changed = 0;
    for (int k = 0; k < 32; ++k)
        if (k != vlWordSheetId && runFlag(k) != openFlag(k)) changed |= 1u << k;
    *fontChanged = style_.fontIndex != openState_.fontIndex;
    *sizeChanged = style_.size != openState_.size;
    *colorChanged = !sameColor(style_.textColor, openState_.textColor);
    // Formats that the pre element or the named style already implies need no tag. The run is
    // compared with that reference, and whatever agrees is struck from the changes; only
    // deviations from it remain. A style that looks preformatted is measured against pre even when
    // it also has a named style.
    if (preLike(style_) || style_.namedStyle != 0) {
        vlStyleInfo reference = bodyStyle_;
        if (preLike(style_)) {
            reference.fontIndex = preFont_;
            reference.size = preSize_ << 16;
        } else {
            vlGetNamedStyle(docRef_, style_.namedStyle, &reference, nullptr, nullptr);
        }
        if (wholePoints(style_.size) == wholePoints(reference.size)) *sizeChanged = false;
        if (style_.fontIndex == reference.fontIndex) *fontChanged = false;
        if (sameColor(style_.textColor, reference.textColor)) *colorChanged = false;
        for (int k = 0; k < 32; ++k)
            if ((style_.attr[k] != 0) == (reference.attr[k] != 0)) changed &= ~(1u << k);
    } else if (preLike(openState_) || openState_.htmlKind != 0) {
        *sizeChanged = wholePoints(style_.size) != 12;
    }
    return changed;
}

// The block flag tells the two uses of pre apart: beginDocument opens the document's own through
// openBlock, while openCharFormat opens one for a stretch of text through openTag.
bool vlHtmlExportFilter::documentPreOpen() const {
    for (const Element& e : open_)
        if (e.list == kText && e.keyword == kPre && e.block) return true;
    return false;
}

// Tells whether the text from this offset in the run reaches a paragraph end within the run. The
// last run of the exported range counts as reaching one, since no text follows it.
bool vlHtmlExportFilter::preFitsFrom(int32_t from) const {
    if (runOffset_ + runLength_ >= range_.end) return true;
    vlUsing<uint8_t> text(runText_);
    for (int32_t i = std::max(from, 0); i < runLength_; ++i)
        if (text[i] == globals_->codes.parEnd) return true;
    return false;
}

void vlHtmlExportFilter::openCharFormat(int32_t at) {
    // Objects carry no text to format.
    if (object_) return;
    bool lineEndRun = false;
    if (runLength_ > 0) {
        vlUsing<uint8_t> text(runText_);
        lineEndRun = text[0] == '\r' || text[0] == '\n';
    }
    if (lineEndRun && printed_ > 0) {
        if (style_.htmlKind == 1 && openState_.htmlKind != 1 && !preformatted_ && preFitsFrom(1)) {
            openTag(kText, kPre);
            preformatted_ = true;
            openState_.htmlKind = 1;
        }
        return;
    }
    if (!vlEqualStyleRecords(&style_, &openState_)) styleChanged(openState_, style_, runOffset_);
    // A pre element starts and ends lines in a browser: preformatted text is
    // written in one from a paragraph's start when it reaches a paragraph's
    // end, and monospaced inside the line (tt) otherwise.  The document's
    // own pre holds everything already.
    int32_t writtenKind = style_.htmlKind;
    if (style_.htmlKind == 1 && !documentPreOpen()) {
        if (paragraphPending_)
            writtenKind = preFitsFrom(at) ? 1 : kInlinePreKind;
        else if (openState_.htmlKind != 1)
            writtenKind = kInlinePreKind;
    }
    // So do headings, blockquote and address: each is written only for text
    // that starts a paragraph and reaches its end, so that a part of a line
    // in such a style breaks no line.
    // One left open from the paragraph before is decided again.
    if (breaksLines(style_.htmlKind) && (openState_.htmlKind != style_.htmlKind || paragraphPending_) &&
        !(paragraphPending_ && preFitsFrom(at)))
        writtenKind = 0;
    if (writtenKind != openState_.htmlKind) {
        // The font element lies inside the heading or pre element, so it has to close before that
        // element changes; the font is written again further down.
        closeFont();
        if (int old = elementTag(openState_.htmlKind)) closeTag(kText, old);
        int tag = elementTag(writtenKind);
        if (tag != 0 && !(writtenKind == 1 && preformatted_)) {
            openTag(kText, tag);
            if (writtenKind == 1) preformatted_ = true;
        }
    }
    bool fontChanged = false, sizeChanged = false, colorChanged = false;
    uint32_t flags = compareWithOpenState(&fontChanged, &sizeChanged, &colorChanged);
    bool black = isBlack(style_.textColor);
    // A fragment has no page around it to set a font, so its first text and the first text of a
    // cell state theirs even when nothing changed.
    bool fragmentStart = (exportFlags_ & vlExportFragment) && (pendingBytes() == 0 || cellStarted_);
    if (fontTags_ == 0 || fontChanged || sizeChanged || (colorChanged && !black) || fragmentStart) {
        std::string_view name = fontNameOf(font_);
        std::string family = mapFontFamily(kFamilies, kFamilyCount, name);
        std::string face(name);
        // The mapped family follows as a second choice for browsers that lack the font. A font
        // without a mapping goes out alone and is reported.
        if (!family.empty()) face += ", " + family;
        else addReport(vlReportFont, runOffset_, runOffset_ + runLength_, name);
        addAttribute(kFontAttrs, kFace, face);
        // HTML knows seven sizes, so others are rounded and reported: 11 points is written as size
        // 2, with a report of 11.
        int32_t size = nearestHtmlSize(style_.size);
        if (sizes_[size - 1] != style_.size)
            addReport(vlReportSize, runOffset_, runOffset_ + runLength_, std::to_string(wholePoints(style_.size)));
        addNumberAttribute(kFontAttrs, kSize, size);
        // Black is left out as the default text colour. The components have 16 bits, of which the
        // high byte is written.
        if (colorChanged && !black)
            addColorAttribute(kFontAttrs, kColor, uint8_t(style_.textColor.red >> 8),
                              uint8_t(style_.textColor.green >> 8), uint8_t(style_.textColor.blue >> 8));
        openTag(kText, kFont);
        ++fontTags_;
    }
    for (const auto& ft : kFlagTags)
        if ((flags & (1u << ft.flag)) && style_.attr[ft.flag] != 0 && !isOpen(kText, ft.tag)) openTag(kText, ft.tag);
    int32_t kind = openState_.htmlKind;
    openState_ = style_;
    // The element open is the one whose tag was written.
    openState_.htmlKind = writtenKind;
    if (preformatted_ && style_.htmlKind == 1 && !isOpen(kText, kPre)) openState_.htmlKind = kind == 1 ? 1 : 0;
    charFormatOpen_ = true;
    // Cleared only here, after closeCharFormat and the fragment test above have had their use of
    // it.
    cellStarted_ = false;
}

// --- Paragraphs --------------------------------------------------------------------------------

int32_t vlHtmlExportFilter::countBreaks(const uint8_t* p, int32_t left) {
    // Weighs the line end at p, with left bytes remaining in the run, against the breaks that
    // neighbouring tags give on their own. The caller writes nothing for 0 and owes a break,
    // writes br for 1, and p for more.
    auto level = [&](const vlParInfo& par) { return indentLevel(par); };
    int32_t n = 1;
    if (left > 1 && p[1] == '\r') n = 2;
    // Space below a paragraph asks for more breaks: 12 adds one, 32 adds two, and less than 6 adds
    // none.
    if (par_.spaceAfter >= 6) n += std::max(par_.spaceAfter / 16, 1);
    // Only when the counted line ends use up the run can the next run's formats matter. Each
    // change there that brings tags which start a line takes breaks away, or the page would show
    // the gap twice. After a heading with no space below, 1 - 2 falls below zero and is returned
    // as 0.
    if (left <= n) {
        const vlStyleInfo& next = *endStyle_;
        const vlParInfo& nextPar = *endPar_;
        if (charFormatOpen_ && isHeading(openState_.htmlKind) && !isHeading(next.htmlKind)) n -= 2;
        if (nextPar.alignment != par_.alignment && (nextPar.alignment == 1 || nextPar.alignment == 2)) n -= 2;
        if (charFormatOpen_ && next.htmlKind != 1 && (style_.htmlKind == 1 || previousStyle_.htmlKind == 1)) n -= 1;
        if (nextPar.bulletKind != par_.bulletKind) n -= nextPar.bulletKind == 0 ? 2 : 1;
        if (level(parState_) != level(nextPar)) n -= 1;
        if (((uint32_t(par_.table.borderWord) >> 24) & 0xFF) == 0x82) n -= 2;
    }
    // List tags and items start lines by themselves.
    if (listDepth_ != 0 || level(previousPar_) != level(par_)) n -= 1;
    return std::max(n, 0);
}

void vlHtmlExportFilter::writeOwedBreak() {
    // The debt stands until it is known what comes next. A tag that starts a line settles it in
    // writeTag; text or an image arriving first makes this br necessary.
    if (breakOwed_) writeTag(kBlock, kBr, true);
}

void vlHtmlExportFilter::writeLineBreak(bool paragraph) {
    // Inside pre a browser keeps line ends, so plain ones do the work of tags.
    if (preformatted_ || (openState_.htmlKind == 1 && !inTable_)) {
        putLineEnd();
        return;
    }
    // Written directly, so character tags stay open and this p is not on the stack. A p found by
    // isOpen is therefore an aligned one from writeParagraphFormat.
    writeTag(kBlock, paragraph ? kP : kBr, true);
}

// One list level per indent unit, none for a negative indent, and no more
// than a page's width holds: each level is a tag opened and closed, so that
// a damaged indent would otherwise cost a tag per unit.
int32_t vlHtmlExportFilter::indentLevel(const vlParInfo& par) const {
    constexpr int32_t kMostLevels = 255;
    // indentUnit_ must not be zero.
    return std::clamp(par.leftIndent / indentUnit_, 0, kMostLevels);
}

void vlHtmlExportFilter::indentLevels(const vlParInfo& par, int32_t* level, int32_t* kind) const {
    *level = indentLevel(par);
    *kind = par.bulletKind;
    // An indent without a bullet is expressed as a definition list, kind 3. Such lists give two
    // indents per element, dt and dd, so their level counts one higher: indent 0 is level 1, a dt,
    // and indent 1 is level 2, a dd.
    if (*kind == 0 && *level > 0) *kind = 3;
    if (*kind == 3) *level += 1;
}

void vlHtmlExportFilter::closeList() {
    closeCharacterTags();
    for (auto e = open_.rbegin(); e != open_.rend(); ++e)
        if (isList(e->list, e->keyword)) {
            // Copied, since closeTag pops the element the iterator refers to. The iterator is not
            // valid afterwards, so the method returns at once.
            Element list = *e;
            closeTag(list.list, list.keyword);
            return;
        }
}

void vlHtmlExportFilter::writeParagraphFormat() {
    if (parChanged_) paragraphChanged(parState_, par_, runOffset_);
    if (par_.table.columnCount != 0 && !inTable_) {
        // The table states its own alignment.
        if (isOpen(kBlock, kP)) closeTag(kBlock, kP);
        startTable();
    } else {
        // An aligned paragraph before ends first: lists do not go inside it.
        const bool realign = par_.alignment != parState_.alignment;
        if (realign && isOpen(kBlock, kP)) closeTag(kBlock, kP);
        if (((uint32_t(par_.table.borderWord) >> 24) & 0xFF) == 0x82) openTag(kBlock, kHr, true);
        int32_t previous, previousKind, current, currentKind;
        indentLevels(parState_, &previous, &previousKind);
        indentLevels(par_, &current, &currentKind);
        if (previous != current) {
            listLevel_ = current;
            listKind_ = currentKind;
            // Converts definition levels into nested dl elements, two levels to a list: levels 1
            // and 2 need one dl, level 3 needs two.
            if (previousKind == 3) previous = (previous + 1) / 2;
            if (currentKind == 3) current = (current + 1) / 2;
            // Surplus lists close from the inside, and the missing ones are opened by the loop
            // below. With listDepth_ at 0 no list is open, so there is nothing to close.
            for (; listDepth_ != 0 && current < previous; --previous) closeList();
            listDepth_ = current;
            // Indexed by bullet kind. Kinds without an entry open no list element.
            static constexpr int kListTags[] = {0, kOl, kUl, kDl, 0, kDir, kMenu};
            for (; previous < current; ++previous) {
                int tag = currentKind >= 1 && currentKind <= 6 ? kListTags[currentKind] : 0;
                if (tag == 0) continue;
                closeCharacterTags();
                // The character tags have just closed, so this line end falls outside them.
                putLineEnd();
                openTag(kBlock, tag);
            }
        }
        // Left alignment is the default and needs no p. Going through openTag puts the element on
        // the stack, so the next change of alignment can end it.
        if (realign && (par_.alignment == 1 || par_.alignment == 2)) {
            addAlignAttribute(kBodyAttrs, kBodyAlign, par_.alignment);
            openTag(kBlock, kP, true);
        }
    }
    parState_ = par_;
    paragraphPending_ = false;
}

void vlHtmlExportFilter::writeListItem() {
    // An item tag starts a line, so open formats end first and are written again after it. Items
    // are written without being put on the stack and get no end tag.
    closeCharacterTags();
    putLineEnd();
    if (listKind_ == 3)
        writeTag(kText, listLevel_ > 1 ? kDd : kDt, false);
    else if (par_.options & 0x1000)
        writeTag(kBlock, kLi, false);
}

void vlHtmlExportFilter::startTable() {
    // HTML has one border width for the whole table, so the flags of the table and of its columns
    // are merged and the first 3-bit width that is not zero is taken. Merged flags of 0x00030000
    // give 3 at shift 16, which the step below lowers to 1.
    uint32_t borders = uint32_t(par_.table.borderWord);
    int32_t columns = std::clamp<int32_t>(par_.table.columnCount, 0, vlParItemCount);
    for (int32_t c = 0; c < columns; ++c) borders |= uint32_t(par_.items[c].column.borderFlags);
    int32_t width = 0;
    for (int shift : {16, 24, 0, 8})
        if ((width = int32_t((borders >> shift) & 7)) != 0) break;
    if (width > 2) width -= 2;
    addNumberAttribute(kTableAttrs, kBorder, width);
    if (par_.alignment != 0) addAlignAttribute(kTableAttrs, kAlign, par_.alignment);
    openTag(kTableTags, kTable, true);
    inTable_ = true;
    cell_ = 0;
    rowCharacters_ = 0;
    addAttribute(kTableAttrs, kValign, "top");
    openTag(kTableTags, kTr);
    startCell();
}

void vlHtmlExportFilter::startCell() {
    // A cell beyond the described columns, from a surplus tab, still gets its tag but no
    // attributes.
    if (cell_ < std::min<int32_t>(par_.table.columnCount, vlParItemCount)) {
        const vlTableColumn& col = par_.items[cell_].column;
        uint32_t flags = uint32_t(col.alignSpan);
        if ((flags & 0xFF) == 2) addAttribute(kTableAttrs, kAlign, "center");
        if ((flags & 0xFF) == 3) addAttribute(kTableAttrs, kAlign, "right");
        // The top byte is the span and is worth writing from 2 upwards: 0x03000002 gives a centred
        // cell with colspan 3.
        if (flags > 0x1FFFFFF) addNumberAttribute(kTableAttrs, kColspan, int32_t(flags >> 24));
        // The cell's colour is written only where it differs from the table's shading. Red lies in
        // the lowest byte, then green, then blue.
        if (col.shading != 0 && col.shading != par_.table.shading)
            addColorAttribute(kTableAttrs, kCellBgcolor, uint8_t(col.shading), uint8_t(col.shading >> 8),
                              uint8_t(col.shading >> 16));
        if ((col.width & 0xFFFF) != 0) addNumberAttribute(kTableAttrs, kWidth, col.width & 0xFFFF);
    }
    openTag(kTableTags, cellTag_);
    charFormatOpen_ = false;
    // Tells closeCharFormat and openCharFormat that the next text is the first in its cell.
    cellStarted_ = true;
}

void vlHtmlExportFilter::newRow() {
    cell_ = 0;
    addAttribute(kTableAttrs, kValign, "top");
    openTag(kTableTags, kTr);
    startCell();
}

void vlHtmlExportFilter::endCell() {
    closeFont();
    closeTag(kTableTags, cellTag_);
    charFormatOpen_ = false;
}

// --- The hooks ---------------------------------------------------------------------------------

int32_t vlHtmlExportFilter::beginDocument() {
    // A document in Courier alone (other fonts for at most 5 characters at a
    // time) keeps its layout in a pre element.
    bool courier = false, other = false;
    {
        // One run of more than 5 characters in another font settles the question, so the walk
        // stops there. At least one Courier run is needed too, so an empty document gets no pre.
        vlWalkScope scope(doc_, 0, false);
        vlStyleWalk& walk = scope.walk;
        while (doc_->textSize > 0) {
            int32_t length = vlWalkStyleEnd(&walk) - walk.offset;
            if (fontNameOf(*walk.font).substr(0, 7) == "Courier") {
                courier = true;
            } else if (length > 5) {
                other = true;
                break;
            }
            if (!vlWalkNextStyle(&walk)) break;
        }
    }
    preformatted_ = courier && !other;
    if (preformatted_) {
        // Soft line ends become hard ones.
        uint32_t attributes = doc_->attributes;
        // The line ends are put in through the selection, so the user's selection is kept here and
        // restored afterwards, as are the attributes.
        int32_t begin = 0, end = 0;
        vlGetSelection(docRef_, &begin, &end);
        vlSetDocAttributes(docRef_, attributes | vlAttrCountLines);
        vlInvalidateDocument(docRef_, {.text = true});
        int32_t lines = vlCountLines(docRef_);
        // Gives 0 for an offset without text, which passes as neither a space nor a line end.
        auto byteAt = [&](int32_t offset) {
            uint8_t c = 0;
            vlTextBlock* block = vlFindTextBlock(doc_, offset, nullptr, {.load = true});
            if (block->text && offset >= block->begin && offset < block->end)
                vlGetMemoryRecord(block->text, offset - block->begin, &c);
            vlUnuseMemory(doc_->blocks);
            return c;
        };
        for (int32_t line = 1; line <= lines; ++line) {
            int32_t start = 0, stop = 0;
            vlLineNumberToOffsets(docRef_, line, &start, &stop);
            if (stop <= 0 || stop >= doc_->textSize) continue;
            // Only a line that wrapped at a space is changed. One byte replaces one byte, so the
            // offsets of the following text stay valid. This edits the document itself.
            if (byteAt(stop) != ' ' || byteAt(stop - 1) == '\r') continue;
            vlSetSelection(docRef_, stop, stop + 1, 0, vlDrawNone);
            const uint8_t cr = '\r';
            vlInsertText(docRef_, &cr, 1, -1, vlInsertModeData, 0, vlDrawNone);
        }
        vlSetDocAttributes(docRef_, attributes);
        vlSetSelection(docRef_, begin, end, 0, vlDrawNone);
    }

    // Fallbacks for a document without the named styles: Courier New, if it has that font, at 10
    // points for pre and 9 for code. The styles looked up below replace them.
    preFont_ = codeFont_ = -1;
    {
        vlUsing<vlFontInfo> fonts(doc_->fonts);
        for (int32_t i = 0; i < fonts.count(); ++i)
            if (fontNameOf(fonts[i]) == "Courier New") {
                preFont_ = codeFont_ = int16_t(i);
                break;
            }
    }
    preSize_ = 10;
    codeSize_ = 9;
    vlStyleInfo named;
    if (int32_t n = vlFindNamedStyle(docRef_, "HTML Pre-tag")) {
        vlGetNamedStyle(docRef_, n, &named, nullptr, nullptr);
        preFont_ = named.fontIndex;
        preSize_ = int16_t(wholePoints(named.size));
    }
    if (int32_t n = vlFindNamedStyle(docRef_, "HTML Code")) {
        vlGetNamedStyle(docRef_, n, &named, nullptr, nullptr);
        codeFont_ = named.fontIndex;
        codeSize_ = int16_t(wholePoints(named.size));
    }
    if (int32_t n = vlFindNamedStyle(docRef_, "HTML Body")) {
        vlGetNamedStyle(docRef_, n, &bodyStyle_, nullptr, &bodyPar_);
    } else {
        vlGetMemoryRecord(doc_->styles, 0, &bodyStyle_);
        vlGetMemoryRecord(doc_->pars, 0, &bodyPar_);
    }
    bodyStyleCopy_ = bodyStyle_;
    openState_ = bodyStyle_;
    // Nothing is open yet: the first run writes its font tag.
    openState_.fontIndex = INT16_MIN;
    // No real style has this size, so the first comparison finds a difference and a font tag is
    // written.
    openState_.size = 0;
    openState_.textColor = vlColor{};
    for (int k = 0; k < 32; ++k) openState_.attr[k] = 0;
    openState_.htmlKind = 0;
    parState_ = bodyPar_;

    // A fragment skips the page elements. endDocument needs no matching test, because it closes
    // just what the stack holds.
    if (!(exportFlags_ & vlExportFragment)) {
        openTag(kBlock, kHtml, true);
        openTag(kBlock, kHead, true);
        openTag(kBlock, kTitle);
        if (!doc_->titleText || vlGetMemoryCount(doc_->titleText) == 0 ||
            static_cast<const char*>(vlUseMemoryRecord(doc_->titleText, 0, 0))[0] == 0) {
            static const char untitled[] = "Untitled";
            vlDocMemoryScope scope(doc_);
            if (!doc_->titleText) doc_->titleText = vlNewMemory(globals_->mem, 1, 0, 16, 0);
            // The count includes the terminating zero that the copy below brings along.
            vlSetMemoryCount(doc_->titleText, int32_t(sizeof untitled));
            std::memcpy(vlUseMemory(doc_->titleText), untitled, sizeof untitled);
            vlUnuseMemory(doc_->titleText);
        }
        {
            vlUsing<char> title(doc_->titleText);
            // strnlen stops at the record's end, so a title without a terminator is not read past
            // it.
            writeText(std::string_view(title.get(), strnlen(title.get(), size_t(title.count()))));
        }
        closeTag(kBlock, kTitle);
        closeTag(kBlock, kHead);
        styleChanged(openState_, bodyStyle_, 0);
        paragraphChanged(parState_, bodyPar_, 0);
        addColorAttribute(kBodyAttrs, kBgcolor, uint8_t(doc_->background.red >> 8),
                          uint8_t(doc_->background.green >> 8), uint8_t(doc_->background.blue >> 8));
        openTag(kBlock, kBody, true);
    }
    // Makes the first run start a paragraph, so writeRun writes its paragraph format.
    paragraphPending_ = true;
    // Called directly because openTag would file a tag of the text list as a character element,
    // and the next block tag would then close the document's pre.
    if (preformatted_) openBlock(kText, kPre, false);
    return 0;
}

bool vlHtmlExportFilter::writeRun() {
    // Makes each run weigh its formats anew; closeCharFormat then ends those that the run does not
    // share.
    charFormatOpen_ = false;
    closeCharFormat();
    vlUsing<uint8_t> text(runText_);
    const bool startsWithCr = runLength_ > 0 && text[0] == '\r';
    if (paragraphPending_) {
        column_ = 0;
        // In a table a paragraph is a row. A paragraph without columns ends the table and goes on
        // below as ordinary text.
        if (inTable_) {
            if (par_.table.columnCount != 0) {
                newRow();
                paragraphPending_ = false;
                openCharFormat();
            } else {
                closeTag(kTableTags, kTable);
                inTable_ = false;
            }
        }
        if (!inTable_ && paragraphPending_) {
            // Tags from writeParagraphFormat may close these formats again. forget then clears
            // charFormatOpen_, and the loop below reopens them at the next character.
            if (par_.table.columnCount == 0) openCharFormat();
            writeParagraphFormat();
            // The cell tag has to come before the formats, as opening a cell closes them.
            if (inTable_) openCharFormat();
            if (listDepth_ != 0 && !startsWithCr) writeListItem();
        }
    }
    // A link target becomes an empty named anchor in front of the text, closed at once so that it
    // does not enclose the run.
    if (targetStarts_) {
        vlLinkTextScope name(&targetLink_);
        if (name.get() && name.get()[0]) addAttribute(kTableAttrs, kName, name.get(), true);
        openTag(kAnchor, kA);
        closeTag(kAnchor, kA);
    }
    if (sourceStarts_) {
        std::string url;
        {
            vlLinkTextScope name(&sourceLink_);
            url = translateURL(name.get() ? name.get() : "");
        }
        // A link without a URL is reported but still written, with a placeholder, so that its text
        // remains a link.
        if (url.empty()) {
            addReport(vlReportLinkWithoutUrl, runOffset_, runOffset_ + runLength_, "??");
            url = "??";
        }
        addAttribute(kTableAttrs, kHref, url, true);
        openTag(kAnchor, kA);
    }
    if (object_) {
        writeOwedBreak();
        writeEmbeddedImage();
        textOffset_ += 2;
    } else {
        const vlKeyCodes& codes = globals_->codes;
        for (int32_t i = 0; i < runLength_; ++i) {
            uint8_t c = text[i];
            // In a table the formats wait for the first byte that is really content, so an empty
            // cell gets no tags.
            if (!charFormatOpen_ && (!inTable_ || (!paragraphPending_ && c != codes.tab && c != codes.parEnd)))
                openCharFormat(i);
            // Reached for a paragraph that begins in the middle of a run, after a paragraph end
            // seen by this loop. The paragraph format is unchanged there, so only the row or list
            // item is started.
            if (paragraphPending_) {
                column_ = 0;
                if (inTable_) {
                    if (par_.table.columnCount != 0) {
                        newRow();
                    } else {
                        closeTag(kTableTags, kTable);
                        inTable_ = false;
                    }
                } else if (listDepth_ != 0 && c != codes.parEnd) {
                    writeListItem();
                }
                paragraphPending_ = false;
                if (!charFormatOpen_ && c > 31) openCharFormat(i);
            }
            ++textOffset_;
            if (c > 31) {
                writeOwedBreak();
                if (c == '<' || c == '>' || c == '&' || c == '"' || c == '?' || c == '#' || c == ':' || c > 127)
                    writeEntity(c);
                else
                    putByte(c);
                ++printed_;
                ++rowCharacters_;
                ++column_;
            } else if (c == codes.tab) {
                // In a table a tab is the border between two cells. Elsewhere it is filled with
                // spaces only in Courier fonts, where columns line up, and otherwise becomes one
                // space.
                if (inTable_) {
                    endCell();
                    ++cell_;
                    startCell();
                } else {
                    std::string_view name = fontNameOf(font_);
                    if (name == "Courier" || name == "Courier New")
                        tabToSpaces();
                    else
                        putByte(' ');
                }
            } else if (c == codes.parEnd || c == codes.lineBreak) {
                if (c == codes.parEnd) paragraphPending_ = true;
                if (inTable_) {
                    if (c == codes.parEnd) {
                        // Ends the row but not the table. The next paragraph decides whether
                        // another row follows or the table closes.
                        endCell();
                        closeTag(kTableTags, kTr);
                        cell_ = 0;
                        rowCharacters_ = 0;
                    } else {
                        writeLineBreak(false);
                    }
                } else if (preformatted_ || openState_.htmlKind == 1) {
                    putLineEnd();
                } else {
                    int32_t n = countBreaks(text.get() + i, runLength_ - i);
                    breakOwed_ = n == 0;
                    if (n > 0) {
                        // With n at 2, two line ends in a row become one p and the second is
                        // skipped below. If text follows the first one instead, the loop stops
                        // before it.
                        writeLineBreak(n > 1 || listDepth_ != 0);
                        // The breaks counted stand for the line ends that
                        // follow, never for text.
                        for (int32_t k = 1; k < n && i + 1 < runLength_; ++k) {
                            uint8_t next = text[i + 1];
                            if (next != codes.parEnd && next != codes.lineBreak) break;
                            if (next == codes.parEnd) paragraphPending_ = true;
                            ++i;
                            ++textOffset_;
                        }
                    }
                }
                // countBreaks compares this with the next paragraph's format to see whether the
                // indent level changed.
                previousPar_ = par_;
                // A paragraph that starts inside a preformatted run chooses
                // between pre and tt for itself.
                if (paragraphPending_ && style_.htmlKind == 1 && i + 1 < runLength_ && !documentPreOpen())
                    charFormatOpen_ = false;
                // So does one inside a heading, blockquote or address run:
                // the element may not reach this paragraph's end.
                if (paragraphPending_ && breaksLines(openState_.htmlKind) && i + 1 < runLength_) charFormatOpen_ = false;
            }
        }
    }
    // The anchor lasts for this run only. It is a character element, so a block tag inside the run
    // may have closed it already, hence the test.
    if (sourceStarts_ && isOpen(kAnchor, kA)) closeTag(kAnchor, kA);
    return true;
}

int32_t vlHtmlExportFilter::endDocument() {
    attributes_.clear();
    closeCharFormat();
    closeFont();
    while (!open_.empty()) closeTag(open_.back().list, open_.back().keyword);
    // The terminating zero has to be in the buffer before the flush, after the last end tag.
    if (output_ && (exportFlags_ & vlExportZeroEnd)) putByte(0);
    flushOutput();
    return endOutput();
}
