/*
 * Catches engine errors that escape a handler and tells the user. Event handlers go through
 * QWrunInCommandFrame, which shows the message at once; the other kinds go through runPaint, which
 * posts it for later. The notifier's closure holds this object's address from construction until
 * the destructor puts the replaced frame back.
 */
#include "app/QWcommandFrame.h"

#include <string>

#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"

namespace {

// A quiet stop was asked for by the operation itself: nothing to tell.
void tell(uint16_t code) {
    if (code != 0 && code != vlErrQuietStop)
        QWshowMessage(kMsgCommandFailed, {std::to_string(code)}, QWbuttons::Ok, QWicon::Stop);
}

}  // namespace

uint16_t QWrunInCommandFrame(const std::function<void()>& work) {
    const uint16_t code = vlCatchErrors(&vlMainMemGlobals, work);
    tell(code);
    return code;
}

QWcommandFrame::QWcommandFrame()
    : replaced_(GkNotifier::notifier().setHandlerFrame(
          [this](const std::function<void()>& handler, const GkHandlerCall& call) {
              if (call.kind != GkHandlerCall::Kind::Event)
                  runPaint(handler, call);
              else
                  static_cast<void>(QWrunInCommandFrame(handler));  // the frame showed what failed
          })) {}

QWcommandFrame::~QWcommandFrame() { GkNotifier::notifier().setHandlerFrame(std::move(replaced_)); }

void QWcommandFrame::runPaint(const std::function<void()>& paint, const GkHandlerCall& call) {
    const uint16_t code = vlCatchErrors(&vlMainMemGlobals, paint);
    if (code == 0) {
        // Success of another kind does not clear the mark, or each failing paint could be told
        // again.
        if (call.kind == GkHandlerCall::Kind::Paint) failedPaints_.erase(call.window);
        return;
    }
    if (code == vlErrQuietStop || !failedPaints_.insert(call.window).second) return;
    // Copies the code and not this, so it can run after the object is gone.
    GkNotifier::notifier().post([code] { tell(code); });
}
