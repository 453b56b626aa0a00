// Edit > Question Bank Information: the open bank's title, author and
// publisher notes, its header written when a byte of it changed.
#include "app/QWAppView.h"
#include "app/createModifyQuestBankDlg.h"
#include "resources/GkNamedCallback.h"

namespace {
const GkNamedCallback gEditQbank("QWAppView", "mEditEditQbank", GkMember(&QWAppView::mEditEditQbank));
}  // namespace

bool QWAppView::mEditEditQbank(GkObject*) {
    if (!bank_.isOpen()) return true;
    createModifyQuestBankDlg dialog(bank_, false);
    return true;
}
