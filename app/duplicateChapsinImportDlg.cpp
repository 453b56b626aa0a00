/*
 * Lets the user pick the number and suffix under which one chapter of a source bank enters the
 * open one. The constructor fills the fields from the plan's proposal; OK hands the typed text to
 * the plan's check and copies the result into the caller's entry once there is neither a message
 * nor a clash. The plan and the entry are held by reference, so both must outlive the dialog.
 */
#include "app/duplicateChapsinImportDlg.h"

#include <filesystem>
#include <string>

#include "app/QWAppView.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "system/QWsysText.h"

namespace {

}  // namespace

duplicateChapsinImportDlg::duplicateChapsinImportDlg(QWAppView& app, const QWchapterPlan& plan, const QWqBank& source,
                                                     QWplanEntry& entry)
    : QWDialog(nullptr), plan_(plan), entry_(entry) {
    if (!loadLayoutByName(std::string(QWgetString(kStrDupeChapInImportDlog)), nullptr)) return;
    // entry.source is used as a direct index, so it must lie within source.chapters().
    const std::string name = source.chapters()[static_cast<size_t>(entry.source)].displayName;
    gk::setText(*this, QWfillPlaceholders(QWgetString(kStrDuplicateChapterTitle), {name}));
    if (GkTextBox* bankName = findTextBox("qBankTitleTextBox"))
        gk::setText(*bankName, qwsys::pathToText(std::filesystem::path(app.bank().dataPath()).filename().string()));
    if (GkTextBox* text = findTextBox("importChapAsTextBox"))
        gk::setText(*text, "Import chapter " + name + " as chapter :");
    numberLine_ = gkCast<GkEditBox>(findChildByName("asChapEditLine"));
    suffixLine_ = gkCast<GkEditBox>(findChildByName("asChapSuffixEditLine"));
    if (numberLine_ != nullptr) gk::setText(*numberLine_, std::to_string(plan_.proposedNumber()));
    if (suffixLine_ != nullptr) gk::setText(*suffixLine_, "");
    if (auto* ok = gkCast<GkPushButton>(findChildByName(std::string(QWgetString(kStrOkButton))))) {
        bindClick(ok, GkMember(&duplicateChapsinImportDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }
    markLoaded();
}

bool duplicateChapsinImportDlg::okClicked(GkObject*) {
    // The check works on this copy, so a refused number or suffix leaves the caller's entry as it
    // was.
    QWplanEntry chosen = entry_;
    const QWplanCheck c = plan_.check(controlText(numberLine_), controlText(suffixLine_), chosen);
    if (c.message != 0) {
        QWshowMessage(c.message, {c.params[0], c.params[1], c.params[2], c.params[3]}, QWbuttons::Ok, QWicon::Stop);
        selectField(c.field == QWplanCheck::Field::Number ? numberLine_ : suffixLine_, c.selectFirst, c.selectLast);
        return true;
    }
    // A number and suffix the plan has already: the dialog stays open.
    if (c.clash) return true;
    // Set before the dialog ends with 1, because that outcome tells the caller the entry is
    // filled.
    entry_ = chosen;
    endModal(1);
    return true;
}
