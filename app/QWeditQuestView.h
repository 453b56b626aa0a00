// QWeditQuestView: the editor of the current chapter's questions.  Above
// the page a strip with the question's key word, difficulty, linked figure,
// scramble count, its place in the open test and its type; it steps through
// question numbers 1-400, stores with the question's checks and their
// messages, carries out the Question menu (type, choice columns, matching
// layout, a new choice) and copies, cuts, pastes and deletes whole
// questions.
#pragma once

#include <memory>
#include <vector>

#include "app/QWeditView.h"

class GkCheckBox;
class GkComboBox;
class GkTextBox;

class QWeditQuestView : public QWeditView {
    GK_CLASS(QWeditQuestView)
public:
    static constexpr int kStripHeight = 88;

    QWeditQuestView();  // for the class registry
    QWeditQuestView(GkMdiAppView& frame, QWAppView& app, int kind = kQuestionEditor);
    ~QWeditQuestView() override;

    // Refill after the lists changed, keeping the shown question's values.
    void fillKeyWordCombo();
    void fillDifficultyCombo();
    void fillFigureCombo();
    void fillScrambleCombo();
    // The In Test box follows the open test.
    void updateInTestBox();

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

    // The Question menu's commands this editor carries out.
    void changeType(int type);
    void setChoiceColumns(int position);
    void setMatchingLayout(int position);
    void addChoice();
    // The In Test box was clicked.
    void inTestClicked();


private:
    void buildStrip();
    // The strip's values of the entry (index of a figure in the combo, as
    // the combo was last filled).
    int figureIndexOf(int figureNumber) const;
    int figureNumberAt(int index) const;
    static int scrambleIndexOf(int count);
    static int scrambleCountAt(int index);
    bool stripMatchesEntry() const;
    // A type change the user declined leaves the entry as stored.
    void discardTypeChange();
    // The figure's place in the bank's list of figures, or -1.
    int figurePosition(int figureNumber) const;
    bool inTestCommand(GkObject* sender);
    bool stripCommand(GkObject* sender);
    bool typeCommand(GkObject* sender);
    bool columnsCommand(GkObject* sender);
    bool layoutCommand(GkObject* sender);
    bool addChoiceCommand(GkObject* sender);

    GkTextBox* typeName_ = nullptr;
    GkTextBox* scrambleLabel_ = nullptr;
    GkComboBox* keyWord_ = nullptr;
    GkComboBox* difficulty_ = nullptr;
    GkComboBox* figure_ = nullptr;
    GkCheckBox* inTest_ = nullptr;
    GkComboBox* scramble_ = nullptr;
    int loadedType_ = 0;
    // The figure number of each Figure combo entry (0 for the blank one).
    std::vector<int> figureNumbers_;
};
