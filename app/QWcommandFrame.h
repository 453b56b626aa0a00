// The outermost engine error frame.  Every menu command, tool-bar click,
// window event and timer runs inside it: a failure that none of the
// command's own frames took ends that command with a message, and the
// program goes on with its bank and test open.
#pragma once

#include <cstdint>
#include <functional>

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
    std::function<void(const std::function<void()>&)> replaced_;
};
