// The Quick Start assistant: a welcome page that offers to create a test or
// a question bank step by step, and the two five-step windows that walk a
// new user through it.  Each step's button runs the program's ordinary
// command while the window stays open.  Every name and text is a string of
// group 1280 (string id 1152 + index).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "dialogs/QWDialog.h"

class GkBitMap;
class GkCheckBox;
class GkComboBox;
class GkEditLine;
class GkFont;
class GkExclusiveGroup;
class GkListBox;
class GkPushButton;
class GkTextBox;
class QWAppView;
class QWqBank;
class QWtest;

// The welcome page's outcomes.
enum QWassistantChoice : int { kAssistantNeither = 0, kAssistantTest = 2, kAssistantBank = 3 };

// The welcome page.  entry: that of QWAppView::runAssistant.
class assistantDlg1 : public QWDialog {
    GK_CLASS(assistantDlg1)
public:
    assistantDlg1();  // for the class registry
    // Builds the page; run() runs it modally and gives a QWassistantChoice.
    assistantDlg1(QWAppView& app, int entry);
    ~assistantDlg1() override;

    bool buttonClicked(GkObject* sender);
    bool paint(const GkRectangle& area) override;

private:
    QWAppView* app_ = nullptr;
    GkCheckBox* noWimp_ = nullptr;
    std::unique_ptr<GkBitMap> logo_;
};

// One step of a five-step window (steps 0-4, and the heading as step 5).
struct QWassistantStep {
    static constexpr int kMaxControls = 16;
    uint8_t done = 0;
    // String indexes in group 1280 (0: none).
    int16_t title = 0, firstPart = 0, secondPart = 0, caption = 0, help = 0;
    GkTextBox* label = nullptr;
    // Never loaded; drawn when present.
    GkBitMap* picture = nullptr;
    // Controls shown on this step only.
    std::vector<GkWindow*> controls;
    // The control that takes the focus when the step shows (null: none).
    GkWindow* focus = nullptr;
    // The control the step's button and its help button stand under (null:
    // where the layout puts them).
    GkWindow* buttonBelow = nullptr;
};

class assistantDlgParent : public QWDialog {
    GK_CLASS(assistantDlgParent)
public:
    static constexpr int kSteps = 5;
    static constexpr int kHeading = 5;
    // The buttons' tags.
    static constexpr int kTagStep = 17, kTagHelp = 19, kTagHelpA = 20, kTagHelpC = 21;

    assistantDlgParent();  // for the class registry
    ~assistantDlgParent() override;

    virtual bool isStepDone(int step);
    virtual void stepClicked(GkObject* button);
    virtual void updateStatus();

    int currentStep() const { return current_; }
    const QWassistantStep& step(int k) const { return steps_[static_cast<size_t>(k)]; }

    // Runs the window from its first step: 1 after Finished, 0 after
    // Cancel (and when it was not loaded).
    int runWindow();

    bool paint(const GkRectangle& area) override;
    bool backClicked(GkObject* sender);
    bool nextClicked(GkObject* sender);
    bool cancelClicked(GkObject* sender);
    // A step's button, help button or list button: the subclass's
    // stepClicked, then the step's mark, the status and Next.
    bool buttonClicked(GkObject* sender);
    bool chapterChosen(GkObject* sender);

protected:
    explicit assistantDlgParent(QWAppView& app);
    // Reads the layout and finds the common controls; false when the layout
    // cannot be had (message 198 was shown).
    bool load(int layoutString, int leftInstructions);
    // The step's table row and its own controls (by name string).
    void setStep(int k, int title, int firstPart, int secondPart, int caption, int help,
                 std::initializer_list<int> controls);
    void addControl(int k, GkWindow* control);
    void setStepFocus(int k, GkWindow* control) { steps_[static_cast<size_t>(k)].focus = control; }
    void setStepButtonBelow(int k, GkWindow* control) { steps_[static_cast<size_t>(k)].buttonBelow = control; }
    GkWindow* named(int nameString) const;
    GkPushButton* button(int nameString, int tag);
    void fillChapterCombo();
    void goToStep(int n);
    void highlightStep(int k, bool on);
    // The instructions box as tall as its text (at most as the layout has
    // it), the step's button and its help button where the step wants them.
    void placeStepControls(const QWassistantStep& step);
    void updateNextButton();
    // Recomputes step k's mark (its area repainted when it changed).
    bool markStep(int k);
    // After a step's action: its mark, the status and Next.
    void afterAction();
    void showHelp(int text);
    // The tag the button was bound with (-1: none).
    int tagOf(const GkObject* button) const;
    QWAppView& app() const { return *app_; }
    GkComboBox* chapterCombo() const { return chapterCombo_; }
    GkTextBox* instructions() const { return instructions_; }
    void clearBankWasOpen() { bankWasOpen_ = false; }

private:
    QWAppView* app_ = nullptr;
    std::array<QWassistantStep, kSteps + 1> steps_{};
    int current_ = -1;
    bool bankWasOpen_ = false;
    GkPushButton* back_ = nullptr;
    GkPushButton* next_ = nullptr;
    GkPushButton* cancel_ = nullptr;
    GkTextBox* status_ = nullptr;
    GkTextBox* heading_ = nullptr;
    GkTextBox* instructions_ = nullptr;
    GkPushButton* stepButton_ = nullptr;
    GkPushButton* helpButton_ = nullptr;
    GkComboBox* chapterCombo_ = nullptr;
    std::unique_ptr<GkBitMap> check_;
    std::vector<std::pair<const GkObject*, int>> tags_;
};

// Create a test: choose a bank, name the test, select questions, write a
// header, print.
class assistantDlgNT : public assistantDlgParent {
    GK_CLASS(assistantDlgNT)
public:
    assistantDlgNT();  // for the class registry
    // Builds the window (runWindow runs it).
    explicit assistantDlgNT(QWAppView& app);

    bool isStepDone(int step) override;
    void stepClicked(GkObject* button) override;
    void updateStatus() override;

private:
    void openBankStep();
    QWtest* test_ = nullptr;
    bool printed_ = false;  // the test went to a printer from the last step
};

// Create a question bank: title and author, save the files, font,
// chapters, first question type.
class assistantDlgNQ : public assistantDlgParent {
    GK_CLASS(assistantDlgNQ)
public:
    assistantDlgNQ();  // for the class registry
    explicit assistantDlgNQ(QWAppView& app);

    bool isStepDone(int step) override;
    void stepClicked(GkObject* button) override;
    void updateStatus() override;
    // The title or author line changed.
    bool titleChanged(GkObject* sender);

private:
    void saveBankStep();
    void fontStep();
    void chapterStep();
    // The point size of the font as the screen makes it.
    int measuredPointSize(const GkFont& font);
    // The title and author lines into the header of the bank this window
    // created, written when they differ from what it holds.
    void storeTitleAndAuthor();
    // The open bank when this window created it, else null.
    QWqBank* newBank() const;
    // The open bank is the one step 1 created.
    bool createdBank_ = false;
    GkEditLine* title_ = nullptr;
    GkEditLine* author_ = nullptr;
    GkListBox* chapters_ = nullptr;
    GkExclusiveGroup* types_ = nullptr;
};
