/*
 * Fills dialog controls from a copy of the bank's layout record and, on OK, reads them back field
 * by field, so the bank keeps its record until every field has passed. Each constructor loads its
 * window layout first, because the controls are looked up in it by name, and calls markLoaded
 * last. The okClicked handlers stop at the first refused field and leave the dialog open; once all
 * fields pass, storeWhenChanged compares and stores, and endModal closes. Two dialogs also have
 * showExample, which reads the typed prefixes and suffixes into the same copy to compose sample
 * labels.
 */
#include "app/QWtypeOptionDlgs.h"

#include <array>
#include <string>

#include "app/QWAppView.h"
#include "app/QWeditQuestView.h"
#include "app/QWlayoutFields.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/QWfieldText.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

// Controls, by the string ids of their names.
constexpr int kTfPrefix = kStrPrefixEditLine, kTfPrefixGroup = kStrPrefixRadioGrpBtn;
constexpr int kMcChoiceCount = kStrNumChoicesEditLine;
constexpr int kMcNumberPrefix = kStrQNumPrefixEditLine;
constexpr int kMcChoicePrefix = kStrChoicesPrefixEditLine;
constexpr int kMcChoiceSuffix = kStrChoicesSuffixEditLine;
constexpr int kMcNumberExample = kStrQNumExampleTextBox;
constexpr int kMcChoiceExample = kStrChoiceExampleTextBox;
constexpr int kMcLabelGroup = kStrChoicesPrefixRadioGrpBtn;
constexpr int kMcLeftMargin = kStrLeftChoiceMarginEditLine;
constexpr int kMcRightMargin = kStrRightChoiceMarginEditLine;
constexpr int kMcGapToChoices = kStrQGapTo1stChoiceEditLine;
constexpr int kMcGapBetween = kStrChoicesGapEditLine;
constexpr int kExampleButton = kStrExampleButton;
// Shares its string id with kMcNumberPrefix. Lookups start from the dialog itself, so each dialog
// reaches the control in its own window.
constexpr int kMaidPrefix = kStrQNumPrefixEditLine;
constexpr int kMaPerColumn = kStrChoicesPerColEditLine;
constexpr int kMaColumnOnePrefix = kStrColOnePrefixEditLine;
constexpr int kMaChoicePrefix = kStrChoicePrefixEditLine;
constexpr int kMaChoiceSuffix = kStrChoiceSuffixEditLine;
constexpr int kMaExampleOne = kStrMAex1;
constexpr int kMaExampleTwo = kStrMAex2;
constexpr int kMaGapToMatches = kStrQuestTo1stMatchGapEditLine;
constexpr int kMaGapBetween = kStrMatchToMatchGapEditLine;
constexpr int kMaLabelGroup = kStrAlphaNumRadioBtnGrp, kMaArrangementGroup = kStrTabVertHorzRadioBtnGrp;

// These limits are applied when OK is pressed; the constructors show the stored count without
// checking it.
constexpr int kMinChoices = 2, kMaxChoices = 15;
constexpr int kMinPerColumn = 2, kMaxPerColumn = 26;
// Thousandths of an inch, as checkThousandthsShort and QWshowInches treat them: 250 is 0.25 inch
// and 3500 is 3.5 inches.
constexpr int kMarginMin = 250, kMarginMax = 3500;
constexpr int kGapMax = 2000;

// Encodes the header with the given layout put in its place; the header passed in is left alone.
// Comparing encoded bytes instead of structs keeps padding out of the result, and the array starts
// zeroed so that both sides of a comparison begin alike.
std::array<uint8_t, kBankHeaderSize> bytesWith(const QWbankHeader& header, const QWlayoutRecord& layout) {
    QWbankHeader h = header;
    h.layout = layout;
    std::array<uint8_t, kBankHeaderSize> bytes{};
    QWencodeBankHeader(h, bytes.data());
    return bytes;
}

// A null window is skipped, so callers can pass a control lookup straight in without testing it.
void setText(GkWindow* w, std::string_view text) {
    if (w != nullptr) gk::setText(*w, text);
}

// The label a first choice or match gets: a letter, or a digit when the
// labels are numbers.
const char* firstLabel(int labelSelection) {
    // Anything but 0 gives the digit, in step with the constructors, which select entry 1 for a
    // non-zero label flag.
    return labelSelection == 0 ? "A" : "1";
}

}  // namespace

// ---- the shared part ----

QWlayoutCopyDlg::QWlayoutCopyDlg(QWAppView& app) : QWDialog(&app), app_(app), copy_(app.bank().header().layout) {}

// When this gives false the derived constructors return at once, so no control is filled, no
// handler is bound and markLoaded is not reached.
bool QWlayoutCopyDlg::load(int layoutId) {
    return loadLayoutByName(std::string(QWgetString(layoutId)), nullptr);
}

// Unlike the other controls, this button is found by a fixed name and not through a string id.
// Without a push button of that name, nothing is bound and no default is set.
void QWlayoutCopyDlg::bindOk(const GkMember& handler) {
    if (auto* ok = gkCast<GkPushButton>(findChildByName("okButton"))) {
        bindClick(ok, handler);
        gk::setDefaultButton(*this, ok);
    }
}

// Both sides are encoded under the same header, so only the layout can make them differ. Pressing
// OK without an edit therefore stores nothing and gives false.
bool QWlayoutCopyDlg::storeWhenChanged() {
    QWqBank& bank = app_.bank();
    if (bytesWith(bank.header(), copy_) == bytesWith(bank.header(), bank.header().layout)) return false;
    // The bank gets the record before layoutChanged runs, so that anything laid out again from the
    // bank's header finds the new values.
    bank.setLayout(copy_);
    layoutChanged();
    return true;
}

// The result can be null. Constructors test it before selecting an entry, and the OK handlers pass
// it through selectionOf.
GkExclusiveGroup* QWlayoutCopyDlg::group(int id) {
    return gkCast<GkExclusiveGroup>(QWfindNamedControl(*this, id));
}

// A null group counts as selection 0. For a label group that means letters: the stored flag
// becomes 0 and firstLabel gives "A".
int QWlayoutCopyDlg::selectionOf(GkExclusiveGroup* group) {
    return group != nullptr ? group->current() : 0;
}

// ---- True or False ----

trueFalseQuestOptDlg::trueFalseQuestOptDlg(QWAppView& app) : QWlayoutCopyDlg(app) {
    if (!load(kStrTrueFalseQuestOptionDlog)) return;
    setText(QWfindNamedControl(*this, kTfPrefix), copy_.tfPrefix.view());
    // The stored kind is the index of the group's entry, used unchanged in both directions,
    // whereas the label flags of other dialogs are folded to 0 or 1 when shown.
    if (GkExclusiveGroup* g = group(kTfPrefixGroup)) gk::selectInGroup(*g, copy_.tfPrefixKind);
    bindOk(GkMember(&trueFalseQuestOptDlg::okClicked));
    markLoaded();
}

bool trueFalseQuestOptDlg::okClicked(GkObject*) {
    // Returning true without endModal counts the click as handled but keeps the dialog open, so
    // the user can correct the text. Nothing has reached the bank by then.
    if (!QWreadLayoutText(*this, QWfindNamedControl(*this, kTfPrefix), copy_.tfPrefix)) return true;
    copy_.tfPrefixKind = static_cast<uint8_t>(selectionOf(group(kTfPrefixGroup)));
    storeWhenChanged();
    endModal(1);
    return true;
}

// ---- Multiple Choice ----

multiChoiceQuestOptDlg::multiChoiceQuestOptDlg(QWAppView& app) : QWlayoutCopyDlg(app) {
    if (!load(kStrMultiChoiceQuestDlog)) return;
    setText(QWfindNamedControl(*this, kMcChoiceCount), std::to_string(copy_.mcChoiceCount));
    setText(QWfindNamedControl(*this, kMcNumberPrefix), copy_.mcNumberPrefix.view());
    setText(QWfindNamedControl(*this, kMcChoicePrefix), copy_.mcChoicePrefix.view());
    setText(QWfindNamedControl(*this, kMcChoiceSuffix), copy_.mcChoiceSuffix.view());
    if (GkExclusiveGroup* g = group(kMcLabelGroup)) {
        gk::selectInGroup(*g, copy_.mcNumberLabels != 0 ? 1 : 0);
        // The callback is set only after the initial selection, so that selection cannot run
        // showExample through it. Later changes between letters and digits refresh the sample at
        // once.
        g->setClient(this);
        g->groupCallback().set(GkMember(&multiChoiceQuestOptDlg::showExample));
    }
    QWshowInches(QWfindNamedControl(*this, kMcLeftMargin), copy_.mcLeftMargin);
    QWshowInches(QWfindNamedControl(*this, kMcRightMargin), copy_.mcRightMargin);
    QWshowInches(QWfindNamedControl(*this, kMcGapToChoices), copy_.mcGapToChoices);
    QWshowInches(QWfindNamedControl(*this, kMcGapBetween), copy_.mcGapBetweenChoices);
    // Typing in a prefix or suffix field has no handler here; the sample picks up new text when
    // this button is pressed or the label group changes.
    bindClick(gkCast<GkPushButton>(QWfindNamedControl(*this, kExampleButton)),
              GkMember(&multiChoiceQuestOptDlg::showExample));
    bindOk(GkMember(&multiChoiceQuestOptDlg::okClicked));
    // Fills the samples for the first display. The null sender does no harm because showExample
    // ignores its argument.
    showExample(nullptr);
    markLoaded();
}

// The texts go into copy_ itself, not into locals, so the copy can hold typed text before OK.
// Leaving the dialog without OK still drops it, since only storeWhenChanged writes to the bank.
bool multiChoiceQuestOptDlg::showExample(GkObject*) {
    if (!QWreadLayoutText(*this, QWfindNamedControl(*this, kMcNumberPrefix), copy_.mcNumberPrefix) ||
        !QWreadLayoutText(*this, QWfindNamedControl(*this, kMcChoicePrefix), copy_.mcChoicePrefix) ||
        !QWreadLayoutText(*this, QWfindNamedControl(*this, kMcChoiceSuffix), copy_.mcChoiceSuffix))
        return true;
    // As a multiple-choice question's number prints.
    setText(QWfindNamedControl(*this, kMcNumberExample), copy_.mcNumberPrefix.str() + copy_.numberPrefix.str() + "1" +
                                                            copy_.numberSuffix.str());
    // With prefix "(" and suffix ")", entry 0 shows "(A)" and entry 1 shows "(1)". The label comes
    // from the group's current entry because copy_.mcNumberLabels is not updated until OK.
    setText(QWfindNamedControl(*this, kMcChoiceExample),
            copy_.mcChoicePrefix.str() + firstLabel(selectionOf(group(kMcLabelGroup))) + copy_.mcChoiceSuffix.str());
    return true;
}

bool multiChoiceQuestOptDlg::okClicked(GkObject*) {
    // The checks run left to right and stop at the first failure. Fields read before it stay in
    // copy_, which does not matter: the next OK reads them all again.
    if (!checkShortRange(QWfindNamedControl(*this, kMcChoiceCount), copy_.mcChoiceCount, kMinChoices, kMaxChoices) ||
        !QWreadLayoutText(*this, QWfindNamedControl(*this, kMcNumberPrefix), copy_.mcNumberPrefix) ||
        !QWreadLayoutText(*this, QWfindNamedControl(*this, kMcChoicePrefix), copy_.mcChoicePrefix) ||
        !QWreadLayoutText(*this, QWfindNamedControl(*this, kMcChoiceSuffix), copy_.mcChoiceSuffix))
        return true;
    copy_.mcNumberLabels = static_cast<uint8_t>(selectionOf(group(kMcLabelGroup)));
    // Margins have a lower limit but gaps may be 0. A value of 200, for instance, is below
    // kMarginMin yet within range for either gap.
    if (!checkThousandthsShort(QWfindNamedControl(*this, kMcLeftMargin), copy_.mcLeftMargin, kMarginMin,
                               kMarginMax) ||
        !checkThousandthsShort(QWfindNamedControl(*this, kMcRightMargin), copy_.mcRightMargin, kMarginMin,
                               kMarginMax) ||
        !checkThousandthsShort(QWfindNamedControl(*this, kMcGapToChoices), copy_.mcGapToChoices, 0, kGapMax) ||
        !checkThousandthsShort(QWfindNamedControl(*this, kMcGapBetween), copy_.mcGapBetweenChoices, 0, kGapMax))
        return true;
    // This has to be worked out before storeWhenChanged. Once the copy is stored, the bank's flag
    // equals the copy's and the comparison would be false even after a switch from letters to
    // digits.
    const bool labelsChanged = copy_.mcNumberLabels != app_.bank().header().layout.mcNumberLabels;
    // The Scramble box names the choices by letters or digits as the labels go.
    if (storeWhenChanged() && labelsChanged)
        if (QWeditQuestView* editor = app_.questionEditor()) editor->fillScrambleCombo();
    // Reached whether or not anything was stored, so OK without an edit closes the dialog just the
    // same.
    endModal(1);
    return true;
}

// ---- Matching and Identification ----

MAIDQuestOptDlg::MAIDQuestOptDlg(QWAppView& app) : QWlayoutCopyDlg(app) {
    if (!load(kStrMAandIDquestOptionsDlog)) return;
    setText(QWfindNamedControl(*this, kMaidPrefix), copy_.maidNumberPrefix.view());
    bindOk(GkMember(&MAIDQuestOptDlg::okClicked));
    markLoaded();
}

bool MAIDQuestOptDlg::okClicked(GkObject*) {
    // This prefix is the dialog's one input, so refusing it skips both the storing and the
    // closing.
    if (!QWreadLayoutText(*this, QWfindNamedControl(*this, kMaidPrefix), copy_.maidNumberPrefix)) return true;
    storeWhenChanged();
    endModal(1);
    return true;
}

// ---- Matching Question ----

matchingQuestOptDlg::matchingQuestOptDlg(QWAppView& app) : QWlayoutCopyDlg(app) {
    if (!load(kStrMatchingQuestOptDlog)) return;
    setText(QWfindNamedControl(*this, kMaPerColumn), std::to_string(copy_.maChoicesPerColumn));
    setText(QWfindNamedControl(*this, kMaColumnOnePrefix), copy_.maColumnOnePrefix.view());
    setText(QWfindNamedControl(*this, kMaChoicePrefix), copy_.maChoicePrefix.view());
    setText(QWfindNamedControl(*this, kMaChoiceSuffix), copy_.maChoiceSuffix.view());
    QWshowInches(QWfindNamedControl(*this, kMaGapToMatches), copy_.maGapToMatches);
    QWshowInches(QWfindNamedControl(*this, kMaGapBetween), copy_.maGapBetweenMatches);
    if (GkExclusiveGroup* g = group(kMaLabelGroup)) {
        // Any non-zero flag selects entry 1, so a stored value other than 0 or 1 cannot ask for an
        // entry beyond the two label kinds.
        gk::selectInGroup(*g, copy_.maNumberLabels != 0 ? 1 : 0);
        g->setClient(this);
        g->groupCallback().set(GkMember(&matchingQuestOptDlg::showExample));
    }
    // No callback is bound to this group, because neither sample text depends on the arrangement.
    if (GkExclusiveGroup* g = group(kMaArrangementGroup)) gk::selectInGroup(*g, copy_.maArrangement);
    bindClick(gkCast<GkPushButton>(QWfindNamedControl(*this, kExampleButton)),
              GkMember(&matchingQuestOptDlg::showExample));
    bindOk(GkMember(&matchingQuestOptDlg::okClicked));
    showExample(nullptr);
    markLoaded();
}

// A refused text ends the method before either sample is set, so the two samples are not updated
// from a half-read set of fields.
bool matchingQuestOptDlg::showExample(GkObject*) {
    if (!QWreadLayoutText(*this, QWfindNamedControl(*this, kMaColumnOnePrefix), copy_.maColumnOnePrefix) ||
        !QWreadLayoutText(*this, QWfindNamedControl(*this, kMaChoicePrefix), copy_.maChoicePrefix) ||
        !QWreadLayoutText(*this, QWfindNamedControl(*this, kMaChoiceSuffix), copy_.maChoiceSuffix))
        return true;
    // This type has no number prefix of its own.
    setText(QWfindNamedControl(*this, kMaExampleOne), copy_.numberPrefix.str() + "1" + copy_.numberSuffix.str());
    // With column prefix "Col", choice prefix "(" and suffix ")", letters give "Col (A)". The
    // blank is added even when the column prefix is empty, which then gives " (A)".
    setText(QWfindNamedControl(*this, kMaExampleTwo), copy_.maColumnOnePrefix.str() + " " +
                                                         copy_.maChoicePrefix.str() +
                                                         firstLabel(selectionOf(group(kMaLabelGroup))) +
                                                         copy_.maChoiceSuffix.str());
    return true;
}

bool matchingQuestOptDlg::okClicked(GkObject*) {
    // The count goes through a signed local because the check works on an int16_t while the record
    // keeps this field unsigned. The record's field is not touched if the check fails.
    int16_t perColumn = static_cast<int16_t>(copy_.maChoicesPerColumn);
    if (!checkShortRange(QWfindNamedControl(*this, kMaPerColumn), perColumn, kMinPerColumn, kMaxPerColumn)) return true;
    copy_.maChoicesPerColumn = static_cast<uint16_t>(perColumn);
    if (!QWreadLayoutText(*this, QWfindNamedControl(*this, kMaColumnOnePrefix), copy_.maColumnOnePrefix) ||
        !QWreadLayoutText(*this, QWfindNamedControl(*this, kMaChoicePrefix), copy_.maChoicePrefix) ||
        !QWreadLayoutText(*this, QWfindNamedControl(*this, kMaChoiceSuffix), copy_.maChoiceSuffix))
        return true;
    copy_.maNumberLabels = static_cast<uint8_t>(selectionOf(group(kMaLabelGroup)));
    copy_.maArrangement = static_cast<uint8_t>(selectionOf(group(kMaArrangementGroup)));
    // As the last checks before storing, these still leave the bank unchanged on failure, although
    // copy_ already holds the new texts and selections.
    if (!checkThousandthsShort(QWfindNamedControl(*this, kMaGapToMatches), copy_.maGapToMatches, 0, kGapMax) ||
        !checkThousandthsShort(QWfindNamedControl(*this, kMaGapBetween), copy_.maGapBetweenMatches, 0, kGapMax))
        return true;
    storeWhenChanged();
    endModal(1);
    return true;
}
