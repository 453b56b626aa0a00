/*
 * Builds an argument list from the program's path, the command's name and its words, then replaces
 * the running process with it; the code after execv is reached only on failure.
 */
#include "tools/qwtool/forward/QWtoolForward.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resources/QWprogramResources.h"

int QWtoolForward(const char* name, const QWtoolArgs& args) {
    const std::string program = QWprogramDirectory() + "/qwtool-gui";
    std::vector<std::string> words{program, name};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // Output still buffered would vanish when execv discards this process's memory.
    std::fflush(nullptr);
    execv(program.c_str(), argv.data());
    return QWtoolFail("cannot run " + program + ": " + std::strerror(errno));
}
