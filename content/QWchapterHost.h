// What the imports, the font replacement and the open test need of the
// application around them: the bank store, and the views that show its
// current chapter.  The frame implements it (through the test's host); the
// tools, the tests and the benchmarks bring hosts with no views, which only
// read the chapter.
#pragma once

#include "bank/QWbankRecords.h"

class QWqBank;

// Which views show the chapter after goToChapter.
enum class QWchapterRefresh {
    kQuestionEditor,  // the table of contents and the question editor
    kGrid,            // the table of contents and the chapter grid
    kFigureEditor,    // the table of contents and the figure editor
    kAllViews,        // the table of contents, the editors and the grid
    kGridOnly,        // the chapter grid alone
};

class QWchapterHost {
public:
    virtual ~QWchapterHost() = default;

    // The application's bank store (open or closed).
    virtual QWqBank& bank() = 0;
    // Makes the chapter at the list position current in the bank and the
    // views refresh as `refresh` says; a position outside the chapter list
    // changes nothing.  kCurrentChapter reads the current chapter again.
    virtual void goToChapter(int position, QWchapterRefresh refresh) = 0;
    // The bank reads its current chapter again (after a change to it on
    // disk) and the views show it.
    void rereadCurrentChapter(QWchapterRefresh refresh) { goToChapter(kCurrentChapter, refresh); }
};
