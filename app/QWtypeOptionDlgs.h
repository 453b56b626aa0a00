// The question-type option dialogs of the Edit menu: True or False,
// Multiple Choice, Matching and Identification, Matching Question.  Each
// edits a private copy of the bank's layout record and stores it only when a
// byte changed; the fields it does not show go back as they were.
#pragma once

#include "bank/QWbankHeader.h"
#include "dialogs/QWDialog.h"

class GkExclusiveGroup;
class QWAppView;

// The part the four share: the copy, and storing it back.
class QWlayoutCopyDlg : public QWDialog {
public:
    explicit QWlayoutCopyDlg(QWAppView& app);

protected:
    // Loads the layout named by the string id; false when it is missing.
    bool load(int layoutId);
    // Binds okButton to the handler and makes it the default button.
    void bindOk(const GkMember& handler);
    // Stores the copy and lays everything out again when a byte differs
    // from the bank's record; true when it did.
    bool storeWhenChanged();
    GkExclusiveGroup* group(int id);
    static int selectionOf(GkExclusiveGroup* group);

    QWAppView& app_;
    QWlayoutRecord copy_;
};

class trueFalseQuestOptDlg : public QWlayoutCopyDlg {
public:
    explicit trueFalseQuestOptDlg(QWAppView& app);
    bool okClicked(GkObject* sender);
};

class multiChoiceQuestOptDlg : public QWlayoutCopyDlg {
public:
    explicit multiChoiceQuestOptDlg(QWAppView& app);
    // The examples of a question number and a choice label, from the texts
    // typed so far (a text too long: message 259, the examples stay).
    bool showExample(GkObject* sender);
    bool okClicked(GkObject* sender);
};

class MAIDQuestOptDlg : public QWlayoutCopyDlg {
public:
    explicit MAIDQuestOptDlg(QWAppView& app);
    bool okClicked(GkObject* sender);
};

class matchingQuestOptDlg : public QWlayoutCopyDlg {
public:
    explicit matchingQuestOptDlg(QWAppView& app);
    bool showExample(GkObject* sender);
    bool okClicked(GkObject* sender);
};
