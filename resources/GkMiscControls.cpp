/*
 * States the stored fields of four kinds of control, one list serving both reading and writing.
 * Each transfer() runs GkControl's first, then its own version mark and fields, so the order of
 * the calls is the record's layout.
 */
#include "resources/GkMiscControls.h"

#include "resources/GkRecordIO.h"

GK_DEFINE_CLASS(GkScrollBar, GkControl)
GK_DEFINE_CLASS(GkSash, GkControl)
GK_DEFINE_CLASS(GkShadeControl, GkControl)
GK_DEFINE_CLASS(GkUserControl, GkControl)

void GkScrollBar::transfer(GkRecordIO& io) {
    GkControl::transfer(io);
    io.version(0);
    io.i32("maximum", maximum_);
    io.i32("minimum", minimum_);
    io.i32("lineStep", lineStep_);
    io.i32("pageStep", pageStep_);
    io.i32("position", position_);
    io.flag("scrollKeep", keep_);
    // Asked for after the base fields, because the archive reader leaves the member unbound when
    // the client is null.
    io.callback("scrollCallback", callback_, client());
}

void GkSash::transfer(GkRecordIO& io) {
    GkControl::transfer(io);
    io.version(0);
    io.byte("setting1", settings_[0]);
    io.byte("setting2", settings_[1]);
    io.byte("setting3", settings_[2]);
}

void GkShadeControl::transfer(GkRecordIO& io) {
    GkControl::transfer(io);
    io.version(1);
    io.byte("shadeStyle", shadeStyle_);
    io.i16("shadeExtra", extra_);
}

void GkUserControl::transfer(GkRecordIO& io) {
    GkControl::transfer(io);
    io.version(0);
    io.object("label", label_, GkStored::Inline);
}
