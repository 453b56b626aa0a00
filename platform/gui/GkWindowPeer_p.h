// Private to the GUI layer: the peer of a realized window (what the window
// object owns), which holds the native window, sends the native events to
// the object's GkWindowEvents and otherwise gives the library's behaviour.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/gui/GkNative.h"
#include "resources/GkDisplay.h"

class GkWindow;
class GkWindowEvents;
class GkBitMap;

class GkWindowPeer : public GkPeer, public GkWindowEvents {
public:
    GkWindowPeer(GkWindow& window, std::unique_ptr<GkNative> native);
    ~GkWindowPeer() override;

    GkWindow& window() const { return window_; }
    GkNative& native() const { return *native_; }
    static GkWindowPeer* of(const GkWindow& window);

    // GkPeer
    void endModal(int outcome) override;
    void fieldChanged(GkField field) override;

    // GkWindowEvents
    bool mouseDown(const GkPoint& p, int m) override;
    bool mouseDblClk(const GkPoint& p, int m) override;
    bool mouseUp(const GkPoint& p, int m) override;
    bool mouseMove(const GkPoint& p, int m) override;
    bool mouseEnter(const GkPoint& p) override;
    bool mouseExit() override;
    bool key(int code, int character) override;
    bool givenFocus() override;
    bool lostFocus() override;
    bool erased(const GkRectangle& area) override;
    bool paint(const GkRectangle& area) override;
    bool resized() override;
    bool closeRequested() override;
    bool activated() override;
    bool deactivated() override;
    bool getMinSize(int& width, int& height) override;
    void notice(GkNotice notice, long value) override;

    std::function<void(int)> onVScroll, onHScroll;
    // A bitmap the view shows at its scroll position (not owned).
    const GkBitMap* shown = nullptr;
    // Or a BMP file image it shows the same way (not owned either).
    std::string_view shownFile;
    // Whether the file's paint draws every pixel of its rectangle, of
    // shownWidth x shownHeight pixels (worked out once, when it is set).
    bool shownFileWhole = false;
    int shownWidth = 0, shownHeight = 0;

private:
    GkWindowEvents* events() const;
    GkWindow& window_;
    std::unique_ptr<GkNative> native_;
};

namespace qwgui {
// Registers the layer's realizer with the resource classes (once).
void installRealizer();
// Applies a window's stored fields to its native window.
void applyFields(GkWindow& window);
// Lays out a realized window's children by their attachments.
void layoutChildren(GkWindow& window);
// The realized top-level windows, oldest first.
std::vector<GkWindow*>& topLevelList();
// Which native kind a window class becomes.
GkNativeKind nativeKind(const GkWindow& window);
}  // namespace qwgui
