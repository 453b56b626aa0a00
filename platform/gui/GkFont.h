// A font as the program names it: face, size in points and style bits
// (1 bold, 2 italic, 4 underline, 8 strike-out).  Drawing ports make the
// device's font from it when it is selected.
#pragma once

#include <string>
#include <string_view>

class GkFont {
public:
    enum Style { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };

    GkFont() = default;
    GkFont(std::string_view faceName, int pointSize, int style = 0)
        : face_(faceName), points_(pointSize), style_(style) {}

    // Windows-1252 text.
    const std::string& faceName() const { return face_; }
    void setFaceName(std::string_view face) { face_ = std::string(face); }
    int pointSize() const { return points_; }
    void setPointSize(int points) { points_ = points; }
    int style() const { return style_; }
    void setStyle(int style) { style_ = style; }
    bool bold() const { return style_ & kBold; }
    bool italic() const { return style_ & kItalic; }
    bool underline() const { return style_ & kUnderline; }
    bool strikeOut() const { return style_ & kStrikeOut; }

    bool operator==(const GkFont&) const = default;

private:
    std::string face_;
    int points_ = 0;
    int style_ = 0;
};
