/*
 * Lets the user insert a table, set its indents and format a column, all through a QWVellumView.
 * The constructors load a layout, bind the buttons and fill the fields, and call markLoaded() only
 * when they get to the end. The OK handlers check their fields one by one, and only when all pass
 * do they set the outcome, end the modal run and call the view. Fields hold thousandths of an inch
 * while the view works in screen units, so values are converted on the way in and out. The two
 * dialogs with a colour button keep the choice in the shared base until OK.
 */
#include "content/QWtableDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "content/QWVellumView.h"
#include "dialogs/QWappContext.h"
#include "dialogs/QWcolorPicker.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/GkTextControls.h"
#include "resources/QWpageMetrics.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGlobals.h"

GK_DEFINE_CLASS(insertTableDlg, QWDialog)
GK_DEFINE_CLASS(tableIndentsDlg, QWDialog)
GK_DEFINE_CLASS(tableColFormatDlg, QWDialog)

namespace {

constexpr int32_t kMaxIndent = 4000;   // thousandths of an inch
constexpr int32_t kMinColumn = 250;
constexpr int32_t kMaxColumn = 6000;
constexpr int kMaxRows = 64;
constexpr int kMaxColumns = 30;
// The width field of a border byte has three bits (kWidthMask), so 7 is the most it can hold.
constexpr int kMaxBorderWidth = 7;
// What "inchesTB" says after the inches of a column that sizes itself.
constexpr size_t kAutoSuffix = 6;

// Gives null both when no child has the name and when the child is of another class, so callers
// test the result before use.
template <class T>
T* named(const QWDialog& d, const char* name) {
    GkWindow* w = d.findChildByName(name);
    return w != nullptr ? gkCast<T>(w) : nullptr;
}

// The dialogs measure in the program's screen units (96 dpi without a
// program around them).
const QWpageMetrics& metricsOf(const QWDialog& d) {
    // Built once, on the first call, and then shared by the dialogs that have no application.
    static const QWpageMetrics standalone = [] {
        QWpageMetrics m;
        m.setScreenResolution(96);
        return m;
    }();
    return d.application() != nullptr ? d.application()->pageMetrics() : standalone;
}

void showInches(GkWindow* field, int32_t thousandths) {
    if (field != nullptr) gk::setText(*field, QWpageMetrics::formatThousandths(thousandths, 3));
}

// The group's chosen member: the checked button, else its current one.
int chosenMember(GkGroup* group) {
    // Without a group the answer is 1, the member the Insert Table dialog selects at the start.
    // Otherwise the result is a position from 0 in the group's member list, and members that are
    // no check boxes still count.
    if (group == nullptr) return 1;
    const std::vector<GkWindow*>& members = group->members();
    for (size_t i = 0; i < members.size(); ++i)
        if (auto* b = gkCast<GkCheckBox>(members[i]); b != nullptr && b->checked()) return static_cast<int>(i);
    return group->current();
}

void setCheck(GkCheckBox* box, bool on) {
    if (box != nullptr) gk::setChecked(*box, on ? 1 : 0);
}

// A box the layout lacks counts as unchecked.
bool checked(const GkCheckBox* box) { return box != nullptr && box->checked(); }

}  // namespace

// ---- the colour button ----

void QWtableColorDlg::setUpColour(uint32_t colour) {
    // The colour is stored even if the layout has no button, so OK still has a value to pass on.
    colour_ = colour;
    colourButton_ = named<GkPushButton>(*this, "tableColorPB");
    if (colourButton_ == nullptr) return;
    bindClick(colourButton_, GkMember(&QWtableColorDlg::colourClicked));
    const GkRectangle b = gk::frame(*colourButton_);
    // The sample starts 2 units right of the button, with its height and half its width: a button
    // from 10 to 50 gets a sample from 52 to 72.
    sample_ = GkRectangle::fromSize(b.right + 2, b.top, b.width() / 2, b.height());
}

bool QWtableColorDlg::paint(const GkRectangle&) {
    // False means that nothing was drawn: without the button, sample_ was not placed.
    if (colourButton_ == nullptr) return false;
    GkPort port;
    if (!port.openOn(*this)) return false;
    port.setPen(GkPen{});
    port.setBrush(GkBrush{colour_});
    port.rectangle(sample_);
    port.close();
    return true;
}

bool QWtableColorDlg::colourClicked(GkObject*) {
    uint32_t chosen = colour_;
    // The new colour goes into a separate variable, so a cancelled picker leaves colour_ alone.
    // Picking the same colour again causes no repaint, and a change repaints only the sample.
    if (pickColor(this, &colour_, &chosen, std::string(QWgetString(kStrSelectColorTitle))) && chosen != colour_) {
        colour_ = chosen;
        gk::invalidate(*this, &sample_);
    }
    return true;
}

// ---- Insert Table ----

insertTableDlg::insertTableDlg() = default;

insertTableDlg::insertTableDlg(QWVellumView& view, QWappContext& app, GkWindow* parent)
    : QWtableColorDlg(app), view_(&view) {
    // Leaves before markLoaded(), so a dialog without its layout is not taken as loaded.
    if (!loadLayoutByName(std::string(QWgetString(kStrInsertTableDlog)), parent)) return;
    bindOkCancel();
    auto* ok = named<GkPushButton>(*this, "okButton");
    bindClick(ok, GkMember(&insertTableDlg::okClicked));
    if (ok != nullptr) gk::setDefaultButton(*this, ok);
    for (const auto& [name, text] : {std::pair{"tableRowsEL", "3"}, std::pair{"tableColsEL", "3"},
                                     std::pair{"tableLeftEL", "0.000"}, std::pair{"tableRightEL", "0.000"},
                                     std::pair{"tableBorderWidthEL", "1"}})
        if (GkWindow* w = findChildByName(name)) gk::setText(*w, text);
    // Member 1 stands for solid borders; okClicked() reads 0 as none and the members after 1 as
    // dotted.
    if (auto* group = named<GkGroup>(*this, "tableBordersEG")) gk::selectInGroup(*group, 1);
    setUpColour(0xFFFFFF);
    markLoaded();
}

bool insertTableDlg::okClicked(GkObject*) {
    int16_t rows = 0, columns = 0, width = 0;
    int32_t left = 0, right = 0;
    // In these checks, returning true without endModal() keeps the dialog open after a refused
    // value. Nothing has been changed by then.
    if (!checkShortRange(findChildByName("tableRowsEL"), rows, 1, kMaxRows)) return true;
    if (!checkShortRange(findChildByName("tableColsEL"), columns, 1, kMaxColumns)) return true;
    if (!checkShortRange(findChildByName("tableBorderWidthEL"), width, 1, kMaxBorderWidth)) return true;
    if (!checkThousandths(findChildByName("tableLeftEL"), left, 0, kMaxIndent, 3)) return true;
    if (!checkThousandths(findChildByName("tableRightEL"), right, 0, kMaxIndent, 3)) return true;
    const int member = chosenMember(named<GkGroup>(*this, "tableBordersEG"));
    const auto w = static_cast<uint32_t>(width);
    const uint32_t side = member == 0 ? 0 : member == 1 ? w : (w | QWtableBorders::kDotted);
    // Repeats the side's byte for all four sides: a dotted line of width 2 is 0x12, and the word
    // becomes 0x12121212.
    const uint32_t borders = side | side << 8 | side << 16 | side << 24;
    outcome_ = 1;
    // Members are still read after this call, so the dialog object must outlive the end of its
    // modal run.
    endModal(1);
    // The braces zero the fields that are not set below.
    vlTableFormat format{};
    format.columnCount = columns;
    format.borderWord = static_cast<int32_t>(borders);
    // The casts to signed keep the bit pattern; colour and border words are bit fields, not
    // quantities.
    format.shading = static_cast<int32_t>(colour_);
    format.gridBorder = static_cast<int32_t>(vlMainGlobals.gridBorder);
    const QWpageMetrics& m = metricsOf(*this);
    view_->insertTable(format, rows, m.thousandthsToScreen(left), m.thousandthsToScreen(right));
    return true;
}

// ---- Table Indents ----

tableIndentsDlg::tableIndentsDlg() = default;

tableIndentsDlg::tableIndentsDlg(QWVellumView& view, QWappContext& app, GkWindow* parent)
    : QWDialog(&app), view_(&view) {
    if (!loadLayoutByName(std::string(QWgetString(kStrTableIndentsDlog)), parent)) return;
    bindOkCancel();
    auto* ok = named<GkPushButton>(*this, "okButton");
    bindClick(ok, GkMember(&tableIndentsDlg::okClicked));
    if (ok != nullptr) gk::setDefaultButton(*this, ok);
    // Kept in screen units as the view gave them, so that OK can tell whether anything changed.
    view.getTableIndents(left_, right_);
    const QWpageMetrics& m = metricsOf(*this);
    showInches(findChildByName("tableLeftEL"), m.screenToThousandths(left_));
    showInches(findChildByName("tableRightEL"), m.screenToThousandths(right_));
    markLoaded();
}

bool tableIndentsDlg::okClicked(GkObject*) {
    int32_t left = 0, right = 0;
    if (!checkThousandths(findChildByName("tableLeftEL"), left, 0, kMaxIndent, 3)) return true;
    if (!checkThousandths(findChildByName("tableRightEL"), right, 0, kMaxIndent, 3)) return true;
    outcome_ = 1;
    endModal(1);
    const QWpageMetrics& m = metricsOf(*this);
    const int32_t l = m.thousandthsToScreen(left), r = m.thousandthsToScreen(right);
    // Compares after conversion, so an edit too small to move a screen unit does not touch the
    // table. At 96 units to the inch, 0.500 and 0.503 both come to 48.
    if (l != left_ || r != right_) view_->setTableIndents(l, r);
    return true;
}

// ---- Column Format ----

tableColFormatDlg::tableColFormatDlg() = default;

tableColFormatDlg::tableColFormatDlg(QWVellumView& view, QWappContext& app, GkWindow* parent)
    : QWtableColorDlg(app), view_(&view) {
    if (!loadLayoutByName(std::string(QWgetString(kStrTableColFormatDlog)), parent)) return;
    bindOkCancel();
    auto* ok = named<GkPushButton>(*this, "okButton");
    bindClick(ok, GkMember(&tableColFormatDlg::okClicked));
    if (ok != nullptr) gk::setDefaultButton(*this, ok);
    int32_t width = 0, borders = 0, shading = 0;
    view.getTableColumnFormat(width, borders, shading);
    if (width > 0) {
        // A set width is no "(auto)": the text box loses its last six
        // characters (as many as it has).
        if (GkWindow* inches = findChildByName("inchesTB")) {
            std::string text = gk::text(*inches);
            // The min keeps the unsigned subtraction from wrapping when the text is shorter than
            // the suffix.
            text.resize(text.size() - std::min(text.size(), kAutoSuffix));
            gk::setText(*inches, text);
        }
    }
    // A width that is not positive marks a column that sizes itself; its magnitude is still shown.
    showInches(findChildByName("tableColWidthEL"), metricsOf(*this).screenToThousandths(std::abs(width)));
    const auto word = static_cast<uint32_t>(borders);
    using namespace QWtableBorders;
    // A side has a border only if its width bits are set; a style bit alone, as in 0x10, leaves
    // the box off.
    setCheck(named<GkCheckBox>(*this, "leftBorder"), (sideByte(word, kLeft) & kWidthMask) != 0);
    setCheck(named<GkCheckBox>(*this, "rightBorder"), (sideByte(word, kRight) & kWidthMask) != 0);
    setCheck(named<GkCheckBox>(*this, "topBorder"), (sideByte(word, kTop) & kWidthMask) != 0);
    setCheck(named<GkCheckBox>(*this, "botomBorder"), (sideByte(word, kBottom) & kWidthMask) != 0);
    // The dialog has one style and one width for all sides, so the first side with a line, in the
    // order left, right, top, bottom, supplies both. If the sides differ, OK gives every checked
    // side the same line.
    uint32_t shown = 0;
    for (int side : {kLeft, kRight, kTop, kBottom})
        if ((sideByte(word, side) & kWidthMask) != 0) {
            shown = sideByte(word, side);
            break;
        }
    // Double is tested before dotted, as in okClicked(). With no border at all, shown is 0 and the
    // single style is chosen.
    const char* style = (shown & kDouble) != 0 ? "DoubleRB" : (shown & kDotted) != 0 ? "DottedRB" : "SingleRB";
    if (auto* radio = named<GkRadioButton>(*this, style)) {
        // The group's current member and the button's own check are set separately, so that the
        // two agree.
        if (auto* group = gkCast<GkGroup>(radio->parent())) gk::selectInGroup(*group, group->memberIndex(radio));
        gk::setChecked(*radio, 1);
    }
    // Without a border the field offers 1, the smallest width okClicked() accepts.
    if (GkWindow* w = findChildByName("tableBorderWidthEL"))
        gk::setText(*w, std::to_string(shown != 0 ? (shown & kWidthMask) : 1));
    setUpColour(static_cast<uint32_t>(shading));
    markLoaded();
}

bool tableColFormatDlg::okClicked(GkObject*) {
    using namespace QWtableBorders;
    int32_t width = 0;
    int16_t lineWidth = 0;
    // The width passed on is always positive, so OK turns a column that sized itself into one with
    // a set width.
    if (!checkThousandths(findChildByName("tableColWidthEL"), width, kMinColumn, kMaxColumn, 3)) return true;
    if (!checkShortRange(findChildByName("tableBorderWidthEL"), lineWidth, 1, kMaxBorderWidth)) return true;
    const uint32_t style = checked(named<GkCheckBox>(*this, "DoubleRB"))   ? kDouble
                           : checked(named<GkCheckBox>(*this, "DottedRB")) ? kDotted
                                                                           : 0;
    // The width was checked to be 1 to 7, so it cannot reach into the style bits: double with
    // width 3 gives 0x43.
    const uint32_t side = style | static_cast<uint32_t>(lineWidth);
    uint32_t word = 0;
    const std::pair<const char*, int> sides[] = {
        {"leftBorder", kLeft}, {"rightBorder", kRight}, {"topBorder", kTop}, {"botomBorder", kBottom}};
    // Unchecked sides keep a zero byte, which means no line. With 0x43 on the left and top only,
    // the word is 0x00430043.
    for (const auto& [name, at] : sides)
        if (checked(named<GkCheckBox>(*this, name))) word |= side << (8 * at);
    outcome_ = 1;
    endModal(1);
    view_->setTableColumnFormat(metricsOf(*this).thousandthsToScreen(width), static_cast<int32_t>(word),
                                static_cast<int32_t>(colour_));
    return true;
}
