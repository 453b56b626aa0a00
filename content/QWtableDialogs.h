// The Table menu's dialogs on the text item that has the caret: Insert
// Table, Table Indents and Column Format.  Each loads its layout, fills its
// fields from the item, runs modally and, on OK, checks its fields and
// changes the item.  Lengths are typed in inches with three decimals.
#pragma once

#include <cstdint>

#include "dialogs/QWDialog.h"

class GkCheckBox;
class GkExclusiveGroup;
class GkPushButton;
class GkRadioButton;
class QWVellumView;

// The border word of a table column: one byte a side (left, right, top,
// bottom), the line width in bits 0-2 and the style bits 0x10 (dotted) and
// 0x40 (double).
namespace QWtableBorders {
constexpr uint32_t kDotted = 0x10;
constexpr uint32_t kDouble = 0x40;
constexpr uint32_t kWidthMask = 7;
enum Side { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };
constexpr uint32_t sideByte(uint32_t word, int side) { return (word >> (8 * side)) & 0xFF; }
}  // namespace QWtableBorders

// The colour button and its sample, shared by two of the dialogs.
class QWtableColorDlg : public QWDialog {
public:
    QWtableColorDlg() = default;
    explicit QWtableColorDlg(QWappContext& app) : QWDialog(&app) {}
    uint32_t colour() const { return colour_; }
    bool paint(const GkRectangle& area) override;
    bool colourClicked(GkObject* sender);

protected:
    // Finds the colour button and places the sample beside it.
    void setUpColour(uint32_t colour);
    uint32_t colour_ = 0xFFFFFF;
    GkPushButton* colourButton_ = nullptr;
    GkRectangle sample_;
};

class insertTableDlg : public QWtableColorDlg {
    GK_CLASS(insertTableDlg)
public:
    insertTableDlg();  // for the class registry
    // Builds the dialog; run() runs it, and on OK the view inserts the table.
    insertTableDlg(QWVellumView& view, QWappContext& app, GkWindow* parent);
    int outcome() const { return outcome_; }
    bool okClicked(GkObject* sender);

private:
    QWVellumView* view_ = nullptr;
    int outcome_ = 0;
};

class tableIndentsDlg : public QWDialog {
    GK_CLASS(tableIndentsDlg)
public:
    tableIndentsDlg();
    tableIndentsDlg(QWVellumView& view, QWappContext& app, GkWindow* parent);
    int outcome() const { return outcome_; }
    bool okClicked(GkObject* sender);

private:
    QWVellumView* view_ = nullptr;
    int32_t left_ = 0, right_ = 0;  // screen units at opening
    int outcome_ = 0;
};

class tableColFormatDlg : public QWtableColorDlg {
    GK_CLASS(tableColFormatDlg)
public:
    tableColFormatDlg();
    tableColFormatDlg(QWVellumView& view, QWappContext& app, GkWindow* parent);
    int outcome() const { return outcome_; }
    bool okClicked(GkObject* sender);

private:
    QWVellumView* view_ = nullptr;
    int outcome_ = 0;
};
