// qwtool test disk: File > Test to Disk run from the command line.
#pragma once

#include "tools/qwtool/QWtoolCommand.h"

// args: disk TEST BANK OUT --format ... (see the test command's usage).
int QWtoolTestDisk(const QWtoolArgs& args, const QWtoolCommand& command);
