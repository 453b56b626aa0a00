// qwtool: the developers' inspection tool (not installed for users).  It
// needs no display: the platform layer draws offscreen when none is there.
#include "tools/qwtool/QWtoolCommand.h"

int main(int argc, char** argv) { return QWtoolRun(QWtoolArgs(argv + 1, argv + argc)); }
