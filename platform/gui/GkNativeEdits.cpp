// Edits: one-line edit fields and multi-line edit boxes.  Their positions
// count a line break as two characters, as on Windows.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

#include "platform/gui/GkNativeParts_p.h"

namespace qwgui {
namespace {

// Builds one-line and multi-line edit controls and carries out the text operations on them.
// makeEdit creates the widget and stores it in outer, and the GkNative methods find it again by
// casting outer, so on another kind of control they change nothing. setTextLimit writes textLimit,
// which both key handlers read to tell the program that the field is full. Positions in an edit
// box pass through two conversions, because Qt counts a line break as one character.
class EditLine : public Control<QLineEdit> {
public:
    using Control::Control;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // The peer is used only while nativeOf still gives it for this widget; otherwise the key
        // goes straight to Qt.
        if (nativeOf(this) != peer) return QLineEdit::keyPressEvent(e);
        GkNative::Impl* d = peer->impl();
        // Worked out before the key is handled. Selected text makes room, as typing replaces it,
        // and keys such as Backspace carry no printable character, so neither counts as full.
        bool full = d->textLimit > 0 && text().size() >= d->textLimit && !hasSelectedText() && !e->text().isEmpty() &&
                    e->text()[0].isPrint();
        Control::keyPressEvent(e);
        if (full)
            deliver(peer, this, [](GkWindowEvents& s) {
                s.notice(GkNotice::OutOfSpace, 0);
                return true;
            });
    }
};

class EditBox : public Control<QPlainTextEdit> {
public:
    using Control::Control;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (nativeOf(this) != peer) return QPlainTextEdit::keyPressEvent(e);
        GkNative::Impl* d = peer->impl();
        bool full = d->textLimit > 0 && toPlainText().size() >= d->textLimit && !textCursor().hasSelection() &&
                    !e->text().isEmpty() && (e->text()[0].isPrint() || e->key() == Qt::Key_Return);
        // QPlainTextEdit has no maximum length of its own, so the key is dropped here after the
        // notice instead of being passed on.
        if (full && e->text()[0] != '\t') {
            deliver(peer, this, [](GkWindowEvents& s) {
                s.notice(GkNotice::OutOfSpace, 0);
                return true;
            });
            return;
        }
        Control::keyPressEvent(e);
    }
};

// Positions of an edit box count a line break as two characters, as on
// Windows.
int toWindowsPosition(const QString& text, int qtPos) {
    int n = 0;
    for (int i = 0; i < qtPos && i < text.size(); ++i) n += text[i] == '\n' ? 2 : 1;
    return n;
}
// The way back: 4 in "ab\ncd" gives 3. A position inside a break, here 3, also gives 3, since the
// loop steps over the whole break.
int fromWindowsPosition(const QString& text, int winPos) {
    int n = 0, i = 0;
    for (; i < text.size() && n < winPos; ++i) n += text[i] == '\n' ? 2 : 1;
    return i;
}

}  // namespace

void makeEdit(const NativeMaking& m) {
    GkNative* p = m.peer;
    GkNative::Impl* d = m.d;
    if (m.kind == GkNativeKind::EditBox) {
        auto* e = new EditBox(p, m.under);
        // The text is set before textChanged is connected, so filling the new box sends no
        // TextChanged notice.
        e->setPlainText(toEditText(m.text));
        e->setTabChangesFocus(true);
        e->setReadOnly(m.style & kStyleReadOnly);
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [p, e] { signalNotice(p, e, GkNotice::TextChanged, 0); });
        d->outer = d->client = e;
        return;
    }
    auto* e = new EditLine(p, m.title, m.under);
    e->setReadOnly(m.style & kStyleReadOnly);
    if (!(m.style & kStyleBorder)) e->setFrame(false);
    QObject::connect(e, &QLineEdit::textChanged, e, [p, e] { signalNotice(p, e, GkNotice::TextChanged, 0); });
    d->outer = d->client = e;
}

}  // namespace qwgui

using namespace qwgui;

void GkNative::setEditSelection(int first, int last) {
    if (auto* e = qobject_cast<QLineEdit*>(impl_->outer.data())) {
        int n = static_cast<int>(e->text().size());
        if (first < 0) {  // -1 takes the selection away
            e->deselect();
            return;
        }
        // With 5 characters, first 2 and last -1 select from 2 to the end, a length of 3. Values
        // beyond the text are cut to its length.
        first = std::min(first, n);
        last = last < 0 ? n : std::min(last, n);
        e->setSelection(first, last - first);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(impl_->outer.data())) {
        QString t = e->toPlainText();
        QTextCursor c = e->textCursor();
        if (first < 0) {
            c.clearSelection();
        } else {
            int a = fromWindowsPosition(t, first);
            int b = last < 0 ? static_cast<int>(t.size()) : fromWindowsPosition(t, last);
            c.setPosition(a);
            // A last before first leaves an empty selection with the caret at a.
            c.setPosition(std::max(a, b), QTextCursor::KeepAnchor);
        }
        // textCursor gave a copy, so the box changes only once the cursor is handed back.
        e->setTextCursor(c);
    }
}

void GkNative::editSelection(int& first, int& last) const {
    first = last = 0;
    if (auto* e = qobject_cast<QLineEdit*>(impl_->outer.data())) {
        if (e->hasSelectedText()) {
            first = static_cast<int>(e->selectionStart());
            last = first + static_cast<int>(e->selectedText().size());
        } else {
            // Without a selection both values are the caret position, as they also are for an edit
            // box.
            first = last = static_cast<int>(e->cursorPosition());
        }
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(impl_->outer.data())) {
        QString t = e->toPlainText();
        QTextCursor c = e->textCursor();
        first = toWindowsPosition(t, c.selectionStart());
        last = toWindowsPosition(t, c.selectionEnd());
    }
}

void GkNative::setReadOnly(bool on) {
    if (auto* e = qobject_cast<QLineEdit*>(impl_->outer.data()))
        e->setReadOnly(on);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(impl_->outer.data()))
        e->setReadOnly(on);
}

void GkNative::setTextLimit(int limit) {
    // Zero or less turns off the full test in the key handlers.
    impl_->textLimit = std::max(0, limit);
    if (auto* e = qobject_cast<QLineEdit*>(impl_->outer.data())) e->setMaxLength(limit > 0 ? limit : 32767);
}

void GkNative::setTabWidth(int characters) {
    if (auto* e = qobject_cast<QPlainTextEdit*>(impl_->outer.data())) {
        // The distance is in pixels: 4 characters of average width 7 give 28. It is worked out
        // from the font at the time of the call.
        if (characters > 0) e->setTabStopDistance(characters * e->fontMetrics().averageCharWidth());
    }
}

void GkNative::scrollCaretIntoView() {
    if (auto* e = qobject_cast<QPlainTextEdit*>(impl_->outer.data())) e->ensureCursorVisible();
}
