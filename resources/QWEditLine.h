// The program's single-line edit field.  Layouts store their edit lines as
// this class (with the record of GkEditLine), so the dialog learns which of
// its fields last had the focus.
#pragma once

#include "resources/GkTextControls.h"

// The field learns of its focus through the window events that the GUI layer
// delivers; the interface lives with the records, so the resource tools read
// the class without the GUI.
#include "resources/GkWindowEvents.h"

class QWEditLine;

// Told by an edit field when it receives the focus (the dialog base).
class QWeditFieldOwner {
public:
    virtual ~QWeditFieldOwner() = default;
    virtual void editFieldFocused(QWEditLine* field) = 0;
};

class QWEditLine : public GkEditLine, public GkWindowEvents {
    GK_CLASS(QWEditLine)
public:
    // A bordered field.
    QWEditLine();

    // The field got the focus: its nearest window that owns edit fields
    // learns of it.  Returns false so the library goes on handling the focus.
    bool noteFocus();
    bool givenFocus() override { return noteFocus(); }
};
