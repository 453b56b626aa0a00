// qwtool doc edit: the script reader and runner, and the verbs of the editing
// window itself (selection, mouse, typing, keys, scrolling, show, png).
#include "tools/qwtool/docEditScript.h"
#include "tools/qwtool/QWtoolEscapes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "platform/draw/QWdrawContext.h"
#include "system/QWsysText.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlScroll.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextEdit.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/docSupport.h"

namespace {

// Verb groups register from constructors of static objects in several files, whose order across
// files isn't fixed. A static inside a function exists from its first use, so registration works
// whichever file comes first.
std::vector<EditVerb>& verbs() {
    static std::vector<EditVerb> all;
    return all;
}

std::vector<EditWatcher>& watchers() {
    static std::vector<EditWatcher> all;
    return all;
}

// The earliest registered verb wins if a name occurs twice. The pointer leads into the vector, so
// it holds only while no more verbs are added.
const EditVerb* findVerb(const std::string& name) {
    for (const EditVerb& v : verbs())
        if (name == v.name) return &v;
    return nullptr;
}

}  // namespace

EditVerbGroup::EditVerbGroup(std::initializer_list<EditVerb> group) {
    verbs().insert(verbs().end(), group.begin(), group.end());
}

EditWatcherRegistration::EditWatcherRegistration(EditWatcher watcher) { watchers().push_back(watcher); }

bool parseNoArguments(std::istringstream& words, const std::string&, EditStep*) {
    std::string extra;
    // Succeeds only when no word is left after the verb.
    return !(words >> extra);
}

bool parseOneWord(std::istringstream& words, const std::string&, EditStep* step) {
    std::string extra;
    return static_cast<bool>(words >> step->text) && !(words >> extra);
}

// Appends to out, so numbers read before a bad word remain there; callers must drop the step on
// failure.
bool parseNumbers(std::istringstream& words, size_t count, std::vector<int32_t>* out) {
    for (size_t i = 0; i < count; ++i) {
        std::string w;
        if (!(words >> w)) return false;
        char* end = nullptr;
        long v = std::strtol(w.c_str(), &end, 10);
        // The whole word must be a number, so 12a is refused. The bound keeps values within
        // int32_t with room to negate them, and also catches the limit value strtol returns on
        // overflow.
        if (end == w.c_str() || *end != 0 || v < -1000000000L || v > 1000000000L) return false;
        out->push_back(int32_t(v));
    }
    std::string extra;
    return !(words >> extra);
}

std::string documentText(vlDoc* doc) {
    std::string text(static_cast<size_t>(doc->textSize), '\0');
    // The size comes from the document, not from a terminator, so zero bytes in the text are kept.
    if (doc->textSize > 0) vlCopyTextBytes(doc, 0, doc->textSize, reinterpret_cast<uint8_t*>(text.data()));
    return text;
}

// --- Reading a script -----------------------------------------------------------------------------

bool parseTyped(std::istringstream&, const std::string& line, EditStep* step) {
    // Works from the raw line, since reading words would lose the spaces in the text. Exactly one
    // space after the verb is dropped: with two spaces before hi, the typed text starts with a
    // space.
    size_t at = line.find("type");
    if (line.compare(at, 5, "type ") != 0) return false;
    return QWtoolUnescape(line.substr(at + 5), &step->text);
}

// Names must match in upper case, and key is left untouched when none does.
bool editKeyNamed(const std::string& name, QWeditKey* key) {
    static const std::pair<const char*, QWeditKey> names[] = {
        {"BACK", QWeditKey::Back},     {"DELETE", QWeditKey::Delete}, {"LEFT", QWeditKey::Left},
        {"RIGHT", QWeditKey::Right},   {"UP", QWeditKey::Up},         {"DOWN", QWeditKey::Down},
        {"HOME", QWeditKey::Home},     {"END", QWeditKey::End},       {"PAGEUP", QWeditKey::PageUp},
        {"PAGEDOWN", QWeditKey::PageDown}};
    for (const auto& [n, k] : names)
        if (name == n) {
            *key = k;
            return true;
        }
    return false;
}

// `key [shift+][ctrl+]NAME`
bool parseKey(std::istringstream& words, const std::string&, EditStep* step) {
    std::string name, extra;
    if (!(words >> name) || (words >> extra)) return false;
    // Prefixes may come in either order, so ctrl+shift+LEFT sets both bits and leaves LEFT.
    for (;;) {
        if (name.rfind("shift+", 0) == 0) {
            step->modifiers |= vlSelExtend;
            name = name.substr(6);
        } else if (name.rfind("ctrl+", 0) == 0) {
            step->modifiers |= vlSelWordSteps;
            name = name.substr(5);
        } else {
            break;
        }
    }
    step->text = name;
    // Looked up only to reject unknown names while parsing; runKey repeats the lookup from the
    // stored text.
    QWeditKey key;
    return editKeyNamed(name, &key);
}

bool readScript(const std::string& path, std::string* script, std::string* error) {
    // An empty path means the script comes from standard input.
    if (!path.empty()) return readWhole(path, script, error);
    std::ostringstream all;
    all << std::cin.rdbuf();
    *script = all.str();
    return true;
}

// Hands each line to the callback and stops at the first one it refuses, naming the line and verb
// in the error.
bool readScriptLines(const std::string& script, const ScriptLineReader& read, std::string* error) {
    std::istringstream lines(script);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank lines are skipped, so the number in a message matches the script as
        // an editor shows it.
        ++number;
        // Lines ending in CR LF would otherwise leave a CR on the last argument.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::istringstream words(line);
        std::string verb;
        // Moves the stream past the verb, so the parse functions see only the arguments.
        words >> verb;
        switch (read(verb, words, line)) {
            case ScriptLine::Taken: break;
            case ScriptLine::UnknownVerb:
                *error = "line " + std::to_string(number) + ": unknown command \"" + verb + "\"";
                return false;
            case ScriptLine::BadArguments:
                *error = "line " + std::to_string(number) + ": bad arguments to " + verb;
                return false;
        }
    }
    return true;
}

namespace {

// Parses the whole script first, so that a bad line writes nothing.
bool parseScript(const std::string& script, std::vector<EditStep>* steps, std::string* error) {
    return readScriptLines(
        script,
        [&](const std::string& name, std::istringstream& words, const std::string& line) {
            EditStep step;
            step.verb = name;
            const EditVerb* verb = findVerb(name);
            if (verb == nullptr) return ScriptLine::UnknownVerb;
            if (!verb->parse(words, line, &step)) return ScriptLine::BadArguments;
            // A step is stored only once its arguments have parsed, so the run functions can index
            // numbers without checking.
            steps->push_back(step);
            return ScriptLine::Taken;
        },
        error);
}

// --- The window's own verbs -----------------------------------------------------------------------

vlPoint pointAt(const EditStep& step, size_t i) { return vlPoint{step.numbers[i + 1], step.numbers[i]}; }

int runSelect(EditSession& s, const EditStep& step) {
    vlSetSelection(s.doc, step.numbers[0], step.numbers[1], 0, vlDrawTyping);
    return 0;
}

int runClick(EditSession& s, const EditStep& step) {
    // Serves both click and shiftclick; the modifier is the only difference.
    uint16_t m = step.verb == "shiftclick" ? vlSelExtend : 0;
    // Scripts give x before y while vlPoint takes the vertical value first, so click 10 20 becomes
    // vlPoint{20, 10}.
    vlDragSelect(s.doc, pointAt(step, 0), vlMouseDown, m, 0, 1);
    vlDragSelect(s.doc, pointAt(step, 0), vlMouseUp, m, 0, 1);
    return 0;
}

// Sends a plain click first and then one that selects words, the order in which a real double
// click arrives.
int runDoubleClick(EditSession& s, const EditStep& step) {
    vlDragSelect(s.doc, pointAt(step, 0), vlMouseDown, 0, 0, 1);
    vlDragSelect(s.doc, pointAt(step, 0), vlMouseUp, 0, 0, 1);
    vlDragSelect(s.doc, pointAt(step, 0), vlMouseDown, vlSelWords, 0, 1);
    vlDragSelect(s.doc, pointAt(step, 0), vlMouseUp, vlSelWords, 0, 1);
    return 0;
}

int runDrag(EditSession& s, const EditStep& step) {
    vlDragSelect(s.doc, pointAt(step, 0), vlMouseDown, 0, 0, 1);
    // The second pair of numbers is where the drag ends; the button is released at that same
    // point.
    vlDragSelect(s.doc, pointAt(step, 2), vlMouseDrag, 0, 0, 1);
    vlDragSelect(s.doc, pointAt(step, 2), vlMouseUp, 0, 0, 1);
    return 0;
}

int runType(EditSession& s, const EditStep& step) {
    for (char ch : step.text) QWtypeCharacter(s.doc, uint8_t(ch));
    return 0;
}

int runKey(EditSession& s, const EditStep& step) {
    // The starting value is never used in practice, because parseKey let through only names the
    // lookup finds.
    QWeditKey key = QWeditKey::Down;
    editKeyNamed(step.text, &key);
    QWdoEditKey(s.doc, key, step.modifiers);
    return 0;
}

int runScroll(EditSession& s, const EditStep& step) {
    vlUsing<vlDoc> doc(s.doc);
    // The sign is turned round: scroll 50 passes -50 to the scrolling call.
    int32_t h = 0, v = -step.numbers[0];
    vlScrollByAmount(doc.get(), &h, &v, false, false, true, vlDrawTyping);
    return 0;
}

int runShow(EditSession& s, const EditStep&) {
    *s.out += shownState(s.doc);
    return 0;
}

}  // namespace

std::string shownState(vlDocRef ref) {
    // Flushed before the selection and text are read, so that characters just typed show in both.
    vlFlushTyping(ref);
    int32_t lo = 0, hi = 0;
    vlGetSelection(ref, &lo, &hi);
    vlUsing<vlDoc> doc(ref);
    return "selection " + std::to_string(lo) + " " + std::to_string(hi) + "\n" + "text " +
           QWtoolQuoted(documentText(doc.get())) + "\n";
}

namespace {

// The window's image with the caret over it.
bool writeWindowImage(qwdraw::WindowSurface* window, const std::string& path) {
    qwdraw::CaretState caret = qwdraw::caretState();
    // The caret is drawn only if it belongs to this window and is visible at the moment.
    bool withCaret = caret.owner == window && caret.visible();
    qwdraw::Context* c = withCaret ? window->getContext() : nullptr;
    qwdraw::Rect r = qwdraw::caretRect(caret);
    // Inverting the same rectangle twice restores it, so the caret appears in the file but not in
    // the window's lasting pixels.
    if (c) c->invertRect(r);
    bool ok = window->writePng(path.c_str());
    if (c) {
        c->invertRect(r);
        window->releaseContext(c);
    }
    return ok;
}

int runPng(EditSession& s, const EditStep& step) {
    vlFlushTyping(s.doc);
    if (!writeWindowImage(s.window, step.text)) return QWtoolFail(step.text + ": cannot be written");
    return 0;
}

// The last field marks verbs that change the document, before which docEdit calls the watchers.
// key has it set because BACK and DELETE go through the same verb as the arrows.
EditVerbGroup windowVerbs{
    {"select", parseNumberArguments<2>, runSelect, false},
    {"click", parseNumberArguments<2>, runClick, false},
    {"shiftclick", parseNumberArguments<2>, runClick, false},
    {"doubleclick", parseNumberArguments<2>, runDoubleClick, false},
    {"drag", parseNumberArguments<4>, runDrag, false},
    {"type", parseTyped, runType, true},
    {"key", parseKey, runKey, true},
    {"scroll", parseNumberArguments<1>, runScroll, false},
    {"show", parseNoArguments, runShow, false},
    {"png", parseOneWord, runPng, false},
};

// The editing window of the item views: 624 x 400 pixels, one column as
// wide as the window, as deep as the text needs.
constexpr int kEditWidth = 624;
// Limits only the visible part; the column itself has no lower edge.
constexpr int kEditHeight = 400;

}  // namespace

// Reads the document and parses the whole script before opening anything, runs the steps in order
// against an off-screen window, and writes the result only if all succeeded. The edited form is
// built in memory first, so a failing step leaves outPath untouched.
int docEdit(const std::string& in, const std::string& outPath, const std::string& scriptPath) {
    std::string bytes, error, script;
    if (!readWhole(in, &bytes, &error)) return QWtoolFail(error);
    if (!readScript(scriptPath, &script, &error)) return QWtoolFail(error);
    std::vector<EditStep> steps;
    if (!parseScript(script, &steps, &error)) return QWtoolFail(error + "; nothing written");
    // Declared outside the callback because withStoredDoc is given its address as well.
    qwdraw::WindowSurface window(kEditWidth, kEditHeight);
    std::string shown, written;
    int exitCode = withStoredDoc(
        in, bytes, "; nothing written", "the document could not be edited",
        [&](vlMemGlobals* mem, vlDocRef ref) {
            {
                vlUsing<vlDoc> doc(ref);
                vlRect column{0, 0, vlUnlimited, kEditWidth};
                vlSetShapeRect(doc->page, &column);
                vlRect visible{0, 0, kEditHeight, kEditWidth};
                vlSetShapeRect(doc->visible, &visible);
                vlRect none{0, 0, 0, 0};
                vlSetShapeRect(doc->exclusion, &none);
                doc->scroll = vlPoint{0, 0};
                // The page has just been given a new shape, so the whole text is marked for layout
                // before it is laid out again.
                vlInvalidateRange(doc.get(), 0, doc->textSize);
                vlLayoutAll(doc.get());
            }
            qwdraw::setFocusWindow(&window);
            vlSetHiliteState(ref, 1, 1, true);
            EditSession session;
            session.mem = mem;
            session.doc = ref;
            session.window = &window;
            session.out = &shown;
            int code = 0;
            for (const EditStep& step : steps) {
                // Never null here: parseScript found the same name in the same list.
                const EditVerb* verb = findVerb(step.verb);
                if (verb->changesDocument)
                    for (const EditWatcher& w : watchers())
                        if (w.beforeStep) w.beforeStep(session, *verb, step);
                code = verb->run(session, step);
                // The first failing step ends the run and its code becomes the result.
                if (code != 0) break;
            }
            // Watchers finish even after a failed step, while the session and the window focus are
            // still in place.
            for (const EditWatcher& w : watchers())
                if (w.finish) w.finish(session);
            // Typing still pending must reach the document before it is written below; after a
            // failure nothing is written, so it isn't needed.
            if (code == 0) vlFlushTyping(ref);
            // Done on both paths, before the code is returned, so neither focus nor caret outlives
            // the local window.
            qwdraw::setFocusWindow(nullptr);
            qwdraw::destroyCaret();
            if (code != 0) return code;
            return writeClipboardForm(mem, ref, &written);
        },
        &window);
    // Printed even when a step failed, so the output of earlier show steps isn't lost.
    std::fputs(shown.c_str(), stdout);
    if (exitCode != 0) return exitCode;
    if (!writeWhole(outPath, written, &error)) return QWtoolFail(error);
    return 0;
}
