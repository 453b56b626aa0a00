// qwtool runs the commands that use the window system in qwtool-gui beside
// it, so that the others start without loading the window system's
// libraries.
#pragma once

#include "tools/qwtool/QWtoolCommand.h"

// Runs qwtool-gui in place of this process with the command's name and
// words (the same standard streams; its exit code is the command's).
// Returns only when qwtool-gui could not be started: 1, with the reason.
int QWtoolForward(const char* name, const QWtoolArgs& args);
