/*
 * Puts up a modal pop-up with a message and a Cancel button, and remembers whether the user gave
 * up. The constructor measures the message, lays out and shows the window, then registers it with
 * the notifier as the modal pop-up; the destructor takes that back. Button, Escape and close
 * request all end in cancelPressed, which only raises a flag, so printing goes on until the caller
 * next asks isAborted.
 */
#include "platform/gui/GkPrintAbort.h"

#include <algorithm>

#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"

GK_DEFINE_CLASS(GkPrintAbort, GkPopupWindow)

GkPrintAbort::GkPrintAbort(std::string_view title, std::string_view message, GkPrinter* printer, GkWindow*)
    : printer_(printer) {
    setTitle(std::string(title));
    frame().set(0, 0, 320, 110);
    gk::realize(*this);
    gk::setBackground(*this, gk::buttonFaceColor());

    auto text = std::make_unique<GkTextBox>();
    text->setText(std::string(message));
    text->setAlignment(0);
    text->setStyle(GkWindow::kAlignCentre);
    GkTextBox* box = static_cast<GkTextBox*>(addChild(std::move(text)));
    gk::realize(*box);
    // The message decides the width: 400 pixels of text give a window 440 wide and one line, while
    // 470 give the limit of 480, whose box of 456 is too narrow, so room is made for two lines.
    int wide = gk::textWidth(*box, message);
    int width = std::clamp(wide + 40, 320, 480);
    int lines = wide > width - 24 ? 2 : 1;
    int textHeight = lines * gk::characterHeight(*box) + 4;
    gk::setFrame(*box, GkRectangle::fromSize(12, 12, width - 24, textHeight));

    auto button = std::make_unique<GkPushButton>();
    button->setText("Cancel");
    button->setClient(this);
    button->clickCallback().set(GkMember(&GkPrintAbort::cancelPressed));
    cancel_ = static_cast<GkPushButton*>(addChild(std::move(button)));
    gk::realize(*cancel_);
    int top = 12 + textHeight + 12;
    gk::setFrame(*cancel_, GkRectangle::fromSize((width - 80) / 2, top, 80, 26));

    int height = top + 26 + 12;
    int ww, wh, wl = 0, wt = 0;
    GkScreen::workArea(ww, wh, &wl, &wt);
    gk::setFrame(*this, GkRectangle::fromSize(wl + (ww - width) / 2, wt + (wh - height) / 4, width, height));
    gk::show(*this);
    gk::setFocus(*cancel_);
    GkNotifier::notifier().setModalPopup(this);
}

GkPrintAbort::~GkPrintAbort() {
    GkNotifier& n = GkNotifier::notifier();
    // Another pop-up may have taken the place meanwhile; its registration must stay.
    if (n.modalPopup() == this) n.setModalPopup(nullptr);
}

bool GkPrintAbort::isAborted() {
    GkNotifier::notifier().dispatchPending();
    return aborted_;
}

bool GkPrintAbort::cancelPressed(GkObject*) {
    aborted_ = true;
    // The flag is never lowered again, so the button has nothing more to do.
    if (cancel_) gk::enable(*cancel_, false);
    return true;
}

bool GkPrintAbort::key(int code, int) {
    if ((code & kKeyCodeMask) != kVkEscape) return false;
    cancelPressed(nullptr);
    return true;
}

bool GkPrintAbort::closeRequested() {
    cancelPressed(nullptr);
    return true;
}
