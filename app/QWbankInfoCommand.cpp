// Edit > Question Bank Information: the open bank's title, author and
// publisher notes, its header written when a byte of it changed; and
// Edit > Display Options, the bank's highlight colour and bars.
#include "app/QWAppView.h"
#include "app/createModifyQuestBankDlg.h"
#include "app/editDisplayOptionsDlg.h"
#include "resources/GkNamedCallback.h"

namespace {
const GkNamedCallback gEditQbank("QWAppView", "mEditEditQbank", GkMember(&QWAppView::mEditEditQbank));
const GkNamedCallback gDisplayOptions("QWAppView", "mEditDisplayOptions", GkMember(&QWAppView::mEditDisplayOptions));
}  // namespace

bool QWAppView::mEditEditQbank(GkObject*) {
    if (!bank_.isOpen()) return true;
    createModifyQuestBankDlg(bank_, QWcreateOrModify::kModify).run();
    return true;
}

bool QWAppView::mEditDisplayOptions(GkObject*) {
    if (!bank_.isOpen()) return true;
    editDisplayOptionsDlg(*this).run();
    return true;
}
