/*
 * Shows a text over an etched line and an OK button, in a window built in code and sized to its
 * contents. The constructor realizes the window and the text box first, since measuring needs the
 * live font, then lays everything out and resizes the window. It leaves the line's position in
 * separatorTop_ for paint.
 */
#include "dialogs/QWaboutBox.h"

#include <algorithm>
#include <memory>

#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"

QWaboutBox::QWaboutBox(int width, int height, const std::string& title, const std::string& text, GkWindow*) {
    setTitle(title);
    // A provisional size, replaced once the text has been measured.
    frame().set(0, 0, 100, 100);
    gk::realize(*this);
    gk::setBackground(*this, gk::buttonFaceColor());

    auto t = std::make_unique<GkTextBox>();
    t->setText(text);
    t->setAlignment(GkTextBox::kCentred);
    t->setStyle(GkWindow::kAlignCentre);
    text_ = static_cast<GkTextBox*>(addChild(std::move(t)));
    gk::realize(*text_);

    int cw = std::max(1, gk::characterWidth(*text_)), ch = std::max(1, gk::characterHeight(*text_));
    // width counts quarters of a character's width and height eighths of its height: 200 with
    // characters 6 wide gives 300 pixels. Both are minimums that the contents may enlarge.
    int w = width * cw / 4, h = height * ch / 8;
    const int buttonW = 160, buttonH = 28, gap = 8;
    int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    int widest = 0;
    size_t start = 0;
    // The <= lets an empty last line, or an empty text, be measured once before start passes the
    // end.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        widest = std::max(widest, gk::textWidth(*text_, std::string_view(text).substr(start, end - start)));
        start = end + 1;
    }
    w = std::max(w, std::max(widest, buttonW) + 2 * gap);
    // The box wraps and spaces its lines as its own font wants: it is asked
    // for the height of the whole text at its width.
    int textH = std::max(lines * ch, gk::textHeight(*text_, w - 2 * gap));
    h = std::max(h, gap + textH + gap + 2 + gap + buttonH + gap);

    // Laid out upwards from the bottom edge: with h 101, the button starts at 65, the line at 55,
    // and the text runs from 8 to 47.
    int buttonTop = h - gap - buttonH;
    separatorTop_ = buttonTop - gap - 2;
    gk::setFrame(*text_, GkRectangle{gap, gap, w - gap, separatorTop_ - gap});
    gk::setBackground(*text_, gk::buttonFaceColor());

    auto b = std::make_unique<GkPushButton>();
    b->setText("OK");
    b->setClient(this);
    b->clickCallback().set(GkMember(&GkDialog::okPressed));
    ok_ = static_cast<GkPushButton*>(addChild(std::move(b)));
    gk::realize(*ok_);
    gk::setFrame(*ok_, GkRectangle::fromSize((w - buttonW) / 2, buttonTop, buttonW, buttonH));
    gk::setDefaultButton(*this, ok_);

    gk::resize(*this, w, h);
    GkRectangle outer = gk::frame(*this);
    gk::move(*this, (GkScreen::width() - outer.width()) / 2, (GkScreen::height() - outer.height()) / 4);
}

bool QWaboutBox::paint(const GkRectangle&) {
    GkPort port;
    if (!port.openOn(*this)) return false;
    int w = gk::clientWidth(*this);
    // Grey directly above white makes the line look engraved.
    port.setPen(GkPen{GkRgb(128, 128, 128)});
    port.line(0, separatorTop_, w, separatorTop_);
    port.setPen(GkPen{GkRgb(255, 255, 255)});
    port.line(0, separatorTop_ + 1, w, separatorTop_ + 1);
    port.close();
    return false;  // the background is the library's
}

void showAboutBox(int width, int height, const std::string& title, const std::string& text, GkWindow* parent) {
    QWaboutBox box(width, height, title, text, parent);
    gk::runModal(box);
}
