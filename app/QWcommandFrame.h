// The outermost engine error frame.  Every menu command, tool-bar click,
// window event, paint and timer runs inside it: a failure that none of the
// handler's own frames took ends that handler with a message, and the
// program goes on with its bank and test open and what was typed kept.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "platform/gui/GkNotifier.h"

// Runs work inside the frame; the code of a failure it took (then shown to
// the user), else 0.
uint16_t QWrunInCommandFrame(const std::function<void()>& work);

// Installs the frame around every handler of the window system while it
// lives; the frame it replaced comes back when it goes.
class QWcommandFrame {
public:
    QWcommandFrame();
    ~QWcommandFrame();
    QWcommandFrame(const QWcommandFrame&) = delete;
    QWcommandFrame& operator=(const QWcommandFrame&) = delete;

private:
    // A failed paint (or erase) is told once the paint is over (a message
    // is a window of its own), and once for each window until that window
    // paints again: the repaint the message itself causes would fail again.
    void runPaint(const std::function<void()>& paint, const GkHandlerCall& call);

    GkNotifier::HandlerFrame replaced_;
    std::set<const void*> failedPaints_;
};
