// The Quick Start selection window: a new user picks the questions of a
// new test in one modal window.  A chapter chooser, the chapter's tiles in
// a grid of 17 columns coloured by the open test, a read-only preview of
// the tile's question or figure, a status line and Finished.  A
// double-click on a tile selects or unselects it as in the chapter grid.
#pragma once

#include <memory>
#include <string>

#include "app/QWquickWindow.h"
#include "content/QWvlInsetBox.h"
#include "platform/gui/GkFont.h"
#include "platform/gui/GkTimer.h"
#include "resources/GkViews.h"
#include "resources/GkWindowEvents.h"

class GkComboBox;
class GkPushButton;
class GkTextBox;
class QWAppView;
class QWgridModel;
class QWquestion;
class QWtableView;

// The preview's frame: its paint only outlines the area.
class QWselectScroller : public QWvlScroller {
public:
    explicit QWselectScroller(const GkRectangle& frame) : QWvlScroller(frame, nullptr) {}
    bool paint(const GkRectangle& area) override;
};

// The preview's page: a click does nothing, and the focus goes on to the
// view of the item shown.
class QWselectInsetBox : public QWvlInsetBox {
public:
    QWselectInsetBox(QWvlScroller* scroller, QWqBank* bank, const QWpageMetrics* metrics)
        : QWvlInsetBox(scroller, nullptr, bank, metrics) {}
    bool mouseDown(const GkPoint& where, int modifiers) override;
    bool givenFocus() override;
    bool lostFocus() override;
};

class selectQdlog : public GkPopupWindow, public GkWindowEvents {
    GK_CLASS(selectQdlog)
public:
    static constexpr int kWidth = kQuickWindowWidth, kHeight = kQuickWindowHeight;
    static constexpr int kColumns = 17;
    static constexpr int kGridLeft = 14, kGridTop = 34;
    static constexpr uint32_t kFocusDelay = 100;

    selectQdlog();  // for the class registry
    // Builds the window on the application's bank and open test.
    explicit selectQdlog(QWAppView& app);
    ~selectQdlog() override;
    selectQdlog(const selectQdlog&) = delete;
    selectQdlog& operator=(const selectQdlog&) = delete;

    // Runs the window modally until Finished (or the frame's close box).
    void run();

    // Makes the chapter at that list position current in every view and
    // shows its tiles and numbers.
    void showChapter(int chapter);

    // ---- what the tools read ----
    QWgridModel& model() const { return *model_; }
    QWtableView& table() const { return *table_; }
    // The question or figure previewed, null when none.
    QWquestion* shown() const { return shown_.get(); }
    const std::string& status() const { return status_; }
    int gridWidth() const { return gridWidth_; }
    int gridHeight() const { return gridHeight_; }
    // The current tile, -1 when none.
    int currentTile() const;

    bool paint(const GkRectangle& area) override;
    bool givenFocus() override;
    bool closeRequested() override;

private:
    void build();
    bool finishedClicked(GkObject* sender);
    bool chapterChosen(GkObject* sender);
    void cellEntered(int row, int column);
    bool cellLeft(int row, int column);
    void cellDoubleClicked(int row, int column);
    void focusTimerFired();
    // The previewed item goes; the page shows nothing.
    void dropShown();
    void setStatus(const char* pattern);

    QWAppView* app_ = nullptr;
    std::unique_ptr<QWgridModel> model_;
    QWtableView* table_ = nullptr;
    QWselectScroller* scroller_ = nullptr;
    QWselectInsetBox* insetBox_ = nullptr;
    std::unique_ptr<QWquestion> shown_;
    GkComboBox* chapterCombo_ = nullptr;
    GkTextBox* statusBox_ = nullptr;
    GkPushButton* finished_ = nullptr;
    GkFont boldFont_{"MS Sans Serif", 9, GkFont::kBold};
    std::string status_;
    int gridWidth_ = 200;
    int gridHeight_ = 0;
    std::unique_ptr<GkTimer> focusTimer_;
};
