/*
 * Answers questions about the screen, either from values a caller pinned or by asking Qt anew.
 * Each call to facts gathers everything again, so a changed work area or a newly shown window
 * counts at once. While facts are pinned, Qt is not touched at all.
 */
#include "platform/gui/GkScreen.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <optional>

#include "platform/gui/GkQt_p.h"

namespace {
std::optional<GkScreenFacts>& pinned() {
    static std::optional<GkScreenFacts> f;
    return f;
}
}  // namespace

GkScreenFacts GkScreen::facts() {
    if (pinned()) return *pinned();
    qwgui::ensureApplication();
    GkScreenFacts f;
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect g = s->geometry();
        QRect a = s->availableGeometry();
        f.width = g.width();
        f.height = g.height();
        f.workLeft = a.left();
        f.workTop = a.top();
        f.workWidth = a.width();
        f.workHeight = a.height();
        f.bitsPerPixel = s->depth();
    } else {
        // Without a screen a size of 1024 by 768 is assumed, with the work area starting at 0, 0.
        f.width = f.workWidth = 1024;
        f.height = f.workHeight = 768;
    }
    f.scrollBarSize = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A window not yet shown has no frame: the decoration is read off a
    // top-level window on the screen.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Equal rectangles mean that no decoration is known for this window, so the search goes
        // on.
        if (!w->isVisible() || w->frameGeometry() == w->geometry()) continue;
        const QRect outer = w->frameGeometry(), inner = w->geometry();
        // An outer left of 100 and an inner left of 104 give a border of 4.
        f.decorationLeft = inner.left() - outer.left();
        f.decorationTop = inner.top() - outer.top();
        f.decorationRight = outer.right() - inner.right();
        f.decorationBottom = outer.bottom() - inner.bottom();
        break;
    }
    return f;
}

void GkScreen::pin(const GkScreenFacts& facts) {
    pinned() = facts;
}
void GkScreen::unpin() {
    pinned().reset();
}

void GkScreen::workArea(int& width, int& height, int* left, int* top) {
    GkScreenFacts f = facts();
    width = f.workWidth;
    height = f.workHeight;
    // The origin is written only when both pointers are given; one alone is ignored.
    if (left && top) {
        *left = f.workLeft;
        *top = f.workTop;
    }
}
