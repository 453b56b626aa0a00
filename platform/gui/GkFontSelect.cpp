#include "platform/gui/GkFontSelect.h"

#include <QFontDialog>

#include "platform/gui/GkQt_p.h"

namespace {
GkFontSelect::Responder& responder() {
    static GkFontSelect::Responder r;
    return r;
}
}  // namespace

GkFontSelect::Responder GkFontSelect::setResponder(Responder r) {
    Responder old = std::move(responder());
    responder() = std::move(r);
    return old;
}

bool GkFontSelect::choose(GkFont& font, int flags, GkWindow* parent) {
    if (responder()) return responder()(font, flags);
    qwgui::ensureApplication();
    QFont start(qwgui::toQt(font.faceName()));
    if (font.pointSize() > 0) start.setPointSize(font.pointSize());
    start.setBold(font.bold());
    start.setItalic(font.italic());
    start.setUnderline(font.underline());
    start.setStrikeOut(font.strikeOut());
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, start, qwgui::widgetOf(parent), QString(),
                                        QFontDialog::DontUseNativeDialog);
    if (!ok) return false;
    font.setFaceName(qwgui::fromQt(chosen.family()));
    font.setPointSize(chosen.pointSize() > 0 ? chosen.pointSize() : font.pointSize());
    font.setStyle((chosen.bold() ? GkFont::kBold : 0) | (chosen.italic() ? GkFont::kItalic : 0) |
                  (chosen.underline() ? GkFont::kUnderline : 0) | (chosen.strikeOut() ? GkFont::kStrikeOut : 0));
    return true;
}
