/*
 * Turns a font description into a realised font: whole-pixel metrics plus a code, glyph and
 * advance for each of the 256 byte values. realizeFont picks a face, takes design-unit measures
 * from the font file's own tables or from a synthetic face, and scales them to the em size. Qt
 * maps characters to glyphs, but advances come from the file's hmtx table, so text measures the
 * same hinted or not. decode then splits text using those byte tables, with pairUnit for
 * double-byte characters. Parsed files and realised fonts are each cached across calls.
 */
#include "platform/draw/QWdrawRealFont.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QString>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/draw/QWdrawInternal.h"
#include "system/QWsysText.h"
#include "system/QWsysLifetime.h"

namespace qwdraw::detail {

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/liberation2/";

// TrueType numbers are big-endian; the casts to uint8_t keep bytes of 0x80 and above from
// sign-extending. A read past the end gives 0.
int u16(const QByteArray& b, int off) {
    if (off + 2 > b.size()) return 0;
    return (static_cast<uint8_t>(b[off]) << 8) | static_cast<uint8_t>(b[off + 1]);
}
// The cast brings back the sign: bytes FF 27 read as 65319 and become -217.
int s16(const QByteArray& b, int off) { return static_cast<int16_t>(u16(b, off)); }

// a / b rounded up (b > 0).
int64_t ceilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// Glyph 0, the missing-glyph slot of a TrueType font, stands for an invalid raw font or an empty
// answer.
uint32_t glyphFor(const QRawFont& raw, char32_t code) {
    if (!raw.isValid()) return 0;
    QList<quint32> g = raw.glyphIndexesForString(QString::fromUcs4(&code, 1));
    return g.isEmpty() ? 0 : g.first();
}

// Used when a face's file cannot be read: measures like a plain sans face
// and draws boxes, so nothing is left unmeasured.
SyntheticFace substituteFace() {
    SyntheticFace f;
    f.unitsPerEm = 2048;
    f.ascent = 1854;
    f.descent = 434;
    f.lineGap = 67;
    // One width for every byte, so the average below and the maximum worked out in realizeFont
    // agree with it.
    f.advances.fill(1139);
    f.doubleByteAdvance = 2048;
    f.averageWidth = 1139;
    f.underlinePosition = -217;
    f.underlineThickness = 150;
    f.strikeoutPosition = 530;
    f.strikeoutThickness = 102;
    return f;
}

}  // namespace

// The tables of one font file, read once.
struct FaceFile {
    QByteArray data;
    // Kept after parsing: realizeFont compares it with the head table of the font Qt hands back.
    QByteArray head;
    QByteArray hmtx;
    QString family;
    int upem = 2048;
    int winAscent = 0, winDescent = 0;
    int ascender = 0, descender = 0, lineGap = 0;
    int advanceWidthMax = 0, weightClass = 400;
    int averageWidth = -1;  // design units; -1 until first realised
    int underlinePosition = 0, underlineThickness = 0;
    int strikeoutPosition = 0, strikeoutSize = 0;
    int numberOfHMetrics = 0;

    // hmtx holds four bytes per entry, the advance first. A face may list fewer entries than it
    // has glyphs, and the last advance then serves the rest: with 3 entries, glyph 10 reads entry
    // 2, at offset 8.
    int advanceOf(uint32_t glyph) const {
        if (numberOfHMetrics <= 0) return 0;
        int i = static_cast<int>(std::min<uint32_t>(glyph, static_cast<uint32_t>(numberOfHMetrics - 1)));
        return u16(hmtx, i * 4);
    }
};

namespace {

// A table of a TrueType file as the file holds it (empty when missing or cut
// short).  Read here rather than through a font object, so that the start
// makes no font engine for the file's own measures.
QByteArray sfntTable(const QByteArray& data, const char tag[4]) {
    auto u32 = [&](int off) {
        return (uint32_t{static_cast<uint8_t>(data[off])} << 24) | (uint32_t{static_cast<uint8_t>(data[off + 1])} << 16) |
               (uint32_t{static_cast<uint8_t>(data[off + 2])} << 8) | uint32_t{static_cast<uint8_t>(data[off + 3])};
    };
    if (data.size() < 12) return {};
    const int tables = u16(data, 4);
    for (int i = 0; i < tables; ++i) {
        // The directory follows a 12-byte header in 16-byte records: tag, checksum, offset,
        // length.
        const int record = 12 + i * 16;
        if (record + 16 > data.size()) return {};
        if (std::memcmp(data.constData() + record, tag, 4) != 0) continue;
        const uint32_t offset = u32(record + 8), length = u32(record + 12);
        // The offset is checked first, so the subtraction cannot wrap; adding offset and length
        // instead could overflow 32 bits and let a bad record through.
        if (offset > static_cast<uint32_t>(data.size()) || length > static_cast<uint32_t>(data.size()) - offset) return {};
        return data.mid(static_cast<qsizetype>(offset), static_cast<qsizetype>(length));
    }
    return {};
}

// Returns the parsed file, or null when it cannot be used. Entries are neither erased nor
// replaced, so the pointer a RealFont keeps in file_ stays good.
FaceFile* faceFile(const char* fileName, const char* family) {
    static auto* files = &qwsys::makeForProcess<std::map<std::string, std::unique_ptr<FaceFile>>>();
    auto found = files->find(fileName);
    if (found != files->end()) return found->second.get();
    // The empty slot is made before loading, so a failed load is remembered as null and the file
    // is not tried again.
    std::unique_ptr<FaceFile>& slot = (*files)[fileName];

    QString path = QString::fromUtf8(kFontDir) + QString::fromUtf8(fileName);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return nullptr;
    auto f = std::make_unique<FaceFile>();
    f->data = in.readAll();
    f->head = sfntTable(f->data, "head");
    QByteArray hhea = sfntTable(f->data, "hhea");
    QByteArray os2 = sfntTable(f->data, "OS/2");
    QByteArray post = sfntTable(f->data, "post");
    f->hmtx = sfntTable(f->data, "hmtx");
    // Each minimum reaches the last field read below: for example, winDescent at offset 76 of OS/2
    // needs 78 bytes.
    if (f->head.size() < 54 || hhea.size() < 36 || os2.size() < 78 || post.size() < 12) return nullptr;
    f->upem = u16(f->head, 18);
    if (f->upem <= 0) return nullptr;
    f->ascender = s16(hhea, 4);
    f->descender = s16(hhea, 6);
    f->lineGap = s16(hhea, 8);
    f->advanceWidthMax = u16(hhea, 10);
    f->numberOfHMetrics = u16(hhea, 34);
    f->weightClass = u16(os2, 4);
    f->strikeoutSize = s16(os2, 26);
    f->strikeoutPosition = s16(os2, 28);
    f->winAscent = u16(os2, 74);
    f->winDescent = u16(os2, 76);
    f->underlinePosition = s16(post, 8);
    f->underlineThickness = s16(post, 10);
    f->family = QString::fromUtf8(family);
    // Registered by path, so that printing can embed the face as text.
    QFontDatabase::addApplicationFont(path);
    slot = std::move(f);
    return slot.get();
}

// The average width the classic way: lower-case letters and the space
// weighted by their frequency in English text (per thousand), in design
// units.  Glyph numbers do not depend on the size, so any realisation of
// the face answers; worked out once per face.
int averageWidthOf(FaceFile& file, const QRawFont& raw) {
    if (file.averageWidth >= 0) return file.averageWidth;
    static const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                    56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
    // The weights add up to 1000, so a face whose letters and space are all 1229 units wide
    // averages exactly 1229.
    int64_t weighted = 0;
    for (int i = 0; i < 27; ++i) weighted += int64_t{file.advanceOf(glyphFor(raw, i < 26 ? 'a' + i : ' '))} * weights[i];
    const int average = static_cast<int>(weighted / 1000);
    // An invalid raw font maps every letter to glyph 0; that average is returned but not kept, so
    // a later valid one can still set it.
    if (raw.isValid()) file.averageWidth = average;
    return average;
}

}  // namespace

// Default, symbol and OEM requests all become ANSI. realizeFont takes the code page from this
// result, so the reported set and the decoding agree.
uint8_t realizedCharset(uint8_t asked) {
    return asked == kDefaultCharset || asked == kSymbolCharset || asked == kOemCharset ? kAnsiCharset : asked;
}

// Multiplies everything in 64 bits before the single division, so rounding happens once. With 1139
// units, em 16, 2048 units per em and no width asked, 18224 / 2048 = 8.9 gives 9 pixels.
int RealFont::scaleAdvance(int design) const {
    return static_cast<int>(
        roundDiv(static_cast<int64_t>(design) * em * widthNum_, static_cast<int64_t>(upem_) * widthDen_));
}

// Double-byte characters are too many to work out up front, so each is measured on first use and
// kept in pairs_, which is mutable for that reason.
TextUnit RealFont::pairUnit(char32_t code) const {
    auto it = pairs_.find(code);
    if (it != pairs_.end()) return it->second;
    TextUnit u;
    u.bytes = 2;
    u.code = code;
    if (synthetic) {
        u.advance = scaleAdvance(syntheticFace.doubleByteAdvance);
    } else {
        u.glyph = glyphFor(raw_, code);
        u.advance = scaleAdvance(file_->advanceOf(u.glyph));
    }
    pairs_.emplace(code, u);
    return u;
}

void RealFont::decode(std::string_view text, std::vector<TextUnit>& out) const {
    out.clear();
    out.reserve(text.size());
    bool dbcs = qwsys::isDoubleByteCodePage(codePage);
    const char* s = text.data();
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        auto b = static_cast<uint8_t>(s[i]);
        // A lead byte that ends the text has no partner and falls through to the single-byte
        // tables, where it stands as U+FFFD.
        if (dbcs && i + 1 < n && qwsys::isLeadByte(codePage, b)) {
            out.push_back(pairUnit(qwsys::toCodePoint(codePage, s + i, 2)));
            i += 2;
            continue;
        }
        out.push_back(TextUnit{1, byteCodes_[b], byteGlyphs_[b], byteAdvances_[b]});
        ++i;
    }
}

std::shared_ptr<const RealFont> realizeFont(const LogFont& lf, bool hinted) {
    static auto* cache = &qwsys::makeForProcess<std::unordered_map<std::string, std::shared_ptr<RealFont>>>();
    std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
    key += hinted ? 'h' : 'u';
    // A change of synthetic faces changes this number, so older entries stop matching; they linger
    // until the sweep below.
    key += std::to_string(catalogGeneration());
    auto found = cache->find(key);
    if (found != cache->end()) return found->second;
    // A use count of 1 means only the cache holds the font. When all are in use none goes, and the
    // cache grows past the limit.
    if (cache->size() >= kKeptRealFonts) {
        for (auto it = cache->begin(); it != cache->end();)
            it = it->second.use_count() == 1 ? cache->erase(it) : std::next(it);
    }

    auto f = std::make_shared<RealFont>();
    const SyntheticFace* syn = nullptr;
    const CatalogFace* face = chooseFace(lf, &syn, &f->faceName);
    bool bold = lf.weight >= 600;
    bool italic = lf.italic != 0;
    FaceFile* file = nullptr;
    if (!syn) {
        // Must come before faceFile, which registers the face with Qt's font database.
        ensureApplication();
        file = faceFile(face->files[(bold ? 1 : 0) + (italic ? 2 : 0)], face->family);
        // From here on a null file means syn is set, and the substitute takes the same path as a
        // registered synthetic face.
        if (!file) {
            static const SyntheticFace substitute = substituteFace();
            syn = &substitute;
        }
    }

    int upem, winA, winD, asc, desc, gap, maxAdv, avg, ulPos, ulTh, stPos, stTh, weight;
    uint8_t pitchAndFamily;
    if (syn) {
        f->synthetic = true;
        f->syntheticFace = *syn;
        upem = syn->unitsPerEm;
        winA = syn->ascent;
        winD = syn->descent;
        asc = winA;
        // Negative below the baseline, as in hhea, so the external leading worked out below comes
        // to lineGap itself.
        desc = -winD;
        gap = syn->lineGap;
        maxAdv = *std::max_element(syn->advances.begin(), syn->advances.end());
        avg = syn->averageWidth;
        ulPos = syn->underlinePosition;
        ulTh = syn->underlineThickness;
        stPos = syn->strikeoutPosition;
        stTh = syn->strikeoutThickness;
        weight = bold ? kWeightBold : syn->weight;
        pitchAndFamily = face ? face->pitchAndFamily : syn->pitchAndFamily;
    } else {
        upem = file->upem;
        winA = file->winAscent;
        winD = file->winDescent;
        asc = file->ascender;
        desc = file->descender;
        gap = file->lineGap;
        maxAdv = file->advanceWidthMax;
        avg = 0;  // from the glyphs, once the face is realised below
        ulPos = file->underlinePosition;
        ulTh = file->underlineThickness;
        stPos = file->strikeoutPosition;
        stTh = file->strikeoutSize;
        weight = file->weightClass;
        pitchAndFamily = face->pitchAndFamily;
    }
    // Keeps the division by the cell height below from dividing by zero.
    if (winA + winD <= 0) winA = upem;

    int64_t height = lf.height == 0 ? -16 : lf.height;
    // A negative height is the em size itself; a positive one is the whole cell, ascent plus
    // descent. With the substitute's 1854 + 434 units, height 16 gives 16 * 2048 / 2288, so em 14,
    // whose ascent 13 and descent 3 fill the 16 pixels again.
    int em = static_cast<int>(height < 0 ? -height : roundDiv(height * upem, winA + winD));
    em = std::max(em, 1);
    f->em = em;
    f->upem_ = upem;
    f->file_ = file;
    f->hinted = hinted;

    int ascent = static_cast<int>(ceilDiv(static_cast<int64_t>(winA) * em, upem));
    int descent = static_cast<int>(ceilDiv(static_cast<int64_t>(winD) * em, upem));
    // The line gap less whatever the win measures already add over ascender and descender: gap
    // 200, win total 2350 and hhea total 2200 leave 50. A negative rest becomes 0 below.
    int extGap = gap - ((winA + winD) - (asc - desc));
    int external = std::max<int>(0, static_cast<int>(ceilDiv(static_cast<int64_t>(extGap) * em, upem)));

    if (file) {
        QFont::HintingPreference hinting = hinted ? QFont::PreferVerticalHinting : QFont::PreferNoHinting;
        QFont qf(file->family);
        qf.setPixelSize(em);
        qf.setWeight(bold ? QFont::Bold : QFont::Normal);
        qf.setItalic(italic);
        qf.setHintingPreference(hinting);
        qf.setStyleStrategy(QFont::NoFontMerging);
        f->raw_ = QRawFont::fromFont(qf);
        // Glyph numbers index this file's hmtx, so the raw font must be the same face. If Qt
        // matched another one, the head tables differ and the font is made straight from the
        // file's bytes.
        if (!f->raw_.isValid() || f->raw_.fontTable("head") != file->head) f->raw_ = QRawFont(file->data, em, hinting);
        avg = averageWidthOf(*file, f->raw_);
    }
    int natural = static_cast<int>(roundDiv(static_cast<int64_t>(avg) * em, upem));
    // A requested width stretches all advances by width / natural: asking for 12 where the average
    // is 9 scales them by 12/9. A natural width of 0 is left unscaled, as it cannot be a divisor.
    if (lf.width > 0 && natural > 0) {
        f->widthNum_ = lf.width;
        f->widthDen_ = natural;
    }

    const uint8_t charSet = realizedCharset(lf.charSet);
    f->codePage = codePageOfCharset(charSet);

    TextMetrics& tm = f->tm;
    tm.ascent = ascent;
    tm.descent = descent;
    tm.height = ascent + descent;
    tm.internalLeading = std::max(0, tm.height - em);
    tm.externalLeading = external;
    tm.aveCharWidth = lf.width > 0 ? lf.width : natural;
    tm.maxCharWidth = f->scaleAdvance(maxAdv);
    tm.weight = weight;
    tm.overhang = 0;
    tm.firstChar = 32;
    tm.lastChar = 255;
    tm.defaultChar = 31;
    tm.breakChar = 32;
    tm.italic = italic ? 1 : 0;
    tm.underlined = lf.underline ? 1 : 0;
    tm.struckOut = lf.strikeOut ? 1 : 0;
    // Keeps the family in the high four bits and replaces the pitch bits with the metric flags.
    tm.pitchAndFamily = static_cast<uint8_t>((pitchAndFamily & 0xF0) | kTmVector | kTmTrueType |
                                             ((pitchAndFamily & 0x3) == kFixedPitch ? 0 : kTmVariablePitch));
    tm.charSet = charSet;

    // Design units count upwards and device pixels downwards, hence the sign change: position -217
    // at em 16 and 2048 units per em lies 2 pixels below the baseline. Thicknesses are at least 1,
    // so lines do not vanish at small sizes.
    f->underlineOffset = static_cast<int>(roundDiv(-static_cast<int64_t>(ulPos) * em, upem));
    f->underlineThickness = std::max(1, static_cast<int>(roundDiv(static_cast<int64_t>(ulTh) * em, upem)));
    f->strikeOffset = -static_cast<int>(roundDiv(static_cast<int64_t>(stPos) * em, upem));
    f->strikeThickness = std::max(1, static_cast<int>(roundDiv(static_cast<int64_t>(stTh) * em, upem)));

    bool dbcs = qwsys::isDoubleByteCodePage(f->codePage);
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        // A lead byte is no character by itself, so it gets the replacement character.
        char32_t code = (dbcs && qwsys::isLeadByte(f->codePage, static_cast<uint8_t>(b)))
                            ? char32_t(0xFFFD)
                            : qwsys::toCodePoint(f->codePage, &c, 1);
        f->byteCodes_[b] = code;
        if (f->synthetic) {
            f->byteAdvances_[b] = f->scaleAdvance(f->syntheticFace.advances[b]);
        } else {
            f->byteGlyphs_[b] = glyphFor(f->raw_, code);
            f->byteAdvances_[b] = f->scaleAdvance(file->advanceOf(f->byteGlyphs_[b]));
        }
    }

    cache->emplace(std::move(key), f);
    return f;
}

}  // namespace qwdraw::detail
