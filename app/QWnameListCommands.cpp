// Edit > Key Words and Edit > Difficulty Levels: the bank's two name lists.
// Questions refer to a name by its number, so after names moved or went the
// bank renumbers every question, and the question editor and the chapter
// grid show what the bank now holds.
#include <string>
#include <utility>
#include <vector>

#include "app/QWAppView.h"
#include "app/QWeditQuestView.h"
#include "app/QWwriteFailure.h"
#include "app/editKeyWdDiffDlg.h"
#include "bank/QWqBank.h"
#include "content/QWinsetPage.h"
#include "resources/GkNamedCallback.h"

namespace {

const GkNamedCallback gKeyWords("QWAppView", "mEditKeyWord", GkMember(&QWAppView::mEditKeyWord));
const GkNamedCallback gDifficulties("QWAppView", "mEditDifficulty", GkMember(&QWAppView::mEditDifficulty));

void editNames(QWAppView& app, int kind) {
    QWqBank& bank = app.bank();
    if (!bank.isOpen()) return;
    // The editor's question carries a number of the old list: stored first,
    // so that the bank's renumbering reaches it and no later save undoes it.
    if (!app.commitEditors(QWAppView::kCommitQuestion | QWAppView::kCommitKeepItem)) return;
    const bool keyWords = kind == editKeyWdDiffDlg::kKeyWords;
    std::vector<std::string> names = keyWords ? bank.keyWords() : bank.difficultyNames();
    editKeyWdDiffDlg dialog(kind, names);
    if (dialog.run() != 1) return;

    const QWnameRemap* remap = dialog.remapped() ? &dialog.remap() : nullptr;
    const QWbankResult stored =
        keyWords ? bank.storeKeyWords(std::move(names), remap) : bank.storeDifficulties(std::move(names), remap);
    QWreportWriteFailure(stored.status);

    if (QWeditQuestView* editor = app.questionEditor()) {
        if (keyWords)
            editor->fillKeyWordCombo();
        else
            editor->fillDifficultyCombo();
        if (remap != nullptr) editor->loadItem(kLoadReloadKeepFocus);
    }
    // The tiles show the questions' key words and difficulty letters.
    app.reloadChapterGrid();
}

}  // namespace

bool QWAppView::mEditKeyWord(GkObject*) {
    editNames(*this, editKeyWdDiffDlg::kKeyWords);
    return true;
}

bool QWAppView::mEditDifficulty(GkObject*) {
    editNames(*this, editKeyWdDiffDlg::kDifficulties);
    return true;
}
