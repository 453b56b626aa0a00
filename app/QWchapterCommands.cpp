// The Chapter menu's commands: moving to the next or previous chapter,
// making, changing, deleting and importing chapters, renumbering a chapter's questions.
#include <string>

#include "app/QWAppView.h"
#include "app/QWwriteFailure.h"
#include "app/createModifyChapterDlg.h"
#include "app/importChapsDlg.h"
#include "app/renumberQuestsDlg.h"
#include "bank/QWqBank.h"
#include "resources/GkNamedCallback.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "selection/QWtest.h"
#include "selection/QWtocView.h"

namespace {

// Binds the Chapter menu's command names to QWAppView methods. A handler first checks that the
// bank and chapter allow the command; all but the delete command then have the open editors commit
// their work, and a refusal there ends the command. Moving and deleting finish in goToChapter,
// which reads the chapter and refreshes the views, while the others leave the work to a dialog.
// Each returns true even when it did nothing.
const GkNamedCallback gChapNext("QWAppView", "mChapNext", GkMember(&QWAppView::mChapNext));
const GkNamedCallback gChapPrev("QWAppView", "mChapPrev", GkMember(&QWAppView::mChapPrev));
const GkNamedCallback gChapNew("QWAppView", "mChapNew", GkMember(&QWAppView::mChapNew));
const GkNamedCallback gChapModify("QWAppView", "mChapModify", GkMember(&QWAppView::mChapModify));
const GkNamedCallback gChapDelete("QWAppView", "mChapDelete", GkMember(&QWAppView::mChapDelete));
const GkNamedCallback gChapImport("QWAppView", "mChapImport", GkMember(&QWAppView::mChapImport));
const GkNamedCallback gChapRenumber("QWAppView", "mChapRenumberQs", GkMember(&QWAppView::mChapRenumberQs));

}  // namespace

bool QWAppView::mChapNext(GkObject*) {
    if (!bank_.isOpen() || !commitEditors(kCommitChapterChange)) return true;
    // The end of the list needs no test here: with five chapters and position 4 current, 5 is
    // passed on and goToChapter ignores it as out of range.
    goToChapter(bank_.currentChapterPosition() + 1, QWchapterRefresh::kAllViews);
    return true;
}

bool QWAppView::mChapPrev(GkObject*) {
    if (!bank_.isOpen() || !commitEditors(kCommitChapterChange)) return true;
    goToChapter(bank_.currentChapterPosition() - 1, QWchapterRefresh::kAllViews);
    return true;
}

bool QWAppView::mChapNew(GkObject*) {
    // commitEditors stands last because it can question the user about unsaved work, which must
    // not happen when the command cannot run anyway.
    if (!bank_.isOpen() || bank_.chapterCount() >= kMaxChapters || !commitEditors(kCommitChapterChange)) return true;
    createModifyChapterDlg dialog(*this, QWcreateOrModify::kCreate);
    dialog.run();
    return true;
}

bool QWAppView::mChapModify(GkObject*) {
    if (!bank_.isOpen() || bank_.currentChapterEntry() == nullptr || !commitEditors(kCommitChapterChange)) return true;
    createModifyChapterDlg dialog(*this, QWcreateOrModify::kModify);
    dialog.run();
    return true;
}

bool QWAppView::mChapDelete(GkObject*) {
    const QWchapterEntry* entry = bank_.isOpen() ? bank_.currentChapterEntry() : nullptr;
    if (entry == nullptr) return true;
    const int message = bank_.chapterCount() < 2 ? kMsgEmptyLastChapter : kMsgDeleteChapter;
    if (QWshowMessage(message, {entry->displayName}, QWbuttons::YesNo, QWicon::Warning) != kAnswerYes) return true;

    // The chapter is named before the bank lets it go; the test's records of
    // it go only once the bank has deleted it.
    const int id = entry->record.chapterId;
    // Taken before the deletion, because goToChapter below needs the place the chapter had.
    const int position = bank_.currentChapterPosition();
    const bool deleted = bank_.deleteChapter();
    if (!deleted) QWreportWriteFailure(bank_.statusWord());
    const int count = bank_.chapterCount();
    if (deleted && test_) test_->removeDeletedChapter(id);
    if (QWtocView* toc = tocWindow()) {
        toc->recomputeTitleWidth();
        toc->refreshStatus(true);
    }
    // The count was read after the deletion. Deleting the last of five, position 4, leaves four,
    // so 3 is shown; deleting position 1 stays at 1. After a failed deletion the views are
    // refreshed all the same.
    goToChapter(position >= count ? position - 1 : position, QWchapterRefresh::kAllViews);
    return true;
}

bool QWAppView::mChapImport(GkObject*) {
    if (!bank_.isOpen() || bank_.chapterCount() >= kMaxChapters || !commitEditors(kCommitAll)) return true;
    importChapsDlg dialog(*this);
    dialog.run();
    // The dialog's run only collects the choices; the import starts after it has ended, and only
    // if the user continued.
    if (dialog.continued()) dialog.import();
    return true;
}

bool QWAppView::mChapRenumberQs(GkObject*) {
    if (!bank_.isOpen() || bank_.currentChapterEntry() == nullptr || !commitEditors(kCommitAll)) return true;
    renumberQuestsDlg dialog(*this);
    dialog.run();
    return true;
}
