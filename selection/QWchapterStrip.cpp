#include "selection/QWchapterStrip.h"

#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "resources/GkWindow.h"

std::string QWfileNameOf(std::string_view path) {
    const size_t at = path.find_last_of("/\\");
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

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
