// qwtool doc view FILE [--script SCRIPT]: the stored document in a window on
// screen for a person to edit; Ctrl+S writes it back (every key and the end
// record, as doc edit writes).  With a script, its lines become the
// window's own input events (keys typed, mouse pressed, moved and
// released) and the window closes after the last one, so the path from the
// window system to the engine can be tried without a person:
//   type TEXT            UTF-8 text typed key by key (\r Return, \t Tab, \\)
//   key [shift+][ctrl+]NAME   BACK DELETE LEFT RIGHT UP DOWN HOME END PAGEUP PAGEDOWN
//   click X Y | shiftclick X Y | doubleclick X Y | drag X1 Y1 X2 Y2
//   save                 Ctrl+S
//   show                 prints `selection A B` and `text "..."` as doc edit does
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content/QWdocView.h"
#include "platform/draw/QWdrawWindow.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "resources/GkViews.h"
#include "resources/GkWindowEvents.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTextEdit.h"
#include "tools/qwtool/docEditScript.h"
#include "tools/qwtool/docSupport.h"

namespace {

constexpr int kViewWidth = 624;
constexpr int kViewHeight = 400;

struct ViewStep {
    std::string verb;
    std::vector<int32_t> numbers;
    std::string text;
    uint16_t modifiers = 0;
};

bool parseViewScript(const std::string& script, std::vector<ViewStep>* steps, std::string* error) {
    return readScriptLines(
        script,
        [&](const std::string& verb, std::istringstream& words, const std::string& line) {
            ViewStep step;
            step.verb = verb;
            bool ok = true;
            std::string extra;
            if (verb == "type" || verb == "key") {
                EditStep edit;
                ok = verb == "type" ? parseTyped(words, line, &edit) : parseKey(words, line, &edit);
                step.text = edit.text;
                step.modifiers = edit.modifiers;
            } else if (verb == "click" || verb == "shiftclick" || verb == "doubleclick") {
                ok = parseNumbers(words, 2, &step.numbers);
            } else if (verb == "drag") {
                ok = parseNumbers(words, 4, &step.numbers);
            } else if (verb == "save" || verb == "show") {
                ok = !(words >> extra);
            } else {
                return ScriptLine::UnknownVerb;
            }
            if (!ok) return ScriptLine::BadArguments;
            steps->push_back(step);
            return ScriptLine::Taken;
        },
        error);
}

// The window: the document view filling it; Ctrl+S saves, the close box
// ends the loop.
class ViewWindow : public GkPopupWindow, public GkWindowEvents {
public:
    std::function<bool()> save;
    QWdocView* view = nullptr;
    bool key(int code, int) override {
        if (code == ((kVkA + ('S' - 'A')) | kKeyControl)) {
            if (save) save();
            return true;
        }
        return false;
    }
    // The view fills the window.
    bool resized() override {
        if (view && gk::realized(*view))
            gk::setFrame(*view, GkRectangle::fromSize(0, 0, gk::clientWidth(*this), gk::clientHeight(*this)));
        return true;
    }
    bool closeRequested() override {
        gk::endModal(*this);
        return true;
    }
};

int keyCodeOf(const std::string& name, uint16_t modifiers) {
    QWeditKey key = QWeditKey::Down;
    editKeyNamed(name, &key);
    int code = 0;
    switch (key) {
        case QWeditKey::Back: code = kVkBack; break;
        case QWeditKey::Delete: code = kVkDelete; break;
        case QWeditKey::Left: code = kVkLeft; break;
        case QWeditKey::Right: code = kVkRight; break;
        case QWeditKey::Up: code = kVkUp; break;
        case QWeditKey::Down: code = kVkDown; break;
        case QWeditKey::Home: code = kVkHome; break;
        case QWeditKey::End: code = kVkEnd; break;
        case QWeditKey::PageUp: code = kVkPrior; break;
        case QWeditKey::PageDown: code = kVkNext; break;
    }
    if (modifiers & vlSelExtend) code |= kKeyShift;
    if (modifiers & vlSelWordSteps) code |= kKeyControl;
    return code;
}

// One UTF-8 character from at (its byte count).
size_t utf8Length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

void settle() {
    for (int i = 0; i < 4; ++i) GkNotifier::notifier().dispatchPending();
}

// Posts the step's events to the view and lets them arrive.
void postStep(QWdocView& view, const ViewStep& step, std::string* out) {
    using gk::MouseAction;
    auto at = [&](size_t i) { return GkPoint{step.numbers[i], step.numbers[i + 1]}; };
    if (step.verb == "type") {
        for (size_t i = 0; i < step.text.size();) {
            size_t n = std::min(utf8Length(uint8_t(step.text[i])), step.text.size() - i);
            std::string ch = step.text.substr(i, n);
            int code = ch == "\r" ? kVkReturn : ch == "\t" ? kVkTab : 0;
            gk::postKey(view, code, ch);
            i += n;
        }
    } else if (step.verb == "key") {
        gk::postKey(view, keyCodeOf(step.text, step.modifiers), "");
    } else if (step.verb == "click" || step.verb == "shiftclick") {
        int m = step.verb == "shiftclick" ? kMouseShift : 0;
        gk::postMouse(view, MouseAction::Down, at(0), m);
        gk::postMouse(view, MouseAction::Up, at(0), m);
    } else if (step.verb == "doubleclick") {
        gk::postMouse(view, MouseAction::Down, at(0));
        gk::postMouse(view, MouseAction::Up, at(0));
        gk::postMouse(view, MouseAction::DoubleClick, at(0));
        gk::postMouse(view, MouseAction::Up, at(0));
    } else if (step.verb == "drag") {
        GkPoint from = at(0), to = at(2);
        gk::postMouse(view, MouseAction::Down, from);
        // A few moves on the way, as a hand makes them.
        for (int k = 1; k <= 4; ++k)
            gk::postMouse(view, MouseAction::Move,
                          GkPoint{from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4});
        gk::postMouse(view, MouseAction::Up, to);
    } else if (step.verb == "save") {
        gk::postKey(view, (kVkA + ('S' - 'A')) | kKeyControl, "\x13");
    }
    settle();
    if (step.verb == "show") *out += shownState(view.document());
}

}  // namespace

int docView(const std::string& path, const std::string& scriptPath) {
    std::string bytes, error, script;
    if (!readWhole(path, &bytes, &error)) return QWtoolFail(error);
    std::vector<ViewStep> steps;
    const bool scripted = !scriptPath.empty();
    if (scripted) {
        if (!readWhole(scriptPath, &script, &error)) return QWtoolFail(error);
        if (!parseViewScript(script, &steps, &error)) return QWtoolFail(error + "; nothing written");
    }
    gk::start();
    ViewWindow window;
    window.frame().set(40, 40, kViewWidth, kViewHeight);
    window.setTitle(path + " - Ctrl+S saves");
    if (!gk::realize(window)) return QWtoolFail("no window could be opened");
    auto made = std::make_unique<QWdocView>();
    made->frame().set(0, 0, kViewWidth, kViewHeight);
    QWdocView* view = static_cast<QWdocView*>(window.addChild(std::move(made)));
    if (!gk::realize(*view)) return QWtoolFail("no window could be opened");
    window.view = view;
    std::string shown;
    int saveFailure = 0;
    int exitCode = withStoredDoc(
        path, bytes, "; nothing written", "the document could not be edited",
        [&](vlMemGlobals* mem, vlDocRef ref) {
            window.save = [&] {
                std::string written, why;
                vlFlushTyping(ref);
                if (writeClipboardForm(mem, ref, &written) != 0 || !writeWhole(path, written, &why)) {
                    if (!why.empty()) std::fprintf(stderr, "qwtool: %s\n", why.c_str());
                    saveFailure = 1;
                    return false;
                }
                if (!scripted) std::printf("saved %s\n", path.c_str());
                return true;
            };
            gk::show(window);
            gk::setFocus(*view);
            view->setDocument(ref);
            settle();
            if (scripted) {
                for (const ViewStep& step : steps) postStep(*view, step, &shown);
            } else {
                gk::runModal(window);
            }
            view->setDocument(nullptr);
            window.save = nullptr;
            return saveFailure;
        },
        view->surface());
    window.view = nullptr;
    qwdraw::destroyCaret();
    gk::hide(window);
    std::fputs(shown.c_str(), stdout);
    return exitCode;
}
