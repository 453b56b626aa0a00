/*
 * Shows one picture item, with a caret beside it or a selection on it, and carries out dragging,
 * keys and the edit commands. zone_ is the shared state: a mouse click sets it, paint() draws it
 * and the commands test it, while savedZone_ remembers it when the focus is away. A drag runs from
 * onMouseDown() through onMouseMove() to onMouseUp(), with an outline that must be drawn a second
 * time at the same place to vanish. takePicture() must follow a change of the item's picture,
 * because the view keeps its own kind and metafile.
 */
#include "content/QWgraphicView.h"

#include "content/QWbitMap.h"
#include "content/QWclipboard.h"
#include "content/QWqItem.h"
#include "content/QWvlInsetBox.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "resources/GkMenus.h"
#include "resources/QWprogramResources.h"

GK_DEFINE_CLASS(QWgraphicView, QWitemView)

namespace {

// The Question menu's Alignment submenu, and the alignments it offers a
// picture.
constexpr size_t kAlignMenu = 14;
constexpr int kPictureAlignments = 3;
// The mix mode that draws an outline and takes it away again.
constexpr int kNotXorPen = 10;
// A free offset.
constexpr int kFreeAlignment = 3;

}  // namespace

QWgraphicView::QWgraphicView(QWqItem& item, QWvlInsetBox* box, QWitemEditor* editor, QWqBank* bank,
                             QWquestion* question)
    : QWitemView(item, box, editor, bank, question) {
    pieceKind_ = kPiecePict;
}

QWgraphicView::~QWgraphicView() { freeMetafile(); }

bool QWgraphicView::attachToItem() {
    takePicture();
    return true;
}

void QWgraphicView::detach() {
    // A mouse move or release that comes later finds no drag and leaves the item alone.
    dragging_ = false;
    freeMetafile();
    QWitemView::detach();
}

void QWgraphicView::freeMetafile() {
    if (metafile_.metafile) qwdraw::deleteObject(metafile_.metafile);
    // The emptied record makes a second call harmless, as when detach() is followed by the
    // destructor.
    metafile_ = qwdraw::MetafilePicture{};
}

void QWgraphicView::takePicture() {
    freeMetafile();
    if (item_ == nullptr) return;
    pieceKind_ = item_->pieceKind();
    // The handle belongs to the view from here on and is deleted by freeMetafile().
    if (pieceKind_ == kPieceMetafile) metafile_ = item_->metafilePicture();
}

GkRectangle QWgraphicView::pictureFrame() const {
    if (item_ == nullptr) return {};
    int32_t width = 0, height = 0;
    item_->getDisplaySize(&width, &height);
    // The top is fixed at 0; alignment and dragging move the picture sideways through the item's
    // offset.
    return GkRectangle::fromSize(item_->offsetX(), 0, width, height);
}

void QWgraphicView::redraw() {
    if (gk::realized(*this)) gk::invalidate(*this);
}

// ---- painting ----

bool QWgraphicView::erased(const GkRectangle&) {
    return item_ != nullptr && item_->bitmap() != nullptr && item_->bitmap()->hasImage();
}

bool QWgraphicView::paint(const GkRectangle&) {
    GkPort port;
    if (!port.openOn(*this)) return false;
    const GkRectangle all = GkRectangle::fromSize(0, 0, gk::clientWidth(*this), gk::clientHeight(*this));
    // The whole client area is filled first, so nothing of an earlier picture remains around a
    // smaller or moved one, or when there is no item.
    port.fill(all, GkBrush{});
    if (item_ == nullptr) {
        port.close();
        return true;
    }
    const GkRectangle picture = pictureFrame();
    // Turns false when there is nothing to draw for the kind; the caret mark and the inversion are
    // then left out too.
    bool shown = true;
    // A picture that does not draw shows as an empty frame until replaced.
    switch (item_->pictureDamaged() ? 0 : pieceKind_) {
        // Serves a damaged picture of whatever kind as well as an item whose kind is 0.
        case 0:
            port.frame(picture);
            break;
        case kPieceGraphic:
            if (item_->bitmap() != nullptr && item_->bitmap()->hasImage())
                port.stretchBitmap(*item_->bitmap(), picture);
            else
                shown = false;
            break;
        case kPiecePict:
            port.drawPlaceholder(picture);
            break;
        case kPieceMetafile:
            // A damaged metafile draws what came before the damage.
            if (metafile_.metafile)
                (void)port.playMetafile(metafile_, picture);  // what came before the damage is drawn
            else
                shown = false;
            break;
        default:
            shown = false;
            break;
    }
    if (shown) {
        GkPen pen;
        port.setPen(pen);
        if (zone_ == kBefore) {
            port.frame(picture);
            port.line(picture.left + 1, picture.top, picture.left + 1, picture.bottom);
        } else if (zone_ == kAfter) {
            port.frame(picture);
            port.line(picture.right - 1, picture.top, picture.right - 1, picture.bottom);
        }
        // The inversion comes after the drawing, which would otherwise paint over it.
        if (zone_ == kSelected || wholeSelected_) port.invert(picture);
    }
    port.close();
    return true;
}

void QWgraphicView::invertOutline(int32_t dragX) {
    GkPort port;
    if (!port.openOn(*this)) return;
    GkRectangle moved = pictureFrame();
    // The shift is the distance from the press: pressed at x = 50 and now at 62, the outline
    // stands 12 to the right of the picture.
    moved.offset(dragX - dragStart_, 0);
    port.context()->setROP2(kNotXorPen);
    port.setPen(GkPen{});
    port.frame(moved);
    port.close();
}

// ---- mouse ----

bool QWgraphicView::onMouseDown(const GkPoint& where, int) {
    if (item_ == nullptr) return true;
    leaveWholeSelection();
    const GkRectangle picture = pictureFrame();
    // A click above or below the picture goes to the nearer side. For a picture from x = 20 to 120
    // the middle is 70, so a click below it at 69 gives kBefore and one at 70 gives kAfter.
    Zone zone = kSelected;
    if (where.x < picture.left)
        zone = kBefore;
    else if (where.x >= picture.right)
        zone = kAfter;
    else if (where.y < picture.top || where.y >= picture.bottom)
        zone = where.x < (picture.left + picture.right) / 2 ? kBefore : kAfter;
    // Both are set because onGivenFocus() copies savedZone_ into zone_, and an old value there
    // would undo this click.
    zone_ = savedZone_ = zone;
    redraw();
    gk::captureMouse(*this, true);
    dragging_ = zone == kSelected;
    // Equal values mean that no outline is on the screen; the other handlers test this before they
    // draw one away.
    dragStart_ = dragNow_ = where.x;
    if (dragging_) gk::trackMouse(*this, true);
    makeCurrent();
    return true;
}

// A double click does nothing.
bool QWgraphicView::onMouseDblClk(const GkPoint&, int) { return true; }

bool QWgraphicView::onMouseMove(const GkPoint& where, int) {
    if (!dragging_ || zone_ != kSelected || item_ == nullptr) return true;
    if (editor_ != nullptr && editor_->currentItemView() != this) return true;
    // At least kDragMargin pixels of the moved picture stay inside its
    // element; beyond that the outline stops.
    const GkRectangle picture = pictureFrame();
    // With a margin of 4, a picture 100 wide at offset 0 in an element 300 wide can move by -96 to
    // 296.
    const int32_t delta = where.x - dragStart_;
    const bool inside =
        picture.right + delta >= kDragMargin && picture.left + delta <= item_->elementWidth() - kDragMargin;
    if (!inside || where.x == dragNow_) return true;
    // The old outline is drawn away at its own place before dragNow_ changes, since its position
    // is computed from that value.
    if (dragNow_ != dragStart_) invertOutline(dragNow_);
    dragNow_ = where.x;
    if (dragNow_ != dragStart_) invertOutline(dragNow_);
    return true;
}

bool QWgraphicView::onMouseUp(const GkPoint&, int) {
    // onMouseDown() captures the mouse for all zones, so the capture is given back even when there
    // was no drag.
    gk::captureMouse(*this, false);
    gk::trackMouse(*this, false);
    if (dragging_ && item_ != nullptr && dragNow_ != dragStart_) {
        // The outline must go before setAlignment(): that changes the offset pictureFrame() starts
        // from, and the second drawing would miss the first. The item is given the distance
        // dragged, not a position.
        invertOutline(dragNow_);
        item_->setAlignment(kFreeAlignment, dragNow_ - dragStart_);
        markChanged();
        redraw();
    }
    dragging_ = false;
    if (editor_ != nullptr) editor_->enableToolButtons(false);
    return true;
}

// ---- keys ----

bool QWgraphicView::onKey(int code, int character) {
    if (editor_ == nullptr || item_ == nullptr) return true;
    if (itemKey(code, character)) return true;
    const int vk = code & kKeyCodeMask;
    // With the caret beside the picture, Delete and Backspace do not remove it; they fall to the
    // test below and end there.
    if ((vk == kVkDelete || vk == kVkBack) && zone_ == kSelected) {
        editor_->removeItem(elementIndex(), itemIndex());
        return true;
    }
    // Control characters other than Tab and Return do nothing here.
    const bool controlCharacter = (character > 0 && character < 32 && character != 9 && character != 13) ||
                                  vk == kVkDelete || vk == kVkBack || vk == kVkEscape;
    if (controlCharacter) return true;
    return editor_->handleKey(code, character);
}

// ---- focus ----

bool QWgraphicView::onGivenFocus() {
    if (item_ == nullptr) return false;
    bindEditCommands(EditUndo::Left);
    makeCurrent();
    zone_ = savedZone_;
    redraw();
    return true;
}

bool QWgraphicView::onLostFocus() {
    if (item_ == nullptr) return false;
    // Losing the focus cancels a drag: the outline is taken away and the item keeps its offset.
    if (dragging_) {
        dragging_ = false;
        if (dragNow_ != dragStart_) invertOutline(dragNow_);
    }
    // savedZone_ is left as it is, so the caret returns to its place with the focus.
    zone_ = kNoZone;
    redraw();
    return true;
}

// ---- the editor's operations ----

void QWgraphicView::updateMenus(GkMenu& menuBar) {
    GkPopupMenu* question = menuBar.popup(kMenuQuestion);
    GkPopupMenu* aligns = question != nullptr ? question->popup(kAlignMenu) : nullptr;
    if (aligns == nullptr || item_ == nullptr) return;
    for (size_t i = 0; i < aligns->entryCount(); ++i) {
        GkMenuItem* entry = aligns->item(i);
        if (entry == nullptr) continue;
        // A free offset has the value 3, beyond the three picture alignments, so it leaves all
        // entries unchecked, as a whole selection does.
        const bool on = !wholeSelected_ && static_cast<int>(i) < kPictureAlignments &&
                        static_cast<int>(i) == item_->alignment();
        if (entry->checked() != on) entry->setChecked(on);
    }
}

void QWgraphicView::setAlignment(int kind, bool batch) {
    if (item_ == nullptr) return;
    item_->setAlignment(kind, 0);
    // A batch leaves out the repaint, but the change is marked either way.
    if (!batch) redraw();
    markChanged();
}

void QWgraphicView::selectAll(bool on) {
    // Selecting the whole takes the caret away; turning the selection off does not bring it back.
    if (on) zone_ = kNoZone;
    wholeSelected_ = on;
    redraw();
}

bool QWgraphicView::copy() {
    if (item_ == nullptr) return false;
    if (editor_ != nullptr && editor_->wholeQuestionMode()) {
        editor_->copyItem();
        return true;
    }
    QWclipboard& clipboard = QWclipboard::instance();
    switch (item_->pieceKind()) {
        case kPieceMetafile: {
            qwdraw::MetafilePicture picture = item_->metafilePicture();
            if (!picture.metafile) return false;
            clipboard.putMetafile(picture);
            // The handle was obtained for this copy and ends here, so the clipboard must not
            // depend on it after putMetafile().
            qwdraw::deleteObject(picture.metafile);
            return true;
        }
        case kPiecePict:
            clipboard.putPict(item_->pict());
            return true;
        case kPieceGraphic:
            if (item_->bitmap() == nullptr || !item_->bitmap()->hasImage()) return false;
            clipboard.putBitmap(*item_->bitmap());
            return true;
        default:
            return false;
    }
}

bool QWgraphicView::cut() {
    if (item_ == nullptr) return false;
    if (editor_ != nullptr && editor_->wholeQuestionMode()) {
        editor_->cutItem();
        return true;
    }
    // A copy that fails leaves the picture in place, so a cut does not lose it.
    if (!copy()) return false;
    removePicture();
    return true;
}

void QWgraphicView::removePicture() {
    if (editor_ == nullptr || item_ == nullptr) return;
    if (editor_->wholeQuestionMode())
        editor_->deleteItem();
    else
        editor_->removeItem(elementIndex(), itemIndex());
}

bool QWgraphicView::paste() {
    if (item_ == nullptr || !canPaste()) return false;
    QWclipboard& clipboard = QWclipboard::instance();
    if (clipboard.content() != QWclipboard::kPicture) return false;
    // The old height has to be read before setPicture() replaces it. Growing from 80 to 100 gives
    // a shift of -20 and a reflow of 20.
    const int32_t before = item_->height();
    const int32_t after = item_->setPicture(nullptr, QWqItem::PictureKind::Picture, clipboard);
    // Without this, paint() would go on with the kind and metafile of the replaced picture.
    takePicture();
    if (after != before && editor_ != nullptr) {
        // The page closes up or opens from the height it was laid out with.
        item_->shift(elementIndex(), itemIndex(), before - after);
        editor_->reflowCurrent(after - before);
    }
    zone_ = savedZone_ = kAfter;
    place();
    redraw();
    markChanged();
    return true;
}
