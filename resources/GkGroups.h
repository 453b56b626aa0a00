// Groups of buttons as data.  A group's member buttons are among its own
// children.
#pragma once

#include <string>
#include <vector>

#include "resources/GkControl.h"

class GkGroup : public GkControl {
    GK_CLASS(GkGroup)
public:
    const std::vector<GkWindow*>& members() const { return members_; }
    // Members must be children of the group; others are not kept.
    void setMembers(std::vector<GkWindow*> members);
    // The index of the current button among the members.
    int32_t current() const { return current_; }
    void setCurrent(int32_t index) { current_ = index; }
    int32_t memberIndex(const GkObject* button) const;

    void transfer(GkRecordIO& io) override;
    void recordRead() override;

protected:
    void forgetChild(GkWindow* child) override;

private:
    std::vector<GkWindow*> members_;
    std::vector<int32_t> pendingMembers_;
    int32_t current_ = 0;
};

class GkButtonGroup : public GkGroup {
    GK_CLASS(GkButtonGroup)
public:
    // The registered class of its buttons.
    const std::string& buttonClass() const { return buttonClass_; }
    void setButtonClass(std::string c) { buttonClass_ = std::move(c); }
    void transfer(GkRecordIO& io) override;

private:
    std::string buttonClass_;
};

class GkInclusiveGroup : public GkButtonGroup {
    GK_CLASS(GkInclusiveGroup)
public:
    // Called with the index of the clicked member.
    const GkCallback& groupCallback() const { return callback_; }
    GkCallback& groupCallback() { return callback_; }
    // The library's named callback "clicked": a member button was clicked.
    bool clicked(GkObject* button);
    void transfer(GkRecordIO& io) override;

private:
    GkCallback callback_;
};

class GkExclusiveGroup : public GkInclusiveGroup {
    GK_CLASS(GkExclusiveGroup)
public:
    void transfer(GkRecordIO& io) override;
};
