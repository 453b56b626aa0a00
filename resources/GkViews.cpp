/*
 * Moves views, popup windows, dialogs and bitmap views through their records. Each transfer runs
 * its base class first and then its own fields, so the call order is the record layout. A dialog's
 * default button travels as an index and becomes a pointer only in recordRead, once the children
 * exist.
 */
#include "resources/GkViews.h"

#include "resources/GkButtons.h"
#include "resources/GkRecordIO.h"

GK_DEFINE_CLASS(GkView, GkWindow)
GK_DEFINE_CLASS(GkPopupWindow, GkView)
GK_DEFINE_CLASS(GkDialog, GkPopupWindow)
GK_DEFINE_CLASS(GkBitMapView, GkView)

const std::string& GkView::title() const {
    return gkTextOf(title_);
}

void GkView::transfer(GkRecordIO& io) {
    GkWindow::transfer(io);
    io.version(0);
    io.object("title", title_, GkStored::Inline);
    std::unique_ptr<GkObject> unused;  // always written as no object
    io.object(nullptr, unused, nullptr, GkStored::Inline);
}

void GkPopupWindow::transfer(GkRecordIO& io) {
    GkView::transfer(io);
    // Adds no fields, yet the version call keeps this class's place in the record.
    io.version(0);
}

void GkDialog::transfer(GkRecordIO& io) {
    GkPopupWindow::transfer(io);
    io.version(0);
    io.object("ownedObject", owned_, GkStored::Inline);
    // Stored 1-based among the archived children: the third gives 2 + 1 = 3, and no button gives
    // -1 + 1 = 0.
    int32_t index = io.reading() ? 0 : archivedIndex(defaultButton_) + 1;
    io.i32("defaultButton", index);
    if (io.reading()) pendingDefault_ = index;
}

void GkDialog::recordRead() {
    GkPopupWindow::recordRead();
    // An index beyond the children, or of a child that is no push button,
    // selects none.
    defaultButton_ = pendingDefault_ > 0 ? gkCast<GkPushButton>(archivedChild(pendingDefault_ - 1)) : nullptr;
    pendingDefault_ = 0;
}

void GkDialog::aboutToRealize() {
    if (!hasName()) setName("TheDialog");
}

void GkDialog::forgetChild(GkWindow* child) {
    // Cleared before the base class drops its own references, so no pointer to the departing child
    // stays behind.
    if (defaultButton_ == child) defaultButton_ = nullptr;
    GkPopupWindow::forgetChild(child);
}

void GkDialog::endModal(int outcome) {
    // Recorded before the peer is told, and kept even when there is no native dialog.
    outcome_ = outcome;
    if (peer()) peer()->endModal(outcome);
}

bool GkDialog::okPressed(GkObject*) {
    endModal(1);
    return true;
}

bool GkDialog::cancelPressed(GkObject*) {
    endModal(0);
    return true;
}

void GkBitMapView::transfer(GkRecordIO& io) {
    GkView::transfer(io);
    io.i32("scrollX", scrollX_);
    io.i32("scrollY", scrollY_);
}
