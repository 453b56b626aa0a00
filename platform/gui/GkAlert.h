// Message boxes.  Every box of the program goes through the one message
// presenter of resources/QWmessage.h; install() makes that presenter a real
// box of the window system (the program does so at start-up; tests keep
// their recorder instead).
#pragma once

#include <string_view>

#include "resources/QWmessage.h"

class GkAlert {
public:
    // Makes program messages real boxes; returns the presenter replaced.
    static QWmessagePresenter* install();
    // The box presenter itself.
    static QWmessagePresenter& boxPresenter();

    // A box with a text of its own (not from the string table), through the
    // presenter in force; its string id is 0.  (QWshowTextMessage.)
    static QWanswer showMessage(std::string_view text, std::string_view caption = {}, QWbuttons buttons = QWbuttons::Ok,
                                QWicon icon = QWicon::Stop);
};

// The system's warning sound.
void GkMessageBeep();
