// qwtool's command registry.  Each command lives in a source file of its own
// and registers itself with a static QWtoolCommand object:
//
//   static QWtoolCommand lzw{"lzw", "lzw compress|expand IN OUT", "LZW codec on whole files", runLzw};
//
// run() receives the words after the command's name and returns the exit code
// (0 success, 1 the thing examined is bad or the operation failed, 2 wrong use).
#pragma once

#include <string>
#include <vector>

using QWtoolArgs = std::vector<std::string>;

struct QWtoolCommand {
    QWtoolCommand(const char* name, const char* usage, const char* summary, int (*run)(const QWtoolArgs&));
    const char* name;
    const char* usage;
    const char* summary;
    int (*run)(const QWtoolArgs&);
};

// The forms of a command's usage, each a whole command line that starts
// with the command's name ("bank dump PATH [--pieces]").
std::vector<std::string> QWtoolForms(const QWtoolCommand& command);
// Prints "usage: qwtool <form>" for each form to standard error and returns 2.
int QWtoolUsage(const QWtoolCommand& command);
// Prints a message to standard error prefixed with "qwtool: " and returns 1.
int QWtoolFail(const std::string& message);
// A whole argument as a decimal number in low..high.
bool QWtoolNumber(const std::string& text, int low, int high, int& out);
// Every registered command, in the order they registered.
const std::vector<const QWtoolCommand*>& QWtoolCommands();
// Runs the command the first word names with the words after it (no words:
// the list of commands) and returns its exit code.
int QWtoolRun(const QWtoolArgs& words);
