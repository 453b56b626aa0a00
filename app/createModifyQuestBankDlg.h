// The bank's title, author and publisher notes: asked before a new bank's
// files are made (the header in memory takes them) and edited for the open
// bank (its header written when a byte of it changed).
#pragma once

#include "app/QWcreateOrModify.h"
#include "dialogs/QWDialog.h"

class GkComboBox;
class GkEditBox;
class QWqBank;

class createModifyQuestBankDlg : public QWDialog {
public:
    static constexpr int kTitleLimit = 79;
    static constexpr int kAuthorLimit = 79;
    static constexpr int kPublisherLimit = 183;
    // The rows under the publisher notes (the answer location and the
    // publisher row) are hidden and taken off the dialog: its buttons stand
    // this far below the notes.
    static constexpr int kButtonGap = 12;

    // Builds the dialog on the bank's header; run() gives 1 after OK.
    createModifyQuestBankDlg(QWqBank& bank, QWcreateOrModify purpose);

    bool okClicked(GkObject* sender);

private:
    QWqBank& bank_;
    bool isNew_;
    GkEditBox* titleLine_ = nullptr;
    GkEditBox* authorLine_ = nullptr;
    GkEditBox* publisherBox_ = nullptr;
    GkEditBox* urlLine_ = nullptr;
    GkEditBox* codeLine_ = nullptr;
    GkComboBox* answerLocCombo_ = nullptr;
};
