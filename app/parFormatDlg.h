// Paragraph: indents, space before and after and line spacing of the
// selected paragraphs of a rich-text item.  Only the values the user
// changed are written, in one undoable change, so that a value the
// paragraphs do not share (shown as 0) stays as each paragraph has it.
#pragma once

#include <cstdint>

#include "content/QWVellumView.h"
#include "dialogs/QWDialog.h"

class GkEditBox;
class GkGroup;
class QWAppView;

class parFormatDlg : public QWDialog {
public:
    static constexpr int32_t kMaxIndent = 3000;  // thousandths of an inch
    static constexpr int32_t kMaxPoints = 72;

    // Builds the dialog on the text item's selected paragraphs; run() gives
    // 1 after OK.
    parFormatDlg(QWAppView& app, QWVellumView& view);

    bool okClicked(GkObject* sender);

private:
    // The line-spacing button checked (0 single .. 3 exact).
    int checkedKind() const;

    QWAppView& app_;
    QWVellumView& view_;
    // As read at setup, the indents in thousandths of an inch as shown.
    QWVellumView::ParagraphFormat shown_;
    GkEditBox* firstLine_ = nullptr;
    GkEditBox* leftLine_ = nullptr;
    GkEditBox* rightLine_ = nullptr;
    GkEditBox* beforeLine_ = nullptr;
    GkEditBox* afterLine_ = nullptr;
    GkGroup* spacingGroup_ = nullptr;
    GkEditBox* exactLine_ = nullptr;
};
