// The print preview: a preview run draws every page into a bitmap of the
// paper's size; after each page the window shows it scaled to fit the
// screen (or 1:1 when it fits) and waits in a modal loop for one of its
// buttons: Print... (the same settings on the printer), Dialog... (back to
// the print dialog), Cancel, or Next.  A page larger than the window zooms
// to its full size in a scrolling view, myBitMapView.  While the preview
// waits, input reaches only it, so nothing acts on the bank or the test the
// job prints.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/GkPort.h"
#include "print/QWpreviewPages.h"
#include "resources/GkRectangle.h"
#include "resources/GkViews.h"
#include "resources/GkWindowEvents.h"

class GkBitMap;
class GkPushButton;
class PreviewWindow;
class QWpageMetrics;

// The zoomed page: a scrolling view of the page bitmap that passes its
// mouse events on to its preview (in the preview's client coordinates).
class myBitMapView : public GkBitMapView, public GkWindowEvents {
    GK_CLASS(myBitMapView)
public:
    myBitMapView() = default;
    explicit myBitMapView(PreviewWindow* owner) : owner_(owner) {}

    bool mouseDown(const GkPoint& where, int modifiers) override;
    bool mouseMove(const GkPoint& where, int modifiers) override;
    bool mouseExit() override;

private:
    GkPoint toOwner(const GkPoint& where) const;
    PreviewWindow* owner_ = nullptr;
};

class PreviewWindow : public GkPopupWindow, public GkWindowEvents, public QWpreviewPages {
    GK_CLASS(PreviewWindow)
public:
    // The cursors shown over the page while it can be zoomed.
    static constexpr int16_t kZoomInCursor = 303;
    static constexpr int16_t kZoomOutCursor = 304;

    // For the class registry: nothing on screen.
    PreviewWindow() = default;
    // Builds and shows the window for the printer's page of the metrics.
    // Without a paper size, or when the page bitmap cannot be made: message
    // 25 and no port (the run does not start).
    explicit PreviewWindow(const QWpageMetrics& metrics);
    ~PreviewWindow() override;

    // Shows the finished page and waits for a button; the answer is then in
    // answer().  The page is cleared for the next one.
    void showPage(bool last) override;
    int16_t answer() const override { return answer_; }

    // What the print job draws on: null port when the page was not made.
    GkPort* pagePort() const override { return pagePort_.get(); }
    GkBitMap* pageBitmap() const override { return pageBitmap_.get(); }
    const GkRectangle& paperRect() const override { return paperRect_; }
    const GkRectangle& printableRect() const { return printableRect_; }
    const GkRectangle& fitRect() const { return fitRect_; }
    const GkRectangle& zoomRect() const { return zoomRect_; }
    const GkRectangle& currentRect() const { return currentRect_; }
    bool zoomed() const { return zoomed_; }
    bool onLastPage() const { return onLastPage_; }
    int16_t cursorId() const { return cursorId_; }
    myBitMapView* zoomView() const { return zoomView_; }
    GkPushButton* printButton() const { return buttons_[0]; }
    GkPushButton* dialogButton() const { return buttons_[1]; }
    GkPushButton* cancelButton() const { return buttons_[2]; }
    GkPushButton* nextButton() const { return buttons_[3]; }
    GkPushButton* zoomButton() const { return buttons_[4]; }

    // ---- buttons ----
    bool printPressed(GkObject* sender);
    bool dialogPressed(GkObject* sender);
    bool cancelPressed(GkObject* sender);
    bool nextPressed(GkObject* sender);
    bool zoomPressed(GkObject* sender);
    void toggleZoom();

    // ---- events ----
    bool mouseDown(const GkPoint& where, int modifiers) override;
    bool mouseMove(const GkPoint& where, int modifiers) override;
    bool mouseExit() override;
    bool key(int code, int character) override;
    bool paint(const GkRectangle& area) override;
    bool closeRequested() override;

    // Where the zoom view's scroll bar goes for a click at p between the
    // fitted page's edges low and high, with the bar's maximum.
    static int scrollPositionFor(int p, int low, int high, int maximum);

private:
    void build(const QWpageMetrics& metrics);
    GkPushButton* addButton(const std::string& caption, int left, int top, bool (PreviewWindow::*pressed)(GkObject*));
    void finish(int16_t answer);
    void setPageCursor(int16_t id);

    int16_t answer_ = kCancel;
    bool onLastPage_ = false;
    bool suppressExit_ = false;
    bool zoomed_ = false;
    bool built_ = false;
    int16_t cursorId_ = 0;
    std::unique_ptr<GkBitMap> pageBitmap_;
    std::unique_ptr<GkPort> pagePort_;
    myBitMapView* zoomView_ = nullptr;  // a child of the window
    GkPushButton* buttons_[5] = {};
    GkRectangle paperRect_, printableRect_, fitRect_, zoomRect_, currentRect_;
    int16_t hScrollSize_ = 0, vScrollSize_ = 0;
};
