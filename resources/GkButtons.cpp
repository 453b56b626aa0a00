/*
 * Passes the button classes' fields through a GkRecordIO, base class first, so the order of the
 * calls is the order of the parts. A bitmap button transfers only its bitmap's name; loadResources
 * later fetches the bitmap by that name, so the name must be set first.
 */
#include "resources/GkButtons.h"

#include "resources/GkRecordIO.h"
#include "resources/GkRscArchiver.h"

GK_DEFINE_CLASS(GkButton, GkControl)
GK_DEFINE_CLASS(GkPushButton, GkButton)
GK_DEFINE_CLASS(GkCheckBox, GkButton)
GK_DEFINE_CLASS(GkRadioButton, GkCheckBox)
GK_DEFINE_CLASS(GkTriState, GkCheckBox)
GK_DEFINE_CLASS(GkIconButton, GkPushButton)
GK_DEFINE_CLASS(GkBitMapButton, GkPushButton)

void GkButton::transfer(GkRecordIO& io) {
    GkControl::transfer(io);
    io.version(0);
    io.callback("click", click_, client());
    io.i16("buttonFlag", buttonFlag_);
}

void GkPushButton::transfer(GkRecordIO& io) {
    GkButton::transfer(io);
    io.version(0);
    io.flag("default", default_);
}

void GkCheckBox::transfer(GkRecordIO& io) {
    GkButton::transfer(io);
    io.version(0);
    io.flag("checked", checked_);
}

void GkRadioButton::transfer(GkRecordIO& io) {
    GkCheckBox::transfer(io);
    // This level has no fields, yet its version call still takes a place in the sequence.
    io.version(0);
}

void GkTriState::transfer(GkRecordIO& io) {
    GkCheckBox::transfer(io);
    io.version(0);
}

void GkIconButton::transfer(GkRecordIO& io) {
    GkPushButton::transfer(io);
    io.version(0);
}

const std::string& GkBitMapButton::faceName() const {
    return gkTextOf(faceName_);
}

void GkBitMapButton::transfer(GkRecordIO& io) {
    GkPushButton::transfer(io);
    // No version call at this level: faceRows comes straight after the push button part.
    io.i16("faceRows", faceRows_);
    io.i16("faces", faces_);
    io.object("label", label_, GkStored::Inline);
    io.object("faceName", faceName_, GkStored::Inline);
}

void GkBitMapButton::loadResources(GkRscArchiver& ar) {
    GkPushButton::loadResources(ar);
    // With an empty name nothing is looked up and face_ keeps its value.
    if (faceName().empty()) return;
    face_ = gkCast<GkBitMap>(ar.getResource(faceName(), &GkBitMap::staticClass()));
}
