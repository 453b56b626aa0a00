/*
 * Shows one text document in a scrolling view and turns keys, mouse and focus changes into text
 * engine calls, which the view makes through guarded so that engine errors stop there. fitToView
 * passes the view's size to the engine and lays the text out, and syncScrollBar then copies the
 * engine's limits and position to the bar, so it has to follow a change of layout or scroll. A
 * drag starts in mouseDown or mouseDblClk and finishes in endDrag; between them mouse moves and a
 * repeating timer share dragPoint_ and dragModifiers_. The view does not dispose of its document.
 */
#include "content/QWdocView.h"

#include <algorithm>

#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNative.h"
#include "platform/gui/GkTimer.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlScroll.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextEdit.h"

namespace {

constexpr int32_t kScrollLine = 16;
// How often a drag held past an edge scrolls another line.
constexpr uint32_t kEdgeScrollInterval = 50;

// Any key not listed gets the code for Down, so Home, End and the page keys must be dealt with
// before this is called, as QWdoEditKey does.
uint16_t engineCode(const vlKeyCodes& codes, QWeditKey key) {
    switch (key) {
        case QWeditKey::Back: return codes.backspace;
        case QWeditKey::Delete: return codes.forwardDelete;
        case QWeditKey::Left: return codes.left;
        case QWeditKey::Right: return codes.right;
        case QWeditKey::Up: return codes.up;
        default: return codes.down;
    }
}

// The view's key for a window key code, or false for none.
bool editKeyOf(int code, QWeditKey* key) {
    switch (code & kKeyCodeMask) {
        case kVkBack: *key = QWeditKey::Back; return true;
        case kVkDelete: *key = QWeditKey::Delete; return true;
        case kVkLeft: *key = QWeditKey::Left; return true;
        case kVkRight: *key = QWeditKey::Right; return true;
        case kVkUp: *key = QWeditKey::Up; return true;
        case kVkDown: *key = QWeditKey::Down; return true;
        case kVkHome: *key = QWeditKey::Home; return true;
        case kVkEnd: *key = QWeditKey::End; return true;
        case kVkPrior: *key = QWeditKey::PageUp; return true;
        case kVkNext: *key = QWeditKey::PageDown; return true;
        default: return false;
    }
}

// A key that types a character (a letter, digit, punctuation, or one the
// keyboard map does not name).
bool isCharacterKey(int code) {
    int vk = code & kKeyCodeMask;
    return vk == 0 || vk == kVkSpace || (vk >= kVk0 && vk < kVkA + 26) || (vk >= kVkNumpad0 && vk <= kVkDivide) ||
           vk >= kVkOemSemicolon;
}

bool typeAheadQuery(vlHandle window) {
    return gk::characterWaiting(static_cast<const qwdraw::WindowSurface*>(window));
}

// The engine's points have the vertical coordinate first: x 30, y 12 becomes {12, 30}.
vlPoint docWindowPoint(const GkPoint& p) { return vlPoint{p.y, p.x}; }

}  // namespace

// Home and PageUp both go to the start of the text, End and PageDown to its end, and of the
// modifiers only vlSelExtend counts for them. Pending typing is flushed first so that the caret
// moves in the complete text.
void QWdoEditKey(vlDocRef ref, QWeditKey key, uint16_t modifiers) {
    if (key == QWeditKey::Home || key == QWeditKey::PageUp || key == QWeditKey::End || key == QWeditKey::PageDown) {
        uint16_t verb = (key == QWeditKey::Home || key == QWeditKey::PageUp) ? vlCaretTextStart : vlCaretTextEnd;
        if (modifiers & vlSelExtend) verb |= vlCaretExtend;
        vlFlushTyping(ref);
        vlMoveCaretVerb(ref, verb, true);
        return;
    }
    uint16_t code = 0;
    {
        // The inner block releases the document before vlInsertText is given the reference.
        vlUsing<vlDoc> doc(ref);
        code = engineCode(doc->globals->codes, key);
    }
    // Arrow and deleting keys reach the engine as one typed byte, the code its own key table holds
    // for them.
    uint8_t b = uint8_t(code);
    vlInsertText(ref, &b, 1, -1, vlInsertModeTyping, modifiers, vlDrawTyping);
}

void QWtypeCharacter(vlDocRef ref, uint8_t character) {
    vlInsertText(ref, &character, 1, -1, vlInsertModeTyping, 0, vlDrawTyping);
}

void QWinstallTypeAhead() { vlSetTypeAheadQuery(typeAheadQuery); }

QWdocView::QWdocView(QWdocFit fit) : fit_(fit) { setStyle(uint16_t(style() | kVerticalScroll)); }

QWdocView::~QWdocView() {
    // The timer calls a member of this view, so it goes first. The capture is given back without
    // ending the drag in the engine, so the document is not touched here.
    edgeTimer_.reset();
    if (dragging_ || gk::hasMouseCapture(*this)) gk::captureMouse(*this, false);
}

qwdraw::WindowSurface* QWdocView::surface() const { return gk::surface(*this); }

template <typename Work>
bool QWdocView::guarded(Work&& work) {
    // Returns false both without a document and after an engine error. Work that stops early
    // leaves its captured variables as they were, which is why callers give them starting values.
    if (!doc_) return false;
    return vlCatchErrors(vlGetDocGlobals(doc_)->mem, std::forward<Work>(work)) == 0;
}

void QWdocView::setDocument(vlDocRef doc) {
    // Ends the drag in the old document, so this must run before doc_ changes and while that
    // document still exists.
    if (dragging_) endDrag(nullptr);
    doc_ = doc;
    if (!doc_) {
        gk::invalidate(*this);
        return;
    }
    QWinstallTypeAhead();
    gk::setTypeAhead(*this, true);
    // The handler is attached once, and only when the view is realized; before that, the flag
    // stays false and a later call attaches it.
    if (!scrollHandlerSet_ && gk::realized(*this)) {
        gk::onViewScroll(*this, GkScrollAxis::Vertical, [this](int position) { scrollTo(position); });
        scrollHandlerSet_ = true;
    }
    guarded([&] {
        fitToView();
        bool focused = gk::hasFocus(*this);
        vlSetHiliteState(doc_, focused ? 1 : 2, focused ? 1 : 2, false);
    });
    syncScrollBar();
    gk::invalidate(*this);
}

void QWdocView::fitToView() {
    vlUsing<vlDoc> doc(doc_);
    // At least 1 each way, so a collapsed view never gives the engine an empty rectangle.
    const int32_t width = std::max(1, gk::clientWidth(*this));
    const int32_t height = std::max(1, gk::clientHeight(*this));
    vlRect visible{0, 0, height, width};
    vlSetShapeRect(doc->visible, &visible);
    // With this fit, lines break at the view's width and the column has no bottom. A new width
    // moves the line breaks, so the whole text is marked for layout; with another fit only the
    // visible rectangle changes.
    if (fit_ == QWdocFit::ColumnOfViewWidth) {
        vlRect column{0, 0, vlUnlimited, width};
        vlSetShapeRect(doc->page, &column);
        vlRect none{0, 0, 0, 0};
        vlSetShapeRect(doc->exclusion, &none);
        vlInvalidateRange(doc.get(), 0, doc->textSize);
    }
    vlLayoutAll(doc.get());
    int32_t limitV = 0;
    vlGetScrollLimits(doc.get(), nullptr, &limitV);
    // The limit is known only after the layout above. If the text now allows 250 and the scroll
    // was 300, it drops to 250 rather than showing space past the end.
    if (doc->scroll.v > limitV) doc->scroll.v = limitV;
}

void QWdocView::syncScrollBar() {
    if (!doc_ || !gk::realized(*this)) return;
    int32_t limitV = 0, position = 0;
    guarded([&] {
        vlUsing<vlDoc> doc(doc_);
        vlGetScrollLimits(doc.get(), nullptr, &limitV);
        position = doc->scroll.v;
    });
    gk::ScrollState state;
    state.minimum = 0;
    state.maximum = std::max(0, limitV);
    state.line = kScrollLine;
    state.page = std::max(1, gk::clientHeight(*this));
    // std::clamp needs a low bound no greater than the high one, which the floor of 0 on maximum
    // ensures.
    state.position = std::clamp(position, 0, state.maximum);
    state.shown = true;
    gk::setViewScroll(*this, GkScrollAxis::Vertical, state);
}

void QWdocView::scrollTo(int32_t position) {
    guarded([&] {
        vlUsing<vlDoc> doc(doc_);
        // The engine takes the distance as current minus wanted: going from 100 to 160 passes -60.
        // Syncing afterwards shows the position the engine really reached.
        int32_t h = 0, v = doc->scroll.v - std::max(0, position);
        vlScrollByAmount(doc.get(), &h, &v, false, false, true, vlDrawTyping);
    });
    syncScrollBar();
}

// Flushes pending typing first, as it can still move the caret, then scrolls just far enough. In a
// view 200 high a caret bottom at 230 gives a delta of 30, and a caret top at -12 gives -12.
void QWdocView::revealCaret() {
    const int32_t height = gk::clientHeight(*this);
    int32_t delta = 0;
    guarded([&] {
        vlFlushTyping(doc_);
        int32_t lo = 0, hi = 0, moving = 0;
        vlGetSelection(doc_, &lo, &hi);
        {
            vlUsing<vlDoc> doc(doc_);
            // With a selection, the end to follow is the one away from the anchor: anchor 5 in a
            // selection from 5 to 12 gives 12.
            moving = doc->selectCount == 0 ? vlInsertionOffset(doc.get()) : (doc->anchorOffset == lo ? hi : lo);
        }
        vlRect caret{};
        vlGetCaretRect(doc_, moving, &caret);
        if (caret.bottom > height) delta = caret.bottom - height;
        // Tested last so that the top wins when the caret is taller than the view.
        if (caret.top < 0) delta = caret.top;
    });
    if (delta != 0) {
        int32_t now = 0;
        guarded([&] {
            vlUsing<vlDoc> doc(doc_);
            now = doc->scroll.v;
        });
        scrollTo(now + delta);
    } else {
        // Even without scrolling, typing may have changed the length of the text, so the bar is
        // still updated.
        syncScrollBar();
    }
}

bool QWdocView::key(int code, int character) {
    if (!doc_) return false;
    const bool command = (code & (kKeyControl | kKeyAlt)) != 0;
    QWeditKey edit;
    // Editing keys are tried before the command test, so Control with an arrow moves by words here
    // while other Control combinations are left unhandled. Alt refuses both kinds.
    if (editKeyOf(code, &edit)) {
        uint16_t modifiers = 0;
        if (code & kKeyShift) modifiers |= vlSelExtend;
        if (code & kKeyControl) modifiers |= vlSelWordSteps;
        if (code & kKeyAlt) return false;
        guarded([&] { QWdoEditKey(doc_, edit, modifiers); });
        revealCaret();
        return true;
    }
    if (command) return false;
    const int vk = code & kKeyCodeMask;
    uint8_t typed = 0;
    if (vk == kVkReturn) {
        typed = 13;
    } else if (vk == kVkTab) {
        typed = 9;
    } else if (character >= 32 && character <= 255) {
        typed = uint8_t(character);
    } else if (isCharacterKey(code)) {
        // A character the stored text cannot hold is dropped.
        return true;
    } else {
        return false;
    }
    guarded([&] { QWtypeCharacter(doc_, typed); });
    // While more characters wait, the caret is not revealed, since revealCaret would flush the
    // typing for each of them; the last key of a burst does it.
    if (!gk::characterWaiting(surface())) revealCaret();
    return true;
}

bool QWdocView::mouseDown(const GkPoint& where, int modifiers) {
    if (!doc_) return false;
    // A drag whose button release never arrived is finished first, so the engine gets its
    // vlMouseUp before a new vlMouseDown.
    if (dragging_) endDrag(&where);
    dragModifiers_ = (modifiers & kMouseShift) ? uint16_t(vlSelExtend) : uint16_t(0);
    dragPoint_ = where;
    // The drag counts as started only if the engine raised no error. The capture keeps moves and
    // the release coming when the pointer leaves the view.
    if (guarded([&] { vlDragSelect(doc_, docWindowPoint(where), vlMouseDown, dragModifiers_, 0, 1); })) {
        dragging_ = true;
        gk::captureMouse(*this, true);
    }
    return true;
}

bool QWdocView::mouseDblClk(const GkPoint& where, int modifiers) {
    if (!doc_) return false;
    if (dragging_) endDrag(&where);
    // A double click selects by words, and the drag that follows keeps to them.
    dragModifiers_ = uint16_t(((modifiers & kMouseShift) ? vlSelExtend : 0) | vlSelWords);
    dragPoint_ = where;
    if (guarded([&] { vlDragSelect(doc_, docWindowPoint(where), vlMouseDown, dragModifiers_, 0, 1); })) {
        dragging_ = true;
        gk::captureMouse(*this, true);
    }
    return true;
}

bool QWdocView::mouseMove(const GkPoint& where, int modifiers) {
    if (!doc_ || !dragging_) return false;
    dragPoint_ = where;
    // Shift is read afresh on each move, while the word bit set by a double click lasts for the
    // whole drag.
    dragModifiers_ = uint16_t(((modifiers & kMouseShift) ? vlSelExtend : 0) | (dragModifiers_ & vlSelWords));
    dragPastEdge();
    return true;
}

// Runs from mouseMove and from the timer, which has no point of its own and so reuses the last
// dragPoint_.
void QWdocView::dragPastEdge() {
    if (!doc_ || !dragging_) return;
    // With a height of 200, y -3 gives 1, y 199 gives 0 and y 200 gives -1.
    const int32_t height = gk::clientHeight(*this);
    // Past the top or bottom edge the text scrolls a line toward the pointer.
    int16_t verb = dragPoint_.y < 0 ? 1 : dragPoint_.y >= height ? -1 : 0;
    // Scrolling comes before the selection, so that the unchanged pointer position now falls on
    // newly shown text and the selection grows.
    guarded([&] {
        if (verb != 0) vlScrollBy(doc_, 0, verb, vlDrawTyping);
        vlDragSelect(doc_, docWindowPoint(dragPoint_), vlMouseDrag, dragModifiers_, 0, 0);
    });
    if (verb == 0) {
        edgeTimer_.reset();
        return;
    }
    syncScrollBar();
    // A running timer is kept, so further moves past the edge do not restart its interval.
    if (!edgeTimer_)
        edgeTimer_ =
            std::make_unique<GkTimer>(kEdgeScrollInterval, this, &QWdocView::dragPastEdge, GkTimer::Fires::Repeatedly);
}

bool QWdocView::mouseUp(const GkPoint& where, int modifiers) {
    if (!dragging_) return doc_ != nullptr;
    dragModifiers_ = uint16_t(((modifiers & kMouseShift) ? vlSelExtend : 0) | (dragModifiers_ & vlSelWords));
    endDrag(&where);
    return true;
}

void QWdocView::endDrag(const GkPoint* where) {
    // The capture goes first: whatever the engine does, the program's input
    // is never left held by this view.
    dragging_ = false;
    edgeTimer_.reset();
    gk::captureMouse(*this, false);
    guarded([&] {
        vlPoint p{0, 0};
        if (where) {
            p = docWindowPoint(*where);
        } else {
            // No point: the drag ends where the selection's moving end is.
            vlRect caret{};
            int32_t lo = 0, hi = 0;
            vlGetSelection(doc_, &lo, &hi);
            vlGetCaretRect(doc_, hi, &caret);
            // One unit below the caret's top puts the point inside its line instead of on the
            // border with the line above.
            p = vlPoint{caret.top + 1, caret.left};
        }
        vlDragSelect(doc_, p, vlMouseUp, dragModifiers_, 0, 1);
    });
}

bool QWdocView::givenFocus() {
    if (!doc_) return false;
    guarded([&] { vlSetHiliteState(doc_, 1, 1, true); });
    return true;
}

bool QWdocView::lostFocus() {
    // Comes before the document test, so the capture is released even when no document is set.
    if (dragging_) endDrag(nullptr);
    if (!doc_) return false;
    guarded([&] {
        // Typing still held back goes into the text before the selection changes to its unfocused
        // look.
        vlFlushTyping(doc_);
        vlSetHiliteState(doc_, 2, 2, true);
    });
    return true;
}

bool QWdocView::paint(const GkRectangle&) {
    if (!doc_) return false;
    guarded([&] { vlDisplay(doc_, nullptr, nullptr, nullptr, nullptr, vlDrawDirect); });
    return true;
}

bool QWdocView::resized() {
    if (!doc_) return false;
    // A new size can change both line breaks and scroll limits, so the layout comes before the
    // scroll bar update and the repaint.
    guarded([&] { fitToView(); });
    syncScrollBar();
    gk::invalidate(*this);
    return true;
}
