#include "app/QWcommandFrame.h"

#include <string>

#include "platform/gui/GkNotifier.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"

uint16_t QWrunInCommandFrame(const std::function<void()>& work) {
    const uint16_t code = vlCatchErrors(&vlMainMemGlobals, work);
    // A quiet stop was asked for by the operation itself: nothing to tell.
    if (code != 0 && code != vlErrQuietStop)
        QWshowMessage(kMsgCommandFailed, {std::to_string(code)}, QWbuttons::Ok, QWicon::Stop);
    return code;
}

QWcommandFrame::QWcommandFrame()
    : replaced_(GkNotifier::notifier().setHandlerFrame(
          // the frame shows what a handler threw; the flag is the kit's
          [](const std::function<void()>& handler) { static_cast<void>(QWrunInCommandFrame(handler)); })) {}

QWcommandFrame::~QWcommandFrame() { GkNotifier::notifier().setHandlerFrame(std::move(replaced_)); }
