#include "app/QWframeImportHost.h"

#include "app/QWAppView.h"
#include "app/QWeditQuestView.h"
#include "app/QWeditView.h"
#include "content/QWinsetPage.h"
#include "selection/QWtest.h"
#include "selection/QWtocView.h"

QWqBank& QWframeImportHost::bank() { return frame_.bank(); }

void QWframeImportHost::goToChapter(int position, int refreshKind) { frame_.goToChapter(position, refreshKind); }

void QWframeImportHost::chapterAdded() {
    if (QWtocView* toc = frame_.tocWindow()) {
        toc->recomputeTitleWidth();
        toc->refreshStatus(false);
    }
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

void QWframeImportHost::importEnded() {
    if (QWtocView* toc = frame_.tocWindow()) toc->refreshChapter(-1);
    if (QWeditView* q = frame_.editorWindow(QWeditView::kQuestionEditor)) q->loadItem(kLoadReloadFromStore);
}

std::unique_ptr<QWbankProgress> QWframeImportHost::openProgress(std::string_view title, const char* buttonText) {
    return frame_.openProgress(title, buttonText);
}
