// Edit > Question Layout: the general layout and the options of the
// question types, each after every open editor was stored; and the Question
// menu's Customize of the matching layouts.
#include "app/QWAppView.h"
#include "app/QWtypeOptionDlgs.h"
#include "app/customMatchingDlg.h"
#include "app/generalLayoutDlg.h"
#include "bank/QWqBank.h"
#include "resources/GkNamedCallback.h"

namespace {

const GkNamedCallback gGeneral("QWAppView", "mEditGeneralLayout", GkMember(&QWAppView::mEditGeneralLayout));
const GkNamedCallback gTrueFalse("QWAppView", "mEditTFLayout", GkMember(&QWAppView::mEditTFLayout));
const GkNamedCallback gMultipleChoice("QWAppView", "mEditMCLayout", GkMember(&QWAppView::mEditMCLayout));
const GkNamedCallback gMatchingId("QWAppView", "mEditMAIDLayout", GkMember(&QWAppView::mEditMAIDLayout));
const GkNamedCallback gMatching("QWAppView", "mEditMALayout", GkMember(&QWAppView::mEditMALayout));
const GkNamedCallback gCustomize("QWAppView", "mQuestMAcustomize", GkMember(&QWAppView::mQuestMAcustomize));

// Every editor stored, the question editor kept on its question.
bool ready(QWAppView& app) {
    return app.bank().isOpen() && app.commitEditors(QWAppView::kCommitAll);
}

}  // namespace

bool QWAppView::mEditGeneralLayout(GkObject*) {
    if (ready(*this)) generalLayoutDlg(*this).run();
    return true;
}

bool QWAppView::mEditTFLayout(GkObject*) {
    if (ready(*this)) trueFalseQuestOptDlg(*this).run();
    return true;
}

bool QWAppView::mEditMCLayout(GkObject*) {
    if (ready(*this)) multiChoiceQuestOptDlg(*this).run();
    return true;
}

bool QWAppView::mEditMAIDLayout(GkObject*) {
    if (ready(*this)) MAIDQuestOptDlg(*this).run();
    return true;
}

bool QWAppView::mEditMALayout(GkObject*) {
    if (ready(*this)) matchingQuestOptDlg(*this).run();
    return true;
}

bool QWAppView::mQuestMAcustomize(GkObject*) {
    if (bank_.isOpen()) customMatchingDlg(*this).run();
    return true;
}
