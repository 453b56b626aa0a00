/*
 * Runs a control's callbacks on its client window and passes its stored fields through io.
 */
#include "resources/GkControl.h"

#include "resources/GkRecordIO.h"

GK_DEFINE_CLASS(GkControl, GkWindow)

const std::string& GkControl::text() const {
    return gkTextOf(text_);
}

bool GkControl::fire(const GkCallback& cb, long value) {
    return cb.member.invoke(client(), this, value);
}

void GkControl::transfer(GkRecordIO& io) {
    // The base's fields come first, in reading and writing alike.
    GkWindow::transfer(io);
    io.version(0);
    io.object("text", text_, GkStored::Detached);
    io.value("font", font_, GkStored::Detached);
    io.i32("controlKeep", keep_);
    client_.transfer(io, "client");
    io.value(nullptr, spare_, GkStored::Detached);
}
