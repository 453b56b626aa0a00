/*
 * Edits the column widths of the custom matching layouts, three values to a row, kept in
 * thousandths and shown in inches. The constructor copies the bank's values into values_, and
 * okClicked checks the fields row by row and collects them there. The bank header is changed once,
 * after all rows have passed, and only if some value differs. defaultChanged_ then decides whether
 * the open question editor has to lay out its page again.
 */
#include "app/customMatchingDlg.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "app/QWAppView.h"
#include "app/QWeditQuestView.h"
#include "app/QWlayoutFields.h"
#include "app/QWwriteFailure.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

// These stand for 0.25 and 3.5 inches. The upper limit also keeps the casts to int16_t in
// okClicked from losing anything.
constexpr int kWidthMin = 250, kWidthMax = 3500;
// The editor lays its page out again.
constexpr int kRelayout = -2;

// Indexed by the column constants, so the order here must follow their values, not the order of
// the columns on screen.
const char* const kColumnNames[] = {"left", "right", "firstCol"};
const char* const kStatTexts[] = {"leftStatText", "firstColStatText", "rightStatText"};

}  // namespace

customMatchingDlg::customMatchingDlg(QWAppView& app) : QWDialog(&app), app_(app) {
    const int16_t* stored = app_.bank().header().layout.customMatchingLayouts;
    // The count comes from values_, so the header's array must hold at least as many entries.
    std::copy(stored, stored + std::size(values_), values_);
    defaultChanged_ = false;
    if (!loadLayoutByName(std::string(QWgetString(kStrCustomMatchingDlog)), nullptr)) return;
    for (const char* name : kStatTexts) findTextBox(name);
    for (int row = 1; row <= kLayouts; ++row)
        for (int column : {kLeft, kFirstColumn, kRight}) showValue(row, column);
    if (auto* ok = gkCast<GkPushButton>(findChildByName("okButton"))) {
        bindClick(ok, GkMember(&customMatchingDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }
    markLoaded();
}

GkWindow* customMatchingDlg::field(int row, int column) {
    // Rows count from 1 in the control names: row 2 of the left column is left2EditLine.
    return findChildByName(std::string(kColumnNames[column]) + std::to_string(row) + "EditLine");
}

void customMatchingDlg::showValue(int row, int column) {
    // Rows start at 1 but slots at 0, so the first slot of row 2 is 3 * (2 - 1) = 3.
    QWshowInches(field(row, column), values_[3 * (row - 1) + column]);
}

void customMatchingDlg::storeValue(int row, int column, int16_t value) {
    int16_t& slot = values_[3 * (row - 1) + column];
    if (slot == value) return;
    slot = value;
    // The default layout counts from 0, so a stored default of 2 means row 3.
    if (row - 1 == app_.bank().header().layout.defaultMatchingLayout) defaultChanged_ = true;
}

bool customMatchingDlg::okClicked(GkObject*) {
    const QWpageRect& paper = app_.paperPage();
    const int32_t paperWidth = app_.printerToScreen(paper.right - paper.left);
    // Rows that pass are stored in values_ even if a later row is refused. On the next click their
    // values look unchanged, so defaultChanged_ must keep what the earlier click found.
    for (int row = 1; row <= kLayouts; ++row) {
        int32_t left = 0, firstColumn = 0, right = 0;
        if (!checkThousandths(field(row, kLeft), left, kWidthMin, kWidthMax, 3) ||
            !checkThousandths(field(row, kFirstColumn), firstColumn, kWidthMin, kWidthMax, 3) ||
            !checkThousandths(field(row, kRight), right, kWidthMin, kWidthMax, 3))
            return true;
        // Compared on the screen, where the editor lays the columns out.
        const int32_t limit = paperWidth - app_.thousandthsToScreen(right);
        const int32_t leftScreen = app_.thousandthsToScreen(left);
        if (leftScreen >= limit) {
            QWshowMessage(kMsgLeftOverlapsRight, {}, QWbuttons::Ok, QWicon::Stop);
            selectField(field(row, kLeft), 0, 256);
            return true;
        }
        // The two columns must end before the right one begins; touching is refused too. At 100
        // dots to the inch, 8.5 inch paper with a right width of 3500 gives a limit of 500, so
        // 3500 and 1500 make 350 + 150 and fail.
        if (leftScreen + app_.thousandthsToScreen(firstColumn) >= limit) {
            QWshowMessage(kMsgFirstColumnTooWide, {}, QWbuttons::Ok, QWicon::Stop);
            selectField(field(row, kFirstColumn), 0, 256);
            return true;
        }
        storeValue(row, kLeft, static_cast<int16_t>(left));
        storeValue(row, kFirstColumn, static_cast<int16_t>(firstColumn));
        storeValue(row, kRight, static_cast<int16_t>(right));
    }

    QWqBank& bank = app_.bank();
    // Working on a full copy carries the header's other fields through changeHeader unaltered.
    QWbankHeader edited = bank.header();
    int16_t* stored = edited.layout.customMatchingLayouts;
    if (!std::equal(values_, values_ + std::size(values_), stored)) {
        std::copy(values_, values_ + std::size(values_), stored);
        const QWbankResult changed = bank.changeHeader(edited);
        if (!changed.ok()) QWreportWriteFailure(changed.status);
        app_.labelCustomMatchingItems();
        if (defaultChanged_)
            if (QWeditQuestView* editor = app_.questionEditor()) editor->loadItem(kRelayout);
    }
    endModal(1);
    return true;
}
