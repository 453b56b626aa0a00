// qwtool test autoselect: Selection > Auto Select run from the command line.
#pragma once

#include "tools/qwtool/QWtoolCommand.h"

// args: autoselect TEST [options] (see the test command's usage).
int QWtoolTestAutoSelect(const QWtoolArgs& args, const QWtoolCommand& command);
