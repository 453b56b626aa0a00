/*
 * Joins the program's window objects to their native windows, in both directions. The realizer
 * creates the native window, wraps it in a peer and copies the fields down; later fieldChanged
 * passes single changes down. Coming up, notice stores what the user did in the fields before it
 * fires callbacks, and the event methods forward to the window's GkWindowEvents side, if it has
 * one. Children are laid out once they are created and again at each resize. The list of top-level
 * windows holds bare pointers, which the peer's destructor removes.
 */
#include "platform/gui/GkWindowPeer_p.h"

#include <algorithm>
#include <vector>

#include "platform/draw/QWdrawBitmap.h"
#include "platform/gui/GkAppView.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkDib_p.h"
#include "platform/gui/GkLayout.h"
#include "platform/gui/GkMenuBar_p.h"
#include "platform/gui/GkNative_p.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkWindowEvents.h"
#include "resources/GkBitMap.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/GkListBoxes.h"
#include "resources/GkMenus.h"
#include "resources/GkMiscControls.h"
#include "resources/GkRealizer.h"
#include "resources/GkTextControls.h"
#include "resources/GkViews.h"

namespace qwgui {
std::vector<GkWindow*>& topLevelList() {
    static std::vector<GkWindow*> list;
    return list;
}
}  // namespace qwgui

using qwgui::topLevelList;

// ---- the peer ----

GkWindowPeer::GkWindowPeer(GkWindow& window, std::unique_ptr<GkNative> native)
    : window_(window), native_(std::move(native)) {
    // From here on the native window reports its events and notices to this peer; the destructor
    // has to undo it.
    native_->setSink(this);
    native_->setOwner(&window_);
}

GkWindowPeer::~GkWindowPeer() {
    // The native window is a member and outlives this body, so it is detached first: what it
    // reports while it goes down must not reach a peer that is being destroyed.
    native_->setSink(nullptr);
    auto& list = topLevelList();
    list.erase(std::remove(list.begin(), list.end(), &window_), list.end());
    GkNotifier& n = GkNotifier::notifier();
    // The notifier must not go on naming a window that has lost its peer, neither as the popup nor
    // as the holder of a modal loop.
    if (n.modalPopup() == &window_) n.setModalPopup(nullptr);
    n.endModal(&window_);
}

GkWindowPeer* GkWindowPeer::of(const GkWindow& window) {
    // Null when the window has no peer yet or a peer of another class, so callers test the result
    // before they use it.
    return dynamic_cast<GkWindowPeer*>(window.peer());
}

GkWindowEvents* GkWindowPeer::events() const {
    // A cast across to an unrelated base: it succeeds for a class that derives from both, as
    // GkTableView does, and gives null for other windows. The forwarding methods below then answer
    // false, meaning not handled.
    return dynamic_cast<GkWindowEvents*>(&window_);
}

void GkWindowPeer::endModal(int) {
    GkNotifier::notifier().endModal(&window_);
}

namespace {
// The window's text as the native window shows it.
std::string textOf(const GkWindow& w) {
    if (auto* c = gkCast<GkControl>(&w)) return c->text();
    if (auto* v = gkCast<GkView>(&w)) return v->title();
    return {};
}
}  // namespace

// Only what differs goes to the native window: the setters also run when a
// field takes the value the user just gave the native window.
void GkWindowPeer::fieldChanged(GkField field) {
    GkNative& n = *native_;
    switch (field) {
        case GkField::kText:
            if (std::string t = textOf(window_); n.text() != t) n.setText(t);
            break;
        case GkField::kChecked:
            // The native state is compared as on or off, so any non-zero state counts as checked:
            // a native state of 2 is not forced back to 1 while the field says checked.
            if (auto* box = gkCast<GkCheckBox>(&window_); box && (n.checked() != 0) != box->checked())
                n.setChecked(box->checked() ? 1 : 0);
            break;
        case GkField::kEnabled:
            // Always: a disabled parent makes the native window read as
            // disabled whatever its own state.
            n.enable(window_.enabled());
            break;
        case GkField::kDefault:
            if (auto* b = gkCast<GkPushButton>(&window_); b && n.isDefault() != b->isDefault())
                n.setDefault(b->isDefault());
            break;
        case GkField::kSelected:
            // A multiple selection cannot be expressed as one index, so those lists are left out
            // here; applyFields sends their whole selection.
            if (auto* list = gkCast<GkListBox>(&window_);
                list && !gkCast<GkMultiListBox>(list) && n.selection() != list->selected())
                n.select(list->selected());
            break;
        case GkField::kTextLimit:
            if (auto* e = gkCast<GkEditBox>(&window_)) n.setTextLimit(e->textLimit());
            break;
    }
}

bool GkWindowPeer::mouseDown(const GkPoint& p, int m) {
    return events() && events()->mouseDown(p, m);
}
bool GkWindowPeer::mouseDblClk(const GkPoint& p, int m) {
    return events() && events()->mouseDblClk(p, m);
}
bool GkWindowPeer::mouseUp(const GkPoint& p, int m) {
    return events() && events()->mouseUp(p, m);
}
bool GkWindowPeer::mouseMove(const GkPoint& p, int m) {
    return events() && events()->mouseMove(p, m);
}
bool GkWindowPeer::mouseEnter(const GkPoint& p) {
    return events() && events()->mouseEnter(p);
}
bool GkWindowPeer::mouseExit() {
    return events() && events()->mouseExit();
}
bool GkWindowPeer::key(int code, int character) {
    return events() && events()->key(code, character);
}
bool GkWindowPeer::givenFocus() {
    return events() && events()->givenFocus();
}
bool GkWindowPeer::lostFocus() {
    return events() && events()->lostFocus();
}
bool GkWindowPeer::erased(const GkRectangle& a) {
    // The window's own answer comes first. Otherwise true means that the erase can be skipped.
    if (events() && events()->erased(a)) return true;
    // A picture the paint will draw over all of the area leaves nothing of
    // an erase to see.
    if (shownFile.empty() || !shownFileWhole) return false;
    const int x = native_->scrollPosition(GkScrollAxis::Horizontal),
              y = native_->scrollPosition(GkScrollAxis::Vertical);
    // The scrolled picture reaches from (-x, -y) to (shownWidth - x, shownHeight - y) and must
    // contain the whole area. With a width of 200 and x at 50 it spans -50 to 150, so an area
    // whose right edge is 160 still needs the erase.
    return -x <= a.left && -y <= a.top && shownWidth - x >= a.right && shownHeight - y >= a.bottom;
}
bool GkWindowPeer::paint(const GkRectangle& a) {
    // A picture the view shows, at its scroll position; the port closes
    // before the window's own painting.
    if (GkPort port; (!shownFile.empty() || shown) && port.openOn(window_)) {
        const int x = native_->scrollPosition(GkScrollAxis::Horizontal),
                  y = native_->scrollPosition(GkScrollAxis::Vertical);
        qwdraw::BitmapInfo info;
        // A file takes precedence over a bitmap when both are set. Either is drawn at minus the
        // scroll position, so scrolling right by 30 moves the picture 30 pixels left.
        if (!shownFile.empty()) {
            // a file that cannot be drawn leaves the window blank
            static_cast<void>(port.drawBmpFile(shownFile, -x, -y));
        } else if (qwdraw::BitmapHandle h = gk::deviceBitmap(*shown); h && qwdraw::getBitmapInfo(h, &info)) {
            // The target has the bitmap's own size, so nothing is scaled. When there is no device
            // bitmap or its size cannot be read, no picture is drawn.
            port.stretchBitmap(*shown, GkRectangle::fromSize(-x, -y, info.width, info.height));
        }
    }
    return events() && events()->paint(a);
}
bool GkWindowPeer::activated() {
    return events() && events()->activated();
}
bool GkWindowPeer::deactivated() {
    return events() && events()->deactivated();
}
bool GkWindowPeer::getMinSize(int& w, int& h) {
    return events() && events()->getMinSize(w, h);
}

bool GkWindowPeer::resized() {
    bool handled = events() && events()->resized();
    // Runs after the window's own handler, so that attachments the handler changed count at once,
    // and whether or not the handler took the event.
    qwgui::layoutChildren(window_);
    return handled;
}

bool GkWindowPeer::closeRequested() {
    // A window that handles the request itself gets none of the default treatment below.
    if (events() && events()->closeRequested()) return true;
    // The library's part: the frame ends the program and a document window
    // closes unless they veto it; a dialog is cancelled, another window in
    // a modal loop ends the loop, anything else is hidden.
    GkNotifier& n = GkNotifier::notifier();
    if (auto* app = gkCast<GkAppView>(&window_)) {
        if (!app->vetoesClose()) n.quit(0);
    } else if (auto* view = gkCast<GkMdiView>(&window_)) {
        // A dialog outside a modal loop matches neither this branch nor the next two and ends up
        // hidden like an ordinary window.
        view->close();
    } else if (auto* d = gkCast<GkDialog>(&window_); d && n.inModal(d)) {
        d->endModal(0);
    } else if (n.inModal(&window_)) {
        n.endModal(&window_);
    } else {
        // The field and the native window are both set here, because fieldChanged has no case that
        // passes the hidden state down.
        window_.setHidden(true);
        native_->show(false);
    }
    // The request counts as handled in every case, also when the frame vetoed it and nothing
    // happened.
    return true;
}

void GkWindowPeer::notice(GkNotice notice, long value) {
    GkWindow& w = window_;
    switch (notice) {
        case GkNotice::Clicked: {
            auto* button = gkCast<GkButton>(&w);
            // The native window has already changed its check mark; the field takes it over before
            // any callback runs, so that callbacks read the new state.
            if (auto* box = gkCast<GkCheckBox>(&w)) box->setChecked(native_->checked() != 0);
            auto* group = gkCast<GkGroup>(w.parent());
            // Stays -1 for a button outside a group or one the group does not list; the group
            // steps are then skipped.
            int index = group ? group->memberIndex(&w) : -1;
            if (index >= 0) {
                group->setCurrent(index);
                if (gkCast<GkExclusiveGroup>(group)) {
                    // Clicking the third of three check boxes makes index 2 current and clears the
                    // boxes at 0 and 1. The clicked one is skipped because its state was just
                    // taken from the native window, and members that are not check boxes are left
                    // alone.
                    for (GkWindow* m : group->members()) {
                        if (m == &w) continue;
                        if (auto* other = gkCast<GkCheckBox>(m)) other->setChecked(false);
                    }
                }
            }
            // Called once the group's current member and the other boxes are settled, so the
            // button's action sees a consistent group. An inclusive group hears of the click after
            // the button.
            if (button) button->click();
            if (index >= 0)
                if (auto* inclusive = gkCast<GkInclusiveGroup>(group)) inclusive->clicked(&w);
            break;
        }
        case GkNotice::SelectionChanged:
            if (auto* list = gkCast<GkListBox>(&w)) {
                list->setSelected(static_cast<int32_t>(value));
                if (auto* multi = gkCast<GkMultiListBox>(&w)) {
                    // The notice carries a single value, which cannot describe a multiple
                    // selection, so the full set is read back from the native window before the
                    // callback fires.
                    std::vector<int> sel = native_->selectedEntries();
                    multi->setSelection(std::vector<int32_t>(sel.begin(), sel.end()));
                }
                list->fire(list->selectCallback(), value);
            }
            break;
        case GkNotice::DoubleClicked:
            if (auto* list = gkCast<GkListBox>(&w)) list->fire(list->doubleClickCallback(), value);
            break;
        case GkNotice::TextChanged:
            if (auto* edit = gkCast<GkEditBox>(&w)) {
                // The field must hold the typed text before the changed callback asks for it.
                edit->setText(native_->text());
                edit->fire(edit->changedCallback());
            }
            break;
        case GkNotice::OutOfSpace:
            if (auto* edit = gkCast<GkEditBox>(&w)) edit->fire(edit->fullCallback());
            break;
        case GkNotice::Scrolled:
            // The picture is painted at an offset taken from the scroll position, so all of it has
            // to be painted again.
            if (shown || !shownFile.empty()) native_->invalidate();
            if (auto* bar = gkCast<GkScrollBar>(&w)) {
                bar->setPosition(static_cast<int32_t>(value));
                bar->fire(bar->scrollCallback(), value);
            } else if (onVScroll) {
                // A copy is called, so the handler may replace or clear onVScroll while it runs.
                auto handler = onVScroll;
                handler(static_cast<int>(value));
            }
            break;
        case GkNotice::HScrolled:
            if (shown || !shownFile.empty()) native_->invalidate();
            if (onHScroll) {
                // Copied for the same reason as the vertical handler.
                auto handler = onHScroll;
                handler(static_cast<int>(value));
            }
            break;
    }
}

// ---- realizing ----

namespace qwgui {

// The first match wins, so a derived class must be tested before its base. A multiple-selection
// list also casts to GkListBox and an edit box to GkTextBox; with the order reversed they would
// get the simpler native window. Add a new class above the classes it derives from. Controls with
// no kind of their own become text boxes, while user controls and everything else become plain
// views.
GkNativeKind nativeKind(const GkWindow& w) {
    const GkWindow* p = &w;
    if (gkCast<GkAppView>(p)) return GkNativeKind::Frame;
    if (gkCast<GkMdiView>(p)) return GkNativeKind::MdiChild;
    if (gkCast<GkToolBar>(p)) return GkNativeKind::ToolBar;
    if (gkCast<GkStatusBar>(p)) return GkNativeKind::StatusBar;
    if (gkCast<GkDialog>(p)) return GkNativeKind::Dialog;
    if (gkCast<GkPopupWindow>(p)) return GkNativeKind::Popup;
    if (gkCast<GkBitMapButton>(p)) return GkNativeKind::BitMapButton;
    if (gkCast<GkRadioButton>(p)) return GkNativeKind::RadioButton;
    if (gkCast<GkTriState>(p)) return GkNativeKind::TriState;
    if (gkCast<GkCheckBox>(p)) return GkNativeKind::CheckBox;
    if (gkCast<GkButton>(p)) return GkNativeKind::PushButton;
    if (gkCast<GkGroup>(p)) return GkNativeKind::Group;
    if (gkCast<GkComboBox>(p)) return GkNativeKind::ComboBox;
    if (gkCast<GkMultiListBox>(p)) return GkNativeKind::MultiListBox;
    if (gkCast<GkListBox>(p)) return GkNativeKind::ListBox;
    if (gkCast<GkEditLine>(p)) return GkNativeKind::EditLine;
    if (gkCast<GkEditBox>(p)) return GkNativeKind::EditBox;
    if (gkCast<GkTextBox>(p)) return GkNativeKind::TextBox;
    if (gkCast<GkScrollBar>(p)) return GkNativeKind::ScrollBar;
    if (gkCast<GkShadeControl>(p) || gkCast<GkSash>(p)) return GkNativeKind::Shade;
    if (gkCast<GkControl>(p) && !gkCast<GkUserControl>(p)) return GkNativeKind::TextBox;
    return GkNativeKind::View;
}

namespace {

class Realizer : public GkRealizer {
public:
    bool createWindow(GkWindow& window, GkWindow* parent) override {
        GkNative* parentNative = nullptr;
        // A parent that has no peer counts as no parent: the frame is then resolved against the
        // screen.
        if (parent)
            if (GkWindowPeer* pp = GkWindowPeer::of(*parent)) parentNative = &pp->native();
        GkNativeKind kind = nativeKind(window);
        int pw, ph;
        if (parentNative) {
            pw = parentNative->clientWidth();
            ph = parentNative->clientHeight();
        } else {
            pw = GkScreen::width();
            ph = GkScreen::height();
        }
        const GkFrame& f = window.frame();
        // The window's frame has a kind of its own and is turned into a pixel rectangle here,
        // using the parent's client size or the screen size as the reference.
        GkRectangle r = GkResolveFrame({f.kind(), f.x(), f.y(), f.width(), f.height()}, pw, ph);
        int style = window.style();
        // The hidden state travels in the style bits, so the native window is created hidden and
        // not hidden afterwards.
        if (window.hidden()) style |= kStyleHidden;
        // A top-level window without a parent stays on its own.
        GkNative* under = kind == GkNativeKind::Frame ? nullptr : parentNative;
        std::unique_ptr<GkNative> native = GkNative::create(kind, under, r, style, textOf(window), nullptr);
        // On failure the window has no new peer and has not been added to the list.
        if (!native) return false;
        // Dialogs and popups are listed even when they have a native parent, so that findClient
        // can find them by name.
        bool top = under == nullptr || kind == GkNativeKind::Dialog || kind == GkNativeKind::Popup;
        window.setPeer(std::make_unique<GkWindowPeer>(window, std::move(native)));
        // The search keeps a window that is created again from being listed twice.
        if (top && std::find(topLevelList().begin(), topLevelList().end(), &window) == topLevelList().end())
            topLevelList().push_back(&window);
        // Has to follow setPeer, since applyFields reaches the native window through the peer.
        applyFields(window);
        return true;
    }

    // Does the work that needs the children's native windows: group adjustments, the default
    // button, the layout and, last, the focus.
    void childrenCreated(GkWindow& window) override {
        GkWindowPeer* peer = GkWindowPeer::of(window);
        if (!peer) return;
        // A group's buttons sit 2 pixels higher and 2 narrower inside it.
        if (auto* group = gkCast<GkGroup>(&window)) {
            for (size_t i = 0; i < group->members().size(); ++i) {
                GkWindow* m = group->members()[i];
                if (GkWindowPeer* mp = GkWindowPeer::of(*m)) {
                    GkRectangle r = mp->native().frame();
                    // A frame of left 10, top 20, right 110, bottom 40 becomes 10, 18, 108, 38:
                    // the height stays 20 and the width goes from 100 to 98.
                    mp->native().setFrame({r.left, r.top - 2, r.right - 2, r.bottom - 2});
                    // In an exclusive group the current index decides which box is checked,
                    // whatever the boxes held themselves.
                    if (auto* box = gkCast<GkCheckBox>(m); box && gkCast<GkExclusiveGroup>(group))
                        box->setChecked(static_cast<int32_t>(i) == group->current());
                }
            }
        }
        if (auto* dialog = gkCast<GkDialog>(&window)) {
            // Every push button is set, not just the default one, so the dialog's choice overrides
            // the flags that applyFields copied from the buttons.
            for (auto& c : window.children())
                if (GkWindowPeer* cp = GkWindowPeer::of(*c); cp && gkCast<GkPushButton>(c.get()))
                    cp->native().setDefault(c.get() == dialog->defaultButton());
        }
        layoutChildren(window);
        if (GkWindow* focus = window.focusChild())
            if (GkWindowPeer* fp = GkWindowPeer::of(*focus)) fp->native().setFocus();
    }

    bool createMenu(GkMenu&, GkWindow*) override {
        // A menu gets its native form when a frame shows it as its menu bar.
        return true;
    }

    GkWindow* findClient(const std::string& name) override {
        auto& list = topLevelList();
        return GkFindWindowByName(list.data(), list.size(), name);
    }

    void menuItemChanged(const GkMenuItem& item) override { showItemState(item); }
};

}  // namespace

void installRealizer() {
    // One realizer serves the whole program, so calling this repeatedly changes nothing once it is
    // installed.
    static Realizer realizer;
    if (GkCurrentRealizer() != &realizer) GkSetRealizer(&realizer);
}

// Copies all fields down without comparing, unlike fieldChanged, as a new native window knows none
// of them. Does nothing for a window without a peer.
void applyFields(GkWindow& w) {
    GkWindowPeer* peer = GkWindowPeer::of(w);
    if (!peer) return;
    GkNative& n = peer->native();
    n.setText(textOf(w));
    if (auto* list = gkCast<GkListBox>(&w)) {
        // Emptied first so that a second call does not double the entries. The selection follows
        // the entries because its indices refer to them.
        n.clearEntries();
        for (const std::string& t : list->entryTexts()) n.addEntry(t);
        if (auto* multi = gkCast<GkMultiListBox>(&w)) {
            for (int32_t i : multi->selection()) n.setSelected(i, true);
        } else {
            n.select(list->selected());
        }
    }
    if (auto* box = gkCast<GkCheckBox>(&w)) n.setChecked(box->checked() ? 1 : 0);
    if (auto* b = gkCast<GkPushButton>(&w)) n.setDefault(b->isDefault());
    // An edit box also casts to GkTextBox but gets no alignment from here.
    if (auto* t = gkCast<GkTextBox>(&w); t && !gkCast<GkEditBox>(&w)) n.setAlignment(t->alignment());
    if (auto* e = gkCast<GkEditBox>(&w)) {
        n.setTabWidth(e->tabWidth());
        n.setTextLimit(e->textLimit());
        n.setReadOnly(e->readOnly());
        if (auto* te = gkCast<GkTextEditor>(&w)) n.setEditSelection(te->selectionStart(), te->selectionEnd());
    }
    if (auto* s = gkCast<GkScrollBar>(&w)) {
        // The range goes before the position, so that the position is set within the bar's own
        // limits and not the earlier ones.
        n.setScrollRange(s->minimum(), s->maximum());
        n.setScrollSteps(s->lineStep(), s->pageStep());
        n.setScrollPosition(s->position());
    }
    // A button without a face, or whose face has no image, is left as it is. The row count passed
    // on is at least 1, so 0 rows become 1.
    if (auto* bb = gkCast<GkBitMapButton>(&w); bb && bb->face() && bb->face()->hasImage())
        qwgui::setNativeImage(&n, imageOfDib(bb->face()->image()), std::max<int>(1, bb->faceRows()));
    n.enable(w.enabled());
    // The visibility of these four kinds is not touched here; it stays as the creation style left
    // it. Other windows are shown unless the hidden field or the style bit says otherwise.
    if (n.kind() != GkNativeKind::Frame && n.kind() != GkNativeKind::Dialog && n.kind() != GkNativeKind::Popup &&
        n.kind() != GkNativeKind::MdiChild)
        n.show(!w.hidden() && !(w.style() & kStyleHidden));
}

// Collects the children's current native frames and attachments, has GkLayoutChildren work out new
// rectangles from the parent's client size, and writes back those that changed. The items stand in
// the same order as the children, so one index serves both.
void layoutChildren(GkWindow& window) {
    GkWindowPeer* peer = GkWindowPeer::of(window);
    if (!peer) return;
    const auto& kids = window.children();
    std::vector<GkLayoutItem> items(kids.size());
    bool any = false;
    for (size_t i = 0; i < kids.size(); ++i) {
        GkWindow& k = *kids[i];
        GkWindowPeer* kp = GkWindowPeer::of(k);
        if (kp) items[i].rect = kp->native().frame();
        // A child without a native window cannot be moved, so it never follows the parent. It
        // still keeps its place in the list, which the sibling numbers depend on.
        items[i].follows = k.followsParent() && kp != nullptr;
        for (int s = 0; s < 4; ++s) {
            const GkAttachment& a = k.attachment(static_cast<GkWindow::Side>(s));
            int sibling = 0;
            if (a.sibling)
                for (size_t j = 0; j < kids.size(); ++j)
                    if (kids[j].get() == a.sibling) sibling = static_cast<int>(j) + 1;
            // Siblings are numbered from 1: the child at index 2 is stored as 3. 0 means that the
            // side names no sibling or one that is not among these children.
            items[i].sides[static_cast<size_t>(s)] = {a.kind, a.offset, sibling};
            if (a.kind != 0) any = true;
        }
    }
    // Without a single attachment the children keep the frames they were given.
    if (!any) return;
    GkLayoutChildren(items, peer->native().clientWidth(), peer->native().clientHeight());
    // Children whose rectangle came out the same are skipped, which spares them a needless move.
    for (size_t i = 0; i < kids.size(); ++i)
        if (GkWindowPeer* kp = GkWindowPeer::of(*kids[i]);
            kp && items[i].follows && !(items[i].rect == kp->native().frame()))
            kp->native().setFrame(items[i].rect);
}

}  // namespace qwgui
