// Scroll bars, sashes, shade controls and user controls as data.
#pragma once

#include <memory>
#include <string>

#include "resources/GkControl.h"

// Holds a scroll bar's range, steps and position as plain numbers; the setters store what they are
// given and do not compare the values with each other.
class GkScrollBar : public GkControl {
    GK_CLASS(GkScrollBar)
public:
    int32_t maximum() const { return maximum_; }
    int32_t minimum() const { return minimum_; }
    int32_t lineStep() const { return lineStep_; }
    int32_t pageStep() const { return pageStep_; }
    int32_t position() const { return position_; }
    void setRange(int32_t minimum, int32_t maximum) {
        minimum_ = minimum;
        maximum_ = maximum;
    }
    void setSteps(int32_t line, int32_t page) {
        lineStep_ = line;
        pageStep_ = page;
    }
    void setPosition(int32_t p) { position_ = p; }
    // Called with the new position.
    const GkCallback& scrollCallback() const { return callback_; }
    GkCallback& scrollCallback() { return callback_; }
    void transfer(GkRecordIO& io) override;

private:
    int32_t maximum_ = 100;
    int32_t minimum_ = 0;
    int32_t lineStep_ = 1;
    int32_t pageStep_ = 10;
    int32_t position_ = 0;
    // Has no accessor; transfer() alone touches it, so a value that was read is written back.
    bool keep_ = false;
    GkCallback callback_;
};

// Carries three one-byte settings. An index outside 0 to 2 reads as 0 and is ignored when set.
class GkSash : public GkControl {
    GK_CLASS(GkSash)
public:
    uint8_t setting(int i) const { return (i >= 0 && i < 3) ? settings_[i] : 0; }
    void setSetting(int i, uint8_t v) {
        if (i >= 0 && i < 3) settings_[i] = v;
    }
    void transfer(GkRecordIO& io) override;

private:
    // Index 0 is stored as "setting1", index 2 as "setting3".
    uint8_t settings_[3] = {0, 0, 0};
};

class GkShadeControl : public GkControl {
    GK_CLASS(GkShadeControl)
public:
    uint8_t shadeStyle() const { return shadeStyle_; }
    void setShadeStyle(uint8_t s) { shadeStyle_ = s; }
    int16_t shadeExtra() const { return extra_; }
    void setShadeExtra(int16_t v) { extra_ = v; }
    void transfer(GkRecordIO& io) override;

private:
    uint8_t shadeStyle_ = 0;
    // Stored after the style byte as a signed 16-bit number.
    int16_t extra_ = 0;
};

class GkUserControl : public GkControl {
    GK_CLASS(GkUserControl)
public:
    // Null until a label is set or read; the control keeps ownership, and setLabel() destroys the
    // string returned earlier.
    const GkString* label() const { return label_.get(); }
    void setLabel(std::string text) { label_ = std::make_unique<GkString>(std::move(text)); }
    void transfer(GkRecordIO& io) override;

private:
    std::unique_ptr<GkString> label_;
};
