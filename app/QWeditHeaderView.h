// QWeditHeaderView: the editor of one header item of the open test (page
// header 1 or 2, the current section's header, the student answer sheet
// header), kept as a header block of the test file.  Its strip: the Save
// button, the edit buttons and, but for the section header, where the
// header prints.
#pragma once

#include "app/QWeditView.h"

class GkComboBox;

class QWeditHeaderView : public QWeditView {
    GK_CLASS(QWeditHeaderView)
public:
    static constexpr int kStripHeight = 32;

    QWeditHeaderView();  // for the class registry
    QWeditHeaderView(GkMdiAppView& frame, QWAppView& app, int kind);
    // A header editor without a window of its own, its page at the frame in
    // host; it shows nothing until told its block (loadItem).
    QWeditHeaderView(QWAppView& app, GkWindow& host, const GkRectangle& pageFrame, int kind,
                     std::unique_ptr<QWvlScroller> scroller = nullptr);
    ~QWeditHeaderView() override;

    // The test's header block this window edits (16, 17, the current
    // section, 18).
    int block() const;
    // Stores the header and its Print choice now (the Save button).
    bool storeNow();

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

    GkComboBox* printCombo() const { return print_; }
    // The Print choice shown and stored with the header (null: none).
    void setPrintCombo(GkComboBox* combo) { print_ = combo; }

private:
    // The block entry goes (its space stays in the file) and the empty
    // header shows.
    void clearBlock();
    bool stripCommand(GkObject* sender);

    GkComboBox* print_ = nullptr;
};
