// The frame's tool bar: built once from the bank's tool-bar pairs (a button
// a pair, its bitmap from the resource file), shown and hidden by the bank's
// options, enabled by what is open, and each click running the command its
// type stands for.
#include "app/QWAppView.h"
#include "platform/gui/GkLive.h"
#include "resources/GkBitMap.h"
#include "resources/GkButtons.h"
#include "resources/GkNamedCallback.h"
#include "resources/GkRscArchiver.h"
#include "resources/QWprogramResources.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"

// Fills toolSlots_ and the frame's tool bar once; builtToolBar_ marks that as done. Without a tool
// bar or a readable resource file it stays null, so a later call tries again.
void QWAppView::buildToolBar() {
    if (builtToolBar_ != nullptr || toolBar() == nullptr) return;
    GkRscArchiver ar;
    if (!openResourceFile(ar, GkArchiver::kRead)) return;
    builtToolBar_ = toolBar();
    for (ToolSlot& slot : toolSlots_) slot = ToolSlot{};
    // The bitmaps found, in the order the layout places their buttons.
    std::vector<std::unique_ptr<GkBitMap>> found;
    // Tests for a bitmap and keeps it in one go. found[n] below belongs to placed[n] only as long
    // as the layout places a button for each bitmap accepted here, in the order it asked.
    auto bitmapPresent = [&](int bitmapString) {
        auto bitmap = gkCast<GkBitMap>(ar.getResource(std::string(QWgetString(bitmapString)), &GkBitMap::staticClass()));
        if (!bitmap || !bitmap->hasImage()) return false;
        found.push_back(std::move(bitmap));
        return true;
    };
    const std::vector<QWtoolButtonPlace> placed = QWlayOutToolBar(bank_.header().toolBar, bitmapPresent);
    for (size_t n = 0; n < placed.size(); ++n) {
        const QWtoolButtonPlace& p = placed[n];
        ToolSlot& slot = toolSlots_[n];
        slot.bitmapIndex = static_cast<int8_t>(p.bitmapIndex);
        slot.type = static_cast<int8_t>(p.type);
        // The slot owns the bitmap from here on, while the button belongs to the tool bar and the
        // slot keeps a plain pointer to it.
        slot.bitmap = std::move(found[n]);
        auto b = std::make_unique<GkBitMapButton>();
        b->setFaces(3, 3);
        b->setClient(this);
        b->clickCallback().set(GkMember(&QWAppView::toolButtonClicked));
        b->setAttachment(GkWindow::kLeft, GkAttachment::kParentEdge, p.x);
        b->setAttachment(GkWindow::kTop, GkAttachment::kParentEdge, kToolButtonTop);
        slot.button = static_cast<GkBitMapButton*>(builtToolBar_->addChild(std::move(b)));
        gk::realize(*slot.button);
        gk::setFaces(*slot.button, *slot.bitmap, 3);
        // The bitmap holds three faces one above the other, so the button is a third of its
        // height: 24 x 66 gives a 24 x 22 button.
        gk::setFrame(*slot.button, GkRectangle::fromSize(p.x, kToolButtonTop, slot.bitmap->width(),
                                                         slot.bitmap->height() / 3));
        gk::setToolTip(*slot.button, QWgetString(QWtoolButtonFor(p.type)->tooltipString));
    }
    gk::layoutChildren(*builtToolBar_);
    ar.close();
}

void QWAppView::updateToolBar(bool disableAll) {
    // A hidden bar is not kept up to date; applyBarSettings calls this again after the setting
    // changes.
    if (builtToolBar_ == nullptr || bank_.header().showToolBar == 0) return;
    QWtoolBarState state;
    state.bankOpen = bank_.isOpen();
    // The total is asked for only when a bank is open.
    state.bankHasQuestions = state.bankOpen && bank_.questionTotal() > 0;
    state.testOpen = test_ != nullptr;
    state.testChanged = test_ != nullptr && test_->modified();
    state.testHasSelection = test_ != nullptr && test_->header().numberInUse > 0;
    state.hasHelp = hasHelp();
    for (int i = 0; i < kToolBarPairsUsed; ++i) {
        const ToolSlot& slot = toolSlots_[static_cast<size_t>(i)];
        // disableAll overrides the state and greys every button.
        if (slot.button != nullptr) gk::enable(*slot.button, !disableAll && QWtoolButtonEnabled(slot.type, state));
    }
}

// Builds first, because updateToolBar does nothing without a built bar. A nonzero toolBarFirst
// sets the tool bar's visibility before the status bar's; with zero it comes last, once the
// buttons have their enabled state.
void QWAppView::applyBarSettings(int toolBarFirst) {
    buildToolBar();
    const bool toolBarShown = bank_.header().showToolBar != 0;
    if (toolBarFirst != 0) showToolBar(toolBarShown);
    showStatusBar(bank_.header().showStatusBar != 0);
    updateToolBar(false);
    if (toolBarFirst == 0) showToolBar(toolBarShown);
}

// Frees the bitmaps and marks the bar as not built, which makes updateToolBar, toolButtons and
// clickToolButton do nothing and lets buildToolBar run again. The button pointers stay in the
// slots until that next build clears them.
void QWAppView::releaseToolBarBitmaps() {
    if (builtToolBar_ == nullptr) return;
    for (ToolSlot& slot : toolSlots_)
        if (slot.button != nullptr) slot.bitmap.reset();
    builtToolBar_ = nullptr;
}

namespace {

// The frame's command a button type runs, by its handler's name.
const char* commandOf(int type) {
    switch (type) {
        case kToolNewBank: return "mFileNewQbank";
        case kToolOpenBank: return "mFileOpenQbank";
        case kToolNewTest: return "mFileNewTest";
        case kToolOpenTest: return "mFileOpenTest";
        case kToolSaveTest: return "mFileSaveTest";
        case kToolAutoSelect: return "mSelAutoSelectQs";
        case kToolPrintTest: return "mFilePrintTest";
        case kToolTileWindows: return "mWindTile";
        case kToolHelp: return "mHelpContents";
        // Exit has no name here because toolButtonClicked handles it before asking; null makes a
        // click do nothing.
        default: return nullptr;
    }
}

}  // namespace

bool QWAppView::toolButtonClicked(GkObject* sender) {
    int type = 0;
    // type stays 0 when no slot holds the sender.
    for (const ToolSlot& slot : toolSlots_)
        if (slot.button != nullptr && slot.button == sender) type = slot.type;
    if (type == kToolExit) return closeApp(sender);
    // New Question Bank starts from no bank at all.
    if (type == kToolNewBank && !closeTestAndBank(QWAppView::AfterClose::kNothing)) return true;
    const char* command = commandOf(type);
    if (command == nullptr) return true;
    // The same handler the menu item of the command runs.
    const GkMember member = GkCallbackList::instance().findMember("QWAppView", command);
    // The lookup is by name, so a command with no registered handler gives an empty member and the
    // click is passed over.
    if (member) member.invoke(this, sender, 0);
    return true;
}

std::vector<QWAppView::ToolButtonState> QWAppView::toolButtons() const {
    std::vector<ToolButtonState> list;
    if (builtToolBar_ == nullptr) return list;
    // Slots were filled in layout order, so the list has that order too; unused slots are left
    // out.
    for (const ToolSlot& slot : toolSlots_)
        if (slot.button != nullptr)
            list.push_back({slot.type, gk::frame(*slot.button).left, slot.button->enabled()});
    return list;
}

bool QWAppView::clickToolButton(int type) {
    if (builtToolBar_ == nullptr) return false;
    for (const ToolSlot& slot : toolSlots_)
        if (slot.button != nullptr && slot.type == type) {
            // Clicks the button itself, so the command runs through toolButtonClicked. True says
            // that a button of this type was found, not that its command succeeded.
            gk::click(*slot.button);
            return true;
        }
    return false;
}
