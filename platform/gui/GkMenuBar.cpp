/*
 * Keeps a native menu bar for each frame in step with a tree of menu entries. Showing a menu makes
 * a record, and building it walks the tree, creates the native pop-ups and items, and notes in
 * maps where each entry landed. Later state changes find their place through those maps. Clicks
 * and openings travel the other way, from native callbacks to the entries, after a check that the
 * entry still belongs to the menu.
 */
#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/gui/GkAppView.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkMenuBar_p.h"
#include "platform/gui/GkNativeMenu.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkWindowPeer_p.h"
#include "resources/GkMenus.h"

namespace {

// The native form of a frame's menu bar: built from the menu's entries,
// rebuilt when the program says the entries changed.
struct Bar {
    GkAppView* frame = nullptr;
    GkMenu* menu = nullptr;
    std::unique_ptr<GkNativeMenu> bar;
    std::vector<std::unique_ptr<GkNativeMenu>> popups;
    // The keys may name entries that have left the menu since the last build, so a key is
    // dereferenced after contains() has found it there.
    std::map<const GkMenuItem*, std::pair<GkNativeMenu*, int>> items;
    std::map<const GkPopupMenu*, GkNativeMenu*> popupNatives;
    // Where a submenu stands in the menu above (its entry greys there).
    std::map<const GkPopupMenu*, std::pair<GkNativeMenu*, int>> popupEntries;
    int opening = 0;  // open callbacks running
    bool rebuildLater = false;
};

std::vector<std::unique_ptr<Bar>>& bars() {
    static std::vector<std::unique_ptr<Bar>> list;
    return list;
}

// Compares addresses without touching what entry points to, so a stale pointer can be asked about.
// The menu does not count as its own entry, which is why barOf() tests it separately.
bool contains(const GkMenu& menu, const GkObject* entry) {
    for (size_t i = 0; i < menu.entryCount(); ++i) {
        GkObject* e = menu.entry(i);
        if (e == entry) return true;
        if (auto* p = gkCast<GkPopupMenu>(e); p && contains(*p, entry)) return true;
    }
    return false;
}

Bar* barOf(const GkObject* menuOrEntry) {
    for (auto& b : bars())
        if (b->menu && (b->menu == menuOrEntry || contains(*b->menu, menuOrEntry))) return b.get();
    return nullptr;
}

void showState(const GkMenuItem& item, GkNativeMenu& menu, int position) {
    menu.setItemText(position, item.text());
    menu.setItemEnabled(position, !item.disabled());
    menu.setItemChecked(position, item.checked());
}

// Brings texts, states and check marks over from the menu's entries.
void syncStates(Bar& b) {
    for (auto& [item, where] : b.items)
        if (contains(*b.menu, item)) showState(*item, *where.first, where.second);
    for (auto& [popup, native] : b.popupNatives)
        if (contains(*b.menu, popup)) native->setTitle(popup->title());
    for (auto& [popup, where] : b.popupEntries)
        if (contains(*b.menu, popup)) where.first->setItemEnabled(where.second, !popup->disabled());
}

void build(Bar& b);

void fill(Bar& b, GkNativeMenu& target, GkMenu& menu) {
    for (size_t i = 0; i < menu.entryCount(); ++i) {
        GkObject* e = menu.entry(i);
        // Positions count what the native menu holds, not the entry's index: an entry that is
        // neither a pop-up nor an item adds nothing, so the item after it at index 2 can stand at
        // position 1.
        int pos = target.count();
        if (auto* popup = gkCast<GkPopupMenu>(e)) {
            auto native = GkNativeMenu::createPopup(popup->title());
            GkNativeMenu* n = native.get();
            Bar* bp = &b;
            n->setOpenHandler([bp, popup] {
                if (!contains(*bp->menu, popup)) return;
                // While the count is above zero syncMenu() puts its rebuild off, so the native
                // pop-up running this handler is not destroyed under it.
                ++bp->opening;
                popup->fireOpen();
                --bp->opening;
                syncStates(*bp);
            });
            fill(b, *n, *popup);
            target.insertPopup(pos, n);
            b.popupNatives[popup] = n;
            if (!target.isBar()) {
                b.popupEntries[popup] = {&target, pos};
                target.setItemEnabled(pos, !popup->disabled());
            }
            b.popups.push_back(std::move(native));
        } else if (auto* item = gkCast<GkMenuItem>(e)) {
            Bar* bp = &b;
            // Membership and the disabled flag are tested again at the click, since either may
            // have changed after the native item was made.
            target.insertItem(pos, item->text(), item->accelerator(), [bp, item] {
                if (contains(*bp->menu, item) && !item->disabled()) item->fire();
            });
            // The text went in with the entry.
            target.setItemEnabled(pos, !item->disabled());
            target.setItemChecked(pos, item->checked());
            b.items[item] = {&target, pos};
        }
    }
}

// Makes a fresh bar and fresh maps in the same record, whose address the callbacks hold. fill()
// appends to b.popups, so with three old pop-ups and four new ones the vector holds seven for a
// moment; the four that the new map names are kept and the other three destroyed.
void build(Bar& b) {
    if (b.bar) b.bar->attachTo(nullptr);
    b.items.clear();
    b.popupNatives.clear();
    b.popupEntries.clear();
    b.bar = GkNativeMenu::createBar();
    fill(b, *b.bar, *b.menu);
    if (GkWindowPeer* fp = GkWindowPeer::of(*b.frame)) b.bar->attachTo(&fp->native());
    // The old pop-ups go once the new bar stands.
    std::vector<std::unique_ptr<GkNativeMenu>> keep;
    for (auto& p : b.popups)
        if (std::any_of(b.popupNatives.begin(), b.popupNatives.end(), [&](auto& e) { return e.second == p.get(); }))
            keep.push_back(std::move(p));
    b.popups = std::move(keep);
}

}  // namespace

namespace qwgui {

// The menu is kept by pointer and must outlive the record. The record lives on the heap, so the
// address captured by the callbacks holds when the list grows.
void showMenuBar(GkAppView* frame, GkMenu& menu) {
    dropMenuBar(frame);
    auto b = std::make_unique<Bar>();
    b->frame = frame;
    b->menu = &menu;
    build(*b);
    bars().push_back(std::move(b));
}

void dropMenuBar(GkAppView* frame) {
    auto& list = bars();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->frame != frame) continue;
        if ((*it)->bar) (*it)->bar->attachTo(nullptr);
        list.erase(it);
        return;
    }
}

void showItemState(const GkMenuItem& item) {
    for (auto& b : bars()) {
        auto it = b->items.find(&item);
        if (it != b->items.end() && contains(*b->menu, &item)) showState(item, *it->second.first, it->second.second);
    }
}

}  // namespace qwgui

namespace gk {

void syncMenu(GkMenu& menu) {
    Bar* b = barOf(&menu);
    if (!b) return;
    if (b->opening) {
        // Not while a pop-up of this bar is opening: rebuild once it is open.
        syncStates(*b);
        if (!b->rebuildLater) {
            b->rebuildLater = true;
            // The frame is carried instead of the record, which may be dropped before the queued
            // call runs. A new record for the same frame starts with rebuildLater false and is
            // passed over. Two changes during one opening queue a single rebuild.
            GkAppView* frame = b->frame;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [frame] {
                    for (auto& bb : bars())
                        if (bb->frame == frame && bb->rebuildLater) {
                            bb->rebuildLater = false;
                            build(*bb);
                        }
                },
                Qt::QueuedConnection);
        }
        return;
    }
    build(*b);
}

void openMenu(GkPopupMenu& popup) {
    Bar* b = barOf(&popup);
    if (!b) {
        popup.fireOpen();
        return;
    }
    auto it = b->popupNatives.find(&popup);
    if (it != b->popupNatives.end()) it->second->open();
}

// An item in no bar, or added since the last build, has no native item to go through and is fired
// directly if enabled.
void chooseItem(GkMenuItem& item) {
    Bar* b = barOf(&item);
    if (b) {
        auto it = b->items.find(&item);
        if (it != b->items.end()) {
            it->second.first->choose(it->second.second);
            return;
        }
    }
    if (!item.disabled()) item.fire();
}

bool pressAccelerator(GkMenu& menuBar, int accelerator) {
    Bar* b = barOf(&menuBar);
    return b && b->bar && b->bar->pressAccelerator(accelerator);
}

void setItemEnabled(GkMenuItem& item, bool enabled) {
    item.setDisabled(!enabled);
}

void setItemChecked(GkMenuItem& item, bool checked) {
    item.setChecked(checked);
}

}  // namespace gk
