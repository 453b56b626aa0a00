/*
 * Lists the stored fields of small value objects: text, flag, position, frame, font, brush and
 * pen. The font, brush and pen records open with a version; the other four start straight with
 * their data, so adding one there would shift every field after it.
 */
#include "resources/GkValues.h"

#include "resources/GkRecordIO.h"

GK_DEFINE_CLASS(GkString, GkObject)
GK_DEFINE_CLASS(GkBool, GkObject)
GK_DEFINE_CLASS(GkLocation, GkObject)
GK_DEFINE_CLASS(GkFrame, GkObject)
GK_DEFINE_CLASS(GkFontInfo, GkObject)
GK_DEFINE_CLASS(GkBrushInfo, GkObject)
GK_DEFINE_CLASS(GkPenInfo, GkObject)

void GkString::transfer(GkRecordIO& io) {
    io.string("text", text_);
}

// The shared empty string lets a null pointer return a valid reference. Otherwise the reference
// points into the object and lasts only as long as it does.
const std::string& gkTextOf(const std::unique_ptr<GkString>& s) {
    static const std::string none;
    return s ? s->text() : none;
}

void GkBool::transfer(GkRecordIO& io) {
    io.i32("value", value_);
}

void GkLocation::transfer(GkRecordIO& io) {
    io.i16("x", x_);
    io.i16("y", y_);
}

void GkFrame::transfer(GkRecordIO& io) {
    io.byte("kind", kind_);
    io.i32("x", x_);
    io.i32("y", y_);
    io.i32("width", width_);
    io.i32("height", height_);
    io.byte("extra", extra_);
}

void GkFontInfo::transfer(GkRecordIO& io) {
    io.version(0);
    // Held by value, so it is always written and has no absent form.
    io.value("face", face_, GkStored::Inline);
    io.i32("pointSize", pointSize_);
    io.i16("extra", extra_);
    io.byte("bold", bold_);
    io.byte("italic", italic_);
    io.byte("underline", underline_);
    io.byte("strikeOut", strikeOut_);
}

void GkBrushInfo::transfer(GkRecordIO& io) {
    io.version(0);
    io.colour("foreground", foreground_);
    io.colour("background", background_);
    io.byte("pattern", pattern_);
    io.byte("noBrush", noBrush_);
}

void GkPenInfo::transfer(GkRecordIO& io) {
    io.version(0);
    io.colour("colour", colour_);
    io.byte("style", style_);
    io.i32("width", width_);
}
