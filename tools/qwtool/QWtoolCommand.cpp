// qwtool's command registry and the calls every command shares.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/qwtool/QWtoolCommand.h"

namespace {
std::vector<const QWtoolCommand*>& commands() {
    static std::vector<const QWtoolCommand*> list;
    return list;
}
}  // namespace

QWtoolCommand::QWtoolCommand(const char* n, const char* u, const char* s, int (*r)(const QWtoolArgs&))
    : name(n), usage(u), summary(s), run(r) {
    commands().push_back(this);
}

int QWtoolUsage(const QWtoolCommand& command) {
    std::fprintf(stderr, "usage: qwtool %s\n", command.usage);
    return 2;
}

int QWtoolFail(const std::string& message) {
    std::fprintf(stderr, "qwtool: %s\n", message.c_str());
    return 1;
}

bool QWtoolNumber(const std::string& text, int low, int high, int& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

static int runHelp(const QWtoolArgs&) {
    auto list = commands();
    std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return std::strcmp(a->name, b->name) < 0; });
    std::printf("qwtool: Quizwright developers' inspection tool\n\ncommands:\n");
    for (const QWtoolCommand* c : list) std::printf("  %-40s %s\n", c->usage, c->summary);
    return 0;
}

static QWtoolCommand help{"help", "help", "list the commands", runHelp};

int QWtoolRun(const QWtoolArgs& words) {
    if (words.empty()) return runHelp({});
    const std::string& name = words[0];
    for (const QWtoolCommand* c : commands())
        if (name == c->name) return c->run(QWtoolArgs(words.begin() + 1, words.end()));
    std::fprintf(stderr, "qwtool: unknown command '%s' (try 'qwtool help')\n", name.c_str());
    return 2;
}
