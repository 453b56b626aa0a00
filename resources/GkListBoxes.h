// List boxes, combo boxes and multiple-choice lists as data.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "resources/GkContainers.h"
#include "resources/GkControl.h"

class GkListBox : public GkControl {
    GK_CLASS(GkListBox)
public:
    // The stored entries (a collection of GkString), null when there are none.
    const GkOrdCollect* entries() const { return entries_.get(); }
    std::vector<std::string> entryTexts() const;
    void setEntries(const std::vector<std::string>& texts);
    int32_t selected() const { return selected_; }
    void setSelected(int32_t index) {
        selected_ = index;
        changed(GkField::kSelected);
    }
    // Called when an entry is selected and when one is double-clicked: with
    // the list itself when passesList(), else with the entry's index.
    const GkCallback& selectCallback() const { return select_; }
    GkCallback& selectCallback() { return select_; }
    const GkCallback& doubleClickCallback() const { return doubleClick_; }
    GkCallback& doubleClickCallback() { return doubleClick_; }
    bool passesList() const { return passList_; }
    void setPassesList(bool p) { passList_ = p; }
    void transfer(GkRecordIO& io) override;

private:
    std::unique_ptr<GkOrdCollect> entries_;
    int32_t selected_ = -1;
    GkCallback select_;
    GkCallback doubleClick_;
    bool passList_ = false;
};

class GkComboBox : public GkListBox {
    GK_CLASS(GkComboBox)
public:
    void transfer(GkRecordIO& io) override;
};

class GkMultiListBox : public GkListBox {
    GK_CLASS(GkMultiListBox)
public:
    const std::vector<int32_t>& selection() const { return selection_; }
    void setSelection(std::vector<int32_t> indices) { selection_ = std::move(indices); }
    void transfer(GkRecordIO& io) override;

private:
    std::vector<int32_t> selection_;
};
