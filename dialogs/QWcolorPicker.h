// The colour picker: one of 24 fixed colours for text, table lines or
// shading, with the colour in use and the one chosen side by side.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/gui/GkPort.h"
#include "resources/GkWindowEvents.h"
#include "resources/GkViews.h"

// The 24 colours (0x00BBGGRR) in swatch order, six a row.
extern const std::array<uint32_t, 24> QWcolorTable;

class QWcolorPicker : public GkDialog, public GkWindowEvents {
public:
    QWcolorPicker(GkWindow* parent, uint32_t inUse, const std::string& title);

    // Runs it modally: 1 when OK was pressed with a colour other than the
    // one in use (the colour chosen is then current()), else 0.
    int16_t run();
    uint32_t original() const { return original_; }
    uint32_t current() const { return current_; }
    const GkRectangle& swatch(int k) const { return swatches_[static_cast<size_t>(k)]; }
    GkPushButton* okButton() const { return ok_; }
    GkPushButton* cancelButton() const { return cancel_; }

    // A click: the swatch under it, if any, becomes the current colour.
    bool mouseDown(const GkPoint& where, int modifiers) override;
    bool paint(const GkRectangle& area) override;
    bool okClicked(GkObject* sender);
    bool cancelClicked(GkObject* sender);

private:
    uint32_t original_;
    uint32_t current_;
    std::array<GkRectangle, 24> swatches_;
    GkRectangle originalSample_;
    GkRectangle newSample_;
    GkFont labelFont_;
    int16_t result_ = 0;
    GkPushButton* ok_ = nullptr;
    GkPushButton* cancel_ = nullptr;
};

// True when the user pressed OK with a colour other than the one in use;
// the result is then written, otherwise left alone.
bool pickColor(GkWindow* parent, const uint32_t* inUse, uint32_t* result, const std::string& title);
