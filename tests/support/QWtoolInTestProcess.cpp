// Linked into a test program that links qwtool's commands: runQwtool runs
// them inside the test's process, which saves each run a sanitized start
// and leak check of its own (most of a short command's time).  A run starts
// from the state a new qwtool process would have and leaves the process as
// it found it: the resource file qwtool reads, the message presenter (a
// test's recorder does not see the command's messages), the bank host, the
// printers' PDF output, the program's kept state (the chooser's work folder,
// the Welcome window's choice, the clipboard, the clocks) and the text
// engine: the commands start and stop the engine of the process, so one the
// test runs is set aside for the command and put back afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "app/QWwelcome.h"
#include "bank/QWbankHost.h"
#include "platform/gui/GkClipboard.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/gui/GkPrinter.h"
#include "platform/gui/GkTimer.h"
#include "resources/QWmessage.h"
#include "resources/QWprogramResources.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "system/QWsysInfo.h"
#include "tests/support/QWtestSupport.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

// The program's state that outlives a run of the frame, as a new process
// has it: a command that stops early may leave its fixed clock behind.
void forgetProgramState() {
    GkFileSelect::forgetWorkFolder();
    QWforgetWelcomeState();
    GkClipboard::clear();
    qwsys::setTickSource(nullptr);
}

// The test's running engine, taken out of the program's globals while a
// command starts and stops an engine of its own there, and put back as it
// was (its memory, documents and hooks untouched meanwhile).
class SetAsideEngine {
public:
    SetAsideEngine() : running_(vlMainMemGlobals.firstMasterPage != nullptr) {
        static_assert(std::is_trivially_copyable_v<vlGlobals> && std::is_trivially_copyable_v<vlMemGlobals>);
        if (!running_) return;
        for (int32_t i = 0, n = vlLiveDocCount(&vlMainGlobals); i < n; ++i)
            docs_.push_back(vlLiveDoc(&vlMainGlobals, i));
        vlForgetLiveDocs(&vlMainGlobals);
        std::memcpy(static_cast<void*>(&globals_), &vlMainGlobals, sizeof globals_);
        std::memcpy(static_cast<void*>(&memory_), &vlMainMemGlobals, sizeof memory_);
        std::memset(static_cast<void*>(&vlMainGlobals), 0, sizeof vlMainGlobals);
        std::memset(static_cast<void*>(&vlMainMemGlobals), 0, sizeof vlMainMemGlobals);
    }
    ~SetAsideEngine() {
        // A command that left its engine running would lose its memory here:
        // that is a fault of the command, which a process of its own hides.
        EXPECT_EQ(vlMainMemGlobals.firstMasterPage, nullptr) << "the command left its engine running";
        if (!running_) return;
        vlForgetLiveDocs(&vlMainGlobals);
        std::memcpy(static_cast<void*>(&vlMainGlobals), &globals_, sizeof globals_);
        std::memcpy(static_cast<void*>(&vlMainMemGlobals), &memory_, sizeof memory_);
        for (vlDocRef doc : docs_) vlRememberLiveDoc(&vlMainGlobals, doc);
    }
    SetAsideEngine(const SetAsideEngine&) = delete;
    SetAsideEngine& operator=(const SetAsideEngine&) = delete;

private:
    bool running_;
    vlGlobals globals_;
    vlMemGlobals memory_;
    std::vector<vlDocRef> docs_;
};

qwtest::ProcessResult runInProcess(const std::vector<std::string>& args) {
    const std::string resourceFile = QWresourceFilePath();
    const std::string pdfOutput = GkPrinter::pdfOutput();
    const bool manualClock = GkTimer::manualClock();
    // The resource file beside the built qwtool, the one it reads.
    QWsetResourceFilePath(std::string(QW_BINARY_DIR) + "/tools/QW630.vrf");
    QWmessagePresenter* const presenter = QWsetMessagePresenter(nullptr);
    QWbankHost* const host = QWbankHost::install(nullptr);
    GkPrinter::setPdfOutput({});
    GkTimer::setManualClock(false);
    forgetProgramState();
    std::fflush(nullptr);
    qwtest::ProcessResult r;
    {
        SetAsideEngine engine;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        r.exitCode = QWtoolRun(args);
        std::fflush(nullptr);
        r.out = testing::internal::GetCapturedStdout();
        r.err = testing::internal::GetCapturedStderr();
    }
    forgetProgramState();
    GkTimer::setManualClock(manualClock);
    GkPrinter::setPdfOutput(pdfOutput);
    QWbankHost::install(host);
    QWsetMessagePresenter(presenter);
    QWsetResourceFilePath(resourceFile);
    return r;
}

[[maybe_unused]] const bool installed = qwtest::setInProcessTool(runInProcess);

}  // namespace
