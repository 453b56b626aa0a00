// A new chapter, or the current chapter's number, suffix and title: checked,
// stored in the bank, made current in every view, and the open test
// reconciled with the changed chapter list.
#pragma once

#include <string>

#include "app/QWcreateOrModify.h"
#include "dialogs/QWDialog.h"

class GkEditBox;
class QWAppView;
struct QWchapterEntry;

class createModifyChapterDlg : public QWDialog {
public:
    static constexpr int kTitleLimit = 79;

    // Builds the dialog; run() gives 1 once the chapter was stored.
    createModifyChapterDlg(QWAppView& app, QWcreateOrModify purpose);

    bool okClicked(GkObject* sender);

private:
    // Whether the title may be used: a title another chapter has is asked
    // about (message 243).
    bool titleAccepted(const std::string& title);

    QWAppView& app_;
    bool isNew_;
    // The chapter being modified (its list position), -1 when creating.
    int chapter_ = -1;
    GkEditBox* titleLine_ = nullptr;
    GkEditBox* numberLine_ = nullptr;
    GkEditBox* suffixLine_ = nullptr;
};
