// Writes qwtool's entries for the commands of qwtool-gui (this program is
// made of the same commands): each one's usage and summary as they are
// registered, with a run that hands the command to qwtool-gui.
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/qwtool/QWtoolCommand.h"

namespace {

// A C++ string literal of the bytes; octal escapes keep any byte exact.
std::string literal(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\' || c == '?') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qwtool_list_gui_commands OUT.cpp\n");
        return 2;
    }
    std::string text =
        "// Written by the build from qwtool-gui's commands: qwtool hands these to it.\n"
        "#include \"tools/qwtool/forward/QWtoolForward.h\"\n\nnamespace {\n";
    int n = 0;
    for (const QWtoolCommand* c : QWtoolCommands()) {
        if (std::string_view(c->name) == "help") continue;  // qwtool's own
        const std::string run = "run" + std::to_string(n++);
        text += "\nint " + run + "(const QWtoolArgs& args) { return QWtoolForward(" + literal(c->name) + ", args); }\n";
        text += "const QWtoolCommand " + run + "Command{" + literal(c->name) + ",\n    " + literal(c->usage) + ",\n    " +
                literal(c->summary) + ", " + run + "};\n";
    }
    text += "\n}  // namespace\n";
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
