// A rich-text document shown in a view the user edits.  The view's window
// events reach the engine: typed characters and the editing keys, mouse
// selection (click, shift-click, double-click for words, dragging, which
// scrolls when it passes the view's top or bottom edge), the focus (the
// selection shows while the view has it) and painting.  Its vertical
// scroll bar follows the text.  The program's editors place one in their
// windows; the view does not own the document, which must be made on the
// view's surface (vlNewDoc with surface()) once the view is realized.
#pragma once

#include <cstdint>
#include <memory>

#include "resources/GkViews.h"
#include "resources/GkWindowEvents.h"
#include "richtext/core/vlDoc.h"

class GkTimer;
namespace qwdraw {
class WindowSurface;
}

// The editing keys of the program's text views.  Home and Page Up put the
// caret at the text start, End and Page Down at its end.
enum class QWeditKey { Back, Delete, Left, Right, Up, Down, Home, End, PageUp, PageDown };

// Performs an editing key on the document as the views do; the modifiers
// are vlSelExtend (Shift) and vlSelWordSteps (Ctrl).
void QWdoEditKey(vlDocRef doc, QWeditKey key, uint16_t modifiers);
// Types one Windows-1252 character as the views do (13 ends a paragraph,
// 9 is a tab).
void QWtypeCharacter(vlDocRef doc, uint8_t character);
// Lets the engine ask the window system whether more typing waits for a
// document's window (the views turn type-ahead on for their windows).
void QWinstallTypeAhead();

// How the view lays the document out when its size changes.
enum class QWdocFit { Keep, ColumnOfViewWidth };

class QWdocView : public GkView, public GkWindowEvents {
public:
    explicit QWdocView(QWdocFit fit = QWdocFit::ColumnOfViewWidth);
    ~QWdocView() override;
    QWdocView(const QWdocView&) = delete;
    QWdocView& operator=(const QWdocView&) = delete;

    // The window surface documents shown here are made on (null before the
    // view is realized).
    qwdraw::WindowSurface* surface() const;
    // Shows the document (null: none); it must stay alive until replaced.
    void setDocument(vlDocRef doc);
    vlDocRef document() const { return doc_; }
    // Scrolls the text to that vertical position (document units), within
    // its limits, and keeps the scroll bar in step.
    void scrollTo(int32_t position);
    // True while a mouse selection is being dragged.
    bool dragging() const { return dragging_; }

    bool mouseDown(const GkPoint& where, int modifiers) override;
    bool mouseDblClk(const GkPoint& where, int modifiers) override;
    bool mouseMove(const GkPoint& where, int modifiers) override;
    bool mouseUp(const GkPoint& where, int modifiers) override;
    bool key(int code, int character) override;
    bool givenFocus() override;
    bool lostFocus() override;
    bool paint(const GkRectangle& area) override;
    bool resized() override;

private:
    void fitToView();
    void syncScrollBar();
    // Scrolls so that the caret (or the selection's moving end) shows.
    void revealCaret();
    // While a drag's pointer stays past the top or bottom edge the text
    // scrolls a line at a time toward it, and the selection follows.
    void dragPastEdge();
    // Ends a drag: the engine's mouse-up and the capture's release, the
    // release whatever happens.
    void endDrag(const GkPoint* where);
    // Runs engine work with its errors caught; false when one was raised.
    template <typename Work>
    bool guarded(Work&& work);

    QWdocFit fit_;
    vlDocRef doc_ = nullptr;
    bool dragging_ = false;
    uint16_t dragModifiers_ = 0;
    GkPoint dragPoint_{0, 0};
    std::unique_ptr<GkTimer> edgeTimer_;
    bool scrollHandlerSet_ = false;
};
