// The program's own start (the steps of its main: the application object,
// the frame read from the resource file beside this file, shown, the
// splash), ended by the start-up benchmark once the frame's first paint is
// drawn.  With --open-menus it opens each menu of the frame before it writes
// what it showed (the frame's menus make their items when first opened).
#include <memory>
#include <string_view>

#include "app/QWAppView.h"
#include "bench/benchFirstPaint.h"
#include "platform/gui/GkAlert.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "system/QWsysHeap.h"

int main(int argc, char** argv) {
    qwsys::keepFreedMemoryForReuse();
    GkNotifier::startup(argc, argv);
    GkNotifier& notifier = GkNotifier::notifier();
    if (notifier.previousInstance()) return 1;
    GkAlert::install();
    benchExitAfterFirstPaint(argc > 1 && std::string_view(argv[1]) == "--open-menus");
    auto app = std::make_unique<QWAppView>(nullptr);
    if (!app->menuBar()) return 1;
    gk::show(*app);
    app->showSplash();
    notifier.run();
    return 1;  // ended without a paint
}
