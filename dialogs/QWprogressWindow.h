// The small window that long operations show: a caption, an optional line
// of text, a bar filling from left to right and an optional Stop button.
// While it is up, input reaches no other window (menus and tool bar
// included), so no command can pull the bank, test or editor from under the
// operation; paints and timers go on, and a click on Stop is noticed each
// time the bar grows.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gui/GkPort.h"
#include "resources/GkWindowEvents.h"
#include "resources/GkViews.h"

class GkPushButton;
class GkTextBox;

class QWprogressWindow : public GkPopupWindow, public GkWindowEvents {
    GK_CLASS(QWprogressWindow)
public:
    // Builds and shows the window.  buttonText null: no button.  The
    // position code stacks windows below ones already shown (0 for none).
    QWprogressWindow(GkWindow* parent, std::string_view title, const char* buttonText, int positionCode,
                     const char* message);
    QWprogressWindow(GkWindow* parent, std::string_view title, const char* buttonText, int positionCode = 0);
    // For the class registry only: nothing on screen.
    QWprogressWindow() = default;
    ~QWprogressWindow() override;

    // Moves the bar to done / total (full when done >= total).  Waiting
    // messages are dispatched only when the bar grows by a pixel or more.
    void setProgress(int32_t done, int32_t total);
    bool stopped() const { return stop_ != 0; }

    int barLength() const { return barLength_; }
    int filledLength() const { return filled_; }
    GkPushButton* button() const { return button_; }
    GkTextBox* messageLine() const { return message_; }

    // The button's click: the operation stops when it looks at the flag.
    bool stopPressed(GkObject* sender);
    bool paint(const GkRectangle& area) override;
    // The close box stops the operation too, as Stop would.
    bool closeRequested() override;

    // The filled length for done / total on a bar of that length: computed
    // in 64 bits and kept within the bar.
    static int fillFor(int barLength, int64_t done, int64_t total);
    // The window's top for a position code on a screen of that height.
    static int topFor(int positionCode, int screenHeight, int windowHeight);

private:
    void build(std::string_view title, const char* buttonText, int positionCode, const char* message);

    int16_t barLength_ = 0;
    int16_t filled_ = 0;
    uint8_t stop_ = 0;
    int barTop_ = 8;
    GkPushButton* button_ = nullptr;
    GkTextBox* message_ = nullptr;
    GkBrush barBrush_{GkRgb(255, 0, 0)};
    bool built_ = false;
};
