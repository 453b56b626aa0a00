// Controls that only show: group boxes, text boxes and shade lines.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>

#include "platform/gui/GkNativeParts_p.h"

namespace qwgui {

// Each kind becomes a single widget that serves as both outer and client. Kinds other than Group
// and TextBox fall to the shade case.
void makeStatic(const NativeMaking& m) {
    GkNative* p = m.peer;
    GkNative::Impl* d = m.d;
    switch (m.kind) {
        case GkNativeKind::Group: {
            auto* g = new Control<QGroupBox>(p, withoutMnemonics(m.title), m.under);
            g->setFocusPolicy(Qt::NoFocus);
            d->outer = d->client = g;
            break;
        }
        case GkNativeKind::TextBox: {
            auto* l = new Control<QLabel>(p, withoutMnemonics(m.title), m.under);
            l->setWordWrap(true);
            // Centre wins when both the centre and right styles are set. AlignTop is given each
            // time because a QLabel otherwise centres its text vertically.
            l->setAlignment((m.style & kStyleCentre)  ? Qt::AlignHCenter | Qt::AlignTop
                            : (m.style & kStyleRight) ? Qt::AlignRight | Qt::AlignTop
                                                      : Qt::AlignLeft | Qt::AlignTop);
            if (m.style & kStyleBorder) l->setFrameStyle(QFrame::Box | QFrame::Plain);
            // setFrameStyle replaces the whole style, so with both border and shadow set, the
            // sunken panel stays.
            if (m.style & kStyleShadow) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            d->outer = d->client = l;
            break;
        }
        default: {  // a shade: a line across or down, or a sunken box
            auto* f = new Control<QFrame>(p, m.under);
            // Height is tested first: 100 by 2 gives a line across, 2 by 100 a line down, and 3 by
            // 3 still a line across. A box needs both sides above 3.
            f->setFrameStyle((m.frame.height() <= 3  ? QFrame::HLine
                              : m.frame.width() <= 3 ? QFrame::VLine
                                                     : QFrame::Box) |
                             QFrame::Sunken);
            f->setFocusPolicy(Qt::NoFocus);
            d->outer = d->client = f;
            break;
        }
    }
}

}  // namespace qwgui

using namespace qwgui;

// 0 centres, 2 aligns right and any other value aligns left. Only a window whose outer widget is a
// QLabel is changed; for others the cast gives null and the call does nothing.
void GkNative::setAlignment(int alignment) {
    if (auto* l = qobject_cast<QLabel*>(impl_->outer.data()))
        l->setAlignment(alignment == 0   ? Qt::AlignHCenter | Qt::AlignTop
                        : alignment == 2 ? Qt::AlignRight | Qt::AlignTop
                                         : Qt::AlignLeft | Qt::AlignTop);
}
