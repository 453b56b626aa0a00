// Logical fonts, the font catalog and text metrics.
//
// A font object is only a description (LogFont).  A context realises it when
// it is selected, at the size the description has on that device: the height
// is in logical units of the context, so a font selected on a 600-dpi
// printer is measured at printer resolution.
//
// The catalog: Times New Roman, Arial and Courier New count as installed and
// are drawn with the metric-compatible Liberation Serif, Sans and Mono faces
// (also installed under their own names).  Any other face falls back by the
// description's pitch and family: fixed pitch or the modern family to Courier
// New, the roman and script families to Times New Roman, everything else to
// Arial.  Synthetic faces (below) join the catalog while registered.
//
// Text is bytes in the code page of the font's character set (1252 for the
// ANSI, default and symbol sets and the sets of single-byte scripts; 932,
// 936, 949 and 950 for the four double-byte sets).  Every character is
// looked up in the chosen face alone: no shaping, kerning, ligatures or
// fallback to other faces; a character the face lacks shows its missing
// glyph.
//
// Metrics, in device pixels, from the face's tables (OS/2, hhea, hmtx,
// post), for an em of e pixels (e = -height for a negative height; for a
// positive height, the cell height, e = height * unitsPerEm / (winAscent +
// winDescent) rounded to nearest):
//   ascent  = winAscent * e / unitsPerEm, rounded up
//   descent = winDescent * e / unitsPerEm, rounded up
//   external leading = max(0, lineGap - ((winAscent + winDescent) -
//                      (ascender - descender))) * e / unitsPerEm, rounded up
//   internal leading = ascent + descent - e (not below 0); overhang 0
//   advance of a character = its design advance * e / unitsPerEm, and the
//   average and maximum widths likewise, rounded to nearest (halves up); the
//   average width is the lower-case letters' and the space's advances
//   weighted by their frequency (the OS/2 table's original definition, which
//   the Liberation faces share with the faces they stand in for)
// Vertical metrics round up so every glyph's ink stays in its cell; widths
// round to nearest so long texts do not creep.  A non-zero width in the
// description scales every horizontal measure by width / natural average
// width.  Height 0 means 12 points at the device's resolution.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/QWdrawTypes.h"

namespace qwdraw {

// The description of a font, field for field the 60 bytes the engine keys
// its font cache with (compare whole records byte for byte; keep unused
// bytes of the face name zero).
struct LogFont {
    int32_t height = 0;  // logical units; negative: em height, positive: cell height
    int32_t width = 0;   // average character width, 0 = natural
    int32_t escapement = 0;  // tenths of a degree, counter-clockwise
    int32_t orientation = 0;
    int32_t weight = 0;  // 0 = 400; 600 and more draw the bold face
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    char faceName[32] = {};  // zero-terminated, Windows-1252
};
static_assert(sizeof(LogFont) == 60, "LogFont must keep the 60-byte layout");

// Sets the face name (cut to 31 bytes) and zeroes the rest of the field.
void setFaceName(LogFont& lf, std::string_view face);

// Character sets.
constexpr uint8_t kAnsiCharset = 0;
constexpr uint8_t kDefaultCharset = 1;
constexpr uint8_t kSymbolCharset = 2;
constexpr uint8_t kShiftJisCharset = 128;
constexpr uint8_t kHangulCharset = 129;
constexpr uint8_t kGb2312Charset = 134;
constexpr uint8_t kChineseBig5Charset = 136;
constexpr uint8_t kOemCharset = 255;
// The code page text in a font of that character set is read in.
unsigned codePageOfCharset(uint8_t charSet);

// Pitch (low two bits) and family (high nibble).
constexpr uint8_t kDefaultPitch = 0;
constexpr uint8_t kFixedPitch = 1;
constexpr uint8_t kVariablePitch = 2;
constexpr uint8_t kFamilyDontCare = 0x00;
constexpr uint8_t kFamilyRoman = 0x10;
constexpr uint8_t kFamilySwiss = 0x20;
constexpr uint8_t kFamilyModern = 0x30;
constexpr uint8_t kFamilyScript = 0x40;
constexpr uint8_t kFamilyDecorative = 0x50;

constexpr int kWeightNormal = 400;
constexpr int kWeightBold = 700;

// Qualities: non-antialiased quality draws glyphs without grey edges; so
// does every one-bit surface.  Others draw them antialiased.
constexpr uint8_t kDefaultQuality = 0;
constexpr uint8_t kDraftQuality = 1;
constexpr uint8_t kProofQuality = 2;
constexpr uint8_t kNonAntialiasedQuality = 3;
constexpr uint8_t kAntialiasedQuality = 4;

constexpr uint8_t kOutDefaultPrecision = 0;
constexpr uint8_t kOutStrokePrecision = 3;
constexpr uint8_t kOutTrueTypePrecision = 4;
constexpr uint8_t kClipDefaultPrecision = 0;
constexpr uint8_t kClipStrokePrecision = 2;

// Bits of TextMetrics::pitchAndFamily: note that kTmVariablePitch set means
// NOT fixed pitch.
constexpr uint8_t kTmVariablePitch = 0x01;
constexpr uint8_t kTmVector = 0x02;
constexpr uint8_t kTmTrueType = 0x04;

struct TextMetrics {
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t externalLeading = 0;
    int32_t aveCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t weight = 0;
    int32_t overhang = 0;
    int32_t digitizedAspectX = 0;
    int32_t digitizedAspectY = 0;
    uint8_t firstChar = 0;
    uint8_t lastChar = 0;
    uint8_t defaultChar = 0;
    uint8_t breakChar = 0;
    uint8_t italic = 0;
    uint8_t underlined = 0;
    uint8_t struckOut = 0;
    uint8_t pitchAndFamily = 0;
    uint8_t charSet = 0;
};

FontHandle createFont(const LogFont& lf);
[[nodiscard]] bool getLogFont(FontHandle h, LogFont* out);

// The font every context starts with, and the engine's display font: Arial,
// a 16-pixel cell at 96 dots per inch, normal weight.
constexpr const char* kDisplayFaceName = "Arial";
LogFont displayLogFont();
FontHandle systemFont();  // a stock object

// A face of the catalog, as enumerating the installed fonts reports it.
struct FaceInfo {
    std::string name;  // as the catalog spells it
    uint8_t charSet = kAnsiCharset;
    uint8_t pitchAndFamily = 0;  // as in LogFont
    bool trueType = true;
    // The description an enumeration gives for an outline face.
    uint8_t outPrecision = kOutStrokePrecision;
    uint8_t clipPrecision = kClipStrokePrecision;
    uint8_t quality = kDraftQuality;
};
// The face of that name (compared without regard to case), or nothing when
// it is not installed.
std::optional<FaceInfo> findFace(std::string_view name);
bool faceExists(std::string_view name);
std::vector<FaceInfo> installedFaces();
// The face a description is drawn with (after fallback).
std::string resolvedFaceName(const LogFont& lf);

// Synthetic faces, for tests that need exact numbers: every measure comes
// from the tables below, scaled with the rules above (at em = unitsPerEm the
// numbers are taken as they stand).  A synthetic glyph is drawn as a solid
// box from its advance's start to one pixel before its end, from the
// baseline up by two thirds of the ascent; blanks and control characters
// draw nothing.
struct SyntheticFace {
    int unitsPerEm = 16;
    int ascent = 13;
    int descent = 3;
    int lineGap = 0;  // external leading
    std::array<int, 256> advances{};  // by byte value
    int doubleByteAdvance = 16;  // every character of a double-byte code page
    int averageWidth = 8;        // the average character width
    int weight = kWeightNormal;
    uint8_t pitchAndFamily = kVariablePitch | kFamilySwiss;
    int underlinePosition = -2;  // top of the underline, negative below the baseline
    int underlineThickness = 1;
    int strikeoutPosition = 5;  // top of the strike-out line above the baseline
    int strikeoutThickness = 1;
};
// Registers (or replaces) a face under that name; it counts as installed.
void registerSyntheticFace(std::string_view name, const SyntheticFace& face);
void unregisterSyntheticFace(std::string_view name);

}  // namespace qwdraw
