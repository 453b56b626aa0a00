// What the dialogs and common windows need of the application object: the
// open bank and test, the page metrics, and the refresh after a layout
// setting changed.  The application object implements it (the headless
// one too) and hands it to the dialogs and windows it makes.
#pragma once

class QWqBank;
class QWtest;
class QWpageMetrics;
struct QWlayoutRecord;

class QWappContext {
public:
    virtual ~QWappContext() = default;

    virtual QWqBank* bankStore() = 0;
    // The bank's layout settings (inside the bank store's header), to read:
    // a change goes through the bank (QWqBank::setLayout, layoutChanged).
    virtual const QWlayoutRecord* layoutRecord() = 0;
    // The open test, null when none.
    virtual QWtest* openTest() = 0;
    virtual QWpageMetrics& pageMetrics() = 0;
    // After a layout setting changed: the bank header is written, the
    // engine's default font set again and every open editor reloaded.
    virtual void layoutChanged() = 0;
};
