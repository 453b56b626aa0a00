// The program's single-line edit field.  Layouts store their edit lines as
// this class (with the record of GkEditLine), so the dialog learns which of
// its fields last had the focus.
#pragma once

#include "resources/GkTextControls.h"

// The field learns of its focus through the GUI layer's window events; the
// class itself is data that the resource tools read without that layer.
#if __has_include("platform/gui/GkWindowEvents.h")
#include "platform/gui/GkWindowEvents.h"
#define QW_EDIT_LINE_EVENTS 1
#endif

class QWEditLine;

// Told by an edit field when it receives the focus (the dialog base).
class QWeditFieldOwner {
public:
    virtual ~QWeditFieldOwner() = default;
    virtual void editFieldFocused(QWEditLine* field) = 0;
};

class QWEditLine : public GkEditLine
#ifdef QW_EDIT_LINE_EVENTS
    , public GkWindowEvents
#endif
{
    GK_CLASS(QWEditLine)
public:
    // A bordered field.
    QWEditLine();

    // The field got the focus: its nearest window that owns edit fields
    // learns of it.  Returns false so the library goes on handling the focus.
    bool noteFocus();
#ifdef QW_EDIT_LINE_EVENTS
    bool givenFocus() override { return noteFocus(); }
#endif
};
