// The archivable value classes that window records contain: strings, the
// boolean, locations, frames and the font, brush and pen descriptions.
// Texts are Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "resources/GkObject.h"

// Plain value holders that window records are built from. The two bare structs carry colours and
// points and compare member by member, while the GkObject classes each override transfer, through
// which their fields pass to or from a GkRecordIO. Setters store what they are given without a
// range check, so a caller that needs limits must apply them first. Default member values describe
// a usable object before any record has been read.
struct GkColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const GkColour&) const = default;
};

struct GkPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const GkPoint&) const = default;
};

class GkString : public GkObject {
    GK_CLASS(GkString)
public:
    GkString() = default;
    // Takes the text by value and moves it in, so a caller that passes a temporary or a moved
    // string pays for no copy.
    explicit GkString(std::string text) : text_(std::move(text)) {}
    // The reference follows the member: a later setText shows through it, and it must not outlive
    // this object.
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    bool empty() const { return text_.empty(); }
    void transfer(GkRecordIO& io) override;

private:
    std::string text_;
};

// The text of an optional string, empty when there is none.
const std::string& gkTextOf(const std::unique_ptr<GkString>& s);

// Keeps a full 32-bit number, not a bool, so a value other than 0 or 1 survives in memory
// unchanged.
class GkBool : public GkObject {
    GK_CLASS(GkBool)
public:
    GkBool() = default;
    explicit GkBool(int32_t v) : value_(v) {}
    int32_t value() const { return value_; }
    void setValue(int32_t v) { value_ = v; }
    void transfer(GkRecordIO& io) override;

private:
    int32_t value_ = 0;
};

// Coordinates here are 16 bits wide, unlike the 32-bit ones of GkFrame; a larger value must be
// checked before it is narrowed to fit.
class GkLocation : public GkObject {
    GK_CLASS(GkLocation)
public:
    GkLocation() = default;
    GkLocation(int16_t x, int16_t y) : x_(x), y_(y) {}
    int16_t x() const { return x_; }
    int16_t y() const { return y_; }
    void set(int16_t x, int16_t y) {
        x_ = x;
        y_ = y;
    }
    void transfer(GkRecordIO& io) override;

private:
    int16_t x_ = 0;
    int16_t y_ = 0;
};

// A window's place.  Kind 2 gives position and size; values below -9999 are
// proportional to the parent's client size (-10000 = 0, -20000 = the whole
// extent); kPlacedLater means placed by the program after creation.
class GkFrame : public GkObject {
    GK_CLASS(GkFrame)
public:
    // Lies above -9999, so it cannot be mistaken for a proportional value; on that scale -15000
    // would be half of the parent's extent.
    static constexpr int32_t kPlacedLater = -2048;
    enum Kind : uint8_t { kPositionAndSize = 2 };

    GkFrame() = default;
    // Leaves the kind at kPositionAndSize and the extra byte at 0.
    GkFrame(int32_t x, int32_t y, int32_t width, int32_t height) : x_(x), y_(y), width_(width), height_(height) {}
    uint8_t kind() const { return kind_; }
    int32_t x() const { return x_; }
    int32_t y() const { return y_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    uint8_t extra() const { return extra_; }
    // Accepts any byte, not just the named kind, so code that depends on the meaning of the four
    // numbers should look at kind() first.
    void setKind(uint8_t k) { kind_ = k; }
    void setExtra(uint8_t e) { extra_ = e; }
    // Replaces the four numbers only; kind and extra keep what they had.
    void set(int32_t x, int32_t y, int32_t width, int32_t height) {
        x_ = x;
        y_ = y;
        width_ = width;
        height_ = height;
    }
    void transfer(GkRecordIO& io) override;

private:
    uint8_t kind_ = kPositionAndSize;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint8_t extra_ = 0;
};

class GkFontInfo : public GkObject {
    GK_CLASS(GkFontInfo)
public:
    const std::string& faceName() const { return face_.text(); }
    void setFaceName(std::string face) { face_.setText(std::move(face)); }
    int32_t pointSize() const { return pointSize_; }
    void setPointSize(int32_t size) { pointSize_ = size; }
    int16_t extra() const { return extra_; }
    void setExtra(int16_t v) { extra_ = v; }
    // The four style bytes count as set for any nonzero value, not just 1.
    bool bold() const { return bold_ != 0; }
    bool italic() const { return italic_ != 0; }
    bool underline() const { return underline_ != 0; }
    bool strikeOut() const { return strikeOut_ != 0; }
    // Sets all four styles together, each stored as 1 or 0. To change one, pass the current values
    // of the others.
    void setStyle(bool bold, bool italic, bool underline, bool strikeOut) {
        bold_ = bold;
        italic_ = italic;
        underline_ = underline;
        strikeOut_ = strikeOut;
    }
    void transfer(GkRecordIO& io) override;

private:
    // Held by value, so faceName() needs no null check and gives an empty text until a face is
    // set.
    GkString face_;
    int32_t pointSize_ = 0;
    int16_t extra_ = 0;
    uint8_t bold_ = 0;
    uint8_t italic_ = 0;
    uint8_t underline_ = 0;
    uint8_t strikeOut_ = 0;
};

class GkBrushInfo : public GkObject {
    GK_CLASS(GkBrushInfo)
public:
    const GkColour& foreground() const { return foreground_; }
    const GkColour& background() const { return background_; }
    uint8_t pattern() const { return pattern_; }
    bool noBrush() const { return noBrush_ != 0; }
    // Touches neither the pattern nor the no-brush mark, so a brush marked as none stays none
    // after new colours are given.
    void setColours(GkColour fg, GkColour bg) {
        foreground_ = fg;
        background_ = bg;
    }
    void setPattern(uint8_t p) { pattern_ = p; }
    void setNoBrush(bool none) { noBrush_ = none; }
    void transfer(GkRecordIO& io) override;

private:
    GkColour foreground_;
    // A new brush is black on white, since GkColour itself starts at 0, 0, 0.
    GkColour background_{255, 255, 255};
    uint8_t pattern_ = 0;
    uint8_t noBrush_ = 0;
};

class GkPenInfo : public GkObject {
    GK_CLASS(GkPenInfo)
public:
    const GkColour& colour() const { return colour_; }
    void setColour(GkColour c) { colour_ = c; }
    uint8_t style() const { return style_; }
    void setStyle(uint8_t s) { style_ = s; }
    int32_t width() const { return width_; }
    void setWidth(int32_t w) { width_ = w; }
    void transfer(GkRecordIO& io) override;

private:
    GkColour colour_;
    uint8_t style_ = 0;
    int32_t width_ = 1;
};
