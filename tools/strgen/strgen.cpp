// Build step: compiles the readable string table into a C++ source that the
// program links, and a header of the ids' names.  strgen IN OUT.cpp OUT.h
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "system/QWsysText.h"

namespace {

bool unescape(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (++i == in.size()) return false;
        switch (in[i]) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 's': out += ' '; break;
            case '\\': out += '\\'; break;
            case 'x': {
                // Two hex digits: a byte below 0x20 (a list of small numbers).
                const std::string hex = in.substr(i + 1, 2);
                if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                    !std::isxdigit(static_cast<unsigned char>(hex[1])))
                    return false;
                const int value = std::stoi(hex, nullptr, 16);
                if (value == 0 || value >= 0x20) return false;
                out += static_cast<char>(value);
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return true;
}

std::string cLiteral(const std::string& bytes) {
    std::string s = "\"";
    char buf[8];
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            s += static_cast<char>(c);
        } else {
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            s += buf;
        }
    }
    return s + "\"";
}

bool validName(const std::string& name) {
    if (name.rfind("kStr", 0) != 0 && name.rfind("kMsg", 0) != 0) return false;
    if (name.size() < 5 || !std::isupper(static_cast<unsigned char>(name[4]))) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c)) return false;
    return true;
}

// The text's first line, shortened, for a comment beside its name.
std::string commentText(const std::string& utf8) {
    std::string line = utf8.substr(0, utf8.find('\n'));
    if (line.size() > 72) line = line.substr(0, 69) + "...";
    std::string s;
    for (unsigned char c : line) s += c < 0x20 ? ' ' : static_cast<char>(c);
    // A backslash ending a comment would join the next line to it.
    while (!s.empty() && s.back() == '\\') s.pop_back();
    return s;
}

// Writes text to path unless it already holds it, so an untouched table
// rebuilds nothing.
bool writeIfChanged(const char* path, const std::string& text) {
    {
        std::ifstream old(path, std::ios::binary);
        std::ostringstream prev;
        prev << old.rdbuf();
        if (old && prev.str() == text) return true;
    }
    std::ofstream o(path, std::ios::binary);
    o << text;
    return static_cast<bool>(o);
}

struct Name {
    std::string name;
    std::string comment;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: strgen IN OUT.cpp OUT.h\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << argv[1] << ": cannot read\n";
        return 1;
    }
    std::map<int, std::string> table;
    std::map<int, Name> names;
    std::set<std::string> namesUsed;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        auto colon = line.find(':');
        auto where = std::string(argv[1]) + ":" + std::to_string(lineNo) + ": ";
        if (colon == std::string::npos || colon == 0) {
            std::cerr << where << "expected 'ID: text'\n";
            return 1;
        }
        // "ID" or "ID NAME" before the colon.
        std::string head = line.substr(0, colon);
        std::string name;
        if (auto space = head.find(' '); space != std::string::npos) {
            name = head.substr(space + 1);
            head.erase(space);
            if (!validName(name)) {
                std::cerr << where << "bad name '" << name << "' (kStr... or kMsg..., letters and digits)\n";
                return 1;
            }
        }
        int id = 0;
        try {
            size_t used = 0;
            id = std::stoi(head, &used);
            if (used != head.size()) throw std::invalid_argument("id");
        } catch (...) {
            std::cerr << where << "bad string id\n";
            return 1;
        }
        std::string text = line.substr(colon + 1);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        std::string raw;
        if (!unescape(text, raw)) {
            std::cerr << where << "bad escape\n";
            return 1;
        }
        std::string ansi = qwsys::utf8ToAnsi(raw, qwsys::kCodePageAnsi, '\x01');
        if (ansi.find('\x01') != std::string::npos) {
            std::cerr << where << "character outside Windows-1252\n";
            return 1;
        }
        if (!table.emplace(id, ansi).second) {
            std::cerr << where << "string " << id << " defined twice\n";
            return 1;
        }
        if (!name.empty()) {
            if (!namesUsed.insert(name).second) {
                std::cerr << where << "name " << name << " given twice\n";
                return 1;
            }
            names[id] = Name{name, commentText(raw)};
        }
    }
    std::ostringstream out;
    out << "// Generated from resources/strings/QWstrings.txt by strgen; do not edit.\n"
        << "#include \"resources/QWstringTable.h\"\n\n"
        << "namespace qwstrings {\n"
        << "extern const QWstringEntry kEntries[] = {\n";
    size_t offset = 0;
    for (auto& [id, text] : table) {
        out << "    {" << id << ", " << offset << ", " << text.size() << "},\n";
        offset += text.size() + 1;
    }
    if (table.empty()) out << "    {0, 0, 0},\n";
    out << "};\n"
        << "extern const unsigned kEntryCount = " << table.size() << ";\n"
        << "extern const char kTexts[] =\n";
    for (auto& [id, text] : table) out << "    " << cLiteral(text + '\0') << "\n";
    out << "    \"\";\n"
        << "}  // namespace qwstrings\n";
    std::ostringstream header;
    header << "// Generated from resources/strings/QWstrings.txt by strgen; do not edit.\n"
           << "// The string table's ids by name: kMsg... the text of a message box,\n"
           << "// kStr... any other text.  A name is given in the table beside its id.\n"
           << "#pragma once\n\n";
    for (auto& [id, n] : names)
        header << "inline constexpr int " << n.name << " = " << id << ";  // " << n.comment << "\n";
    if (!writeIfChanged(argv[2], out.str()) || !writeIfChanged(argv[3], header.str())) {
        std::cerr << "strgen: cannot write the output\n";
        return 1;
    }
    return 0;
}
