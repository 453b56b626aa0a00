// Messages to the user: a message box with an empty caption whose text is a
// string of the string table with "^0" to "^3" filled from four parameters.
// The parameters are set just before the box and cleared after it.  The box
// itself is drawn by whoever presents messages: the GUI layer in the program,
// a terminal in the tools, a script in the tests.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

enum class QWbuttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class QWicon { None, Stop, Question, Warning, Information };

// Results: OK and Yes are one answer, as the program treats them.
enum QWanswer { kAnswerOk = 1, kAnswerYes = 1, kAnswerNo = 2, kAnswerCancel = 3 };

struct QWmessageRequest {
    int stringId = 0;
    std::string text;                   // the string with its placeholders filled
    std::array<std::string, 4> params;  // ^0 to ^3 as they were set
    QWbuttons buttons = QWbuttons::Ok;
    QWicon icon = QWicon::Stop;
    std::string caption;       // empty for the program's own messages
    bool noIsDefault = false;  // a Yes/No question that Enter answers No
};

class QWmessagePresenter {
public:
    virtual ~QWmessagePresenter() = default;
    // Shows the box and returns the answer.
    virtual QWanswer present(const QWmessageRequest& request) = 0;
};

// Installs the presenter (null restores the default, which writes the text to
// standard error and answers OK, No or Cancel: the answer that changes least).
// Returns the one it replaced.
QWmessagePresenter* QWsetMessagePresenter(QWmessagePresenter* presenter);

// Shows message stringId with the parameters ^0, ^1, ... in order.
QWanswer QWshowMessage(int stringId, std::initializer_list<std::string_view> params = {},
                       QWbuttons buttons = QWbuttons::Ok, QWicon icon = QWicon::Stop);
// A Yes/No question that Enter (the default button) answers No: one whose
// Yes would undo what the teacher made.
QWanswer QWaskNoByDefault(int stringId, std::initializer_list<std::string_view> params, QWicon icon);
// The same with a caption of its own (the few boxes that have one).
QWanswer QWshowCaptionedMessage(std::string_view caption, int stringId, std::initializer_list<std::string_view> params,
                                QWbuttons buttons, QWicon icon);

// A box whose text comes from elsewhere than the string table (the resource
// archive's error box); its string id is 0.
QWanswer QWshowTextMessage(std::string_view caption, std::string_view text, QWbuttons buttons, QWicon icon);

// Replaces "^0" to "^3" in text by the parameters (missing ones by nothing).
std::string QWfillPlaceholders(std::string_view text, const std::array<std::string, 4>& params);
