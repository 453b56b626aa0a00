/*
 * Takes a chapter's number, suffix and title, either for a new chapter or for the bank's current
 * one. The constructor fills the fields, and chapter_ then tells the checks which chapter is
 * allowed to match itself. okClicked checks everything before it touches the bank, and a refused
 * check returns with the dialog still open. Only after storing does it update the views and the
 * test, because chapter positions may have moved.
 */
#include "app/createModifyChapterDlg.h"

#include <cstdint>

#include "app/QWAppView.h"
#include "bank/QWqBank.h"
#include "content/QWchapterPlan.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"
#include "selection/QWtocView.h"

createModifyChapterDlg::createModifyChapterDlg(QWAppView& app, QWcreateOrModify purpose)
    : QWDialog(&app), app_(app), isNew_(purpose == QWcreateOrModify::kCreate) {
    if (!loadLayoutByName(std::string(QWgetString(kStrCreateModifyChapterDlog)), nullptr)) return;
    titleLine_ = gkCast<GkEditBox>(findChildByName("chapTitleEditLine"));
    numberLine_ = gkCast<GkEditBox>(findChildByName("chapNumberEditLine"));
    suffixLine_ = gkCast<GkEditBox>(findChildByName("chapSuffixEditLine"));
    if (auto* ok = gkCast<GkPushButton>(findChildByName(std::string(QWgetString(kStrOkButton))))) {
        bindClick(ok, GkMember(&createModifyChapterDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }
    QWqBank& bank = app_.bank();
    if (isNew_) {
        gk::setText(*this, QWgetString(kStrNewChapterTitle));
        if (numberLine_ != nullptr) gk::setText(*numberLine_, std::to_string(bank.nextChapterNumber()));
    } else {
        gk::setText(*this, QWgetString(kStrModifyChapterTitle));
        // Creating leaves chapter_ at -1, which matches no position, so every existing chapter
        // then counts as another one.
        chapter_ = bank.currentChapterPosition();
        if (const QWchapterEntry* e = bank.currentChapterEntry()) {
            if (numberLine_ != nullptr) gk::setText(*numberLine_, std::to_string(e->number));
            if (titleLine_ != nullptr) gk::setText(*titleLine_, e->record.title.view());
            if (suffixLine_ != nullptr) gk::setText(*suffixLine_, bank.chapterSuffix(chapter_));
        }
    }
    markLoaded();
}

// Compares exact text and skips the chapter being modified. With Cells at 0 and Genes at 1,
// modifying 0 accepts Cells at once but asks about Genes. A yes settles the whole question, even
// if further chapters share the title.
bool createModifyChapterDlg::titleAccepted(const std::string& title) {
    const QWqBank& bank = app_.bank();
    for (size_t i = 0; i < bank.chapters().size(); ++i) {
        if (static_cast<int>(i) == chapter_ || bank.chapters()[i].record.title.view() != title) continue;
        if (QWshowMessage(kMsgChapterTitleExists, {}, QWbuttons::YesNo, QWicon::Warning) == kAnswerYes) return true;
        selectField(titleLine_, 0, 256);
        return false;
    }
    return true;
}

bool createModifyChapterDlg::okClicked(GkObject*) {
    std::string title, suffix;
    int16_t number = 0;
    if (!checkTextLength(titleLine_, kTitleLimit, title)) return true;
    if (!checkShortRange(numberLine_, number, QWchapterPlan::kLowestNumber, QWchapterPlan::kHighestNumber)) return true;
    if (!checkTextLength(suffixLine_, QWchapterPlan::kSuffixLimit, suffix)) return true;
    // An empty title is not compared, so several chapters may go without one.
    if (!title.empty() && !titleAccepted(title)) return true;

    char name[10] = {};
    QWqBank::formatChapterName(name, number, suffix);
    // The finished name is searched, and the view ends at its first zero byte, so unused room in
    // the buffer does not count.
    if (std::string_view(name).find(' ') != std::string_view::npos) {
        QWshowMessage(kMsgSpaceInSuffix, {}, QWbuttons::Ok, QWicon::Stop);
        selectField(suffixLine_, 0, 256);
        return true;
    }
    QWqBank& bank = app_.bank();
    const int same = bank.findChapterByName(name);
    // Finding the chapter itself is fine, as when only its title changes. Modifying position 2, a
    // match at 2 passes and one at 4 is refused.
    if (same >= 0 && same != chapter_) {
        QWshowMessage(kMsgChapterNumberUsed, {name}, QWbuttons::Ok, QWicon::Stop);
        selectField(numberLine_, 0, 256);
        return true;
    }

    // The returned position is used from here on, since a new number may have moved the chapter
    // away from chapter_. A negative one means nothing was stored: the views are skipped and the
    // dialog ends with 0.
    const int position = isNew_ ? bank.addChapter(number, suffix, title) : bank.renameChapter(number, suffix, title);
    if (position >= 0) {
        if (QWtocView* toc = app_.tocWindow()) toc->recomputeTitleWidth();
        app_.goToChapter(position, QWchapterRefresh::kAllViews);
        if (QWtocView* toc = app_.tocWindow()) toc->refreshChapter(-1);
    }
    // The chapters' list positions moved: the test's records follow (a
    // refusal has been shown and leaves the test as it was).
    if (QWtest* test = app_.test()) static_cast<void>(test->reconcileWithBank());
    endModal(position >= 0 ? 1 : 0);
    return true;
}
