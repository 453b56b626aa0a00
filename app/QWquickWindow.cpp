/*
 * Gives the Quick Start windows their common shell. QWbuildQuickWindow comes first: the button's
 * corner is worked out from the window's client size, and the place on screen from its outer size.
 */
#include "app/QWquickWindow.h"

#include <cstring>
#include <memory>

#include "app/QWAppView.h"
#include "bank/QWbankRecords.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkViews.h"

namespace {

constexpr int kButtonWidth = 90, kButtonHeight = 24;

}  // namespace

void QWbuildQuickWindow(GkView& window, std::string_view title) {
    window.setTitle(std::string(title));
    window.frame().set(0, 0, kQuickWindowWidth, kQuickWindowHeight);
    gk::realize(window);
    gk::setBackground(window, gk::buttonFaceColor());
}

GkPushButton& QWaddFinishedButton(GkWindow& window, const GkMember& clicked) {
    auto button = std::make_unique<GkPushButton>();
    button->setName("finished");
    button->setText("Finished");
    button->setClient(&window);
    button->clickCallback().set(clicked);
    // The window takes the button over, so the reference comes from what addChild returns; button
    // itself is empty after the move.
    auto& finished = static_cast<GkPushButton&>(*window.addChild(std::move(button)));
    gk::realize(finished);
    // In a client area of 634 x 474 the button's top left corner is at 540, 444.
    gk::setFrame(finished,
                 GkRectangle::fromSize(gk::clientWidth(window) - 4 - kButtonWidth,
                                       gk::clientHeight(window) - 6 - kButtonHeight, kButtonWidth, kButtonHeight));
    return finished;
}

void QWplaceOnWorkArea(GkWindow& window) {
    int workWidth = 0, workHeight = 0, workLeft = 0, workTop = 0;
    QWAppView::getWorkArea(workWidth, workHeight, &workLeft, &workTop);
    const GkRectangle outer = gk::frame(window);
    // An outer size of 640 x 500 on a 1024 x 768 work area at 0, 0 goes to 192, 67.
    gk::move(window, workLeft + (workWidth - outer.width()) / 2, workTop + (workHeight - outer.height()) / 4);
}

std::string QWchapterLine(const QWchapterEntry& chapter) {
    // The name may fill its array with no NUL at the end, so its length is bounded by the array's
    // size.
    return std::string(chapter.displayName, strnlen(chapter.displayName, sizeof chapter.displayName)) + "  " +
           std::string(chapter.record.title.view());
}
