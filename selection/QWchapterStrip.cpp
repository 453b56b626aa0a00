/*
 * Draws and invalidates a two-line strip at the top of a window and adds the table that fills the
 * rest. The strip is part of the window itself, not a child, so the window's own paint handler has
 * to call QWdrawChapterStrip.
 */
#include "selection/QWchapterStrip.h"

#include <algorithm>
#include <memory>

#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "resources/GkWindow.h"
#include "selection/QWtableView.h"

void QWdrawChapterStrip(GkWindow& window, std::string_view line1, std::string_view line2, QWstripRule rule) {
    GkPort port;
    if (!port.openOn(window)) return;
    port.setTextColor(GkRgb(0, 0, 0));
    port.text(12, 0, line1);
    port.text(12, 14, line2);
    if (rule == QWstripRule::Below) port.line(0, kChapterStripHeight, gk::clientWidth(window), kChapterStripHeight);
    port.close();
}

void QWinvalidateChapterStrip(GkWindow& window, bool now) {
    if (!gk::realized(window)) return;
    const GkRectangle strip = GkRectangle::fromSize(0, 0, 500, kChapterStripHeight);
    gk::invalidate(window, &strip);
    if (now) gk::update(window);
}

QWtableView& QWaddChapterTable(GkWindow& window, GkTableModel& model, int top) {
    gk::setBackground(window, gk::buttonFaceColor());
    // The area stays at least one pixel each way, even when the window is not as high as top.
    const GkRectangle area = GkRectangle::fromSize(0, top, std::max(1, gk::clientWidth(window)),
                                                   std::max(1, gk::clientHeight(window) - top));
    auto table = std::make_unique<QWtableView>(&model, area, GkWindow::kHorizontalScroll | GkWindow::kVerticalScroll);
    table->setAttachment(GkWindow::kTop, GkAttachment::kParentEdge, top);
    table->setAttachment(GkWindow::kLeft, GkAttachment::kParentEdge, 0);
    table->setAttachment(GkWindow::kRight, GkAttachment::kParentEdge, 0);
    table->setAttachment(GkWindow::kBottom, GkAttachment::kParentEdge, 0);
    // The window takes ownership of the table here; the pointer and the returned reference are
    // good only while the window keeps that child.
    auto* added = static_cast<QWtableView*>(window.addChild(std::move(table)));
    gk::realize(*added);
    gk::layoutChildren(window);
    return *added;
}
