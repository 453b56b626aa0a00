// The Test and Selection menus' own commands: sections by question type,
// the current section chosen from the Test menu, and selecting and
// unselecting the current chapter's questions.  Each acts on the open test
// and does nothing without one.
#include <string>

#include "app/QWAppView.h"
#include "app/QWeditQuestView.h"
#include "resources/GkMenus.h"
#include "resources/GkNamedCallback.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "selection/QWtest.h"

namespace {

const GkNamedCallback gByType("QWAppView", "mTestAutoCreateSectionByType",
                              GkMember(&QWAppView::mTestAutoCreateSectionByType));
const GkNamedCallback gSectionItem("QWAppView", "sectionItemChosen", GkMember(&QWAppView::sectionItemChosen));
const GkNamedCallback gSelectQuests("QWAppView", "mSelSelectQuests", GkMember(&QWAppView::mSelSelectQuests));
const GkNamedCallback gDisplayedQ("QWAppView", "mSelDisplayedQ", GkMember(&QWAppView::mSelDisplayedQ));
const GkNamedCallback gUnselect("QWAppView", "mSelUnselectQuestions", GkMember(&QWAppView::mSelUnselectQuestions));

// Select Odd, Even or All Questions; the four Unselect items.
constexpr int kSelectKinds = 3;
constexpr int kUnselectKinds = 4;

int tagOf(GkObject* sender) {
    auto* item = gkCast<GkMenuItem>(sender);
    return item != nullptr ? item->tag() : -1;
}

// A one-section test keeps what regrouping would replace: a header of the
// section's own, or a title other than the one a new test gives it.
bool sectionHasOwnContent(const QWtest& test) {
    const QWblockEntry& only = test.header().blocks[0];
    return only.hasBlock() || only.title.str() != "Section 1";
}

}  // namespace

bool QWAppView::mTestAutoCreateSectionByType(GkObject*) {
    QWtest* t = test_.get();
    if (t == nullptr || !bank_.isOpen()) return true;
    if (t->header().sectionCount != 1 || sectionHasOwnContent(*t)) {
        if (QWshowMessage(kMsgReplaceSectionsByType, {}, QWbuttons::YesNo, QWicon::Stop) != kAnswerYes) return true;
    }
    // The section header shown may be replaced: its edits are stored first.
    if (!commitEditors(kCommitSectionHeader)) return true;
    if (t->header().sectionCount > 1) t->resetSections();
    t->makeSectionsByType();
    return true;
}

bool QWAppView::sectionItemChosen(GkObject* sender) {
    QWtest* t = test_.get();
    const int section = tagOf(sender);
    if (t == nullptr || section < 0 || section >= t->header().sectionCount) return true;
    if (!commitEditors(kCommitSectionHeader)) return true;
    t->setCurrentSection(section);
    return true;
}

bool QWAppView::mSelSelectQuests(GkObject* sender) {
    QWtest* t = test_.get();
    const int kind = tagOf(sender);
    if (t == nullptr || bank_.currentQuestions().empty() || kind < 0 || kind >= kSelectKinds) return true;
    t->selectChapterQuestions(kind);
    refreshInTestBox();
    return true;
}

bool QWAppView::mSelDisplayedQ(GkObject*) {
    QWtest* t = test_.get();
    QWeditQuestView* q = questionEditor();
    if (t == nullptr || q == nullptr) return true;
    const int number = q->itemNumber();
    // A new question not yet stored has nothing to select.
    if (number < 1 || number > kMaxQuestionNumber || bank_.questionPosition(number) < 0) return true;
    t->toggleQuestionByNumber(number);
    refreshInTestBox();
    return true;
}

bool QWAppView::mSelUnselectQuestions(GkObject* sender) {
    QWtest* t = test_.get();
    const int kind = tagOf(sender);
    if (t == nullptr || kind < 0 || kind >= kUnselectKinds) return true;
    t->unselect(kind, QWtest::Refresh::Views);
    return true;
}
