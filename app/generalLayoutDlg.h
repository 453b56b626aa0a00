// General Layout: the bank's page margins, columns, gaps and tab, the
// question and number fonts, the number's prefix and suffix and the editing
// flags.  The dialog edits a private copy of the layout record; OK stores it
// only when a byte changed, after carrying a new question face or size into
// every stored question.
#pragma once

#include "bank/QWbankHeader.h"
#include "dialogs/QWDialog.h"
#include "platform/gui/GkFont.h"

class GkCheckBox;
class GkComboBox;
class QWAppView;

class generalLayoutDlg : public QWDialog {
public:
    enum WhichFont { kQuestionFont = 0, kNumberFont = 1 };

    // Builds the dialog on the open bank's layout; run() runs it.
    explicit generalLayoutDlg(QWAppView& app);

    void showFont(int which);
    bool questionFontClicked(GkObject* sender);
    bool numberFontClicked(GkObject* sender);
    bool okClicked(GkObject* sender);

private:
    bool chooseFont(int which);

    QWAppView& app_;
    QWlayoutRecord copy_;
    GkFont questionFont_;
    GkFont numberFont_;
};
