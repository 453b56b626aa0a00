/*
 * Edits the indents, spacing and line spacing of the paragraph format in a text view. The
 * constructor reads the view's format, turns its indents from screen units into thousandths and
 * fills the lines; shown_ keeps those values as the basis for comparison. OK checks each line,
 * notes which fields differ from shown_ and hands only those to the view, with the indents turned
 * back into screen units.
 */
#include "app/parFormatDlg.h"

#include <string>
#include <vector>

#include "app/QWAppView.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/GkTextControls.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

constexpr int kSpacingKinds = 4;
constexpr int kExactSpacing = 3;

std::string nameOf(int id) { return std::string(QWgetString(id)); }

}  // namespace

parFormatDlg::parFormatDlg(QWAppView& app, QWVellumView& view) : QWDialog(&app), app_(app), view_(view) {
    if (!loadLayoutByName(nameOf(kStrParagraphFormatDlog), nullptr)) return;
    // The order must match the string ids, which run on from kStrParFirstEL.
    GkEditBox** lines[] = {&firstLine_, &leftLine_, &rightLine_, &beforeLine_, &afterLine_};
    for (int i = 0; i < 5; ++i) *lines[i] = gkCast<GkEditBox>(findChildByName(nameOf(kStrParFirstEL + i)));
    spacingGroup_ = gkCast<GkGroup>(findChildByName(nameOf(kStrLineSpacingEG)));
    exactLine_ = gkCast<GkEditBox>(findChildByName(nameOf(kStrLineSpacingEL)));

    shown_ = view_.getParagraphFormat();
    // Kept in thousandths, the unit in which OK reads the lines, so the comparison there is like
    // with like.
    shown_.firstIndent = app_.screenToThousandths(shown_.firstIndent);
    shown_.leftIndent = app_.screenToThousandths(shown_.leftIndent);
    shown_.rightIndent = app_.screenToThousandths(shown_.rightIndent);
    auto show = [](GkEditBox* line, const std::string& text) {
        if (line != nullptr) gk::setText(*line, text);
    };
    show(firstLine_, app_.formatThousandths(shown_.firstIndent, 3));
    show(leftLine_, app_.formatThousandths(shown_.leftIndent, 3));
    show(rightLine_, app_.formatThousandths(shown_.rightIndent, 3));
    show(beforeLine_, std::to_string(shown_.spaceBefore));
    show(afterLine_, std::to_string(shown_.spaceAfter));
    show(exactLine_, std::to_string(shown_.exactSpacing));
    if (spacingGroup_ != nullptr && shown_.spacingKind >= 0 && shown_.spacingKind < kSpacingKinds)
        gk::selectInGroup(*spacingGroup_, shown_.spacingKind);
    if (auto* ok = gkCast<GkPushButton>(findChildByName(nameOf(kStrOkButton)))) {
        bindClick(ok, GkMember(&parFormatDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }
    markLoaded();
}

// Gives the index of the first checked button among the first four group members, which is the
// spacing kind. Without a group the kind stays as read from the view; with no checked button found
// the group's own current value is used.
int parFormatDlg::checkedKind() const {
    if (spacingGroup_ == nullptr) return shown_.spacingKind;
    const std::vector<GkWindow*>& buttons = spacingGroup_->members();
    for (size_t i = 0; i < buttons.size() && i < kSpacingKinds; ++i)
        if (auto* b = gkCast<GkCheckBox>(buttons[i]); b != nullptr && b->checked()) return static_cast<int>(i);
    return spacingGroup_->current();
}

bool parFormatDlg::okClicked(GkObject*) {
    int16_t left = 0, first = 0, right = 0, before = 0, after = 0, exact = 0;
    if (!checkThousandthsShort(leftLine_, left, 0, kMaxIndent)) return true;
    // The left indent must be read first, since it sets the lower limit here: a left indent of 500
    // thousandths allows a first line down to -500, which ends at the margin.
    if (!checkThousandthsShort(firstLine_, first, -left, kMaxIndent)) return true;
    if (!checkThousandthsShort(rightLine_, right, 0, kMaxIndent)) return true;
    if (!checkShortRange(beforeLine_, before, 0, kMaxPoints)) return true;
    if (!checkShortRange(afterLine_, after, 0, kMaxPoints)) return true;
    const int kind = checkedKind();
    if (!checkShortRange(exactLine_, exact, 0, kMaxPoints)) return true;
    // Each failed check above returned with the dialog still open; from here on the input is
    // accepted.
    endModal(1);

    unsigned fields = 0;
    // Collects one bit for each field that differs. With kind 1 left alone, changing the exact
    // value from 12 to 14 sets no bit; with kind 3 it sets kParSpacing.
    auto note = [&fields](bool differs, unsigned field) {
        if (differs) fields |= field;
    };
    note(first != shown_.firstIndent, QWVellumView::kParFirstIndent);
    note(left != shown_.leftIndent, QWVellumView::kParLeftIndent);
    note(right != shown_.rightIndent, QWVellumView::kParRightIndent);
    note(before != shown_.spaceBefore, QWVellumView::kParSpaceBefore);
    note(after != shown_.spaceAfter, QWVellumView::kParSpaceAfter);
    // The exact value counts only with exact spacing.
    note(kind != shown_.spacingKind || (kind == kExactSpacing && exact != shown_.exactSpacing),
         QWVellumView::kParSpacing);
    // Nothing differs, so the view is not touched.
    if (fields == 0) return true;
    QWVellumView::ParagraphFormat f;
    f.firstIndent = app_.thousandthsToScreen(first);
    f.leftIndent = app_.thousandthsToScreen(left);
    f.rightIndent = app_.thousandthsToScreen(right);
    f.spaceBefore = before;
    f.spaceAfter = after;
    f.spacingKind = kind;
    f.exactSpacing = exact;
    // The record is filled completely, but fields names the values that the user changed.
    view_.setParagraphFormat(f, fields);
    return true;
}
