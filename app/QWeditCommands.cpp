// The Edit and Question menus as they open (their items follow the active
// editor), the Font menu's faces and the Go To command of the editors.
#include "app/QWAppView.h"
#include "app/QWeditView.h"
#include "platform/gui/GkLive.h"
#include "resources/GkMenus.h"
#include "resources/GkNamedCallback.h"

namespace {

const GkNamedCallback gEditSelected("QWAppView", "mEditSelected", GkMember(&QWAppView::mEditSelected));
const GkNamedCallback gQuestSelected("QWAppView", "mQuestSelected", GkMember(&QWAppView::mQuestSelected));
const GkNamedCallback gQuestFont("QWAppView", "mQuestFont", GkMember(&QWAppView::mQuestFont));

// Question > Go To... (the navigation dialogs bind it).
constexpr int32_t kGoToCommand = 370;

}  // namespace

bool QWAppView::mEditSelected(GkObject* sender) {
    auto* menu = gkCast<GkPopupMenu>(sender);
    if (menu != nullptr && activeEditor_ != nullptr) activeEditor_->updateEditMenu(*menu);
    return true;
}

bool QWAppView::mQuestSelected(GkObject* sender) {
    auto* menu = gkCast<GkPopupMenu>(sender);
    if (menu == nullptr || activeEditor_ == nullptr) return true;
    activeEditor_->setupItemMenu(*menu);
    activeEditor_->updateQuestionMenu(*menu);
    return true;
}

bool QWAppView::mQuestFont(GkObject* sender) {
    auto* item = gkCast<GkMenuItem>(sender);
    if (item != nullptr && activeEditor_ != nullptr) activeEditor_->applyFont(item->text());
    return true;
}

void QWAppView::goToItemNumber(QWeditView&) {
    GkMenu* bar = menuBar();
    GkMenuItem* item = bar != nullptr ? bar->findItem(kGoToCommand) : nullptr;
    if (item != nullptr && item->callback().member) item->fire();
}
