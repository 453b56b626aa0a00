// qwtool test webct: File > Test to WebCT run from the command line.
#pragma once

#include "tools/qwtool/QWtoolCommand.h"

// args: webct TEST BANK OUTDIR [options] (see the test command's usage).
int QWtoolTestWebCT(const QWtoolArgs& args, const QWtoolCommand& command);
