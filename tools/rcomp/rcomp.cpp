// Build step: the resource compiler.  Compiles the readable sources of the
// program's menus, dialog layouts, bitmaps and records into a resource file,
// and dumps a resource file back into such sources.
//
//   qw_rcomp compile OUT.vrf LIST   sources named in LIST, in its order
//   qw_rcomp dump IN.vrf FOLDER     one source a resource, plus the LIST
//   qw_rcomp menu-commands OUT.h MAIN.rsc TEST.rsc
//                                   the menus' command numbers as an enum
//
// LIST names one source a line (paths relative to the list; # starts a
// comment): a text source (.rsc) holds resources in the text form, a bitmap
// (.bmp) becomes a GkBitMap named after the file.  The output carries no
// time stamps (all are 0), so the same sources give the same bytes.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "resources/GkBitMap.h"
#include "resources/GkMenus.h"
#include "resources/GkRscArchiver.h"
#include "resources/QWprogramResources.h"
#include "resources/QWrscText.h"

namespace fs = std::filesystem;

namespace {

const char* const kListName = "resources.list";

bool readFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

bool writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

int fail(const std::string& message) {
    std::cerr << "qw_rcomp: " << message << "\n";
    return 1;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

int compile(const fs::path& out, const fs::path& list) {
    std::string text;
    if (!readFile(list, text)) return fail(list.string() + ": cannot read");
    std::vector<QWrscResource> resources;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        fs::path source = list.parent_path() / line;
        std::string bytes;
        if (!readFile(source, bytes))
            return fail(list.string() + ":" + std::to_string(lineNo) + ": cannot read " + line);
        if (source.extension() == ".bmp") {
            GkDib dib;
            std::string why;
            if (!GkDib::fromBmpFile(bytes, dib, &why)) return fail(source.string() + ": " + why);
            auto bitmap = std::make_unique<GkBitMap>();
            bitmap->setImage(std::move(dib));
            resources.push_back(QWrscResource{source.stem().string(), std::move(bitmap)});
        } else {
            std::string error;
            if (!QWrscParse(bytes, resources, &error)) return fail(source.string() + ": " + error);
        }
    }

    std::set<std::pair<std::string, std::string>> seen;
    for (const QWrscResource& r : resources) {
        if (r.name.size() > GkBlockFile::kMaxName || r.name.find('\n') != std::string::npos)
            return fail("bad resource name \"" + r.name + "\"");
        if (!seen.insert({r.name, r.object->className()}).second)
            return fail("resource \"" + r.name + "\" of class " + r.object->className() + " given twice");
    }

    fs::path temp = out;
    temp += ".part";
    {
        GkRscArchiver ar;
        ar.blockFile().setFixedTime(0);
        if (!ar.open(GkArchiver::kCreate, temp.string())) return fail(temp.string() + ": cannot create");
        for (const QWrscResource& r : resources) {
            if (!ar.putResource(r.name, r.object.get())) {
                ar.close();
                fs::remove(temp);
                return fail("cannot store \"" + r.name + "\"");
            }
        }
        if (!ar.close()) {
            fs::remove(temp);
            return fail(temp.string() + ": cannot write");
        }
    }
    std::error_code ec;
    fs::rename(temp, out, ec);
    if (ec) return fail(out.string() + ": " + ec.message());
    return 0;
}

bool safeChar(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-';
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A file name for a resource: its name with unsafe characters replaced,
// made unique (without regard to case) with a number.
std::string fileNameFor(const std::string& name, const char* ext, std::set<std::string>& used) {
    std::string base;
    for (unsigned char c : name) base += safeChar(c) ? static_cast<char>(c) : '_';
    if (base.empty()) base = "_";
    for (int n = 1;; ++n) {
        std::string candidate = base + (n > 1 ? "-" + std::to_string(n) : "") + ext;
        if (used.insert(lower(candidate)).second) return candidate;
    }
}

bool plainBitmap(const GkObject& o) {
    const GkBitMap* b = gkCast<GkBitMap>(&o);
    return b && &o.classRecord() == &GkBitMap::staticClass() && b->hasImage() && b->value1() == 1 && b->value2() == 1 &&
           b->label().empty();
}

int dump(const fs::path& in, const fs::path& folder) {
    GkRscArchiver ar;
    ar.setKeepStoredForm(true);
    if (!ar.open(GkArchiver::kRead, in.string()))
        return fail(in.string() + ": cannot open (status " + std::to_string(ar.blockFile().status()) + ")");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail(folder.string() + ": " + ec.message());

    std::string list = "# Resources in the order of the file.\n";
    std::set<std::string> used{kListName};
    std::vector<GkBlockFileDirItem> entries = ar.blockFile().directory();
    for (const GkBlockFileDirItem& e : entries) {
        const GkClass* cls = e.className.empty() ? nullptr : GkClass::find(e.className.c_str());
        if (!e.className.empty() && !cls) return fail("\"" + e.name + "\": unknown class " + e.className);
        std::unique_ptr<GkObject> o = ar.getResource(e.name, cls);
        if (!o) return fail("\"" + e.name + "\": cannot be read");
        std::string file;
        // A bitmap with nothing but its image is a .bmp file named after it.
        bool safeName =
            std::all_of(e.name.begin(), e.name.end(), [](char c) { return safeChar(static_cast<unsigned char>(c)); });
        if (plainBitmap(*o) && safeName && !used.count(lower(e.name + ".bmp"))) {
            file = fileNameFor(e.name, ".bmp", used);
            if (!writeFile(folder / file, static_cast<GkBitMap&>(*o).image().bmpFile()))
                return fail(file + ": cannot write");
        } else {
            file = fileNameFor(e.name, ".rsc", used);
            if (!writeFile(folder / file, QWrscToText(e.name, *o))) return fail(file + ": cannot write");
        }
        list += file + "\n";
    }
    if (!writeFile(folder / kListName, list)) return fail(std::string(kListName) + ": cannot write");
    return 0;
}

// A name's part from an entry's text: its words run together, each with a
// capital ("Can't Undo\tCtrl+Z" -> "CantUndo"); the '&' marks, the shortcut
// after a tab and a closing "..." go.
std::string namePart(const std::string& text) {
    std::string part;
    bool wordStart = true;
    for (char c : text.substr(0, text.find('\t'))) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '&' || c == '\'') continue;
        if (!std::isalnum(u)) {
            wordStart = true;
            continue;
        }
        part += wordStart ? static_cast<char>(std::toupper(u)) : c;
        wordStart = false;
    }
    return part;
}

struct MenuCommand {
    int32_t number;
    std::string name;
    std::string text;
};

// Every item and submenu of menu, depth first, named by the titles above it.
void collectCommands(const GkMenu& menu, const std::string& prefix, std::vector<MenuCommand>& out) {
    for (size_t i = 0; i < menu.entryCount(); ++i) {
        if (const GkMenuItem* item = menu.item(i)) {
            if (item->text().empty()) continue;  // a separator
            out.push_back({item->commandNumber(), prefix + namePart(item->text()), item->text()});
        } else if (const GkPopupMenu* popup = menu.popup(i)) {
            const std::string name = prefix + namePart(popup->title());
            // The bar's own menus have no command number of their own.
            if (popup->commandNumber() != 0)
                out.push_back({popup->commandNumber(), name, popup->title()});
            collectCommands(*popup, name, out);
        }
    }
}

std::string commentText(const std::string& text) {
    std::string s;
    for (char c : text) s += c == '\t' ? std::string("  ") : std::string(1, c);
    return s;
}

// The header of the menus' command numbers: the places of the menus in the
// bar and the order of their entries give them (QWnumberMainMenu).
int menuCommands(const fs::path& out, const fs::path& mainSource, const fs::path& testSource) {
    std::vector<MenuCommand> commands;
    for (const auto& [source, resource] : {std::pair{mainSource, "MainMenu"}, std::pair{testSource, "TestMenu"}}) {
        std::string text;
        if (!readFile(source, text)) return fail(source.string() + ": cannot read");
        std::vector<QWrscResource> resources;
        std::string error;
        if (!QWrscParse(text, resources, &error)) return fail(source.string() + ": " + error);
        GkMenu* menu = nullptr;
        for (QWrscResource& r : resources)
            if (r.name == resource) menu = gkCast<GkMenu>(r.object.get());
        if (menu == nullptr) return fail(source.string() + ": no menu \"" + resource + "\"");
        if (std::string(resource) == "MainMenu")
            QWnumberMainMenu(*menu);
        else
            QWnumberTestMenu(*menu);
        collectCommands(*menu, "kCmd", commands);
    }
    std::sort(commands.begin(), commands.end(),
              [](const MenuCommand& a, const MenuCommand& b) { return a.number < b.number; });
    std::set<std::string> names;
    std::ostringstream h;
    h << "// Generated from resources/layouts/MainMenu.rsc and TestMenu.rsc by qw_rcomp; do not edit.\n"
      << "// The menus' command numbers: the menu at place k of the bar numbers its\n"
      << "// entries from 100k + 1 in order, separators and submenus included\n"
      << "// (QWnumberMainMenu).  Each is named by its menu's titles and its text.\n"
      << "#pragma once\n\n#include <cstdint>\n\n"
      << "enum QWmenuCommand : int32_t {\n";
    for (const MenuCommand& c : commands) {
        if (!names.insert(c.name).second) return fail("two menu entries would be named " + c.name);
        h << "    " << c.name << " = " << c.number << ",  // " << commentText(c.text) << "\n";
    }
    h << "};\n";
    std::string bytes = h.str();
    std::string old;
    if (readFile(out, old) && old == bytes) return 0;  // unchanged: nothing rebuilds
    if (!writeFile(out, bytes)) return fail(out.string() + ": cannot write");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "compile") return compile(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "dump") return dump(argv[2], argv[3]);
    if (argc == 5 && std::string(argv[1]) == "menu-commands") return menuCommands(argv[2], argv[3], argv[4]);
    std::cerr << "usage: qw_rcomp compile OUT.vrf LIST\n       qw_rcomp dump IN.vrf FOLDER\n"
                 "       qw_rcomp menu-commands OUT.h MAIN.rsc TEST.rsc\n";
    return 2;
}
