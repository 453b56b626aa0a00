// Linked into a test program that links qwtool's commands: runQwtool runs
// them inside the test's process, which saves each run a sanitized start
// and leak check of its own (most of a short command's time).  A run starts
// from the state a new qwtool process would have and leaves the process as
// it found it: the resource file qwtool reads, the message presenter (a
// test's recorder does not see the command's messages), the program's kept
// state (the chooser's work folder, the Welcome window's choice, the
// clipboard).  The commands start and stop the text engine of the process:
// while the test runs the program's engine itself, they run as a process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/QWwelcome.h"
#include "platform/gui/GkClipboard.h"
#include "platform/gui/GkFileSelect.h"
#include "resources/QWmessage.h"
#include "richtext/core/vlMemory.h"
#include "resources/QWprogramResources.h"
#include "tests/support/QWtestSupport.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

// The program's state that outlives a run of the frame, as a new process
// has it.
void forgetProgramState() {
    GkFileSelect::forgetWorkFolder();
    QWforgetWelcomeState();
    GkClipboard::clear();
}

qwtest::ProcessResult runInProcess(const std::vector<std::string>& args) {
    if (vlMainMemGlobals.firstMasterPage != nullptr) return qwtest::runQwtoolProcess(args);
    const std::string resourceFile = QWresourceFilePath();
    // The resource file beside the built qwtool, the one it reads.
    QWsetResourceFilePath(std::string(QW_BINARY_DIR) + "/tools/QW630.vrf");
    QWmessagePresenter* const presenter = QWsetMessagePresenter(nullptr);
    forgetProgramState();
    std::fflush(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    qwtest::ProcessResult r;
    r.exitCode = QWtoolRun(args);
    std::fflush(nullptr);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    forgetProgramState();
    QWsetMessagePresenter(presenter);
    QWsetResourceFilePath(resourceFile);
    return r;
}

[[maybe_unused]] const bool installed = qwtest::setInProcessTool(runInProcess);

}  // namespace
