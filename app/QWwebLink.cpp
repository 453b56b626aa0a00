#include "app/QWwebLink.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace {

// Runs the program with its arguments and waits for it: its exit code, or
// 2 when it could not be started.
int runAndWait(const std::vector<std::string>& argv) {
    if (argv.empty()) return 2;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return 2;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 2;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 2;
}

// Starts the program and returns at once, as a browser must not hold up the
// program: 0 when it started, 2 when it could not be.  A middle process
// leaves it to the system, so no finished child is left behind.
int startDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return 2;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return 2;
    pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return 2;
    }
    if (middle == 0) {
        close(report[0]);
        pid_t pid = 0;
        int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
        char failed = rc != 0 ? 1 : 0;
        (void)!write(report[1], &failed, 1);  // the child's report pipe: a parent that cannot read it shows the failure
        _exit(0);
    }
    close(report[1]);
    char failed = 1;
    ssize_t n;
    while ((n = read(report[0], &failed, 1)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    return (n == 1 && failed == 0) ? 0 : 2;
}

}  // namespace

std::string QWbrowserCommandLine(std::string_view command, std::string_view address) {
    std::string line(command);
    size_t quoted = line.find("\"%1\"");
    if (quoted != std::string::npos) {
        line.erase(quoted);
    } else {
        size_t bare = line.find("%1");
        if (bare != std::string::npos) line.erase(bare);
    }
    line += ' ';
    line += address;
    return line;
}

std::vector<std::string> QWsplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

int QWreadBrowserCommand(std::string& command) {
    command.clear();
    const char* env = std::getenv("BROWSER");
    if (!env || !*env) return 2;
    std::string value = env;
    command = value.substr(0, value.find(':'));
    return command.empty() ? 2 : 0;
}

int openWebPage(const char* address) {
    if (!address || !*address) return 2;
    if (runAndWait({"xdg-open", address}) == 0) return 0;
    std::string command;
    int status = QWreadBrowserCommand(command);
    if (status != 0) return status;
    // The address stays one word of its own whatever it holds.
    std::vector<std::string> argv = QWsplitCommandLine(QWbrowserCommandLine(command, ""));
    argv.push_back(address);
    return startDetached(argv);
}
