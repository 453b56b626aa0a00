/*
 * Registers the library's classes, the program's edit line and three named callbacks during static
 * initialization. A static object runs GkRegisterLibraryClasses, which asks each class for its
 * record; the first request constructs and registers it and later ones just return it, so the
 * function may be called repeatedly.
 */
#include "resources/GkLibraryClasses.h"

#include "resources/GkBitMap.h"
#include "resources/GkButtons.h"
#include "resources/GkContainers.h"
#include "resources/GkGroups.h"
#include "resources/GkListBoxes.h"
#include "resources/GkMenus.h"
#include "resources/GkMiscControls.h"
#include "resources/GkNamedCallback.h"
#include "resources/GkTextControls.h"
#include "resources/GkValues.h"
#include "resources/GkViews.h"
#include "resources/QWEditLine.h"

// A base registers first even when a derived class is asked for earlier, because the arguments for
// a record include the record of its base: asking for GkPushButton brings in GkButton, then
// GkControl and so on up.
void GkRegisterLibraryClasses() {
    // Each record registers on first use, bases before the classes derived
    // from them; this order is the registry's order.
    GkString::staticClass();
    GkBool::staticClass();
    GkLocation::staticClass();
    GkFrame::staticClass();
    GkFontInfo::staticClass();
    GkBrushInfo::staticClass();
    GkPenInfo::staticClass();
    GkContainer::staticClass();
    GkIntegerSet::staticClass();
    GkPointArray::staticClass();
    GkObjArray::staticClass();
    GkOrdCollect::staticClass();
    GkSet::staticClass();
    GkIterator::staticClass();
    GkAssoc::staticClass();
    GkIntAssoc::staticClass();
    GkDisplay::staticClass();
    GkBitMap::staticClass();
    GkWindow::staticClass();
    GkView::staticClass();
    GkPopupWindow::staticClass();
    GkDialog::staticClass();
    GkBitMapView::staticClass();
    GkControl::staticClass();
    GkButton::staticClass();
    GkPushButton::staticClass();
    GkCheckBox::staticClass();
    GkRadioButton::staticClass();
    GkTriState::staticClass();
    GkIconButton::staticClass();
    GkBitMapButton::staticClass();
    GkGroup::staticClass();
    GkButtonGroup::staticClass();
    GkInclusiveGroup::staticClass();
    GkExclusiveGroup::staticClass();
    GkListBox::staticClass();
    GkComboBox::staticClass();
    GkMultiListBox::staticClass();
    GkTextBox::staticClass();
    GkEditBox::staticClass();
    GkEditLine::staticClass();
    GkTextEditor::staticClass();
    GkScrollBar::staticClass();
    GkSash::staticClass();
    GkShadeControl::staticClass();
    GkUserControl::staticClass();
    GkMenu::staticClass();
    GkPopupMenu::staticClass();
    GkMenuItem::staticClass();
    // The program's edit line: the layouts store theirs as this class.
    QWEditLine::staticClass();
}

namespace {

// Objects at namespace scope in one source file are constructed from top to bottom, so the classes
// are registered before the callbacks below are built.
struct Registration {
    Registration() { GkRegisterLibraryClasses(); }
} gRegistration;

const GkNamedCallback gOkPressed("GkDialog", "okPressed", GkMember(&GkDialog::okPressed));
const GkNamedCallback gCancelPressed("GkDialog", "cancelPressed", GkMember(&GkDialog::cancelPressed));
// Receives the clicked button and not an index; clicked works the index out itself and passes it
// to the group callback.
const GkNamedCallback gGroupClicked("GkInclusiveGroup", "clicked", GkMember(&GkInclusiveGroup::clicked));

}  // namespace
