/*
 * Gives concrete dialogs their loading, wiring, modal run and field checks. A derived constructor
 * loads the layout, sets up its own controls and then calls markLoaded; until then run returns 0.
 * The numeric and text checks read the control into scratch_, then either store the value or show
 * a message and return the focus to the field. waiting_ records that the wait cursor is up, so
 * that either loading or the destructor puts the arrow back.
 */
#include "dialogs/QWDialog.h"

#include <algorithm>
#include <cstring>

#include "platform/gui/GkLive.h"
#include "platform/gui/GkMouseCursor.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/GkListBoxes.h"
#include "resources/GkNamedCallback.h"
#include "resources/GkRscArchiver.h"
#include "resources/QWfieldText.h"
#include "resources/QWmessage.h"
#include "resources/QWpageMetrics.h"
#include "resources/QWprogramResources.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "dialogs/QWappContext.h"

GK_DEFINE_CLASS(QWDialog, GkDialog)

namespace {

// Accepts null, so the result of a name lookup can be passed straight in.
template <class T>
T* as(GkWindow* w) {
    return w ? gkCast<T>(w) : nullptr;
}

}  // namespace

QWDialog::QWDialog(QWappContext* context) : app_(context) {
    GkMouseCursor::showWait();
    waiting_ = true;
}

QWDialog::QWDialog() = default;

QWDialog::~QWDialog() {
    // Covers a dialog that is destroyed without a layout load having been tried; after a load,
    // waiting_ is already false.
    if (waiting_) GkMouseCursor::showArrow();
}

bool QWDialog::loadLayoutByName(const std::string& name, GkWindow* parent) {
    bool loaded = false;
    gk::start();  // a dialog's layout is read to become real windows
    GkRscArchiver ar;
    if (openResourceFile(ar, GkArchiver::kRead)) {
        loaded = ar.readResource(name, *this, &GkDialog::staticClass(), parent, GkRealize::kYes);
        // Bitmap buttons wear faces kept in the file by name.
        if (loaded) gk::loadChildResources(*this, ar);
        ar.close();
    }
    // A resource file that does not open and a layout that cannot be read from it end here alike,
    // with the same message.
    if (!loaded) {
        QWshowMessage(kMsgResourceFileMissing, {}, QWbuttons::Ok, QWicon::Stop);
        GkMouseCursor::showArrow();
        waiting_ = false;
        return false;
    }
    place();
    unsigned face = gk::buttonFaceColor();
    gk::setBackground(*this, face);
    // Direct children only: controls nested deeper keep the font and background they were loaded
    // with. Groups take the dialog's own face colour so that they blend into it.
    for (const auto& child : children()) {
        if (child->isa(GkEditLine::staticClass()) || child->isa(GkPushButton::staticClass()))
            gk::setFont(*child, fieldFont_);
        if (child->isa(GkGroup::staticClass())) gk::setBackground(*child, face);
    }
    GkMouseCursor::showArrow();
    waiting_ = false;
    // The order matters: bindOkCancel gives the named buttons a client, and
    // bindStoredDialogCallbacks then leaves buttons that have one alone.
    bindOkCancel();
    bindStoredDialogCallbacks(*this);
    return true;
}

bool QWDialog::loadLayout(int group, int index, GkWindow* parent) {
    return loadLayoutByName(std::string(QWgetString(group, index)), parent);
}

void QWDialog::place() {
    GkRectangle outer = gk::frame(*this);
    int W = 0, H = 0, X = 0, Y = 0;
    GkScreen::workArea(W, H, &X, &Y);
    // Centred across the work area, with a quarter of the spare height above. A 400 by 300 dialog
    // in a 1280 by 1000 area at (0, 0) goes to (440, 175); X and Y shift it when the area starts
    // elsewhere.
    gk::move(*this, (W - outer.width()) / 2 + X, (H - outer.height()) / 4 + Y);
}

void QWDialog::bindOkCancel() {
    if (auto* ok = as<GkPushButton>(findChildByName("ButtonOK"))) {
        ok->clickCallback().set(GkMember(&GkDialog::okPressed));
        ok->setClient(this);
    }
    if (auto* cancel = as<GkPushButton>(findChildByName("ButtonCancel"))) {
        cancel->clickCallback().set(GkMember(&GkDialog::cancelPressed));
        cancel->setClient(this);
    }
}

void QWDialog::bindClick(GkButton* button, const GkMember& handler) {
    if (!button) return;
    button->setClient(this);
    button->clickCallback().set(handler);
}

void QWDialog::bindChoice(GkListBox* list, const GkMember& handler) {
    if (!list) return;
    list->setClient(this);
    list->setPassesList(false);
    list->selectCallback().set(handler);
}

// Walks the whole tree below the window, so buttons inside groups are reached too. A button that
// already has a client keeps it, and callbacks naming other classes are left untouched.
void QWDialog::bindStoredDialogCallbacks(GkWindow& window) {
    for (const auto& child : window.children()) {
        if (auto* b = gkCast<GkButton>(child.get()); b && !b->client()) {
            GkCallback& cb = b->clickCallback();
            if (cb.className == "GkDialog" || cb.className == "QWDialog") {
                // The layout stores the handler as class and method names; the member is looked up
                // once and kept in the callback. If the lookup finds nothing, the button stays
                // without a client.
                if (!cb.member) cb.member = GkCallbackList::instance().findMember(cb.className, cb.methodName);
                if (cb.member) b->setClient(this);
            }
        }
        bindStoredDialogCallbacks(*child);
    }
}

int QWDialog::run() {
    if (!loaded_) return 0;
    return gk::runModal(*this);
}

GkWindow* QWDialog::findChild(int group, int index) const {
    return findChildByName(QWgetString(group, index));
}

std::string QWDialog::controlText(const GkWindow* control) {
    return control ? gk::text(*control) : std::string();
}

// ---- checks ----

void QWDialog::badNumber(GkWindow* control, const std::string& min, const std::string& max, const std::string& text) {
    QWshowMessage(kMsgValueOutOfRange, {min, max, text}, QWbuttons::Ok, QWicon::Stop);
    // Selecting comes after the message, so that the focus ends up in the field to be corrected.
    selectField(control, 0, 99);
}

bool QWDialog::checkThousandths(GkWindow* control, int32_t& out, int32_t min, int32_t max, int decimals) {
    scratch_ = controlText(control);
    int32_t v = 0;
    // Limits and result are in thousandths: with min 250 and max 8500, an entry of 1.5 becomes
    // 1500 and passes. The decimals limit applies to the entry, while the limits in the message
    // are formatted with 3.
    if (QWparseThousandths(scratch_, max, decimals, v) && v >= min && v <= max) {
        out = v;
        return true;
    }
    std::string low = min == 0 ? "0" : QWformatThousandths(min, 3);
    badNumber(control, low, QWformatThousandths(max, 3), scratch_);
    return false;
}

bool QWDialog::checkThousandthsShort(GkWindow* control, int16_t& out, int32_t min, int32_t max) {
    int32_t v = 0;
    if (!checkThousandths(control, v, min, max, 3)) return false;
    // With a max of 50000, an entry of 40 parses to 40000 and passes the first check, but exceeds
    // 32767 and is refused here instead of being cut off by the cast.
    if (v < INT16_MIN || v > INT16_MAX) {  // a range wider than a stored length
        badNumber(control, QWformatThousandths(min, 3), QWformatThousandths(max, 3), controlText(control));
        return false;
    }
    out = static_cast<int16_t>(v);
    return true;
}

bool QWDialog::checkShortRange(GkWindow* control, int16_t& out, int32_t min, int32_t max) {
    scratch_ = controlText(control);
    int16_t v = 0;
    if (parseShort(scratch_, v) && v >= min && v <= max) {
        out = v;
        return true;
    }
    badNumber(control, std::to_string(min), std::to_string(max), scratch_);
    return false;
}

bool QWDialog::checkTextLength(GkWindow* control, int max, std::string& out) {
    scratch_ = controlText(control);
    // The signed comparison matters for a negative max: it refuses even an empty text, where an
    // unsigned one would let any length through.
    if (static_cast<int64_t>(scratch_.size()) > max) {
        QWshowMessage(kMsgFieldTooLong, {std::to_string(scratch_.size()), std::to_string(max)}, QWbuttons::Ok,
                      QWicon::Stop);
        selectField(control, max, 256);
        return false;
    }
    if (scratch_ != out) out = scratch_;
    return true;
}

bool QWDialog::checkTextLength(GkWindow* control, int max, std::span<char> out) {
    // A field without room for the NUL is refused without a message.
    if (out.empty()) return false;
    // The field's own size bounds the text too, with its NUL.
    int fits = static_cast<int>(std::min<size_t>(out.size() - 1, static_cast<size_t>(std::max(max, 0))));
    // strnlen stops at the end of the field, so contents without a NUL are still read within
    // bounds.
    std::string current(out.data(), ::strnlen(out.data(), out.size()));
    if (!checkTextLength(control, fits, current)) return false;
    // After a successful check current equals the control's text, at most fits bytes long. A
    // 16-byte field with max 20 has fits 15, which leaves the last byte for the NUL.
    std::memcpy(out.data(), current.data(), current.size());
    out[current.size()] = '\0';
    return true;
}

void QWDialog::selectField(GkWindow* control, int first, int last) {
    if (!control) return;
    // Text can be selected only in an edit box; another kind of control just receives the focus.
    if (auto* edit = gkCast<GkEditBox>(control)) {
        gk::selectText(*edit, first, last);
        gk::scrollCaretIntoView(*edit);
    }
    gk::setFocus(*control);
}

// ---- helpers ----

void QWDialog::setControlDisabled(GkWindow* control, bool disabled) {
    if (control) gk::enable(*control, !disabled);
}

void QWDialog::setGroupItemDisabled(GkGroup* group, bool disabled, int index) {
    if (!group || index < 0 || static_cast<size_t>(index) >= group->members().size()) return;
    setControlDisabled(group->members()[static_cast<size_t>(index)], disabled);
}

void QWDialog::fitListHeight(GkListBox* box) {
    if (!box) return;
    // One row more than the entries, kept between 4 and 12. Six entries with characters 13 high
    // give 7 rows of 16, or 112 pixels; an empty list still gets 4 rows.
    int rows = std::clamp(gk::entryCount(*box) + 1, 4, 12);
    int rowHeight = gk::characterHeight(*box) + 3;
    GkRectangle r = gk::frame(*box);
    gk::resize(*box, r.width(), rows * rowHeight);
}

GkComboBox* QWDialog::fillComboBox(int group, int index, int first, int last) {
    auto* box = as<GkComboBox>(findChild(group, index));
    if (!box) return nullptr;
    // last is included. The entries come from the same string group that holds the box's name, and
    // the height is fitted afterwards because it depends on their count.
    for (int i = first; i <= last; ++i) gk::addEntry(*box, QWgetString(group, i));
    fitListHeight(box);
    return box;
}

GkTextBox* QWDialog::findTextBox(const std::string& name) {
    auto* box = as<GkTextBox>(findChildByName(name));
    if (box) gk::setFont(*box, textBoxFont_);
    return box;
}

void QWDialog::layoutChanged() {
    if (app_) app_->layoutChanged();
}

// ---- events ----

bool QWDialog::givenFocus() {
    if (!gk::visible(*this)) return false;
    // Focus returns to the edit field that last reported it through editFieldFocused, as long as
    // that is visible; otherwise the first suitable child gets it.
    if (currentEdit_ && gk::visible(*currentEdit_)) {
        gk::setFocus(*currentEdit_);
        return true;
    }
    for (const auto& child : children()) {
        if (child->isa(GkPopupWindow::staticClass()) || !child->enabled() || !gk::visible(*child)) continue;
        // Text boxes are controls as well, so they have to be excluded by name.
        bool takesFocus = child->isa(GkEditBox::staticClass()) ||
                          (child->isa(GkControl::staticClass()) && !child->isa(GkTextBox::staticClass()));
        if (takesFocus) {
            gk::setFocus(*child);
            return true;
        }
    }
    return false;
}

void QWDialog::editFieldFocused(QWEditLine* field) {
    currentEdit_ = field;
}
