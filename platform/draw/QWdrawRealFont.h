// Inside the drawing layer: a font realised at one device size, with its
// metrics and the integer advance of every character, and the catalog that
// picks the face for a description.
#pragma once

#include <QRawFont>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/draw/QWdrawFont.h"

namespace qwdraw::detail {

struct FaceFile;

// One character of a text: one byte, or two of a double-byte code page.
struct TextUnit {
    int bytes = 1;
    char32_t code = 0;
    uint32_t glyph = 0;
    int advance = 0;  // device pixels
};

class RealFont {
public:
    TextMetrics tm;            // device pixels; digitizedAspect left 0
    std::string faceName;      // as the catalog spells it
    int em = 0;                // pixels per em
    unsigned codePage = 1252;
    bool synthetic = false;
    SyntheticFace syntheticFace;
    int underlineOffset = 0;   // top of the underline, pixels below the baseline
    int underlineThickness = 1;
    int strikeOffset = 0;      // top of the strike-out line, pixels below the baseline (negative: above)
    int strikeThickness = 1;
    bool hinted = false;

    // Splits text into characters with their glyphs and advances.
    void decode(std::string_view text, std::vector<TextUnit>& out) const;
    // The advance of a single byte value (as a character on its own).
    int byteAdvance(uint8_t b) const { return byteAdvances_[b]; }
    const QRawFont& rawFont() const { return raw_; }

private:
    friend std::shared_ptr<const RealFont> realizeFont(const LogFont& deviceFont, bool hinted);
    int scaleAdvance(int designAdvance) const;
    TextUnit pairUnit(char32_t code) const;

    QRawFont raw_;
    const FaceFile* file_ = nullptr;
    int widthNum_ = 1;
    int widthDen_ = 1;
    int upem_ = 1;
    int byteAdvances_[256] = {};
    uint32_t byteGlyphs_[256] = {};
    char32_t byteCodes_[256] = {};
    mutable std::unordered_map<char32_t, TextUnit> pairs_;
};

// The realised font for a description whose height and width are already in
// device pixels (height not 0).  Realised fonts are shared and kept for
// reuse: once more than kKeptRealFonts are kept, those nothing else holds
// go (documents from outside may ask for any number of sizes).  A change of
// synthetic faces makes new ones.
constexpr size_t kKeptRealFonts = 256;
std::shared_ptr<const RealFont> realizeFont(const LogFont& deviceFont, bool hinted);
// The character set a realised font reports for the one its description asks.
uint8_t realizedCharset(uint8_t asked);

// The catalog (QWdrawFont.cpp).
struct CatalogFace {
    const char* name;
    const char* family;     // the Liberation family drawn
    const char* files[4];   // regular, bold, italic, bold italic
    uint8_t pitchAndFamily;
};
// The face a description is drawn with: a synthetic face (syntheticOut set)
// or a catalog face, and the name to report.
const CatalogFace* chooseFace(const LogFont& lf, const SyntheticFace** syntheticOut, std::string* nameOut);
// Changes whenever a synthetic face is registered or removed.
unsigned catalogGeneration();

// Makes sure a Qt GUI application exists (an offscreen one when the program
// has none yet); fonts and painting need it.
void ensureApplication();

}  // namespace qwdraw::detail
