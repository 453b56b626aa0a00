// Helpers shared by the test programs.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "resources/QWmessage.h"

namespace qwtest {

// A fresh empty folder under the build tree, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
// The file's bytes once something else (a process started in the background)
// has written any, waiting up to two seconds; empty when none came.
std::string readFileOnceWritten(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// Copies a bank's data and index files (FROM.1, FROM.i) to TO.1, TO.i.
void copyBank(const std::string& from, const std::string& to);

// Records every message box instead of showing it, and answers from a script
// (OK when the script has run out).  Installed for its lifetime.
class MessageRecorder : public QWmessagePresenter {
public:
    MessageRecorder();
    ~MessageRecorder() override;
    QWanswer present(const QWmessageRequest& request) override;

    void answer(QWanswer a) { script_.push_back(a); }
    const std::vector<QWmessageRequest>& messages() const { return messages_; }
    std::vector<int> ids() const;
    void clear() { messages_.clear(); }

private:
    QWmessagePresenter* previous_;
    std::deque<QWanswer> script_;
    std::vector<QWmessageRequest> messages_;
};

// An environment variable set while it lives (and what it was put back).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs a program with arguments and collects its output.
ProcessResult runProcess(const std::vector<std::string>& argv);
// Runs the programs at once and waits for them all.
std::vector<ProcessResult> runProcesses(const std::vector<std::vector<std::string>>& argvs);
// Runs qwtool's command: inside the test's own process where the test
// program links the commands (tests/support/QWtoolInTestProcess.cpp), else
// the built qwtool (runQwtoolProcess, always).  Either way the result holds
// the command's exit code, standard output and standard error.
ProcessResult runQwtool(const std::vector<std::string>& args);
ProcessResult runQwtoolProcess(const std::vector<std::string>& args);
// Runs qwtool's commands as runQwtool does, one after the other in the
// test's process, else the built qwtool for each, all at once.
std::vector<ProcessResult> runQwtools(const std::vector<std::vector<std::string>>& argss);
// The command line that runs the built qwtool.
std::vector<std::string> qwtoolCommand(const std::vector<std::string>& args);
// How runQwtool runs a command inside the process; installed once, at
// start, by a test program that links the commands.
using InProcessTool = ProcessResult (*)(const std::vector<std::string>& args);
bool setInProcessTool(InProcessTool run);
// Writes script to scriptPath and runs `qwtool app --no-welcome ARGS... scriptPath`
// (as runQwtool does).
ProcessResult runAppScript(const std::string& scriptPath, const std::string& script,
                           const std::vector<std::string>& args = {});
// Writes script to scriptPath and runs `qwtool app [--rsc RESOURCEFILE]
// OPTIONS... -` in folder, the script on standard input (in the test's
// process: in the folder, the script named by its path): the names the
// script and the options give are the folder's.
ProcessResult runAppInFolder(const std::string& folder, const std::string& scriptPath, const std::string& script,
                             const std::vector<std::string>& options = {}, const std::string& resourceFile = {});

// A folder and the path of a file in it.
struct Folder {
    std::string path;
    std::string file(const std::string& name) const { return path + "/" + name; }
};
// A folder of fixture files, by a name of its own within the test program,
// made once for all the program's processes (CTest runs each test in a
// process of its own, so a suite's SetUpTestSuite would otherwise make them
// again for every test): the first process to ask makes it with make(folder),
// under a lock, and the others wait for it and reuse it.  It is made again
// once the test program or qwtool has been rebuilt.  Tests copy what they
// change out of it and never write to it.
Folder sharedFixture(const std::string& name, const std::function<void(const Folder& made)>& make);

// A new bank at path (path.1, path.i) with the title, filled by the tool:
// chapters 1..C of Q questions (and F figures) each, from the seed (made once
// per test program, then copied).  Returns path.
std::string filledBank(const std::string& path, int chapters, int questions, int seed, int figures = 0,
                       const std::string& title = "Filled");

// A program's printed lines: whether one is exactly line (the result
// carries the output, as has() below does); those starting with start, in
// order.
::testing::AssertionResult hasLine(const std::string& out, const std::string& line);
std::vector<std::string> linesStarting(const std::string& out, const std::string& start);

// Whether a program's output holds the text anywhere; either way the result
// carries the output, so that EXPECT_TRUE(has(...)) and EXPECT_FALSE(has(...))
// show what was searched when they fail.
::testing::AssertionResult has(const std::string& out, const std::string& text);

}  // namespace qwtest
