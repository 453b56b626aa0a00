// Import Chapters: the whole Chapter > Import command.  The user picks the
// other bank's data file, plans which of its chapters go into the open bank
// and under which numbers, and Continue copies them.  The other bank is
// opened only to be read and closed again when the command ends.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "content/QWchapterPlan.h"
#include "dialogs/QWDialog.h"

class GkCheckBox;
class GkListBox;
class GkPushButton;
class GkTextBox;
class QWAppView;
class QWqBank;

class importChapsDlg : public QWDialog {
public:
    // Builds the dialog from the file chooser on; run() plans the chapters,
    // and once Continue ended it (continued()) import() copies them.
    explicit importChapsDlg(QWAppView& app);
    ~importChapsDlg() override;

    bool importClicked(GkObject* sender);
    bool importAsClicked(GkObject* sender);
    bool removeClicked(GkObject* sender);
    bool continueClicked(GkObject* sender);
    bool sourceChosen(long index);
    bool sourceDoubleClicked(long index);
    bool destinationDoubleClicked(long index);
    bool continued() const { return continued_; }
    void import();

private:
    // A planned chapter as its destination line stands for it.
    struct Planned {
        QWplanEntry entry;
        bool chosen = false;  // its number came from the duplicate dialog
    };

    void plan(bool as);
    void remove(int line);
    // Enables the buttons and shows the totals; with advance, first
    // selects the next source chapter not planned yet.
    void updateButtons(bool advance);
    int selectedSource() const;
    void setSourceLine(int position);

    QWAppView& app_;
    std::unique_ptr<QWqBank> source_;
    QWchapterPlan plan_;
    std::vector<Planned> lines_;       // the destination list, line by line
    std::vector<bool> marked_;         // per source chapter: planned
    int32_t plannedQuestions_ = 0;
    int32_t plannedFigures_ = 0;
    int lastChosen_ = -1;
    bool continued_ = false;
    GkPushButton* continueButton_ = nullptr;
    GkPushButton* importButton_ = nullptr;
    GkPushButton* importAsButton_ = nullptr;
    GkPushButton* removeButton_ = nullptr;
    GkListBox* sourceList_ = nullptr;
    GkListBox* destList_ = nullptr;
    GkCheckBox* namesBox_ = nullptr;
    GkTextBox* totalsText_ = nullptr;
};
