// Buttons: push buttons, check boxes (two and three states), radio buttons
// and bitmap buttons.
#include <QAbstractButton>
#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

#include <algorithm>

#include "platform/gui/GkNativeParts_p.h"

namespace qwgui {
namespace {

// Builds the push, check, radio and bitmap buttons and lets their peer set, read and click them.
// makeButton creates the widget for the requested kind, stores it as both outer and client, and
// ties its clicked signal to signalNotice. The GkNative methods find the widget again through
// impl_->outer and cast it to learn what it can do, so other kinds of widget are left alone. A
// bitmap button gets its picture later, through setNativeImage; until then it paints a bevel with
// its text.
class RadioButton : public Control<QRadioButton> {
public:
    using Control::Control;

protected:
    // A click always checks it; groups uncheck the others themselves.
    void nextCheckState() override { setChecked(true); }
};

// A button showing faces of a picture: up, down and disabled, stacked in rows.
class BitMapButton : public Control<QAbstractButton> {
public:
    using Control::Control;
    QImage faces;
    int rows = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        if (faces.isNull()) {
            style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
            p.drawText(rect(), Qt::AlignCenter, text());
            return;
        }
        int h = faces.height() / std::max(1, rows);
        // With a picture 60 high and 3 rows, h is 20: a disabled button copies from y 40, a
        // pressed one from y 20, otherwise from 0. Rows that don't exist are never picked.
        int face = !isEnabled() && rows > 2 ? 2 : isDown() && rows > 1 ? 1 : 0;
        QImage f = faces.copy(0, face * h, faces.width(), h);
        // Without a third row there is no disabled face, so another face is drawn faded instead.
        if (!isEnabled() && rows <= 2) {
            p.setOpacity(0.4);
        }
        p.drawImage(QRect(0, 0, width(), height()), f);
    }
};

}  // namespace

void makeButton(const NativeMaking& m) {
    GkNative* p = m.peer;
    GkNative::Impl* d = m.d;
    switch (m.kind) {
        case GkNativeKind::PushButton: {
            auto* b = new Control<QPushButton>(p, m.title, m.under);
            b->setAutoDefault(false);
            QObject::connect(b, &QPushButton::clicked, b, [p, b] { signalNotice(p, b, GkNotice::Clicked, 0); });
            d->outer = d->client = b;
            break;
        }
        case GkNativeKind::CheckBox:
        case GkNativeKind::TriState: {
            auto* b = new Control<QCheckBox>(p, m.title, m.under);
            b->setTristate(m.kind == GkNativeKind::TriState);
            // clicked comes after Qt has changed the state, so checked() reads the new value;
            // setCheckState doesn't emit it.
            QObject::connect(b, &QCheckBox::clicked, b,
                             [p, b] { signalNotice(p, b, GkNotice::Clicked, static_cast<long>(p->checked())); });
            d->outer = d->client = b;
            break;
        }
        case GkNativeKind::RadioButton: {
            auto* b = new RadioButton(p, m.title, m.under);
            // Qt would otherwise uncheck sibling radio buttons under the same parent by itself.
            b->setAutoExclusive(false);
            QObject::connect(b, &QRadioButton::clicked, b, [p, b] { signalNotice(p, b, GkNotice::Clicked, 1); });
            d->outer = d->client = b;
            break;
        }
        default: {  // a bitmap button
            auto* b = new BitMapButton(p, m.under);
            b->setText(m.title);
            b->setFocusPolicy(Qt::NoFocus);
            QObject::connect(b, &QAbstractButton::clicked, b, [p, b] { signalNotice(p, b, GkNotice::Clicked, 0); });
            d->outer = d->client = b;
            break;
        }
    }
}

void setNativeImage(GkNative* peer, const QImage& image, int faceRows) {
    // BitMapButton has no Q_OBJECT, so qobject_cast could not tell it from other buttons.
    if (auto* b = dynamic_cast<BitMapButton*>(peer->impl()->outer.data())) {
        b->faces = image;
        b->rows = std::max(1, faceRows);
        b->update();
    }
}

}  // namespace qwgui

using namespace qwgui;

void GkNative::setChecked(int state) {
    impl_->programmatic = true;
    // State 2 on a box with only two states becomes Checked. QCheckBox is tried first because it
    // is a QAbstractButton too.
    if (auto* c = qobject_cast<QCheckBox*>(impl_->outer.data()))
        c->setCheckState(state == 2 && c->isTristate() ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
    else if (auto* b = qobject_cast<QAbstractButton*>(impl_->outer.data())) {
        if (b->isCheckable()) b->setChecked(state != 0);
    }
    impl_->programmatic = false;
}

int GkNative::checked() const {
    if (auto* c = qobject_cast<QCheckBox*>(impl_->outer.data()))
        return c->checkState() == Qt::PartiallyChecked ? 2 : c->isChecked() ? 1 : 0;
    if (auto* b = qobject_cast<QAbstractButton*>(impl_->outer.data())) return b->isChecked() ? 1 : 0;
    return 0;
}

void GkNative::setDefault(bool on) {
    // Kept for every kind of peer, since isDefault() answers from here and not from the widget.
    impl_->isDefault = on;
    if (auto* b = qobject_cast<QPushButton*>(impl_->outer.data())) b->setDefault(on);
}

bool GkNative::isDefault() const {
    return impl_->isDefault;
}

void GkNative::click() {
    if (auto* b = qobject_cast<QAbstractButton*>(impl_->outer.data())) {
        if (b->isEnabled()) b->click();
    }
}
