#include "resources/GkControl.h"

#include "resources/GkRecordIO.h"

GK_DEFINE_CLASS(GkControl, GkWindow)

const std::string& GkControl::text() const {
    static const std::string none;
    return text_ ? text_->text() : none;
}

const std::string& GkControl::clientName() const {
    static const std::string none;
    return clientName_ ? clientName_->text() : none;
}

void GkControl::setClient(GkWindow* client) {
    client_ = client;
    if (client && client->hasName()) clientName_ = std::make_unique<GkString>(client->name());
}

bool GkControl::fire(const GkCallback& cb, long value) { return cb.member.invoke(client_, this, value); }

void GkControl::transfer(GkRecordIO& io) {
    GkWindow::transfer(io);
    io.version(0);
    io.object("text", text_, true);
    io.value("font", font_, true);
    io.i32("controlKeep", keep_);
    io.object("client", clientName_, true);
    io.value(nullptr, spare_, true);
    // A control whose client cannot be found keeps the one it had.
    if (io.reading() && clientName_)
        if (GkWindow* c = io.findClient(clientName_->text())) client_ = c;
}
