/*
 * Gives a run of questions in the current chapter consecutive new numbers, in three stages: read
 * and check two fields, work out the whole renumbering in memory, then apply it. The stage in
 * memory writes nothing, so a refused entry leaves the bank as it was and the dialog open for
 * another try. Applying goes from the bank to the open test, then to the editor and the chapter
 * grid, and the same table serves the bank, test and editor. If the bank fails, the test is left
 * alone and the views are read again from the bank.
 */
#include "app/renumberQuestsDlg.h"

#include <cstdint>

#include "app/QWAppView.h"
#include "app/QWeditQuestView.h"
#include "bank/QWqBank.h"
#include "content/QWinsetPage.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"

namespace {

}  // namespace

renumberQuestsDlg::renumberQuestsDlg(QWAppView& app) : QWDialog(&app), app_(app) {
    if (!loadLayoutByName(std::string(QWgetString(kStrRenumberQuestsDlog)), nullptr)) return;
    firstLine_ = gkCast<GkEditBox>(findChildByName("firstQnumEditLine"));
    beginLine_ = gkCast<GkEditBox>(findChildByName("beginningQnumEditLine"));
    const QWqBank& bank = app_.bank();
    // The first field proposes the chapter's first question. An empty chapter has none, so the
    // number of the bank's new question entry stands in.
    const int first = bank.currentQuestions().empty() ? bank.newQuestionEntry().number : bank.currentQuestions().front().number;
    if (firstLine_ != nullptr) gk::setText(*firstLine_, std::to_string(first));
    if (beginLine_ != nullptr) gk::setText(*beginLine_, "1");
    if (GkWindow* notes = findChildByName(std::string(QWgetString(kStrNotesBox)))) gk::setFont(*notes, textBoxFont());
    if (auto* button = gkCast<GkPushButton>(findChildByName("renumberButton"))) {
        bindClick(button, GkMember(&renumberQuestsDlg::renumberClicked));
        gk::setDefaultButton(*this, button);
    }
    markLoaded();
}

// Works purely on the array of existing numbers, so the caller can refuse the result before
// anything is stored.
renumberQuestsDlg::Plan renumberQuestsDlg::plan(int first, int begin, const bool (&exists)[kRenumberEntries]) {
    Plan p;
    // Only numbers from begin up to just below first can collide, since questions from first on
    // move themselves. With begin 3, first 10 and a question 5 that stays, overlap becomes 5. When
    // begin is not below first the loop does not run.
    for (int i = begin; i < first && p.overlap == 0; ++i)
        if (i >= 1 && i <= kHighestQuestion && exists[i]) p.overlap = i;
    // Starts one below begin because the loop increments before it assigns: questions 5, 7 and 8
    // with begin 1 become 1, 2 and 3. If no question is found, last ends as begin - 1.
    int next = begin - 1;
    for (int i = first; i <= kHighestQuestion; ++i) {
        if (!exists[i]) continue;
        ++p.count;
        // Numbers past the limit are not stored, but next keeps counting so that last shows the
        // overflow. With a limit of 400, three questions starting at 399 give last 401.
        if (++next <= kHighestQuestion) p.table[i] = static_cast<int16_t>(next);
    }
    p.last = next;
    return p;
}

bool renumberQuestsDlg::renumberClicked(GkObject*) {
    QWqBank& bank = app_.bank();
    int16_t first = 0, begin = 0;
    if (!checkShortRange(firstLine_, first, 1, kHighestQuestion)) return true;
    // The first number must belong to an existing question; a gap in the numbering is refused, and
    // the dialog stays open.
    if (bank.questionPosition(first) < 0) {
        QWshowMessage(kMsgRenumberNotAQuestion, {controlText(firstLine_)}, QWbuttons::Ok, QWicon::Stop);
        selectField(firstLine_, 0, 99);
        return true;
    }
    if (!checkShortRange(beginLine_, begin, 1, kHighestQuestion)) return true;

    // The array is indexed by question number itself, so entry 0 stays false and unused.
    bool exists[kRenumberEntries] = {};
    for (int n = 1; n <= kHighestQuestion; ++n) exists[n] = bank.questionPosition(n) >= 0;
    const Plan p = plan(first, begin, exists);
    if (p.overlap != 0) {
        QWshowMessage(kMsgRenumberOverlap, {std::to_string(p.overlap), controlText(beginLine_)}, QWbuttons::Ok,
                      QWicon::Stop);
        selectField(beginLine_, 0, 99);
        return true;
    }
    // The message offers the highest start that still fits: for three questions and a limit of 400
    // that is 400 + 1 - 3 = 398.
    if (p.last > kHighestQuestion) {
        QWshowMessage(kMsgRenumberStartTooHigh,
                      {std::to_string(first), std::to_string(kHighestQuestion + 1 - p.count),
                       std::to_string(kHighestQuestion)},
                      QWbuttons::Ok, QWicon::Stop);
        selectField(beginLine_, 0, 99);
        return true;
    }

    // The bank goes first because it can fail. The test follows only on success, so its numbers
    // don't run ahead of the stored ones.
    if (!bank.renumberQuestions(first, kHighestQuestion, p.table)) {
        endModal(0);
        renumberFailed();
        return true;
    }
    if (QWtest* test = app_.test()) test->renumberQuestions(p.table, first);
    endModal(1);
    // The editor shows its question under its new number, or the chapter's
    // first question when its own kept its number.
    if (QWeditQuestView* editor = app_.questionEditor()) {
        // The range check keeps an editor number outside the chapter's numbering from indexing the
        // table.
        const int shown = editor->itemNumber();
        editor->loadItem(shown >= 1 && shown <= kHighestQuestion ? p.table[shown] : int{kLoadFirst});
    }
    app_.reloadChapterGrid();
    return true;
}

void renumberQuestsDlg::renumberFailed() {
    QWshowMessage(kMsgRenumberFailed, {std::to_string(app_.bank().status())}, QWbuttons::Ok, QWicon::Stop);
    // Some questions may have moved before the failure: the chapter is read
    // again and every view shows it as the bank holds it.
    app_.rereadCurrentChapter(QWchapterRefresh::kAllViews);
}
