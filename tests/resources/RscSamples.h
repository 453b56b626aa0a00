// One object of every archivable class, with fields away from their
// defaults, for the round-trip tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "resources/GkBitMap.h"
#include "resources/GkButtons.h"
#include "resources/GkContainers.h"
#include "resources/GkGroups.h"
#include "resources/GkListBoxes.h"
#include "resources/GkMenus.h"
#include "resources/GkMiscControls.h"
#include "resources/GkTextControls.h"
#include "resources/GkValues.h"
#include "resources/GkViews.h"

namespace rsctest {

// A 3 x 2 image of 24-bit pixels (rows padded to 12 bytes).
inline GkDib smallDib() {
    // The file is laid out by hand: a 14-byte file header, a 40-byte info header, then the pixels.
    // The sizes passed to le32 below depend on that layout.
    std::string file = "BM";
    // Writes the low byte first, as BMP numbers need, whatever the byte order of the host. The
    // cast keeps the low 8 bits of each shift, so 54 gives the bytes 36 00 00 00 in hex.
    auto le32 = [](uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
        return s;
    };
    auto le16 = [](uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    std::string bits;
    // Two rows of 12 bytes. The values run 0, 10, 20 up to 230, all different and below 256, so a
    // moved or lost byte shows.
    for (int i = 0; i < 24; ++i) bits += static_cast<char>(i * 10);
    // Total size 78, a reserved zero, then the offset of the pixels: 14 + 40 = 54.
    file += le32(14 + 40 + 24) + le32(0) + le32(54);
    // Width 3, height 2, one plane, 24 bits per pixel. Three pixels take 9 bytes, which padding
    // brings to the 12 the pixel loop allows for. The six zeros complete the 40 bytes announced in
    // the first field.
    file +=
        le32(40) + le32(3) + le32(2) + le16(1) + le16(24) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0);
    file += bits;
    GkDib d;
    GkDib::fromBmpFile(file, d);
    return d;
}

// Takes the base class by reference, so window, view, popup, dialog and control samples share it.
// The two background colours differ in every component, so swapped or mixed-up fields do not go
// unnoticed.
inline void fillWindow(GkWindow& w, const std::string& name) {
    w.setName(name);
    w.frame().set(10, 20, 300, 40);
    w.frame().setExtra(3);
    w.setStyle(GkWindow::kBorder | GkWindow::kShadow);
    w.setHidden(true);
    w.setTextColour(GkColour{1, 2, 3});
    w.background().setColours(GkColour{9, 8, 7}, GkColour{6, 5, 4});
    w.setFollowsParent(false);
}

// Adds text and font on top of the window fields. The text comes from the name: "push" gives "Text
// of push".
inline void fillControl(GkControl& c, const std::string& name) {
    fillWindow(c, name);
    c.setText("Text of " + name);
    c.font().setFaceName("MS Sans Serif");
    c.font().setPointSize(8);
    // Neighbouring flags alternate, so two flags stored in each other's place change the result.
    c.font().setStyle(true, false, true, false);
}

// A callback is given here as two strings only. No class or method of that name has to exist for
// the sample to be built.
inline GkCallback named(const char* cls, const char* method) {
    GkCallback cb;
    cb.className = cls;
    cb.methodName = method;
    return cb;
}

// The caller owns the result and either moves it into a menu or uses it as a sample of its own, as
// the end of everyClass does.
inline std::unique_ptr<GkMenuItem> menuItem(const std::string& text, uint16_t accel) {
    auto i = std::make_unique<GkMenuItem>();
    i->setText(text);
    i->setSecondText("second");
    i->setAccelerator(accel);
    i->setChecked(true);
    i->setTag(12);
    i->callback() = named("QWAppView", "mFileNewQbank");
    return i;
}

// Builds a fresh list on each call, and the caller owns every object in it. Each block makes one
// object under its real type, sets its fields, then moves it into the list as a GkObject. A new
// archivable class needs an entry here, or tests that walk this list will not cover it.
inline std::vector<std::unique_ptr<GkObject>> everyClass() {
    std::vector<std::unique_ptr<GkObject>> v;
    // Quotes, a newline and two bytes above 0x7F are characters a text form has to escape or carry
    // through unchanged.
    v.push_back(std::make_unique<GkString>("hello \"w\"\n\xe9\x81"));
    // Neither 0 nor 1, so storing it as a plain true or false would lose the 7.
    v.push_back(std::make_unique<GkBool>(7));
    v.push_back(std::make_unique<GkLocation>(-3, 400));
    {
        auto f = std::make_unique<GkFrame>(-10000, -20000, 30, GkFrame::kPlacedLater);
        f->setExtra(5);
        v.push_back(std::move(f));
    }
    {
        auto f = std::make_unique<GkFontInfo>();
        f->setFaceName("Arial");
        f->setPointSize(12);
        f->setExtra(-2);
        f->setStyle(true, true, false, true);
        v.push_back(std::move(f));
    }
    {
        auto b = std::make_unique<GkBrushInfo>();
        b->setColours(GkColour{1, 2, 3}, GkColour{4, 5, 6});
        b->setPattern(3);
        b->setNoBrush(true);
        v.push_back(std::move(b));
    }
    {
        auto p = std::make_unique<GkPenInfo>();
        p->setColour(GkColour{200, 100, 0});
        p->setStyle(2);
        p->setWidth(3);
        v.push_back(std::move(p));
    }
    {
        auto c = std::make_unique<GkContainer>();
        // The length 6 is given because the data holds a zero byte; without it the string would
        // end after "ab". It counts a, b, zero, newline, backslash and f, which matches 2 x 3
        // elements.
        c->setElements(2, 3, std::string("ab\0\n\\f", 6));
        v.push_back(std::move(c));
    }
    {
        auto s = std::make_unique<GkIntegerSet>();
        s->add(5);
        s->add(-7);
        v.push_back(std::move(s));
    }
    {
        auto p = std::make_unique<GkPointArray>();
        p->add(GkPoint{1, 2});
        p->add(GkPoint{3, 4});
        v.push_back(std::move(p));
    }
    {
        auto a = std::make_unique<GkObjArray>();
        a->add(std::make_unique<GkString>("in array"));
        // The null sits between two objects, so dropping it would move the GkBool and change the
        // count.
        a->add(nullptr);
        a->add(std::make_unique<GkBool>(1));
        v.push_back(std::move(a));
    }
    {
        auto c = std::make_unique<GkOrdCollect>();
        // The two elements have different classes, so the collection cannot be rebuilt by assuming
        // one element type.
        c->add(std::make_unique<GkString>("a"));
        c->add(std::make_unique<GkFrame>(1, 2, 3, 4));
        v.push_back(std::move(c));
    }
    {
        auto s = std::make_unique<GkSet>();
        s->add(std::make_unique<GkString>("member"));
        v.push_back(std::move(s));
    }
    {
        auto it = std::make_unique<GkIterator>();
        auto coll = std::make_unique<GkObjArray>();
        coll->add(std::make_unique<GkString>("x"));
        // The iterator receives the collection by move, so nothing else in the list refers to it.
        it->setCollection(std::move(coll));
        // Position 1 equals the number of elements in the collection and differs from a start at
        // 0.
        it->setPosition(1);
        v.push_back(std::move(it));
    }
    {
        auto a = std::make_unique<GkAssoc>();
        a->set(std::make_unique<GkString>("key"), std::make_unique<GkBool>(3));
        v.push_back(std::move(a));
    }
    v.push_back(std::make_unique<GkIntAssoc>(3, -4));
    v.push_back(std::make_unique<GkDisplay>());
    {
        auto b = std::make_unique<GkBitMap>();
        b->setImage(smallDib());
        b->setValues(2, 3);
        v.push_back(std::move(b));
    }
    {
        auto w = std::make_unique<GkWindow>();
        fillWindow(*w, "window");
        // The parent takes over each child and hands back a plain pointer. That pointer stays good
        // after w moves into the list, since only the owning pointer moves, not the window.
        GkWindow* a = w->addChild(std::make_unique<GkWindow>());
        a->setName("a");
        GkWindow* b = w->addChild(std::make_unique<GkView>());
        b->setName("b");
        // The attachment names its sibling by pointer, so a has to be created first. Together with
        // the focus child this puts links between objects of one tree into the sample, beyond
        // plain ownership.
        b->setAttachment(GkWindow::kTop, GkAttachment::kNextToSibling, 4, a);
        b->setAttachment(GkWindow::kRight, GkAttachment::kParentEdge, -8);
        w->setFocusChild(b);
        // The reverse of the order in which the two children were added, so it cannot be mistaken
        // for a default sequence.
        w->setTabOrder({1, 0});
        v.push_back(std::move(w));
    }
    {
        auto w = std::make_unique<GkView>();
        fillWindow(*w, "view");
        w->setTitle("A view");
        v.push_back(std::move(w));
    }
    {
        auto w = std::make_unique<GkPopupWindow>();
        fillWindow(*w, "popup");
        v.push_back(std::move(w));
    }
    {
        auto d = std::make_unique<GkDialog>();
        fillWindow(*d, "dialog");
        d->setTitle("Dialog");
        d->setOwnedObject(std::make_unique<GkString>("owned"));
        d->addChild(std::make_unique<GkTextBox>());
        // addChild returns a GkWindow pointer. The cast down is valid because the object passed in
        // was made as a GkPushButton on the same line.
        auto* ok = static_cast<GkPushButton*>(d->addChild(std::make_unique<GkPushButton>()));
        fillControl(*ok, "ButtonOK");
        // The default button points at a child the dialog already holds; it adds no second owner.
        d->setDefaultButton(ok);
        v.push_back(std::move(d));
    }
    {
        auto w = std::make_unique<GkBitMapView>();
        fillWindow(*w, "bitmap view");
        w->setScroll(5, -6);
        v.push_back(std::move(w));
    }
    {
        auto c = std::make_unique<GkControl>();
        fillControl(*c, "control");
        v.push_back(std::move(c));
    }
    {
        auto b = std::make_unique<GkButton>();
        fillControl(*b, "button");
        b->clickCallback() = named("GkDialog", "okPressed");
        b->setButtonFlag(1);
        v.push_back(std::move(b));
    }
    {
        auto b = std::make_unique<GkPushButton>();
        fillControl(*b, "push");
        b->setDefault(true);
        v.push_back(std::move(b));
    }
    {
        auto b = std::make_unique<GkCheckBox>();
        fillControl(*b, "check");
        b->setChecked(true);
        v.push_back(std::move(b));
    }
    {
        auto b = std::make_unique<GkRadioButton>();
        fillControl(*b, "radio");
        b->setChecked(true);
        v.push_back(std::move(b));
    }
    {
        auto b = std::make_unique<GkTriState>();
        fillControl(*b, "tri");
        v.push_back(std::move(b));
    }
    {
        auto b = std::make_unique<GkIconButton>();
        fillControl(*b, "icon");
        v.push_back(std::move(b));
    }
    {
        auto b = std::make_unique<GkBitMapButton>();
        fillControl(*b, "bitmap button");
        b->setFaces(3, 2);
        b->setFaceName("FirstBitmap");
        v.push_back(std::move(b));
    }
    // Works on the base GkGroup, so the four group classes below get the same content. The members
    // are plain pointers to children the group already owns, so the buttons are added first, then
    // listed as members, and the current one is chosen last.
    auto fillGroup = [](GkGroup& g, const std::string& name) {
        fillControl(g, name);
        GkWindow* r1 = g.addChild(std::make_unique<GkRadioButton>());
        GkWindow* r2 = g.addChild(std::make_unique<GkRadioButton>());
        r1->setName("r1");
        r2->setName("r2");
        g.setMembers({r1, r2});
        g.setCurrent(1);
    };
    {
        auto g = std::make_unique<GkGroup>();
        fillGroup(*g, "group");
        v.push_back(std::move(g));
    }
    {
        auto g = std::make_unique<GkButtonGroup>();
        fillGroup(*g, "button group");
        g->setButtonClass("GkRadioButton");
        v.push_back(std::move(g));
    }
    {
        auto g = std::make_unique<GkInclusiveGroup>();
        fillGroup(*g, "inclusive");
        g->groupCallback() = named("QWAppView", "mEditSelected");
        v.push_back(std::move(g));
    }
    {
        auto g = std::make_unique<GkExclusiveGroup>();
        fillGroup(*g, "exclusive");
        v.push_back(std::move(g));
    }
    {
        auto l = std::make_unique<GkListBox>();
        fillControl(*l, "list");
        l->setEntries({"one", "two"});
        l->setSelected(1);
        // The four names all differ, so mixing up the two callbacks or their parts shows.
        l->selectCallback() = named("A", "b");
        l->doubleClickCallback() = named("C", "d");
        l->setPassesList(true);
        v.push_back(std::move(l));
    }
    {
        auto l = std::make_unique<GkComboBox>();
        fillControl(*l, "combo");
        l->setEntries({"x"});
        v.push_back(std::move(l));
    }
    {
        auto l = std::make_unique<GkMultiListBox>();
        fillControl(*l, "multi");
        l->setEntries({"p", "q", "r"});
        // Leaves out the middle entry, so the selection cannot be stored as one unbroken range.
        l->setSelection({0, 2});
        v.push_back(std::move(l));
    }
    {
        auto t = std::make_unique<GkTextBox>();
        fillControl(*t, "text box");
        t->setAlignment(GkTextBox::kRight);
        v.push_back(std::move(t));
    }
    {
        auto e = std::make_unique<GkEditBox>();
        fillControl(*e, "edit box");
        e->setTabWidth(4);
        e->setTextLimit(80);
        e->changedCallback() = named("X", "changed");
        e->fullCallback() = named("X", "full");
        v.push_back(std::move(e));
    }
    {
        auto e = std::make_unique<GkEditLine>();
        fillControl(*e, "edit line");
        // Shorter than the 17 characters of "Text of edit line" set just before, so limit and text
        // length are clearly different numbers.
        e->setTextLimit(5);
        v.push_back(std::move(e));
    }
    {
        auto e = std::make_unique<GkTextEditor>();
        fillControl(*e, "editor");
        // Both ends lie inside the 14 characters of "Text of editor".
        e->setSelection(2, 9);
        v.push_back(std::move(e));
    }
    {
        auto s = std::make_unique<GkScrollBar>();
        fillControl(*s, "scroll");
        // The range is set before the position, and 7 lies within -5 to 500.
        s->setRange(-5, 500);
        s->setSteps(2, 20);
        s->setPosition(7);
        s->scrollCallback() = named("S", "moved");
        v.push_back(std::move(s));
    }
    {
        auto s = std::make_unique<GkSash>();
        fillControl(*s, "sash");
        // Settings 0 and 2 are changed and 1 is skipped, so a value that slips to a neighbouring
        // place is noticed.
        s->setSetting(0, 1);
        s->setSetting(2, 255);
        v.push_back(std::move(s));
    }
    {
        auto s = std::make_unique<GkShadeControl>();
        fillControl(*s, "shade");
        s->setShadeStyle(2);
        s->setShadeExtra(-1);
        v.push_back(std::move(s));
    }
    {
        auto u = std::make_unique<GkUserControl>();
        fillControl(*u, "user");
        u->setLabel("label");
        v.push_back(std::move(u));
    }
    {
        // Three levels of ownership: the menu holds the popup, and the popup holds its item. The
        // second item hangs directly on the menu, next to the popup, and has accelerator 0.
        auto m = std::make_unique<GkMenu>();
        auto p = std::make_unique<GkPopupMenu>();
        p->setTitle("&File");
        p->setTag(4);
        p->openCallback() = named("QWAppView", "mFileSelected");
        p->addItem(menuItem("&New", GkMenuItem::kCtrl + 'N'));
        m->addPopup(std::move(p));
        m->addItem(menuItem("&Tile", 0));
        v.push_back(std::move(m));
    }
    {
        // The same class that was nested in the menu above, this time as an object with no menu
        // around it.
        auto p = std::make_unique<GkPopupMenu>();
        p->setTitle("Popup");
        p->setSecondText("second");
        p->addItem(menuItem("One", 112));
        v.push_back(std::move(p));
    }
    v.push_back(menuItem("&Item", 116));
    return v;
}

}  // namespace rsctest
