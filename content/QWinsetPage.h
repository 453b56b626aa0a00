// What a question shown in an editor needs of the page it sits on (the
// editor's inset box, which hosts the item views as child windows and
// scrolls them), and what the item views need of the editor window they
// work for.  The editors implement the second; the inset box the first.  A
// question that is printed, drawn into a picture or written out has neither.
#pragma once

#include <cstdint>

#include "resources/GkRectangle.h"
#include "richtext/core/vlDoc.h"

// What loadItem loads besides an item's number (1 up).
enum QWloadItem : int {
    kLoadFirst = 0,
    kLoadLast = -1,
    kLoadRelayout = -2,  // the shown item laid out again
    kLoadReload = -3,    // the shown item read from the bank again
    // The question and figure editors read their items again without taking
    // the focus; the header editors lay theirs out again.
    kLoadReloadKeepFocus = -4,
    kLoadReloadFromStore = -5,  // as kLoadReload, after the test stored a header
    kLoadReloadAndSelectTile = -6,  // read again, and the grid's tile follows
};

class GkMenu;
class GkMouseCursor;
class GkWindow;
class QWitemView;
class QWqItem;

// The editor's inset box, as the question and its items reach it.
class QWinsetPage {
public:
    virtual ~QWinsetPage() = default;
    virtual int32_t scrollX() const = 0;
    virtual int32_t scrollY() const = 0;
    // Marks an area of the box (its own coordinates, already scrolled) for
    // painting again.
    virtual void invalidate(const GkRectangle& area) = 0;
    // Makes the view the item is shown and edited in, a child window of the
    // page (a text view makes the document the item then holds); null when
    // the item's kind has no view.
    virtual QWitemView* makeItemView(QWqItem& item) = 0;
    // Takes an item's view off the page.  It is destroyed at once or, while
    // an item view's event handler runs, once that handler has returned.
    virtual void disposeItemView(QWitemView* view) = 0;
};

// The editor window, as its item views reach it: the editor keeps the
// current item view and whole-question mode, reflows and scrolls the page,
// moves between fields and items, and answers for the whole item.
class QWitemEditor {
public:
    virtual ~QWitemEditor() = default;

    // ---- editor state ----
    // The view that has the caret and takes the editing commands; null for
    // none.
    virtual QWitemView* currentItemView() const = 0;
    // Makes the view the current one (a null view is ignored).
    virtual void setCurrentItemView(QWitemView* view) = 0;
    // A view left the page with its item: the editor forgets it.
    virtual void itemViewGone(QWitemView* view) = 0;
    // Whole-question mode: Select All over the page, in which formatting
    // acts on every text item and keys act on the whole item.
    virtual bool wholeQuestionMode() const = 0;
    virtual void setWholeQuestionMode(bool on) = 0;

    // ---- the page ----
    // The current item's height changed by delta: the page reflows below it
    // and the scroll ranges follow.
    virtual void reflowCurrent(int32_t delta) = 0;
    // How far the caret of the current item's document lies outside the
    // page's visible area, in pixels (0, 0 when it shows).
    virtual void scrollDelta(vlDocRef doc, int32_t& dx, int32_t& dy) = 0;
    // Tab between fields: the next (previous) element's first item becomes
    // current.
    virtual void nextField(bool backwards) = 0;
    // Takes item (element, item) off the page: the page closes up and the
    // nearest earlier item of the element becomes current.  Called from the
    // item's own view, whose destruction waits until its handler returns.
    virtual void removeItem(int element, int item) = 0;
    // The scroller or the inset box got (given) or lost the focus.
    virtual void pageFocusChanged(bool given) = 0;
    // After the page was resized: the current item is made active again.
    virtual void activateCurrentItem() = 0;

    // ---- the window around the page ----
    // Stores the item without asking and, when that succeeded, steps to the
    // next (previous) one: keypad Enter.
    virtual void saveAndStep(bool previous) = 0;
    // A key the view does not take itself; true when the editor took it.
    virtual bool handleKey(int code, int character) = 0;
    // The tool buttons follow the current item (all grey with disableAll).
    virtual void enableToolButtons(bool disableAll) = 0;
    // Loads item n: > 0 its number, or one of QWloadItem.
    virtual bool loadItem(int n) = 0;
    // The whole item (whole-question mode): cut, copied or deleted.
    virtual void cutItem() = 0;
    virtual void copyItem() = 0;
    virtual void deleteItem() = 0;
    // The menu bar whose Edit items a focused view binds; null for none.
    virtual GkMenu* menuBar() const = 0;
    // The cursor over text items; null leaves the window's own.
    virtual const GkMouseCursor* textCursor() const = 0;
    // The window the views' dialogs (the colour picker) belong to.
    virtual GkWindow* dialogParent() const = 0;
};
