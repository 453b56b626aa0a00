/*
 * Lays out 24 fixed colour swatches, two samples and two buttons, runs the dialog modally and
 * tells whether a different colour was chosen. A click on a swatch changes current_ and repaints
 * at once. The button handlers set result_ from current_ and original_ and end the modal run;
 * pickColor copies the colour out when that result is 1.
 */
#include "dialogs/QWcolorPicker.h"

#include <memory>

#include "platform/gui/GkLive.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkButtons.h"

namespace {

constexpr uint32_t rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

// A step of 46 leaves 6 pixels between swatches of 40, the same as the margin.
constexpr int kSwatch = 40, kStep = 46, kMargin = 6;

// The dialog owns the button through addChild; the pointer returned is merely borrowed.
GkPushButton* addButton(GkDialog& d, const char* text, GkMember handler, const GkRectangle& r) {
    auto b = std::make_unique<GkPushButton>();
    b->setText(text);
    b->setClient(&d);
    b->clickCallback().set(handler);
    auto* p = static_cast<GkPushButton*>(d.addChild(std::move(b)));
    gk::realize(*p);
    gk::setFrame(*p, r);
    return p;
}

}  // namespace

const std::array<uint32_t, 24> QWcolorTable = {
    rgb(255, 255, 255), rgb(192, 192, 192), rgb(127, 127, 127), rgb(255, 255, 192), rgb(255, 255, 0),
    rgb(128, 255, 128), rgb(0, 255, 128),   rgb(128, 255, 0),   rgb(0, 255, 0),     rgb(0, 127, 0),
    rgb(128, 255, 255), rgb(0, 255, 255),   rgb(0, 127, 127),   rgb(64, 128, 128),  rgb(0, 0, 255),
    rgb(0, 0, 127),     rgb(255, 128, 128), rgb(255, 0, 128),   rgb(255, 0, 255),   rgb(128, 0, 255),
    rgb(255, 0, 0),     rgb(127, 127, 0),   rgb(128, 128, 100), rgb(0, 0, 0),
};

QWcolorPicker::QWcolorPicker(GkWindow*, uint32_t inUse, const std::string& title)
    : original_(inUse), current_(inUse), labelFont_("MS Sans Serif", 12) {
    setTitle(title);
    // Swatch 8, for example, is in column 2 of row 1: left 2 * 46 + 6 = 98, top 46 + 6 = 52.
    for (int k = 0; k < 24; ++k)
        swatches_[static_cast<size_t>(k)] =
            GkRectangle::fromSize((k % 6) * kStep + kMargin, (k / 6) * kStep + kMargin, kSwatch, kSwatch);
    // The last row ends at 184, the last column at 276; samples and buttons below.
    const int width = 276 + 12, height = 184 + 60;
    originalSample_ = GkRectangle::fromSize(6, 190, 60, 22);
    newSample_ = GkRectangle::fromSize(6, 218, 60, 22);
    frame().set(0, 0, width, height);
    gk::realize(*this);
    gk::setBackground(*this, gk::buttonFaceColor());
    ok_ = addButton(*this, "OK", GkMember(&QWcolorPicker::okClicked),
                    GkRectangle::fromSize(width - 6 - 75, height - 6 - 24, 75, 24));
    cancel_ = addButton(*this, "Cancel", GkMember(&QWcolorPicker::cancelClicked),
                        GkRectangle::fromSize(width - 6 - 75 - 6 - 75, height - 6 - 24, 75, 24));
    gk::setDefaultButton(*this, ok_);
    // Centred across the screen, a quarter of the free height from the top.
    int W = GkScreen::width(), H = GkScreen::height();
    GkRectangle outer = gk::frame(*this);
    gk::move(*this, (W - outer.width()) / 2, (H - outer.height()) / 4);
}

// The modal run's own return value is ignored. result_ starts at 0, so a run that ends without
// either button handler counts as no change.
int16_t QWcolorPicker::run() {
    gk::runModal(*this);
    return result_;
}

bool QWcolorPicker::mouseDown(const GkPoint& where, int) {
    for (const GkRectangle& s : swatches_) {
        if (s.contains(where)) {
            // The swatch's offset in the array is its index in QWcolorTable, so the two must keep
            // the same order.
            current_ = QWcolorTable[static_cast<size_t>(&s - swatches_.data())];
            gk::invalidate(*this);
            gk::update(*this);
            return true;
        }
    }
    return false;
}

bool QWcolorPicker::paint(const GkRectangle&) {
    GkPort port;
    if (!port.openOn(*this)) return false;
    port.setPen(GkPen{});
    port.setFont(labelFont_);
    port.setTextBackground(0, GkPort::TextBackground::Transparent);
    port.setTextColor(0);
    port.setBrush(GkBrush{original_});
    port.rectangle(originalSample_);
    port.text(originalSample_.left + 4, originalSample_.top + 2, "Original");
    for (size_t k = 0; k < swatches_.size(); ++k) {
        port.fill(swatches_[k], GkBrush{QWcolorTable[k]});
        // The New sample and the mark are drawn when the loop meets the current colour; a colour
        // in use that is not in the table gets neither.
        if (QWcolorTable[k] != current_) continue;
        port.setBrush(GkBrush{current_});
        port.rectangle(newSample_);
        port.text(newSample_.left + 15, newSample_.top + 2, "New");
        GkRectangle mark = swatches_[k];
        mark.inset(1, 1);
        port.setPen(GkPen{0, 2});
        port.setBrush(GkBrush{0, true});
        port.frame(mark);
        port.setPen(GkPen{});
    }
    port.close();
    return true;
}

bool QWcolorPicker::okClicked(GkObject*) {
    result_ = current_ != original_ ? 1 : 0;
    endModal(1);
    return true;
}

bool QWcolorPicker::cancelClicked(GkObject*) {
    result_ = 0;
    endModal(0);
    return true;
}

bool pickColor(GkWindow* parent, const uint32_t* inUse, uint32_t* result, const std::string& title) {
    // A null inUse starts the picker with black as the colour in use, so choosing black then
    // counts as no change.
    QWcolorPicker picker(parent, inUse ? *inUse : 0, title);
    if (picker.run() != 1) return false;
    if (result) *result = picker.current();
    return true;
}
