// Edit Key Words / Edit Difficulty Levels: one of the bank's two name lists,
// edited in a list box with an entry line.  Enter either replaces the
// current name or adds a new one after it; OK works out how the old
// numbers map onto the new list, asks before renaming, adding or deleting,
// and replaces the bank's list.  The command hands the remap to the bank.
#pragma once

#include <string>
#include <vector>

#include "bank/QWnameRemap.h"
#include "dialogs/QWDialog.h"

class GkEditBox;
class GkListBox;
class GkPushButton;
class GkRadioButton;
class GkTextBox;

class editKeyWdDiffDlg : public QWDialog {
public:
    enum Kind { kKeyWords = 0, kDifficulties = 1 };
    enum Mode { kNoMode = -1, kExisting = 0, kAdd = 1 };
    // The blank entry that stands where a new name is being typed.
    static constexpr const char* kPlaceholder = " ";

    // Builds the dialog on the list (the bank's key words or difficulty
    // names); run() gives 1 only when OK found something changed, and then
    // the list holds the new names.  A stored list longer than the dialog
    // can hold keeps its names past the last it shows, after the edited ones.
    editKeyWdDiffDlg(int kind, std::vector<std::string>& names);

    bool textChanged(GkObject* sender);
    bool enterClicked(GkObject* sender);
    bool deleteClicked(GkObject* sender);
    bool entrySelected(long index);
    bool modeClicked(GkObject* sender);
    bool okClicked(GkObject* sender);

    // What OK worked out: questions carrying old number k are to carry
    // remap()[k] when remapped() (kKeep: unchanged).
    bool remapped() const { return remapped_; }
    bool namesChanged() const { return namesChanged_; }
    const QWnameRemap& remap() const { return remap_; }

    // The renumbering from the old names to the new ones (the dialog's own
    // rule, open to tests): the counts of names renamed, added and deleted.
    struct Changes {
        QWnameRemap remap;
        bool remapped = false;
        bool namesChanged = false;
        int renamed = 0;
        int added = 0;
        int deleted = 0;
    };
    static Changes compare(const std::vector<std::string>& oldNames, const std::vector<std::string>& newNames);

private:
    void setMode(int mode);
    void refresh();
    bool commitEntry();
    void advance();
    bool computeChanges();
    int entryCount() const;

    std::string kindName_;
    std::vector<std::string>& names_;
    // The names past the last the list can hold, written back unchanged.
    std::vector<std::string> beyond_;
    std::vector<std::string> oldNames_;
    std::vector<std::string> editedNames_;
    GkListBox* listBox_ = nullptr;
    GkTextBox* usedBox_ = nullptr;
    GkTextBox* remainingBox_ = nullptr;
    GkEditBox* nameLine_ = nullptr;
    GkRadioButton* existingRadio_ = nullptr;
    GkRadioButton* newRadio_ = nullptr;
    GkPushButton* enterButton_ = nullptr;
    GkPushButton* deleteButton_ = nullptr;
    int position_ = 0;
    int mode_ = kNoMode;
    bool pending_ = false;
    bool remapped_ = false;
    bool namesChanged_ = false;
    QWnameRemap remap_;
};
