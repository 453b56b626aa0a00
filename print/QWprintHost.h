// What a print job needs of the application besides the dialogs' context:
// the printer's page metrics taken again for a run, and the chapter shown
// again when the job ends.  The application object implements it; the tools
// and the tests bring their own.
#pragma once

class GkPrinter;
class GkWindow;
class QWappContext;

// How the windows follow when the job puts the bank back on its chapter:
// the chapter is read again and the chapter grid refreshed.
constexpr int kRefreshChapterAndGrid = 4;

class QWprintHost {
public:
    virtual ~QWprintHost() = default;

    // The open bank and test, the layout and the page metrics.
    virtual QWappContext& appContext() = 0;
    // Fills the page metrics from the printer (the default one when null).
    virtual void updatePrinterMetrics(GkPrinter* printer) = 0;
    // Makes the chapter at the list position current; refresh says how the
    // windows follow.
    virtual void goToChapter(int position, int refresh) = 0;
    // The window the job's dialogs and windows belong to; null when none.
    virtual GkWindow* mainWindow() = 0;
};
