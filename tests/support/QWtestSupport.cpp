/*
 * Gives tests what they need around the code under test: environment and message presenters put
 * back afterwards, temporary folders, child processes with captured output, and fixtures shared
 * between processes. Commands for qwtool take one of two paths, a function registered in this
 * process or, when none is registered, a forked program; both yield a ProcessResult, so callers
 * need not care which ran. Fixtures are built through that same path once per test program, under
 * a file lock, and then handed out by folder or copied. Process output travels through files named
 * by the test's pid and a child number, so children running at the same time need different
 * numbers.
 */
#include "tests/support/QWtestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <stdexcept>

#include <gtest/gtest.h>

namespace qwtest {

namespace {

// The tests lay their pages out on Letter paper whatever paper the machine
// is set to (PAPERSIZE is where a print into a file finds the system's
// paper first); the programs they start inherit it.
[[maybe_unused]] const bool letterPaper = setenv("PAPERSIZE", "letter", 1) == 0;

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. A
    // variable that was unset leaves old_ empty, which the destructor tells apart from one set to
    // an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

// The pid separates test processes and the counter separates folders within one, as in "t4242-0-"
// for the first of process 4242. mkdtemp then replaces the six X's in place, so pattern holds the
// real name afterwards.
TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::filesystem::path base = std::filesystem::path(QW_BINARY_DIR) / "test-tmp";
    std::filesystem::create_directories(base);
    std::string pattern = (base / ("t" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// A file that is missing or cannot be opened reads as an empty string, the same as an empty one.
// readFileOnceWritten and the stamp check in sharedFixture rely on this.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls for a file another process writes: 200 tries 10 ms apart, so about two seconds before it
// gives up with an empty string. The first content that isn't empty counts as written.
std::string readFileOnceWritten(const std::string& path) {
    for (int i = 0; i < 200; ++i) {
        std::string s = readFile(path);
        if (!s.empty()) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void copyBank(const std::string& from, const std::string& to) {
    for (const char* ext : {".1", ".i"}) writeFile(to + ext, readFile(from + ext));
}

// Recorders may nest as long as they are destroyed in reverse order, since each puts back the
// presenter it found.
MessageRecorder::MessageRecorder() { previous_ = QWsetMessagePresenter(this); }
MessageRecorder::~MessageRecorder() { QWsetMessagePresenter(previous_); }

// Scripted answers are used up in order, one a message; once they run out, each further message
// gets kAnswerOk. The request is recorded either way.
QWanswer MessageRecorder::present(const QWmessageRequest& request) {
    messages_.push_back(request);
    if (script_.empty()) return kAnswerOk;
    QWanswer a = script_.front();
    script_.pop_front();
    return a;
}

std::vector<int> MessageRecorder::ids() const {
    std::vector<int> v;
    for (auto& m : messages_) v.push_back(m.stringId);
    return v;
}

namespace {
// Reads until end of file or an error, keeping zero bytes because the length is passed to append.
std::string drain(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
}
}  // namespace

namespace {

// Output files of a child: by the test's pid and the child's number.
std::string outputPath(size_t child) {
    return std::filesystem::temp_directory_path() /
           ("qwtest-out-" + std::to_string(getpid()) + "-" + std::to_string(child));
}

pid_t startProcess(const std::vector<std::string>& argv, size_t child) {
    // Both names are built before the fork because outputPath uses getpid: in the child it would
    // give another pid, and finishProcess would look for files that don't exist.
    std::string outPath = outputPath(child), errPath = outPath + ".err";
    pid_t pid = fork();
    if (pid != 0) return pid;
    int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer. The strings themselves stay owned
    // by argv.
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process, which exit would run and flush a second time.
    _exit(127);
}

ProcessResult finishProcess(pid_t pid, size_t child) {
    ProcessResult r;
    // A failed fork gives an untouched default result; waitpid with -1 would wait for some other
    // child.
    if (pid < 0) return r;
    std::string outPath = outputPath(child), errPath = outPath + ".err";
    int status = 0;
    // Waiting before reading cannot deadlock, since the child writes to files and not to a pipe
    // that could fill up.
    waitpid(pid, &status, 0);
    // A child ended by a signal reports 128 plus its number, as a shell does: signal 9 gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    int o = open(outPath.c_str(), O_RDONLY);
    int e = open(errPath.c_str(), O_RDONLY);
    if (o >= 0) r.out = drain(o), close(o);
    if (e >= 0) r.err = drain(e), close(e);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return r;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv) { return finishProcess(startProcess(argv, 0), 0); }

std::vector<ProcessResult> runProcesses(const std::vector<std::vector<std::string>>& argvs) {
    std::vector<pid_t> pids;
    // All children start before the first is waited for, so they run side by side. The index i
    // ties each pid to its output files and keeps the results in the order of argvs.
    for (size_t i = 0; i < argvs.size(); ++i) pids.push_back(startProcess(argvs[i], i));
    std::vector<ProcessResult> results;
    for (size_t i = 0; i < pids.size(); ++i) results.push_back(finishProcess(pids[i], i));
    return results;
}

std::vector<std::string> qwtoolCommand(const std::vector<std::string>& args) {
    std::vector<std::string> argv{std::string(QW_BINARY_DIR) + "/tools/qwtool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

namespace {
InProcessTool& inProcessTool() {
    // A local static is ready at the first call, so setInProcessTool also works from another
    // file's static initializer, whatever order those run in.
    static InProcessTool run = nullptr;
    return run;
}
}  // namespace

bool setInProcessTool(InProcessTool run) {
    inProcessTool() = run;
    return true;
}

ProcessResult runQwtoolProcess(const std::vector<std::string>& args) { return runProcess(qwtoolCommand(args)); }

ProcessResult runQwtool(const std::vector<std::string>& args) {
    return inProcessTool() != nullptr ? inProcessTool()(args) : runQwtoolProcess(args);
}

// With a registered function the commands run one after another in this process; otherwise they
// run at the same time as children. Commands in one call should therefore not depend on each
// other's effects.
std::vector<ProcessResult> runQwtools(const std::vector<std::vector<std::string>>& argss) {
    if (inProcessTool() == nullptr) {
        std::vector<std::vector<std::string>> commands;
        for (const std::vector<std::string>& args : argss) commands.push_back(qwtoolCommand(args));
        return runProcesses(commands);
    }
    std::vector<ProcessResult> results;
    for (const std::vector<std::string>& args : argss) results.push_back(inProcessTool()(args));
    return results;
}

ProcessResult runAppScript(const std::string& scriptPath, const std::string& script,
                           const std::vector<std::string>& args) {
    writeFile(scriptPath, script);
    std::vector<std::string> argv{"app", "--no-welcome"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(scriptPath);
    return runQwtool(argv);
}

ProcessResult runAppInFolder(const std::string& folder, const std::string& scriptPath, const std::string& script,
                             const std::vector<std::string>& options, const std::string& resourceFile) {
    writeFile(scriptPath, script);
    if (inProcessTool() != nullptr) {
        // The test's process enters the folder for the run, the script named
        // by its path.
        std::vector<std::string> args{"app"};
        if (!resourceFile.empty()) args.insert(args.end(), {"--rsc", resourceFile});
        args.insert(args.end(), options.begin(), options.end());
        // Made absolute before the working folder changes, or a relative script path would be
        // looked up inside folder.
        args.push_back(std::filesystem::absolute(scriptPath).string());
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        ProcessResult r = inProcessTool()(args);
        std::filesystem::current_path(previous);
        return r;
    }
    // The shell enters the folder; every name goes to it as an argument.
    std::vector<std::string> argv{"/bin/sh", "-c", "", folder, qwtoolCommand({})[0], scriptPath};
    // After "sh -c command", the arguments count from $0: the folder is $0, the program $1 and the
    // script $2. Passing them this way keeps spaces and quotes in the names from being read as
    // shell syntax.
    std::string command = "cd \"$0\" && exec \"$1\" app";
    std::vector<std::string> words;
    if (!resourceFile.empty()) words = {"--rsc", resourceFile};
    words.insert(words.end(), options.begin(), options.end());
    for (const std::string& word : words) {
        // argv holds six entries before the first word, so that word is "$3" and the next "$4".
        // The number must be taken before the push_back.
        command += " \"$" + std::to_string(argv.size() - 3) + "\"";
        argv.push_back(word);
    }
    argv[2] = command + " - < \"$2\"";
    return runProcess(argv);
}

namespace {

// What the shared fixtures were made by: the test program and qwtool (size
// and time of change of each).
std::string fixtureStamp(const std::filesystem::path& program) {
    std::string stamp;
    const std::string tools = std::string(QW_BINARY_DIR) + "/tools/";
    for (const std::filesystem::path& file : {program, std::filesystem::path(tools + "qwtool"),
                                              std::filesystem::path(tools + "qwtool-gui")}) {
        struct stat st {};
        // A tool that isn't built adds nothing to the stamp; building it later changes the stamp,
        // and the fixtures are made again.
        if (stat(file.c_str(), &st) != 0) continue;
        stamp += file.string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                 std::to_string(st.st_mtim.tv_nsec) + "\n";
    }
    return stamp;
}

}  // namespace

Folder sharedFixture(const std::string& name, const std::function<void(const Folder& made)>& make) {
    namespace fs = std::filesystem;
    const fs::path program = fs::read_symlink("/proc/self/exe");
    const fs::path base = fs::path(QW_BINARY_DIR) / "test-fixtures" / program.filename();
    fs::create_directories(base);
    const fs::path folder = base / name;
    const std::string stamp = fixtureStamp(program);
    // Held until the folder is whole; the system lets go of it if the
    // process dies.
    const int lock = open((folder.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // flock waits here while another process makes the same fixture; that process's stamp is then
    // found below and the work is not repeated. The lock file lies beside the folder, so
    // remove_all doesn't take it away.
    if (lock < 0 || flock(lock, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + folder.string());
    // Made in place (what it holds may name its own path); the stamp, written
    // last, marks it whole.
    if (readFile((folder / ".stamp").string()) != stamp) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        fs::create_directories(folder);
        make(Folder{folder.string()});
        // One that failed is made again by the next process, and fails alike.
        if (!::testing::Test::HasFailure()) writeFile((folder / ".stamp").string(), stamp);
    }
    // From here the folder is used without the lock, so callers must treat it as read-only and
    // change only copies, as filledBank does.
    flock(lock, LOCK_UN);
    close(lock);
    return Folder{folder.string()};
}

std::string filledBank(const std::string& path, int chapters, int questions, int seed, int figures,
                       const std::string& title) {
    // The name is the fixture's key: 3 chapters, 20 questions, seed 7, no figures and title "Bio"
    // give "filled-3-20-7-0-Bio". Anything new that shapes the bank must join it, or different
    // banks would share one folder.
    const std::string name = "filled-" + std::to_string(chapters) + "-" + std::to_string(questions) + "-" +
                             std::to_string(seed) + "-" + std::to_string(figures) + "-" + title;
    const Folder made = sharedFixture(name, [&](const Folder& folder) {
        const std::string bank = folder.file("bank");
        EXPECT_EQ(runQwtool({"bank", "create", bank, title}).exitCode, 0) << path;
        std::vector<std::string> fill{"bank", "fill", bank, "--chapters", std::to_string(chapters), "--questions",
                                      std::to_string(questions)};
        if (figures > 0) fill.insert(fill.end(), {"--figures", std::to_string(figures)});
        fill.insert(fill.end(), {"--seed", std::to_string(seed)});
        EXPECT_EQ(runQwtool(fill).exitCode, 0) << path;
    });
    copyBank(made.file("bank"), path);
    EXPECT_TRUE(std::filesystem::exists(path + ".1")) << path;
    return path;
}

::testing::AssertionResult hasLine(const std::string& out, const std::string& line) {
    std::istringstream in(out);
    bool found = false;
    // Compares whole lines, without their newline; a last line that lacks one still counts.
    for (std::string l; !found && std::getline(in, l);) found = l == line;
    ::testing::AssertionResult result = found ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    return result << (found ? "found the line \"" : "no line \"") << line << "\" in the output:\n" << out;
}

std::vector<std::string> linesStarting(const std::string& out, const std::string& start) {
    std::vector<std::string> found;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(start, 0) == 0) found.push_back(l);
    return found;
}

::testing::AssertionResult has(const std::string& out, const std::string& text) {
    // Matches anywhere, even across lines, unlike hasLine; an empty text is always found.
    const bool found = out.find(text) != std::string::npos;
    ::testing::AssertionResult result = found ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    return result << (found ? "found \"" : "no \"") << text << "\" in the output:\n" << out;
}

}  // namespace qwtest
