// The base of dialog controls: a window with a text, a font description and
// a client window on which its callbacks are called.
#pragma once

#include <memory>
#include <string>

#include "resources/GkNamedCallback.h"
#include "resources/GkWindow.h"

class GkControl : public GkWindow {
    GK_CLASS(GkControl)
public:
    bool hasText() const { return text_ != nullptr; }
    // The text, empty when there is none.
    const std::string& text() const;
    void setText(std::string text) {
        text_ = std::make_unique<GkString>(std::move(text));
        changed(GkField::kText);
    }
    const GkFontInfo& font() const { return font_; }
    GkFontInfo& font() { return font_; }

    // The window the callbacks run on, and its name as stored.
    GkWindow* client() const { return client_.window(); }
    const std::string& clientName() const { return client_.storedName(); }
    // Binds the client (its name, when it has one, is stored with the control).
    void setClient(GkWindow* client) { client_.set(client); }
    // Runs a callback of this control on the client: with the control as its
    // argument, or with the value for callbacks that take one.
    bool fire(const GkCallback& cb, long value = 0);

    void transfer(GkRecordIO& io) override;

private:
    std::unique_ptr<GkString> text_;
    GkFontInfo font_;
    int32_t keep_ = 0;
    GkClientRef client_;
    GkString spare_;  // written empty
};
