// qwtool's command registry and the calls every command shares.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/qwtool/QWtoolCommand.h"

namespace {
// The list is a static inside the function so that it is built on first use: commands register
// from static objects in several source files, whose order of construction is not fixed.
std::vector<const QWtoolCommand*>& commands() {
    static std::vector<const QWtoolCommand*> list;
    return list;
}
}  // namespace

const std::vector<const QWtoolCommand*>& QWtoolCommands() { return commands(); }

QWtoolCommand::QWtoolCommand(const char* n, const char* u, const char* s, int (*r)(const QWtoolArgs&))
    : name(n), usage(u), summary(s), run(r) {
    // Only the pointer is kept, so a command object must live as long as the registry is used.
    commands().push_back(this);
}

// For a command "bank", the usage "bank dump PATH | print PATH" gives "bank dump PATH" and "bank
// print PATH".
std::vector<std::string> QWtoolForms(const QWtoolCommand& command) {
    // The forms are parted by " | " outside brackets; a "|" inside them, or
    // without spaces ("compress|expand"), is a choice within one form.
    std::vector<std::string> forms;
    const std::string usage = command.usage;
    const std::string name = command.name;
    std::string form;
    int depth = 0;
    auto take = [&] {
        if (form.empty()) return;
        // The space after the name makes the test match a whole word, so a form starting with
        // "banks" still gets "bank " put before it.
        if (form != name && form.rfind(name + " ", 0) != 0) form = name + " " + form;
        forms.push_back(form);
        form.clear();
    };
    for (size_t i = 0; i < usage.size(); ++i) {
        const char c = usage[i];
        if (c == '[' || c == '(') ++depth;
        // The depth never falls below zero, so a stray closing bracket cannot stop later
        // separators from being seen.
        if ((c == ']' || c == ')') && depth > 0) --depth;
        if (depth == 0 && usage.compare(i, 3, " | ") == 0) {
            take();
            // With the loop's own step this passes all three characters of the separator.
            i += 2;
            continue;
        }
        form += c;
    }
    take();
    return forms;
}

int QWtoolUsage(const QWtoolCommand& command) {
    const char* lead = "usage:";
    for (const std::string& form : QWtoolForms(command)) {
        std::fprintf(stderr, "%s qwtool %s\n", lead, form.c_str());
        lead = "      ";
    }
    return 2;
}

int QWtoolFail(const std::string& message) {
    std::fprintf(stderr, "qwtool: %s\n", message.c_str());
    return 1;
}

// Text with no digits or with anything after them ("12x") is refused, and out is left untouched on
// failure.
bool QWtoolNumber(const std::string& text, int low, int high, int& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

static int runHelp(const QWtoolArgs&) {
    // Sorting works on a copy, so the registry keeps its order of registration.
    auto list = commands();
    std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return std::strcmp(a->name, b->name) < 0; });
    std::printf("qwtool: Quizwright developers' inspection tool\n\ncommands:\n");
    // One line per form of a command, then what it does, indented below.
    for (const QWtoolCommand* c : list) {
        for (const std::string& form : QWtoolForms(*c)) std::printf("  %s\n", form.c_str());
        std::string line;
        std::string word;
        auto flush = [&] {
            if (!line.empty()) std::printf("      %s\n", line.c_str());
            line.clear();
        };
        // The loop also handles the terminating zero, which ends the last word just as a space
        // would.
        for (const char* p = c->summary;; ++p) {
            if (*p != ' ' && *p != '\0') {
                word += *p;
                continue;
            }
            if (!word.empty()) {
                // A line of 70 characters and a word of 3 would make 74 with the space, so the
                // line is printed first; a single word over 72 stays whole on its own line.
                if (!line.empty() && line.size() + 1 + word.size() > 72) flush();
                line += (line.empty() ? "" : " ") + word;
                word.clear();
            }
            if (*p == '\0') break;
        }
        flush();
    }
    return 0;
}

static QWtoolCommand help{"help", "help", "list the commands", runHelp};

int QWtoolRun(const QWtoolArgs& words) {
    if (words.empty()) return runHelp({});
    const std::string& name = words[0];
    // The first command registered under a name wins.
    for (const QWtoolCommand* c : commands())
        if (name == c->name) return c->run(QWtoolArgs(words.begin() + 1, words.end()));
    std::fprintf(stderr, "qwtool: unknown command '%s' (try 'qwtool help')\n", name.c_str());
    return 2;
}
