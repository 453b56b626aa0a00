#include "app/headerDlog.h"

#include <algorithm>

#include "app/QWAppView.h"
#include "app/QWquickWindow.h"
#include "content/QWheaderQuestion.h"
#include "content/QWinsetPage.h"
#include "content/QWvlInsetBox.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"

GK_DEFINE_CLASS(headerDlog, GkPopupWindow)

namespace {

constexpr uint16_t kWindowStyle = 0x60;
constexpr uint16_t kLabelStyle = 8;
constexpr uint16_t kComboStyle = 64;
constexpr int kLabelWidth = 128, kLabelHeight = 18;
constexpr int kComboWidth = 145, kComboHeight = 90;
constexpr GkColor kShadow = GkRgb(128, 128, 128);

}  // namespace

// ---- the page ----

GkRectangle QWquickHeaderScroller::boxFrame() const {
    return GkRectangle{kInset, kInset, std::max(kInset + 1, gk::clientWidth(*this) - kInset),
                       std::max(kInset + 1, gk::clientHeight(*this) - kInset)};
}

bool QWquickHeaderScroller::paint(const GkRectangle&) {
    GkPort port;
    if (!port.openOn(*this)) return false;
    const GkRectangle outer = gk::frame(*this);
    port.frame(GkRectangle::fromSize(0, 0, outer.width(), outer.height()));
    port.close();
    return true;
}

// ---- the editor ----

QWquickHeaderView::QWquickHeaderView(QWAppView& app, GkWindow& host)
    : QWeditHeaderView(app, host, GkRectangle::fromSize(0, 0, 1, 1), kPageHeader1,
                       std::make_unique<QWquickHeaderScroller>()) {}

// It has nowhere to go: there is one header.
void QWquickHeaderView::updateNavigation(int, bool) {}

// ---- the window ----

headerDlog::headerDlog() = default;

headerDlog::headerDlog(QWAppView& app) : app_(&app), test_(app.test()) {
    if (test_ == nullptr || !test_->isTestOpen()) return;
    // An open page header 1 editor's edit goes into the test first: the
    // header shown here, and what that editor reloads after, include it.
    if (!app.commitEditors(QWAppView::kCommitPageHeader1)) return;
    build();
}

void headerDlog::run() {
    if (opened()) gk::runModal(*this);
}

headerDlog::~headerDlog() {
    if (!headerView_) return;
    // The menus go back to the editor that had them, or to none: they must
    // not stay bound to the editor that goes now.
    headerView_->releaseMenus();
    headerView_.reset();
    // The saved editor is used only while it is still one of the frame's.
    bool open = false;
    for (int kind = QWeditView::kQuestionEditor; kind <= QWeditView::kAnswerSheetHeader && !open; ++kind)
        open = savedEditor_ != nullptr && app_->editorWindow(kind) == savedEditor_;
    if (open)
        savedEditor_->activated();
    else
        app_->setActiveEditor(nullptr);
}

void headerDlog::build() {
    setStyle(kWindowStyle);
    QWbuildQuickWindow(*this, QWgetString(kStrHeaderWindowTitle));
    const int width = gk::clientWidth(*this);
    savedEditor_ = app_->activeEditor();
    headerView_ = std::make_unique<QWquickHeaderView>(*app_, *this);

    finished_ = &QWaddFinishedButton(*this, GkMember(&headerDlog::finishedClicked));
    const GkRectangle finishedFrame = gk::frame(*finished_);

    headerView_->createEditButtonsIn(*this);
    const GkRectangle last = gk::frame(*headerView_->button(QWeditView::kSubscript));

    auto label = std::make_unique<GkTextBox>();
    label->setText("Print:");
    label->setStyle(kLabelStyle);
    label->setAlignment(GkTextBox::kRight);
    printLabel_ = static_cast<GkTextBox*>(addChild(std::move(label)));
    gk::realize(*printLabel_);
    const GkRectangle labelFrame = GkRectangle::fromSize(last.right + 2, last.top + 3, kLabelWidth, kLabelHeight);
    gk::setFrame(*printLabel_, labelFrame);

    auto combo = std::make_unique<GkComboBox>();
    combo->setName("print");
    combo->setStyle(kComboStyle);
    combo->setClient(this);
    combo->selectCallback().set(GkMember(&headerDlog::printChoiceChanged));
    printCombo_ = static_cast<GkComboBox*>(addChild(std::move(combo)));
    gk::realize(*printCombo_);
    gk::setFrame(*printCombo_, GkRectangle::fromSize(labelFrame.right + 2, last.top, kComboWidth, kComboHeight));
    gk::setEntries(*printCombo_, {"On All Pages", "On First Page Only"});

    // The page between the strip and Finished.
    headerView_->placePage(GkRectangle{14, labelFrame.bottom + 5, width - 10, finishedFrame.top - 5});

    QWplaceOnWorkArea(*this);

    // The editor shows block 16 with its Print choice (an empty header when
    // the test has none yet).
    headerView_->setPrintCombo(printCombo_);
    headerView_->loadItem(kBlock);
    // It takes over the Edit and Format menus while the window runs.
    headerView_->activated();
}

bool headerDlog::finishedClicked(GkObject*) {
    gk::endModal(*this);
    QWquestion* item = headerView_->question();
    const int chosen = gk::selection(*printCombo_) == 1 ? 1 : 0;
    const bool choiceChanged = chosen != test_->header().blocks[kBlock].printPlace;
    if ((item == nullptr || !item->modified()) && !choiceChanged) return true;
    if (!headerView_->storeNow()) return true;
    // The choice alone changes only the test's header record.
    if (test_->modified() && test_->isTestOpen()) static_cast<void>(test_->save());
    if (QWeditView* page = app_->editorWindow(QWeditView::kPageHeader1)) page->loadItem(kLoadReloadFromStore);
    return true;
}

bool headerDlog::printChoiceChanged(GkObject*) {
    if (headerView_) headerView_->givenFocus();
    return true;
}

// A close through the frame ends the window without storing; its creator
// deletes it.
bool headerDlog::closeRequested() {
    gk::endModal(*this);
    return true;
}

bool headerDlog::givenFocus() {
    if (headerView_) headerView_->givenFocus();
    return true;
}

bool headerDlog::paint(const GkRectangle&) {
    if (!headerView_) return false;
    GkPort port;
    if (!port.openOn(*this)) return false;
    const GkRectangle r = gk::frame(headerView_->page().scroller());
    port.setPen(GkPen{kShadow, 1, GkPen::kSolid});
    port.line(r.left + 2, r.bottom, r.right, r.bottom);
    port.line(r.right, r.bottom, r.right, r.top + 2);
    port.close();
    return true;
}
