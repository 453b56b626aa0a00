/*
 * Turns a message request into a modal Qt message box, and the button pressed back into an answer.
 * One BoxPresenter, shared by the whole program, does this work: install() puts it in force, and
 * showMessage() reaches whichever presenter is in force through QWshowTextMessage. The beep stands
 * apart from the presenter and shares only its need for a QApplication.
 */
#include "platform/gui/GkAlert.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkQt_p.h"

namespace {

class BoxPresenter : public QWmessagePresenter {
public:
    // exec() runs an event loop of its own, so other code of the program can run before the answer
    // comes. r is read again after it and must stay valid until then.
    QWanswer present(const QWmessageRequest& r) override {
        qwgui::ensureApplication();
        QMessageBox box(qwgui::boxOwner());
        box.setWindowTitle(qwgui::toQt(r.caption.empty() ? gk::programName() : r.caption));
        box.setText(qwgui::toQt(r.text));
        switch (r.icon) {
            case QWicon::None:
                box.setIcon(QMessageBox::NoIcon);
                break;
            case QWicon::Stop:
                box.setIcon(QMessageBox::Critical);
                break;
            case QWicon::Question:
                box.setIcon(QMessageBox::Question);
                break;
            case QWicon::Warning:
                box.setIcon(QMessageBox::Warning);
                break;
            case QWicon::Information:
                box.setIcon(QMessageBox::Information);
                break;
        }
        QMessageBox::StandardButtons set;
        QMessageBox::StandardButton first = QMessageBox::Ok;
        switch (r.buttons) {
            case QWbuttons::Ok:
                set = QMessageBox::Ok;
                break;
            case QWbuttons::OkCancel:
                set = QMessageBox::Ok | QMessageBox::Cancel;
                break;
            case QWbuttons::YesNo:
                set = QMessageBox::Yes | QMessageBox::No, first = QMessageBox::Yes;
                break;
            case QWbuttons::YesNoCancel:
                set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, first = QMessageBox::Yes;
                break;
        }
        // Applies only where the box has a No button: YesNo with noIsDefault starts on No, while
        // OkCancel with it stays on Ok.
        if (r.noIsDefault && (set & QMessageBox::No)) first = QMessageBox::No;
        box.setStandardButtons(set);
        box.setDefaultButton(first);
        // Escape answers Cancel where there is one; a Yes/No box cannot be
        // closed without an answer, as on Windows.
        if (set & QMessageBox::Cancel)
            box.setEscapeButton(QMessageBox::Cancel);
        else if (r.buttons == QWbuttons::Ok)
            box.setEscapeButton(QMessageBox::Ok);
        int result = box.exec();
        switch (result) {
            case QMessageBox::Yes:
            case QMessageBox::Ok:
                return kAnswerOk;
            case QMessageBox::No:
                return kAnswerNo;
            // Cancel lands here, as does any result not listed; a box with only an Ok button still
            // answers kAnswerOk.
            default:
                return r.buttons == QWbuttons::Ok ? kAnswerOk : kAnswerCancel;
        }
    }
};

}  // namespace

QWmessagePresenter& GkAlert::boxPresenter() {
    // Built on the first call and kept until the program ends, so the pointer install() hands over
    // does not dangle.
    static BoxPresenter one;
    return one;
}

QWmessagePresenter* GkAlert::install() {
    return QWsetMessagePresenter(&boxPresenter());
}

QWanswer GkAlert::showMessage(std::string_view text, std::string_view caption, QWbuttons buttons, QWicon icon) {
    return QWshowTextMessage(caption, text, buttons, icon);
}

void GkMessageBeep() {
    qwgui::ensureApplication();
    QApplication::beep();
}
