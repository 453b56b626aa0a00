#include "app/QWwebLink.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace {

// A command's words as the C strings a spawn takes (they point into argv).
std::vector<char*> cArgs(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

// In the process that runs the opener: true when the program started.
// Nothing here allocates (the process is a fork of one with threads).
bool spawn(std::vector<char*>& args, pid_t& pid) {
    return args.size() > 1 && posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0;
}

bool exitedCleanly(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts the opener and returns at once, as the system's shell call does:
// where the desktop has no opener of its own, the opener runs the browser
// and waits for it, which must not hold up the program.  A process of its
// own (left to the system, so that no finished child stays behind) starts
// the opener, tells at once whether it or the browser started, waits for
// the opener and starts the browser when the opener failed.  0 when one
// started, 2 when neither could.
int startOpener(const std::vector<std::string>& opener, const std::vector<std::string>& browser) {
    std::vector<char*> openerArgs = cArgs(opener);
    std::vector<char*> browserArgs = cArgs(browser);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return 2;
    const pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return 2;
    }
    if (middle == 0) {
        close(report[0]);
        if (fork() == 0) {
            pid_t pid = 0;
            const bool openerStarted = spawn(openerArgs, pid);
            const bool started = openerStarted || spawn(browserArgs, pid);
            const char told = started ? 0 : 1;
            (void)!write(report[1], &told, 1);  // the parent reads no report as a failure to start
            close(report[1]);
            if (openerStarted && !exitedCleanly(pid)) static_cast<void>(spawn(browserArgs, pid));  // nobody to tell: the opener already counted as started
        }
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
    // The address stays one word of its own whatever it holds.
    std::vector<std::string> browser;
    std::string command;
    if (QWreadBrowserCommand(command) == 0) {
        browser = QWsplitCommandLine(QWbrowserCommandLine(command, ""));
        browser.push_back(address);
    }
    return startOpener({"xdg-open", address}, browser);
}
