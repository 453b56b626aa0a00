/*
 * Carries the effects of an import into the frame's open windows and gathers the items that were
 * left out. Windows are looked up at each call, and one that is not open is passed over. Skipped
 * items add up in skipped_ until the end of the import, which reports them in a single message.
 */
#include "app/QWframeImportHost.h"

#include "app/QWAppView.h"
#include "app/QWeditQuestView.h"
#include "app/QWeditView.h"
#include "content/QWinsetPage.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"
#include "selection/QWtocView.h"

QWqBank& QWframeImportHost::bank() { return frame_.bank(); }

void QWframeImportHost::goToChapter(int position, QWchapterRefresh refresh) {
    frame_.goToChapter(position, refresh);
}

void QWframeImportHost::chapterAdded() {
    if (QWtocView* toc = frame_.tocWindow()) {
        toc->recomputeTitleWidth();
        toc->refreshStatus(false);
    }
    // The open test follows the chapter list even when the contents window is closed.
    if (QWtest* test = frame_.test()) test->followChapterList();
}

void QWframeImportHost::nameListsGrew(bool keyWords, bool difficulties) {
    QWeditQuestView* q = frame_.questionEditor();
    if (q == nullptr) return;
    if (keyWords) q->fillKeyWordCombo();
    if (difficulties) q->fillDifficultyCombo();
}

void QWframeImportHost::figuresChanged() {
    if (QWeditQuestView* q = frame_.questionEditor()) q->fillFigureCombo();
}

void QWframeImportHost::itemSkipped(const std::string& sourceChapter, QWitemKind kind, int number) {
    const bool figure = kind == QWitemKind::Figure;
    // A figure is named by its label, a question by its plain number.
    const std::string which = figure ? QWlabelText(QWqBank::figureLabel(number)) : std::to_string(number);
    skipped_.push_back(QWfillPlaceholders(QWgetString(figure ? kStrSkippedFigure : kStrMissingQuestion),
                                          {sourceChapter, which, {}, {}}));
}

void QWframeImportHost::importEnded() {
    if (QWtocView* toc = frame_.tocWindow()) toc->refreshChapter(-1);
    // The question editor reads its item again from the store, as the import may have changed what
    // it shows.
    if (QWeditView* q = frame_.editorWindow(QWeditView::kQuestionEditor)) q->loadItem(kLoadReloadFromStore);
    // The windows above are refreshed even when nothing was skipped; only the message is left out.
    if (skipped_.empty()) return;
    std::string lines;
    for (const std::string& line : skipped_) lines += (lines.empty() ? "" : "\n") + line;
    // Emptied once the text is joined, so that the next import doesn't report these items again.
    skipped_.clear();
    QWshowMessage(kMsgImportItemsSkipped, {lines}, QWbuttons::Ok, QWicon::Warning);
}

std::unique_ptr<QWbankProgress> QWframeImportHost::openProgress(std::string_view title, const char* buttonText) {
    return frame_.openProgress(title, buttonText);
}
