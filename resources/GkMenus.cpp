/*
 * Keeps menus as a tree of owned entries, each an item or a popup menu with entries of its own,
 * and moves them to and from archive records. After a read, an item tidies its text and a menu may
 * go to the installed realizer. numberCommands() hands out the numbers by which findItem() and
 * findPopup() search, so numbering comes first. fire() and fireOpen() run the bound handler on the
 * entry's client.
 */
#include "resources/GkMenus.h"

#include <algorithm>

#include "resources/GkRealizer.h"
#include "resources/GkRecordIO.h"
#include "resources/GkWindow.h"

GK_DEFINE_CLASS(GkMenu, GkObject)
GK_DEFINE_CLASS(GkPopupMenu, GkMenu)
GK_DEFINE_CLASS(GkMenuItem, GkObject)

namespace {

// The archive reader sets an error for a stored entry that fails this test; the archive writer
// does not apply it.
bool isMenuEntry(const GkObject& o) {
    return gkCast<GkMenuItem>(&o) || gkCast<GkPopupMenu>(&o);
}

}  // namespace

// ---- GkMenu ----

GkMenuItem* GkMenu::item(size_t i) const {
    return gkCast<GkMenuItem>(entry(i));
}

GkPopupMenu* GkMenu::popup(size_t i) const {
    return gkCast<GkPopupMenu>(entry(i));
}

GkMenuItem* GkMenu::addItem(std::unique_ptr<GkMenuItem> item) {
    // Taken before the move, which leaves item empty; the menu then owns the entry.
    GkMenuItem* p = item.get();
    entries_.push_back(std::move(item));
    return p;
}

GkPopupMenu* GkMenu::addPopup(std::unique_ptr<GkPopupMenu> popup) {
    GkPopupMenu* p = popup.get();
    entries_.push_back(std::move(popup));
    return p;
}

std::unique_ptr<GkObject> GkMenu::removeEntry(size_t i) {
    if (i >= entries_.size()) return nullptr;
    // Moved out first, because erase destroys whatever the slot still owns. Later entries shift
    // down but keep their command numbers.
    std::unique_ptr<GkObject> e = std::move(entries_[i]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    return e;
}

void GkMenu::insertEntry(size_t i, std::unique_ptr<GkObject> entry) {
    if (!entry) return;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(std::min(i, entries_.size())), std::move(entry));
}

void GkMenu::transfer(GkRecordIO& io) {
    io.version(0);
    io.objects("entries", entries_, &isMenuEntry);
}

void GkMenu::getFrom(GkArchiver& ar, GkWindow* parent, GkRealize realize) {
    getFrom(ar);
    if (ar.errorCode() || realize == GkRealize::kNo || ar.keepStoredForm()) return;
    GkRealizer* r = GkCurrentRealizer();
    if (!r) return;
    r->createMenu(*this, parent);
}

// With first 1, the entries item, popup of two items, item receive 1, 2 (its items 3 and 4) and 5,
// and the result is 6. A null entry fails both casts and uses up no number.
int32_t GkMenu::numberCommands(int32_t first) {
    int32_t next = first;
    for (auto& e : entries_) {
        if (GkMenuItem* i = gkCast<GkMenuItem>(e.get())) {
            i->setCommandNumber(next++);
        } else if (GkPopupMenu* p = gkCast<GkPopupMenu>(e.get())) {
            p->setCommandNumber(next++);
            next = p->numberCommands(next);
        }
    }
    return next;
}

void GkMenu::numberByPlace(std::initializer_list<int> places) {
    size_t i = 0;
    for (int place : places) {
        // Places {1, 3} number the entries of the popup at 0 from 101 and of the popup at 1 from
        // 301. An item at a position uses up its place, and the popup's own number stays as it
        // was.
        if (GkPopupMenu* p = popup(i++)) p->numberCommands(100 * place + 1);
    }
}

GkMenuItem* GkMenu::findItem(int32_t command) const {
    for (const auto& e : entries_) {
        if (GkMenuItem* i = gkCast<GkMenuItem>(e.get())) {
            if (i->commandNumber() == command) return i;
        } else if (GkPopupMenu* p = gkCast<GkPopupMenu>(e.get())) {
            if (GkMenuItem* found = p->findItem(command)) return found;
        }
    }
    return nullptr;
}

GkPopupMenu* GkMenu::findPopup(int32_t command) const {
    for (const auto& e : entries_) {
        if (GkPopupMenu* p = gkCast<GkPopupMenu>(e.get())) {
            if (p->commandNumber() == command) return p;
            if (GkPopupMenu* found = p->findPopup(command)) return found;
        }
    }
    return nullptr;
}

// ---- GkPopupMenu ----

const std::string& GkPopupMenu::title() const {
    return gkTextOf(title_);
}
const std::string& GkPopupMenu::secondText() const {
    return gkTextOf(second_);
}

bool GkPopupMenu::fireOpen() {
    return open_.member.invoke(client(), this, 0);
}

void GkPopupMenu::transfer(GkRecordIO& io) {
    GkMenu::transfer(io);
    io.version(0);
    io.object("title", title_, GkStored::Inline);
    io.object("secondText", second_, GkStored::Inline);
    io.i32("tag", tag_);
    // The client goes before the callback, since a reader binds the member only when it is given a
    // client.
    client_.transfer(io, "client");
    io.callback("openCallback", open_, client());
}

// ---- GkMenuItem ----

const std::string& GkMenuItem::text() const {
    return gkTextOf(text_);
}
const std::string& GkMenuItem::secondText() const {
    return gkTextOf(second_);
}

bool GkMenuItem::fire() {
    return callback_.member.invoke(client(), this, 0);
}

void GkMenuItem::transfer(GkRecordIO& io) {
    io.version(0);
    io.object("text", text_, GkStored::Inline);
    io.object("secondText", second_, GkStored::Inline);
    io.bits16("accelerator", accelerator_);
    io.flag("disabled", disabled_);
    io.flag("checked", checked_);
    io.i32("tag", tag_);
    client_.transfer(io, "client");
    io.callback("callback", callback_, client());
}

void GkMenuItem::getFrom(GkArchiver& ar) {
    GkObject::getFrom(ar);
    // The rules rewrite the text and the accelerator, so they must not run when the stored form is
    // to be kept.
    if (ar.errorCode() == GkArchiver::kErrNone && !ar.keepStoredForm()) applyEntryRules();
}

void GkMenuItem::changed() const {
    if (GkRealizer* r = GkCurrentRealizer()) r->menuItemChanged(*this);
}

void GkMenuItem::applyEntryRules() {
    if (!text_) return;
    std::string t = text_->text();
    size_t bar = t.find('|');
    // A bar at position 0 cuts nothing. This cut and the next come before the accelerator step,
    // which takes the last character of the text as the key.
    if (bar != std::string::npos && bar != 0) t.erase(bar, 99);
    if (t.size() > 2 && t[t.size() - 2] == '/') t.erase(t.size() - 2);
    size_t tab = t.find('\t');
    // An accelerator that was stored wins over the one named in the text.
    if (accelerator_ == 0 && tab != std::string::npos && tab > 0) {
        std::string_view key = std::string_view(t).substr(tab + 1);
        if (key.substr(0, 4) == "Ctrl") {
            // For a text ending in Ctrl+S this gives 0x2000 + 0x53 = 0x2053.
            accelerator_ = static_cast<uint16_t>(kCtrl + static_cast<uint8_t>(t.back()));
        } else if (!key.empty() && key[0] == 'F') {
            int n = 0, digits = 0;
            for (size_t i = 1; i < key.size() && key[i] >= '0' && key[i] <= '9' && digits < 4; ++i, ++digits)
                n = n * 10 + (key[i] - '0');
            // F5 gives 111 + 5 = 116; an F without digits leaves the accelerator at 0.
            if (digits > 0) accelerator_ = static_cast<uint16_t>(111 + n);
        }
    }
    // Set on the string itself, so changed() does not run here.
    text_->setText(std::move(t));
}
