// A message dialog with a text, a separator line and an OK button: the
// Help menu's About box.
#pragma once

#include <string>

#include "resources/GkWindowEvents.h"
#include "resources/GkViews.h"

class GkPushButton;
class GkTextBox;

class QWaboutBox : public GkDialog, public GkWindowEvents {
public:
    // Width and height in dialog units (a quarter of the average character
    // width, an eighth of the line height); it grows when the text needs more.
    QWaboutBox(int width, int height, const std::string& title, const std::string& text, GkWindow* parent);
    GkTextBox* textBox() const { return text_; }
    GkPushButton* okButton() const { return ok_; }
    bool paint(const GkRectangle& area) override;

private:
    GkTextBox* text_ = nullptr;
    GkPushButton* ok_ = nullptr;
    int separatorTop_ = 0;
};

// Shows the box modally; returns when the user closed it.
void showAboutBox(int width, int height, const std::string& title, const std::string& text, GkWindow* parent);
