// Menus as data: a menu (the menu bar) holds items and popup menus; a popup
// menu is a menu with a title.  Items name their handlers by class and
// method (named callbacks).
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "resources/GkNamedCallback.h"
#include "resources/GkObject.h"
#include "resources/GkValues.h"

class GkWindow;
class GkMenuItem;
class GkPopupMenu;

class GkMenu : public GkObject {
    GK_CLASS(GkMenu)
public:
    size_t entryCount() const { return entries_.size(); }
    GkObject* entry(size_t i) const { return i < entries_.size() ? entries_[i].get() : nullptr; }
    // The entry as an item or as a popup menu, null when it is the other.
    GkMenuItem* item(size_t i) const;
    GkPopupMenu* popup(size_t i) const;
    GkMenuItem* addItem(std::unique_ptr<GkMenuItem> item);
    GkPopupMenu* addPopup(std::unique_ptr<GkPopupMenu> popup);
    std::unique_ptr<GkObject> removeEntry(size_t i);
    // Puts an item or popup menu at position i (at the end when i is past it).
    void insertEntry(size_t i, std::unique_ptr<GkObject> entry);

    // Command numbers: the entries are numbered in stored order from first,
    // a submenu entry before its own entries; the number after the last.
    int32_t numberCommands(int32_t first);
    // Numbers a menu bar whose pop-up at position i stands at places[i] of
    // the full bar: its entries from 100 * place + 1.  Pop-ups beyond the
    // list keep their numbers.
    void numberByPlace(std::initializer_list<int> places);
    // The command number a submenu entry received (0 before, and for a bar).
    int32_t commandNumber() const { return command_; }
    void setCommandNumber(int32_t n) { command_ = n; }
    // Depth first, the item or submenu entry with that command number; null
    // when there is none.
    GkMenuItem* findItem(int32_t command) const;
    GkPopupMenu* findPopup(int32_t command) const;

    void transfer(GkRecordIO& io) override;
    void getFrom(GkArchiver& ar, GkWindow* parent, GkRealize realize) override;
    using GkObject::getFrom;

private:
    std::vector<std::unique_ptr<GkObject>> entries_;
    int32_t command_ = 0;
};

class GkPopupMenu : public GkMenu {
    GK_CLASS(GkPopupMenu)
public:
    const std::string& title() const;
    void setTitle(std::string t) { title_ = std::make_unique<GkString>(std::move(t)); }
    const std::string& secondText() const;
    void setSecondText(std::string t) { second_ = std::make_unique<GkString>(std::move(t)); }
    int32_t tag() const { return tag_; }
    void setTag(int32_t t) { tag_ = t; }
    GkWindow* client() const { return client_.window(); }
    const std::string& clientName() const { return client_.storedName(); }
    void setClient(GkWindow* client) { client_.set(client); }
    // Run before the menu opens (it enables the menu's items).
    const GkCallback& openCallback() const { return open_; }
    GkCallback& openCallback() { return open_; }
    // Runs the open callback on the client with the menu as its argument.
    bool fireOpen();
    // A submenu's entry greyed in the menu above (set by the enabling
    // handlers as the menu above opens; not stored).
    bool disabled() const { return disabled_; }
    void setDisabled(bool d) { disabled_ = d; }
    void transfer(GkRecordIO& io) override;

private:
    std::unique_ptr<GkString> title_;
    std::unique_ptr<GkString> second_;
    int32_t tag_ = 0;
    GkClientRef client_;
    GkCallback open_;
    bool disabled_ = false;
};

class GkMenuItem : public GkObject {
    GK_CLASS(GkMenuItem)
public:
    static constexpr uint16_t kCtrl = 0x2000;

    const std::string& text() const;
    void setText(std::string t) {
        text_ = std::make_unique<GkString>(std::move(t));
        changed();
    }
    const std::string& secondText() const;
    void setSecondText(std::string t) { second_ = std::make_unique<GkString>(std::move(t)); }
    // Key code, plus kCtrl for Ctrl combinations (F1 is 112); 0 for none.
    uint16_t accelerator() const { return accelerator_; }
    void setAccelerator(uint16_t a) { accelerator_ = a; }
    bool disabled() const { return disabled_; }
    void setDisabled(bool d) {
        disabled_ = d;
        changed();
    }
    bool checked() const { return checked_; }
    void setChecked(bool c) {
        checked_ = c;
        changed();
    }
    int32_t tag() const { return tag_; }
    void setTag(int32_t t) { tag_ = t; }
    GkWindow* client() const { return client_.window(); }
    const std::string& clientName() const { return client_.storedName(); }
    void setClient(GkWindow* client) { client_.set(client); }
    const GkCallback& callback() const { return callback_; }
    GkCallback& callback() { return callback_; }
    // Runs the callback on the client with the item as its argument.
    bool fire();
    // The number its menu gave it (GkMenu::numberCommands; 0 before).
    int32_t commandNumber() const { return command_; }
    void setCommandNumber(int32_t n) { command_ = n; }

    // Makes the stored text ready for use: text after a '|' and a '/'
    // ending are cut, and a missing accelerator is taken from a "Ctrl" or
    // "F" text after a tab.
    void applyEntryRules();

    void transfer(GkRecordIO& io) override;
    void getFrom(GkArchiver& ar) override;
    using GkObject::getFrom;

private:
    // Tells the realizer, so that a menu on screen shows the new state.
    void changed() const;

    std::unique_ptr<GkString> text_;
    std::unique_ptr<GkString> second_;
    uint16_t accelerator_ = 0;
    bool disabled_ = false;
    bool checked_ = false;
    int32_t tag_ = 0;
    GkClientRef client_;
    GkCallback callback_;
    int32_t command_ = 0;
};
