// Build step: compiles the readable string table into a C++ source that the
// program links.  strgen IN OUT
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "platform/system/QWsysText.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: strgen IN OUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << argv[1] << ": cannot read\n";
        return 1;
    }
    std::map<int, std::string> table;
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
        int id = 0;
        try {
            size_t used = 0;
            id = std::stoi(line.substr(0, colon), &used);
            if (used != colon) throw std::invalid_argument("id");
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
    // Write only when changed, so an untouched table rebuilds nothing.
    std::string text = out.str();
    {
        std::ifstream old(argv[2], std::ios::binary);
        std::ostringstream prev;
        prev << old.rdbuf();
        if (old && prev.str() == text) return 0;
    }
    std::ofstream o(argv[2], std::ios::binary);
    o << text;
    return o ? 0 : 1;
}
