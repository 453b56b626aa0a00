// qwtool app [--no-welcome] [--splash] [--ticks T] [--rsc FILE] [FILE] SCRIPT: the program's frame,
// offscreen, opening FILE (a bank or a test) as the command line does, or
// no file at all, replays a user's actions from the script (one a line, for
// the window in front) and prints what happens; at the end it exits as
// File > Exit does.  Without --splash the splash is left out: when no bank
// is open the start-up chooser's 100 ms pass before the first line, so the
// script begins in the Welcome window.  --splash: the splash shows until
// `wait` lets its time pass, and the Welcome window follows 100 ms after
// it.  --no-welcome (without --splash): the empty frame, no chooser.
// --ticks T: the system's tick count reads T throughout (the random draws
// seeded from it repeat).  --rsc FILE: the resource file the program reads
// and writes (its Quick Start setting); without it a temporary copy of the
// program's own, so that a run never changes it.
//
// Lines for the frame (the active editor window, when one is open):
//   open toc|grid|question|figure|page1|page2|section|sheet
//                                 through the Window and Test menus' commands
//   windows                       the open child windows
//   toolbar                       the tool bar's buttons
//   bars                          the frame's bars and the highlight colours
//   toolbutton TYPE               clicks the tool bar's button of that type
//   resize W H                    the frame's MDI client area becomes W x H
//   button N                      a tool button of the active editor
//   (every verb of qwtool question edit but `menus`, on the active
//   editor's page)
//   menu TITLE/ITEM[/ITEM]        captions without & and shortcut
//   menus                         every entry of every menu, after the
//                                 menus' enabling handlers have run
//   shortcut KEY                  presses a menu shortcut (Ctrl+T, F1)
//   hold alt|none                 the Alt key held down, or let go
//   combo NAME I | check NAME | edit NAME TEXT   the editor's strip
//   wait MS                       time passes (the editors' timers fire)
//   show                          the editor, its strip and its items
//   png OUT.png                   the active editor (else the frame)
//   geometry                      the active editor's controls checked as
//                                 they stand (tools/qwtool/QWwindowGeometry.h)
//   toc | grid | row R | tile I | doubletile I   the chapter views
//                                 (tools/qwtool/appChapterViews.h)
//   welcome                       the Welcome window's kept state
//   state                         the open bank and test, the Quick Start
//                                 flags and the pending one-shot timer
//   disk full|room                every write to a file fails from now on
//                                 as on a full disk (system error 112),
//                                 or writes succeed again; the run ends
//                                 with room
// and in a Quick Start step window:
//   assistant                     assistant NT|NQ step N marks M0 M1 M2 M3 M4
// Message boxes, dialogs and choosers take the lines QWdialogDriver reads;
// the print dialogs and the preview those of tools/qwtool/appPrinting.h, the
// Quick Start selection and header windows those of
// tools/qwtool/appQuickStart.h.
// The Welcome window is a dialog named "welcome" whose controls the lines
// name by their ids (click 1041, set 1152 PATH, click 1, doubleclick 1121 I,
// select 1137 I); its closing prints `outcome R` with the Welcome result,
// then `path "PATH"` unless R is 20 or 99.
//
// Output: what QWdialogDriver prints; `windows` prints per open window, by
// kind,
//   window KIND "TITLE" LEFT TOP WIDTH HEIGHT [active]
// `toolbar` per built button, left to right,
//   button TYPE X enabled|grey
// `bars`
//   bars toolbar shown|hidden statusbar shown|hidden highlight RRGGBB other RRGGBB|-
// (the bank's highlight colour, the open test's colour of other sections,
// - without a test).
// `menus` per entry (separators left out; a submenu's entry, then its own),
//   MENU/ITEM[/ITEM] enabled|grey[ checked]
// where an entry inside a grey submenu is grey.
// `show` prints
//   editor KIND item N chapter NAME modified 0|1
//   strip NAME VALUE              per strip control (combo: I "TEXT",
//                                 check: 0|1, edit and text: "TEXT")
// then the items as qwtool question edit's `show`, a picture's item line
// ending in ` scale X Y` (thousandths) and, for a rich-text current item,
//   paragraph FIRST LEFT RIGHT BEFORE AFTER KIND EXACT   (indents in pixels)
// after the `current` line.
// `welcome` prints
//   welcome choice C code N filter F result R
// `state` prints
//   state bank "PATH"|- test "PATH"|- skip-quick-start 0|1 assistant 0|1
//         timer -|splash|chooser|question-editor      (one line)
// A line the window in front cannot take ends the replay with exit code 1,
// naming it.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/QWAppView.h"
#include "app/QWeditView.h"
#include "app/QWwelcome.h"
#include "app/QWwindowArrangement.h"
#include "platform/gui/GkAppView.h"
#include "bank/QWqBank.h"
#include "content/QWclipboard.h"
#include "content/QWquestion.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkOpenFileWindow.h"
#include "platform/gui/GkTimer.h"
#include "system/QWsysFile.h"
#include "system/QWsysInfo.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkMenus.h"
#include "resources/GkTextControls.h"
#include "resources/QWprogramResources.h"
#include "selection/QWtest.h"
#include "tools/qwtool/QWdialogDriver.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolEscapes.h"
#include "tools/qwtool/QWwindowGeometry.h"
#include "tools/qwtool/appChapterViews.h"
#include "tools/qwtool/appPrinting.h"
#include "tools/qwtool/appQuickStart.h"
#include "tools/qwtool/pageScript.h"

namespace {

int runApp(const QWtoolArgs& args);
const QWtoolCommand appCommand{"app", "app [--no-welcome] [--splash] [--ticks T] [--rsc FILE] [FILE] SCRIPT",
                               "run the program's frame offscreen from a script of a user's actions", runApp};

const char* const kKindNames[] = {"toc", "grid", "question", "figure", "page1", "page2", "section", "sheet"};
// Runs the command of the Window or Test menu that opens the kind.
void runOpenCommand(QWAppView& app, int kind) {
    switch (kind) {
        case kWindowTableOfContents: app.mWindTOC(nullptr); break;
        case kWindowChapterGrid: app.mWindSelectQs(nullptr); break;
        case kWindowQuestionEditor: app.mWindEditQs(nullptr); break;
        case kWindowFigureEditor: app.mWindEditFigures(nullptr); break;
        case kWindowPageHeader1: app.mTestPageHeader1(nullptr); break;
        case kWindowPageHeader2: app.mTestPageHeader2(nullptr); break;
        case kWindowSectionHeader: app.mTestSectionHeader(nullptr); break;
        default: app.mTestStuAnsSheetHeader(nullptr); break;
    }
}

void out(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void settle() { GkNotifier::notifier().dispatchPending(); }

[[noreturn]] void refuse(const QWscript& script, const std::string& line, const std::string& why) {
    throw QWscriptError("line " + std::to_string(script.lineNumber()) + ": \"" + line + "\": " + why);
}

// A menu caption as the script names it: no '&', nothing from the tab on.
std::string plainCaption(const std::string& text) {
    std::string s;
    for (char c : text) {
        if (c == '\t') break;
        if (c != '&') s += c;
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string stripValue(GkWindow& w) {
    if (auto* check = gkCast<GkCheckBox>(&w)) return std::to_string(check->checked() ? 1 : 0);
    if (auto* combo = gkCast<GkComboBox>(&w)) {
        const int i = gk::selection(*combo);
        return std::to_string(i) + " " + QWtoolQuoted(i >= 0 ? gk::entryText(*combo, i) : std::string());
    }
    return QWtoolQuoted(gk::text(w));
}

class AppScript {
public:
    AppScript(QWAppView& app, QWscript& script) : app_(app), script_(script) {}

    void run() {
        std::string line;
        while (script_.next(line)) {
            frameLine(line);
            settle();
        }
    }

private:
    QWeditView* editor(const std::string& line) const {
        QWeditView* e = app_.activeEditor();
        if (e == nullptr) refuse(script_, line, "no editor window is open");
        return e;
    }

    void frameLine(const std::string& line) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "open") return open(line, words);
        if (verb == "windows") return windows();
        if (verb == "toolbar") return toolbar();
        if (verb == "bars") return bars();
        if (verb == "toolbutton") return toolbutton(line, words);
        if (verb == "resize") return resize(line, words);
        if (verb == "button") return button(line, words);
        if (verb == "menu") return menu(line);
        if (verb == "menus") return menus();
        if (verb == "shortcut") return shortcut(line, words);
        if (verb == "hold") return hold(line, words);
        if (verb == "combo" || verb == "check" || verb == "edit") return strip(line, verb, words);
        if (verb == "wait") return wait(line, words);
        if (verb == "show") return show(line);
        if (verb == "png") return png(line, words);
        if (verb == "geometry") {
            for (const std::string& g : QWgeometryLines(*editor(line))) out(g);
            return;
        }
        if (verb == "welcome") return welcome();
        if (verb == "state") return state();
        if (verb == "disk") return disk(line, words);
        std::string why;
        if (const QWviewLine done = QWchapterViewLine(app_, verb, words, why); done != QWviewLine::NotMine) {
            if (done == QWviewLine::Refused) refuse(script_, line, why);
            return;
        }
        if (isPageVerb(verb)) return pageLine(line, verb, words);
        refuse(script_, line, "the frame cannot take it");
    }

    void open(const std::string& line, std::istringstream& words) {
        std::string kind;
        words >> kind;
        for (int k = 0; k < kWindowKinds; ++k)
            if (kind == kKindNames[k]) {
                runOpenCommand(app_, k);
                if (app_.childWindow(k) == nullptr) refuse(script_, line, "the window cannot be opened here");
                return;
            }
        refuse(script_, line, "no window " + kind);
    }

    void disk(const std::string& line, std::istringstream& words) {
        std::string state;
        words >> state;
        if (state == "full")
            qwsys::fileFaults::failFrom(qwsys::fileFaults::Op::Write, 1, qwsys::kErrDiskFull);
        else if (state == "room")
            qwsys::fileFaults::reset();
        else
            refuse(script_, line, "full or room");
    }

    void windows() {
        GkMdiView* active = app_.mdiClient().activeChild();
        for (int k = 0; k < kWindowKinds; ++k) {
            GkMdiView* w = app_.childWindow(k);
            if (w == nullptr) continue;
            const GkRectangle r = gk::frame(*w);
            out(std::string("window ") + kKindNames[k] + " " + QWtoolQuoted(gk::text(*w)) + " " +
                std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.width()) + " " +
                std::to_string(r.height()) + (w == active ? " active" : ""));
        }
    }

    void toolbar() {
        for (const QWAppView::ToolButtonState& b : app_.toolButtons())
            out("button " + std::to_string(b.type) + " " + std::to_string(b.x) + (b.enabled ? " enabled" : " grey"));
    }

    // 0x00BBGGRR as RRGGBB.
    static std::string colourText(uint32_t color) {
        char text[8];
        std::snprintf(text, sizeof text, "%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
        return text;
    }

    void bars() {
        auto shown = [](GkWindow* bar) { return bar != nullptr && gk::visible(*bar) ? "shown" : "hidden"; };
        const QWtest* test = app_.test();
        out(std::string("bars toolbar ") + shown(app_.toolBar()) + " statusbar " + shown(app_.statusBar()) +
            " highlight " + colourText(static_cast<uint32_t>(app_.bank().header().highlightColor)) + " other " +
            (test != nullptr ? colourText(static_cast<uint32_t>(test->otherSectionColor())) : std::string("-")));
    }

    void toolbutton(const std::string& line, std::istringstream& words) {
        std::string w;
        int type = 0;
        if (!(words >> w) || !QWtoolNumber(w, 0, 255, type)) refuse(script_, line, "no button type");
        for (const QWAppView::ToolButtonState& b : app_.toolButtons())
            if (b.type == type && !b.enabled) {
                out("grey " + w);
                return;
            }
        if (!app_.clickToolButton(type)) refuse(script_, line, "the tool bar has no button " + w);
    }

    void resize(const std::string& line, std::istringstream& words) {
        std::string w, h;
        int width = 0, height = 0;
        if (!(words >> w >> h) || !QWtoolNumber(w, 1, 10000, width) || !QWtoolNumber(h, 1, 10000, height))
            refuse(script_, line, "a width and a height");
        // The frame grows or shrinks by what the client area lacks or has over.
        for (int tries = 0; tries < 3; ++tries) {
            const int dw = width - app_.clientAreaWidth(), dh = height - app_.clientAreaHeight();
            if (dw == 0 && dh == 0) return;
            const GkRectangle r = gk::frame(app_);
            gk::resize(app_, r.width() + dw, r.height() + dh);
            settle();
        }
        if (app_.clientAreaWidth() != width || app_.clientAreaHeight() != height)
            refuse(script_, line, "the client area cannot take that size");
    }

    void button(const std::string& line, std::istringstream& words) {
        int n = -1;
        std::string w;
        if (!(words >> w) || !QWtoolNumber(w, 0, QWeditView::kButtonCount - 1, n)) refuse(script_, line, "no button");
        GkBitMapButton* b = editor(line)->button(n);
        if (b == nullptr) refuse(script_, line, "the editor has no button " + w);
        if (!b->enabled()) {
            out("grey " + w);
            return;
        }
        gk::click(*b);
    }

    void menu(const std::string& line) {
        const size_t at = line.find("menu") + 4;
        std::string path = at < line.size() ? line.substr(at + 1) : std::string();
        GkMenu* current = app_.menuBar();
        if (current == nullptr) refuse(script_, line, "the frame has no menus");
        while (!path.empty()) {
            const size_t slash = path.find('/');
            const std::string name = path.substr(0, slash);
            path = slash == std::string::npos ? std::string() : path.substr(slash + 1);
            GkObject* found = nullptr;
            for (size_t i = 0; i < current->entryCount() && found == nullptr; ++i) {
                if (GkPopupMenu* p = current->popup(i); p != nullptr && plainCaption(p->title()) == name) found = p;
                if (GkMenuItem* m = current->item(i); m != nullptr && plainCaption(m->text()) == name) found = m;
            }
            if (found == nullptr) refuse(script_, line, "no menu entry " + name);
            if (auto* popup = gkCast<GkPopupMenu>(found)) {
                if (popup->disabled()) {
                    out("grey " + name);
                    return;
                }
                gk::openMenu(*popup);
                current = popup;
                if (path.empty()) return;
                continue;
            }
            auto* item = gkCast<GkMenuItem>(found);
            if (!path.empty()) refuse(script_, line, name + " is no menu");
            if (item->disabled()) {
                out("grey " + name);
                return;
            }
            gk::chooseItem(*item);
            return;
        }
    }

    void menus() {
        GkMenu* bar = app_.menuBar();
        if (bar == nullptr) return;
        for (size_t i = 0; i < bar->entryCount(); ++i)
            if (GkPopupMenu* p = bar->popup(i)) listMenu(*p, plainCaption(p->title()), true);
    }

    // Opens the menu as the user would (its handler runs), then lists it.
    void listMenu(GkPopupMenu& menu, const std::string& path, bool reachable) {
        if (reachable) {
            gk::openMenu(menu);
            settle();
        }
        for (size_t i = 0; i < menu.entryCount(); ++i) {
            if (GkPopupMenu* p = menu.popup(i)) {
                const bool on = reachable && !p->disabled();
                const std::string name = path + "/" + plainCaption(p->title());
                out(name + (on ? " enabled" : " grey"));
                listMenu(*p, name, on);
            } else if (GkMenuItem* m = menu.item(i); m != nullptr && !m->text().empty()) {
                const bool on = reachable && !m->disabled();
                out(path + "/" + plainCaption(m->text()) + (on ? " enabled" : " grey") +
                    (m->checked() ? " checked" : ""));
            }
        }
    }

    void shortcut(const std::string& line, std::istringstream& words) {
        std::string key;
        if (!(words >> key)) refuse(script_, line, "a shortcut is missing");
        int code = 0;
        std::string rest = key;
        if (rest.rfind("Ctrl+", 0) == 0) {
            code = GkMenuItem::kCtrl;
            rest = rest.substr(5);
        }
        int f = 0;
        if (rest.size() == 1 && std::isupper(static_cast<unsigned char>(rest[0])) != 0)
            code += rest[0];
        else if (rest.size() > 1 && rest[0] == 'F' && QWtoolNumber(rest.substr(1), 1, 24, f))
            code += kVkF1 + f - 1;
        else
            refuse(script_, line, "no shortcut " + key);
        GkMenu* bar = app_.menuBar();
        if (bar == nullptr || !gk::pressAccelerator(*bar, code)) refuse(script_, line, "no menu item has " + key);
    }

    void hold(const std::string& line, std::istringstream& words) {
        std::string key;
        words >> key;
        if (key == "alt")
            gkHoldModifiers(kKeyAlt);
        else if (key == "none")
            gkHoldModifiers(0);
        else
            refuse(script_, line, "alt or none");
    }

    void strip(const std::string& line, const std::string& verb, std::istringstream& words) {
        std::string name;
        if (!(words >> name)) refuse(script_, line, "a control's name is missing");
        QWeditView* e = editor(line);
        GkWindow* w = nullptr;
        for (const auto& child : e->children())
            if (child->hasName() && child->name() == name) w = child.get();
        if (w == nullptr) refuse(script_, line, "the editor has no control " + name);
        if (!w->enabled() || w->hidden() || !gk::visible(*w)) {
            out("grey " + name);
            return;
        }
        if (verb == "combo") {
            auto* combo = gkCast<GkComboBox>(w);
            int i = -1;
            std::string number;
            if (combo == nullptr) refuse(script_, line, name + " is no combo box");
            if (!(words >> number) || !QWtoolNumber(number, 0, gk::entryCount(*combo) - 1, i))
                refuse(script_, line, "no entry of that number");
            gk::chooseEntry(*combo, i);
        } else if (verb == "check") {
            auto* box = gkCast<GkCheckBox>(w);
            if (box == nullptr) refuse(script_, line, name + " is no check box");
            gk::click(*box);
        } else {
            auto* edit = gkCast<GkEditBox>(w);
            if (edit == nullptr) refuse(script_, line, name + " is no edit field");
            const size_t at = line.find(name, line.find("edit") + 4) + name.size();
            std::string text;
            if (!QWtoolUnescape(at < line.size() ? line.substr(at + 1) : std::string(), &text))
                refuse(script_, line, "a bad escape");
            gk::setFocus(*edit);
            settle();
            gk::setText(*edit, text);
            gk::selectText(*edit, static_cast<int>(text.size()), static_cast<int>(text.size()));
        }
    }

    void wait(const std::string& line, std::istringstream& words) {
        std::string w;
        int ms = 0;
        if (!(words >> w) || !QWtoolNumber(w, 0, 3600000, ms)) refuse(script_, line, "a time in milliseconds");
        settle();
        GkTimer::advanceClock(static_cast<uint32_t>(ms));
        settle();
    }

    void show(const std::string& line) {
        QWeditView* e = editor(line);
        QWquestion* q = e->question();
        const QWchapterEntry* chapter = app_.bank().currentChapterEntry();
        out(std::string("editor ") + kKindNames[e->kind()] + " item " + std::to_string(e->itemNumber()) + " chapter " +
            (chapter != nullptr ? std::string(chapter->displayName) : std::string("-")) + " modified " +
            (q != nullptr && q->modified() ? "1" : "0"));
        for (const auto& child : e->children())
            if (child->hasName()) out("strip " + child->name() + " " + stripValue(*child));
        std::istringstream none;
        pageLine(line, "show", none);
    }

    void png(const std::string& line, std::istringstream& words) {
        std::string path;
        if (!(words >> path)) refuse(script_, line, "a file name is missing");
        settle();
        GkWindow* w = app_.activeEditor() != nullptr ? static_cast<GkWindow*>(app_.activeEditor()) : &app_;
        if (!gk::saveScreenshot(*w, path)) refuse(script_, line, path + " cannot be written");
    }

    void welcome() {
        const QWwelcomeState& w = QWwelcomeStateNow();
        out("welcome choice " + std::to_string(w.choice) + " code " + std::to_string(w.okCode) + " filter " +
            std::to_string(w.filter) + " result " + std::to_string(w.result));
    }

    void state() {
        static const char* const kTimers[] = {"-", "splash", "chooser", "question-editor"};
        QWqBank& bank = app_.bank();
        const QWtest* test = app_.test();
        out("state bank " + (bank.isOpen() ? QWtoolQuoted(bank.dataPath()) : std::string("-")) + " test " +
            (test != nullptr ? QWtoolQuoted(test->path()) : std::string("-")) + " skip-quick-start " +
            (app_.skipQuickStartOffer() ? "1" : "0") + " assistant " + (app_.assistantRunning() ? "1" : "0") +
            " timer " + kTimers[static_cast<int>(app_.oneShotKind())]);
    }

    void pageLine(const std::string& line, const std::string& verb, std::istringstream& words) {
        QWeditView* e = editor(line);
        PageStep step;
        const ScriptLine read = parsePageStep(verb, words, line, &step);
        if (read != ScriptLine::Taken) refuse(script_, line, "bad arguments");
        PageScriptTarget target{&e->page(), e, app_.menuBar(), true};
        std::string printed;
        const int code = runPageStep(target, step, printed);
        std::fputs(printed.c_str(), stdout);
        std::fflush(stdout);
        if (code != 0) refuse(script_, line, "the editor cannot take it");
    }

    QWAppView& app_;
    QWscript& script_;
};

struct AppStart {
    std::string file;  // empty: no file
    std::string script;
    std::string rsc;  // empty: a copy of the program's
    bool splash = false;
    bool noWelcome = false;
    bool fixedTicks = false;
    uint32_t ticks = 0;
};

// A copy of the resource file in the temporary folder, removed with it.
class TemporaryResourceFile {
public:
    TemporaryResourceFile() = default;
    ~TemporaryResourceFile() {
        if (path_.empty()) return;
        QWsetResourceFilePath({});
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TemporaryResourceFile(const TemporaryResourceFile&) = delete;
    TemporaryResourceFile& operator=(const TemporaryResourceFile&) = delete;

    // Copies the file and points the program at the copy; a missing file
    // leaves the program to report it.
    bool make(const std::string& from) {
        if (!qwsys::fileExists(from)) return true;
        std::string name = (std::filesystem::temp_directory_path() / "qwtool-app-XXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd < 0) return false;
        close(fd);
        path_ = name;
        std::error_code error;
        std::filesystem::copy_file(from, path_, std::filesystem::copy_options::overwrite_existing, error);
        if (error) return false;
        QWsetResourceFilePath(path_);
        return true;
    }

private:
    std::string path_;
};

// The tick count every draw seeded from it reads (--ticks).
uint32_t gTicks = 0;
uint32_t fixedTicks() { return gTicks; }

bool parseStart(const QWtoolArgs& args, AppStart& start) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--splash") {
            start.splash = true;
        } else if (a == "--rsc") {
            if (i + 1 >= args.size()) return false;
            start.rsc = args[++i];
        } else if (a == "--no-welcome") {
            start.noWelcome = true;
        } else if (a == "--ticks") {
            char* end = nullptr;
            const char* t = i + 1 < args.size() ? args[i + 1].c_str() : "";
            const unsigned long long v = std::strtoull(t, &end, 10);
            if (end == t || *end != 0 || v > UINT32_MAX) return false;
            start.fixedTicks = true;
            start.ticks = static_cast<uint32_t>(v);
            ++i;
        } else {
            rest.push_back(a);
        }
    }
    if (rest.empty() || rest.size() > 2) return false;
    start.script = rest.back();
    if (rest.size() == 2) start.file = rest[0];
    return true;
}

int runApp(const QWtoolArgs& args) {
    AppStart start;
    if (!parseStart(args, start)) return QWtoolUsage(appCommand);
    QWscript script;
    std::string error;
    if (!script.load(start.script, &error)) return QWtoolFail(error);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gk::start();
    if (!qwsys::fileExists(QWresourceFilePath())) {
        const std::string built = QWprogramDirectory() + "/../app/QW630.vrf";
        if (qwsys::fileExists(built)) QWsetResourceFilePath(built);
    }
    // The program writes its Quick Start setting into the resource file: a
    // run works on the file named, else on a copy of its own.
    TemporaryResourceFile copy;
    if (!start.rsc.empty()) {
        QWsetResourceFilePath(start.rsc);
    } else if (!copy.make(QWresourceFilePath())) {
        return QWtoolFail("the resource file could not be copied");
    }
    // The editors' timers run on the script's clock (`wait`).
    GkTimer::setManualClock(true);
    if (start.fixedTicks) {
        gTicks = start.ticks;
        qwsys::setTickSource(fixedTicks);
    }
    int code = 0;
    {
        QWdialogDriver driver(script, out);
        driver.answerChoosers();
        // The Welcome window's result is the chooser's, not the window's own.
        driver.setClosing([](GkDialog& dialog) {
            auto* window = dynamic_cast<GkOpenFileWindow*>(&dialog);
            if (window == nullptr || window->name() != "welcome") return false;
            const int result = QWwelcomeStateNow().result;
            out("outcome " + std::to_string(result));
            if (result != kWelcomeExit && result != kWelcomeCancelled) out("path " + QWtoolQuoted(window->chosenPath()));
            return true;
        });
        QWappPrintScript printing(script, driver, out);
        QWappQuickStartScript quickStart(script, driver, out);
        try {
            QWAppView app(start.file.empty() ? nullptr : start.file.c_str());
            if (!app.constructed()) {
                code = QWtoolFail("the program's resources could not be read");
            } else {
                gk::show(app);
                if (start.splash) {
                    app.showSplash();
                } else if (!start.noWelcome) {
                    // The splash's end as the program reaches it, and the
                    // chooser's 100 ms after it, once the frame is active.
                    settle();
                    app.endSplash();
                    GkTimer::advanceClock(QWAppView::kChooserMilliseconds);
                }
                settle();
                AppScript(app, script).run();
                // The disk has room again whatever the script left.
                qwsys::fileFaults::reset();
                // File > Exit: the prompts get the answers that change least.
                app.closeApp(nullptr);
                settle();
            }
        } catch (const QWscriptError& e) {
            code = QWtoolFail(e.what());
        }
    }
    // A run in the test's own process goes on writing.
    qwsys::fileFaults::reset();
    qwdraw::destroyCaret();
    gkHoldModifiers(0);
    GkTimer::setManualClock(false);
    if (start.fixedTicks) qwsys::setTickSource(nullptr);
    return code;
}

}  // namespace
