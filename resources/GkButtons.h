// Buttons as data: push buttons, check boxes, radio buttons, tri-state and
// icon buttons, and bitmap buttons whose faces are bitmaps of the resource
// file.
#pragma once

#include <memory>
#include <string>

#include "resources/GkBitMap.h"
#include "resources/GkControl.h"

class GkButton : public GkControl {
    GK_CLASS(GkButton)
public:
    // Called with the button when it is clicked.
    const GkCallback& clickCallback() const { return click_; }
    GkCallback& clickCallback() { return click_; }
    int16_t buttonFlag() const { return buttonFlag_; }
    void setButtonFlag(int16_t f) { buttonFlag_ = f; }
    // Runs the click callback on the client.
    bool click() { return fire(click_); }
    void transfer(GkRecordIO& io) override;

private:
    GkCallback click_;
    int16_t buttonFlag_ = 0;
};

class GkPushButton : public GkButton {
    GK_CLASS(GkPushButton)
public:
    bool isDefault() const { return default_; }
    void setDefault(bool d) {
        default_ = d;
        changed(GkField::kDefault);
    }
    void transfer(GkRecordIO& io) override;

private:
    bool default_ = false;
};

class GkCheckBox : public GkButton {
    GK_CLASS(GkCheckBox)
public:
    bool checked() const { return checked_; }
    void setChecked(bool c) {
        checked_ = c;
        changed(GkField::kChecked);
    }
    void transfer(GkRecordIO& io) override;

private:
    bool checked_ = false;
};

class GkRadioButton : public GkCheckBox {
    GK_CLASS(GkRadioButton)
public:
    void transfer(GkRecordIO& io) override;
};

class GkTriState : public GkCheckBox {
    GK_CLASS(GkTriState)
public:
    void transfer(GkRecordIO& io) override;
};

class GkIconButton : public GkPushButton {
    GK_CLASS(GkIconButton)
public:
    void transfer(GkRecordIO& io) override;
};

// A push button drawn with faces taken from a bitmap of the resource file,
// stacked in rows; the bitmap is loaded by name after the dialog is read.
class GkBitMapButton : public GkPushButton {
    GK_CLASS(GkBitMapButton)
public:
    int16_t faceRows() const { return faceRows_; }
    int16_t faceCount() const { return faces_; }
    void setFaces(int16_t rows, int16_t count) {
        faceRows_ = rows;
        faces_ = count;
    }
    // The resource name of the face bitmap, empty for none.
    const std::string& faceName() const;
    void setFaceName(std::string name) { faceName_ = std::make_unique<GkString>(std::move(name)); }
    const GkString* label() const { return label_.get(); }
    // The face bitmap once loaded.
    const GkBitMap* face() const { return face_.get(); }
    void setFace(std::unique_ptr<GkBitMap> face) { face_ = std::move(face); }

    void loadResources(GkRscArchiver& ar) override;
    void transfer(GkRecordIO& io) override;

private:
    int16_t faceRows_ = 0;
    int16_t faces_ = 0;
    std::unique_ptr<GkString> label_;
    std::unique_ptr<GkString> faceName_;
    std::unique_ptr<GkBitMap> face_;
};
