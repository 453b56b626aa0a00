#include "platform/draw/QWdrawQt.h"

#include <QGuiApplication>

#include <cstdlib>

#include "platform/draw/QWdrawInternal.h"
#include "platform/draw/QWdrawRealFont.h"
#include "platform/system/QWsysInfo.h"

// fontconfig, which Qt asks once for font settings, keeps its parsed
// configuration for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace qwdraw {

namespace qt {

namespace {
void (*applicationMaker)() = nullptr;
}  // namespace

void setApplicationMaker(void (*maker)()) { applicationMaker = maker; }

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    if (applicationMaker != nullptr) {
        applicationMaker();
        return;
    }
    // Without a display of its own the layer draws offscreen.
    static int argc = 1;
    static char name[] = "quizwright";
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platformOption, offscreen, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) argc = 3;
    // Never deleted: it must outlive every object that still holds fonts.
    new QGuiApplication(argc, argv);
}

QImage bitmapImage(BitmapHandle h) {
    const detail::BitmapObject* b = detail::lookup(h);
    return b ? b->image : QImage();
}

BitmapHandle bitmapFromImage(const QImage& image) {
    if (image.isNull()) return {};
    detail::BitmapObject b;
    b.image = image.convertToFormat(QImage::Format_RGB32);
    b.bitsPerPixel = qwsys::systemFacts().bitsPerPixel;
    return detail::table<BitmapTag>().add(std::move(b));
}

}  // namespace qt

namespace detail {

void ensureApplication() { qt::ensureApplication(); }

}  // namespace detail

}  // namespace qwdraw
