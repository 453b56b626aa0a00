// Static texts, edit boxes, edit lines and text editors as data.
#pragma once

#include <memory>

#include "resources/GkControl.h"

class GkTextBox : public GkControl {
    GK_CLASS(GkTextBox)
public:
    // The underlying type matches alignment_, which transfer() hands to io.i32 by reference as an
    // int32_t.
    enum Alignment : int32_t { kCentred = 0, kLeft = 1, kRight = 2 };
    int32_t alignment() const { return alignment_; }
    void setAlignment(int32_t a) { alignment_ = a; }
    void transfer(GkRecordIO& io) override;

private:
    // Left is 1, not 0, so a zeroed value would mean centred.
    int32_t alignment_ = kLeft;
};

class GkEditBox : public GkTextBox {
    GK_CLASS(GkEditBox)
public:
    int32_t tabWidth() const { return tabWidth_; }
    void setTabWidth(int32_t w) { tabWidth_ = w; }
    int32_t textLimit() const { return textLimit_; }
    void setTextLimit(int32_t n) {
        textLimit_ = n;
        // Announces the new limit through the inherited changed(); the similarly named changed_ is
        // the callback. The tab width setter only stores its value.
        changed(GkField::kTextLimit);
    }
    // Worked out from the style bits on each call, so there is no separate flag to keep in step.
    bool readOnly() const { return (style() & kReadOnly) != 0; }
    // Called when the text changed, and when the box runs out of space.
    const GkCallback& changedCallback() const { return changed_; }
    GkCallback& changedCallback() { return changed_; }
    const GkCallback& fullCallback() const { return full_; }
    GkCallback& fullCallback() { return full_; }
    void transfer(GkRecordIO& io) override;

private:
    // Has no accessor here; transfer() carries it so that a record read and written again keeps
    // it.
    uint8_t keep_ = 0;
    int32_t tabWidth_ = 0;
    int32_t textLimit_ = 0;
    GkCallback changed_;
    GkCallback full_;
};

class GkEditLine : public GkEditBox {
    GK_CLASS(GkEditLine)
public:
    void transfer(GkRecordIO& io) override;
};

class GkTextEditor : public GkEditBox {
    GK_CLASS(GkTextEditor)
public:
    int32_t selectionStart() const { return selStart_; }
    int32_t selectionEnd() const { return selEnd_; }
    // Stores both ends as given, without ordering or limiting them.
    void setSelection(int32_t start, int32_t end) {
        selStart_ = start;
        selEnd_ = end;
    }
    void transfer(GkRecordIO& io) override;

private:
    // Either may be null, which the record marks as absent.
    std::unique_ptr<GkObject> owned1_;
    std::unique_ptr<GkObject> owned2_;
    int32_t selStart_ = 0;
    int32_t selEnd_ = 0;
};
