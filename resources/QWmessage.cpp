/*
 * Builds a message request from a string table entry or from plain text and hands it to the
 * installed presenter, or to a terminal fallback when none is installed. The string table paths go
 * through request(), which fills the placeholders first. All paths end in present(), which looks
 * up the presenter at the moment of the call. The presenter pointer is not owned here, so an
 * installed presenter must stay alive until another takes its place.
 */
#include "resources/QWmessage.h"

#include <cstdio>

#include "system/QWsysText.h"
#include "resources/QWstringTable.h"

namespace {

class TerminalPresenter : public QWmessagePresenter {
public:
    QWanswer present(const QWmessageRequest& r) override {
        std::string text = qwsys::textToUtf8(r.text);  // a file name in it as the system names it
        std::fprintf(stderr, "%s\n", text.c_str());
        switch (r.buttons) {
            case QWbuttons::Ok: return kAnswerOk;
            case QWbuttons::YesNo: return kAnswerNo;
            // OkCancel and YesNoCancel both end here.
            default: return kAnswerCancel;
        }
    }
};

TerminalPresenter gTerminal;
QWmessagePresenter* gPresenter = nullptr;

}  // namespace

QWmessagePresenter* QWsetMessagePresenter(QWmessagePresenter* presenter) {
    // The old pointer goes back to the caller, who can end a temporary presenter by installing it
    // again.
    QWmessagePresenter* old = gPresenter;
    gPresenter = presenter;
    return old;
}

std::string QWfillPlaceholders(std::string_view text, const std::array<std::string, 4>& params) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A caret that ends the text or is not followed by 0 to 3 is copied as it stands. Inserted
        // parameters are not scanned again, so "^1" inside a file name stays.
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
            out += params[static_cast<size_t>(text[i + 1] - '0')];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

QWmessageRequest request(std::string_view caption, int stringId, std::initializer_list<std::string_view> params,
                         QWbuttons buttons, QWicon icon) {
    QWmessageRequest r;
    r.stringId = stringId;
    size_t i = 0;
    // Parameters after the fourth are dropped, and places not given stay empty strings.
    for (std::string_view p : params)
        if (i < r.params.size()) r.params[i++] = std::string(p);
    r.text = QWfillPlaceholders(QWgetString(stringId), r.params);
    r.buttons = buttons;
    r.icon = icon;
    r.caption = std::string(caption);
    return r;
}

QWanswer present(const QWmessageRequest& r) {
    QWmessagePresenter* p = gPresenter ? gPresenter : &gTerminal;
    return p->present(r);
}

}  // namespace

QWanswer QWshowCaptionedMessage(std::string_view caption, int stringId, std::initializer_list<std::string_view> params,
                                QWbuttons buttons, QWicon icon) {
    return present(request(caption, stringId, params, buttons, icon));
}

QWanswer QWaskNoByDefault(int stringId, std::initializer_list<std::string_view> params, QWicon icon) {
    QWmessageRequest r = request({}, stringId, params, QWbuttons::YesNo, icon);
    r.noIsDefault = true;
    return present(r);
}

QWanswer QWshowTextMessage(std::string_view caption, std::string_view text, QWbuttons buttons, QWicon icon) {
    QWmessageRequest r;
    r.text = std::string(text);
    r.buttons = buttons;
    r.icon = icon;
    r.caption = std::string(caption);
    return present(r);
}

QWanswer QWshowMessage(int stringId, std::initializer_list<std::string_view> params, QWbuttons buttons, QWicon icon) {
    return QWshowCaptionedMessage({}, stringId, params, buttons, icon);
}
