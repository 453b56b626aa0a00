// The native side of menus: a frame's menu bar and its pop-up menus, with
// entries at positions counted from 0.  An entry's text may carry the
// accelerator's name after a tab ("Open...\tCtrl+O"); the accelerator
// itself is a key code (below) that the frame's window answers.
//
// Before a pop-up opens, and before an accelerator of one of its items
// fires, its opening handler runs (the program enables its items there);
// an accelerator of an item that is then disabled does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class GkNative;

// Accelerator codes: a virtual-key number with these bits.
inline constexpr int kAccelControl = 0x2000;
inline constexpr int kAccelShift = 0x4000;
inline constexpr int kAccelAlt = 0x8000;

class GkNativeMenu {
public:
    static std::unique_ptr<GkNativeMenu> createBar();
    static std::unique_ptr<GkNativeMenu> createPopup(std::string_view title);

    // Only the two makers above can name the key, so only they construct.
    class Key {
        friend class GkNativeMenu;
        Key() = default;
    };
    explicit GkNativeMenu(Key);
    ~GkNativeMenu();
    GkNativeMenu(const GkNativeMenu&) = delete;
    GkNativeMenu& operator=(const GkNativeMenu&) = delete;

    bool isBar() const;
    void setTitle(std::string_view title);
    std::string title() const;
    // Runs before the pop-up opens and before one of its accelerators fires.
    void setOpenHandler(std::function<void()> handler);

    // Entries.  An item runs its handler when chosen; a separator is an
    // item with an empty text; a pop-up entry opens the given menu (which
    // its caller keeps alive while it stands here).
    void insertItem(int position, std::string_view text, int accelerator, std::function<void()> chosen);
    void insertPopup(int position, GkNativeMenu* popup);
    void remove(int position);
    int count() const;
    GkNativeMenu* popupAt(int position) const;

    void setItemText(int position, std::string_view text);
    std::string itemText(int position) const;
    void setItemEnabled(int position, bool enabled);
    bool itemEnabled(int position) const;
    void setItemChecked(int position, bool checked);
    bool itemChecked(int position) const;
    int itemAccelerator(int position) const;

    // Makes this bar the menu bar of a frame (null takes it away); the
    // frame then answers the accelerators of every item below it.
    void attachTo(GkNative* frame);
    // Opens the pop-up (as a click on its title would): runs the opening
    // handler, then shows it; for tests, shows nothing and returns.
    void open();
    // Chooses an item as the user would: nothing when it is disabled.
    void choose(int position);
    // Presses an accelerator in the frame the bar is attached to: the
    // opening handler of the item's pop-up runs first, then an enabled
    // item fires.  True when an item with that accelerator exists.
    bool pressAccelerator(int accelerator);

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    std::unique_ptr<Impl> impl_;
};
