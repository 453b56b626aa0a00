// The Quick Start header window, "Create Test Header": a new user writes
// the open test's page header 1 in a small editor with the eight edit
// buttons and chooses whether it prints on all pages or on the first page
// only; Finished stores both into the test.
#pragma once

#include <memory>

#include "app/QWeditHeaderView.h"
#include "app/QWquickWindow.h"
#include "content/QWvlInsetBox.h"
#include "resources/GkViews.h"
#include "resources/GkWindowEvents.h"

class GkComboBox;
class GkPushButton;
class GkTextBox;
class QWAppView;
class QWbankHeader;
class QWheaderQuestion;
class QWqBank;
class QWtest;

// The header window's page: framed all round, its inset box 4 pixels inside
// each side.
class QWquickHeaderScroller : public QWvlScroller {
public:
    static constexpr int kInset = 4;
    QWquickHeaderScroller() : QWvlScroller(GkRectangle{}, nullptr) {}
    GkRectangle boxFrame() const override;
    bool paint(const GkRectangle& area) override;
};

// The header window's editor: a header editor without navigation whose
// page stands in the header window.
class QWquickHeaderView : public QWeditHeaderView {
public:
    QWquickHeaderView(QWAppView& app, GkWindow& host);
    // The eight edit buttons in a row at host's top-left corner.
    void createEditButtonsIn(GkWindow& host) { createEditButtons(0x8000, &host); }
    void updateNavigation(int number, bool enable) override;
};

class headerDlog : public GkPopupWindow, public GkWindowEvents {
    GK_CLASS(headerDlog)
public:
    static constexpr int kWidth = kQuickWindowWidth, kHeight = kQuickWindowHeight;
    static constexpr int kBlock = 16;

    headerDlog();  // for the class registry
    // Commits an open page header 1 editor first (its refusal: nothing
    // opens), then builds the window on the open test and loads page
    // header 1.
    explicit headerDlog(QWAppView& app);
    ~headerDlog() override;
    headerDlog(const headerDlog&) = delete;
    headerDlog& operator=(const headerDlog&) = delete;

    // False when the window did not open (no test, or the page header 1
    // editor kept its edit).
    bool opened() const { return headerView_ != nullptr; }
    // Runs the window modally until Finished or the close box; nothing
    // when it did not open.
    void run();
    QWquickHeaderView* headerView() const { return headerView_.get(); }
    GkComboBox* printCombo() const { return printCombo_; }

    bool finishedClicked(GkObject* sender);
    bool printChoiceChanged(GkObject* sender);

    bool givenFocus() override;
    bool paint(const GkRectangle& area) override;
    bool closeRequested() override;

private:
    void build();

    QWAppView* app_ = nullptr;
    QWtest* test_ = nullptr;
    std::unique_ptr<QWquickHeaderView> headerView_;
    QWeditView* savedEditor_ = nullptr;
    GkComboBox* printCombo_ = nullptr;
    GkPushButton* finished_ = nullptr;
    GkTextBox* printLabel_ = nullptr;
};
