// Views, popup windows, dialogs and bitmap views as data.
#pragma once

#include <memory>
#include <string>

#include "resources/GkWindow.h"

class GkPushButton;

class GkView : public GkWindow {
    GK_CLASS(GkView)
public:
    bool hasTitle() const { return title_ != nullptr; }
    // The title, empty when there is none.
    const std::string& title() const;
    void setTitle(std::string title) {
        title_ = std::make_unique<GkString>(std::move(title));
        changed(GkField::kText);
    }
    void transfer(GkRecordIO& io) override;

private:
    std::unique_ptr<GkString> title_;
};

class GkPopupWindow : public GkView {
    GK_CLASS(GkPopupWindow)
public:
    void transfer(GkRecordIO& io) override;
};

class GkDialog : public GkPopupWindow {
    GK_CLASS(GkDialog)
public:
    // The push button that Enter presses, null for none.
    GkPushButton* defaultButton() const { return defaultButton_; }
    void setDefaultButton(GkPushButton* button) { defaultButton_ = button; }
    // An object the dialog owns and stores with itself (none normally).
    GkObject* ownedObject() const { return owned_.get(); }
    void setOwnedObject(std::unique_ptr<GkObject> o) { owned_ = std::move(o); }

    // The outcome of the modal loop: 1 after OK, 0 after Cancel.
    int outcome() const { return outcome_; }
    // Sets the outcome and tells the native dialog to end its modal loop.
    virtual void endModal(int outcome);
    // The library's named callbacks "okPressed" and "cancelPressed".
    bool okPressed(GkObject* sender);
    bool cancelPressed(GkObject* sender);

    void transfer(GkRecordIO& io) override;
    void recordRead() override;

protected:
    void aboutToRealize() override;
    void forgetChild(GkWindow* child) override;

private:
    std::unique_ptr<GkObject> owned_;
    GkPushButton* defaultButton_ = nullptr;
    int32_t pendingDefault_ = 0;
    int outcome_ = 0;
};

class GkBitMapView : public GkView {
    GK_CLASS(GkBitMapView)
public:
    int32_t scrollX() const { return scrollX_; }
    int32_t scrollY() const { return scrollY_; }
    void setScroll(int32_t x, int32_t y) {
        scrollX_ = x;
        scrollY_ = y;
    }
    void transfer(GkRecordIO& io) override;

private:
    int32_t scrollX_ = 0;
    int32_t scrollY_ = 0;
};
