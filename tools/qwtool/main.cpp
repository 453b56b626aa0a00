// qwtool: the developers' inspection tool (not installed for users).  It
// needs no display: the platform layer draws offscreen when none is there.
#include "platform/system/QWsysHeap.h"
#include "tools/qwtool/QWtoolCommand.h"

int main(int argc, char** argv) {
    // Its commands (fill, import, print) run as the program runs them.
    qwsys::keepFreedMemoryForReuse();
    return QWtoolRun(QWtoolArgs(argv + 1, argv + argc));
}
