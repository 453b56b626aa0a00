// QWeditFigureView: the editor of the current chapter's figures (1-52,
// labelled "a" to "Z").  Above the page: the questions linked to the
// figure, its label and title, its link strength and its two print options.
// It steps through figure numbers, stores with the title's rules, and
// copies, cuts, pastes and deletes whole figures.
#pragma once

#include <string>
#include <vector>

#include "app/QWeditView.h"
#include "bank/QWbankRecords.h"

class GkCheckBox;
class GkComboBox;
class GkEditLine;
class GkTextBox;

class QWeditFigureView : public QWeditView {
    GK_CLASS(QWeditFigureView)
public:
    static constexpr int kStripHeight = 114;
    static constexpr size_t kMaxTitle = 23;

    QWeditFigureView();  // for the class registry
    QWeditFigureView(GkMdiAppView& frame, QWAppView& app, int kind = kFigureEditor);
    ~QWeditFigureView() override;

    // "Linked to Questions: 1-3,5." for figure n among the chapter's questions.
    static std::string linkedQuestionsText(const std::vector<QWquestionEntry>& questions, int figure);
    // The linked-questions line follows the chapter's questions.
    void refreshLinkedQuestions();

    void disableControls() override;
    void updateNavigation(int number, bool enable) override;
    bool checkSave(SaveMode mode) override;
    bool loadItem(int n) override;
    void setupItemMenu(GkPopupMenu& menu) override;
    void cutItem() override;
    void copyItem() override;
    void pasteItem() override;
    void deleteItem() override;
    void buttonClicked(int button) override;

    GkEditLine* titleLine() const { return title_; }

private:
    void buildStrip();
    bool titleChanged(GkObject* sender);
    bool stripCommand(GkObject* sender);

    GkTextBox* linked_ = nullptr;
    GkEditLine* title_ = nullptr;
    GkCheckBox* keep_ = nullptr;
    GkCheckBox* printBefore_ = nullptr;
    GkComboBox* link_ = nullptr;
    GkTextBox* label_ = nullptr;
    // The user typed into the title since the figure was shown.
    bool titleEdited_ = false;
    bool filling_ = false;
};
