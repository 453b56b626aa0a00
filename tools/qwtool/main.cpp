// qwtool: the developers' inspection tool (not installed for users).
#include "tools/qwtool/QWtoolCommand.h"

int main(int argc, char** argv) {
    return QWtoolRun(QWtoolArgs(argv + 1, argv + argc));
}
