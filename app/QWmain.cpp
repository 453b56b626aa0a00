// The program's entry: the application object, its splash and the message
// loop.
#include <memory>

#include "app/QWAppView.h"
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
    auto app = std::make_unique<QWAppView>(argc >= 2 ? argv[1] : nullptr);
    // Without its menu bar (no resource file) the program does not start.
    int status = 1;
    if (app->menuBar()) {
        gk::show(*app);
        app->showSplash();
        notifier.run();
        status = 0;
    }
    return status;
}
