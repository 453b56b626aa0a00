/*
 * Lists the stored fields of the text controls. Each transfer() runs its base class first and then
 * its own version and fields, so a record grows from the general to the special; changing the
 * order would make existing records unreadable.
 */
#include "resources/GkTextControls.h"

#include "resources/GkRecordIO.h"

GK_DEFINE_CLASS(GkTextBox, GkControl)
GK_DEFINE_CLASS(GkEditBox, GkTextBox)
GK_DEFINE_CLASS(GkEditLine, GkEditBox)
GK_DEFINE_CLASS(GkTextEditor, GkEditBox)

void GkTextBox::transfer(GkRecordIO& io) {
    GkControl::transfer(io);
    io.version(0);
    io.i32("alignment", alignment_);
}

void GkEditBox::transfer(GkRecordIO& io) {
    GkTextBox::transfer(io);
    io.version(0);
    io.byte("editKeep", keep_);
    io.i32("tabWidth", tabWidth_);
    io.i32("textLimit", textLimit_);
    io.callback("changedCallback", changed_, client());
    io.callback("fullCallback", full_, client());
}

void GkEditLine::transfer(GkRecordIO& io) {
    GkEditBox::transfer(io);
    // No fields of its own, but the version still takes its place in the stream.
    io.version(0);
}

void GkTextEditor::transfer(GkRecordIO& io) {
    GkEditBox::transfer(io);
    io.version(0);
    io.object("owned1", owned1_, GkStored::Inline);
    io.object("owned2", owned2_, GkStored::Inline);
    io.i32("selectionStart", selStart_);
    io.i32("selectionEnd", selEnd_);
}
