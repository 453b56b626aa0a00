// The editing-page script: parsing its lines and replaying them on a page.
#include "tools/qwtool/pageScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "bank/QWqBank.h"
#include "content/QWVellumView.h"
#include "content/QWeditPage.h"
#include "content/QWgraphicView.h"
#include "content/QWquestion.h"
#include "content/QWvalidationMessage.h"
#include "content/QWvlInsetBox.h"
#include "dialogs/QWcolorPicker.h"
#include "platform/draw/QWdrawMetafile.h"
#include "platform/gui/GkClipboard.h"
#include "resources/GkBitMap.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "system/QWsysText.h"
#include "resources/GkButtons.h"
#include "resources/GkMenus.h"
#include "resources/QWprogramResources.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTextEdit.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolEscapes.h"
#include "tools/qwtool/docSupport.h"

namespace {

// ---- reading lines ----

using Parse = ScriptLine (*)(std::istringstream& words, const std::string& line, PageStep* step);

// Turns a parser's yes or no into the reader's answer. An unknown verb is told apart earlier, in
// the verb lookup.
ScriptLine taken(bool ok) { return ok ? ScriptLine::Taken : ScriptLine::BadArguments; }

// Trailing blanks are accepted, since reading a word skips them. The call consumes the word it
// finds, so it belongs at the end of a parser.
bool noMore(std::istringstream& words) {
    std::string extra;
    return !(words >> extra);
}

ScriptLine none(std::istringstream& words, const std::string&, PageStep*) { return taken(noMore(words)); }

// The count is a template argument so that each instance has the plain Parse signature and can
// stand in the verb table.
template <size_t Count>
ScriptLine numbers(std::istringstream& words, const std::string&, PageStep* step) {
    return taken(parseNumbers(words, Count, &step->numbers));
}

// Numbers, each within its range; optional ones may be left out together.
bool numbersIn(std::istringstream& words, std::initializer_list<std::pair<int32_t, int32_t>> ranges, size_t required,
               PageStep* step) {
    // The words are counted before any is read, so the optional ones come together or not at all.
    // With four ranges and two required, two or four words pass and three are refused.
    std::vector<std::string> all;
    for (std::string w; words >> w;) all.push_back(w);
    if (all.size() != required && all.size() != ranges.size()) return false;
    size_t i = 0;
    for (const auto& [low, high] : ranges) {
        // The optional numbers were left out. The step then holds fewer numbers, and the runner
        // tells that by their count.
        if (i == all.size()) break;
        std::istringstream one(all[i++]);
        std::vector<int32_t> n;
        // Numbers before a bad one may already be in the step, so a refused step must be dropped,
        // as the script reader does.
        if (!parseNumbers(one, 1, &n) || n[0] < low || n[0] > high) return false;
        step->numbers.push_back(n[0]);
    }
    return true;
}

// The rest of the line after the verb and one blank.
std::string restOfLine(const std::string& line, const std::string& verb) {
    // Keeps inner blanks, which reading word by word would lose. In "font Times New Roman" the
    // verb ends at 4, one blank is skipped, and the text from 5 on is returned. A line that ends
    // with the verb gives an empty string.
    size_t at = line.find(verb);
    at = at == std::string::npos ? line.size() : at + verb.size();
    if (at < line.size()) ++at;
    return line.substr(std::min(at, line.size()));
}

// RRGGBB into the program's 0x00BBGGRR.
bool parseColour(const std::string& word, int32_t* out) {
    // The characters are checked first because strtoul would also accept a sign, leading blanks or
    // a 0x prefix.
    if (word.size() != 6 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    // FF8000 splits into red 255, green 128 and blue 0, which becomes 0x000080FF.
    const unsigned long v = std::strtoul(word.c_str(), nullptr, 16);
    *out = static_cast<int32_t>(qwdraw::rgb(static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF),
                                            static_cast<int>(v & 0xFF)));
    return true;
}

// A 32-bit word, decimal or 0x hexadecimal.
bool parsePageWord(const std::string& w, int32_t* out) {
    // strtoull accepts a minus sign and wraps the value round, so the sign is refused here.
    if (w.empty() || w[0] == '-') return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(w.c_str(), &end, 0);
    // Refuses a word without digits, one with anything after the number, and a value beyond 32
    // bits. 0xFFFFFFFF is kept bit for bit and reads as -1 in the signed result.
    if (end == w.c_str() || *end != 0 || v > 0xFFFFFFFFull) return false;
    *out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

// The text is converted to the program's character set here, so the runner can send it byte by
// byte.
ScriptLine parseType(std::istringstream& words, const std::string& line, PageStep* step) {
    EditStep edit;
    if (!parseTyped(words, line, &edit)) return ScriptLine::BadArguments;
    step->text = QWtoolToProgram(edit.text);
    return ScriptLine::Taken;
}

// The text the key types travels with its code; the keys that merely move or delete have none.
struct KeyName {
    const char* name;
    int code;
    const char* typed;
};
// RETURN and ENTER share a key code and differ in the text they type, so a receiver can tell them
// apart by that text alone.
constexpr KeyName kKeys[] = {
    {"BACK", kVkBack, ""},   {"DELETE", kVkDelete, ""}, {"LEFT", kVkLeft, ""},     {"RIGHT", kVkRight, ""},
    {"UP", kVkUp, ""},       {"DOWN", kVkDown, ""},     {"HOME", kVkHome, ""},     {"END", kVkEnd, ""},
    {"PAGEUP", kVkPrior, ""}, {"PAGEDOWN", kVkNext, ""}, {"TAB", kVkTab, "\t"},     {"RETURN", kVkReturn, "\r"},
    {"ENTER", kVkReturn, "\x03"}, {"ESCAPE", kVkEscape, "\x1b"},
};

// Prefixes are stripped until none is left, so they may come in either order: shift+ctrl+LEFT and
// ctrl+shift+LEFT give the same step. Names are matched with their case.
ScriptLine parseKey(std::istringstream& words, const std::string&, PageStep* step) {
    std::string name;
    if (!(words >> name) || !noMore(words)) return ScriptLine::BadArguments;
    int modifiers = 0;
    for (;;) {
        if (name.rfind("shift+", 0) == 0) {
            modifiers |= kKeyShift;
            name = name.substr(6);
        } else if (name.rfind("ctrl+", 0) == 0) {
            modifiers |= kKeyControl;
            name = name.substr(5);
        } else {
            break;
        }
    }
    for (const KeyName& k : kKeys)
        if (name == k.name) {
            // The modifiers travel in the same number as the key code, which is how the key is
            // posted later.
            step->keyCode = k.code | modifiers;
            step->text = k.typed;
            return ScriptLine::Taken;
        }
    return ScriptLine::BadArguments;
}

// Exactly one word, taken from the list. The runners compare the stored word without a case for
// strangers, so a choice added to a list needs handling in its runner too.
ScriptLine parseChoice(std::istringstream& words, PageStep* step, std::initializer_list<const char*> choices) {
    std::string w;
    if (!(words >> w) || !noMore(words)) return ScriptLine::BadArguments;
    for (const char* c : choices)
        if (w == c) {
            step->text = w;
            return ScriptLine::Taken;
        }
    return ScriptLine::BadArguments;
}

// Offsets have no upper limit here because the text's length is known only when the step runs; the
// runner cuts them to it.
ScriptLine parseRange(std::istringstream& words, const std::string&, PageStep* step) {
    return taken(numbersIn(words, {{0, INT32_MAX}, {0, INT32_MAX}}, 2, step));
}

ScriptLine parseOnOff(std::istringstream& words, const std::string&, PageStep* step) {
    return parseChoice(words, step, {"on", "off"});
}

// These words are also the keys of the bit table in the style runner, whose lookup throws on a
// word it lacks.
ScriptLine parsePageStyle(std::istringstream& words, const std::string&, PageStep* step) {
    return parseChoice(words, step, {"bold", "italic", "underline", "superscript", "subscript", "plain"});
}

ScriptLine parsePlace(std::istringstream& words, const std::string&, PageStep* step) {
    return parseChoice(words, step, {"before", "after", "delete"});
}

// Font names contain blanks, so the name is taken from the whole line. A name made up of blanks is
// refused.
ScriptLine parsePageFont(std::istringstream&, const std::string& line, PageStep* step) {
    step->text = QWtoolToProgram(restOfLine(line, "font"));
    return taken(!step->text.empty() && step->text.find_first_not_of(' ') != std::string::npos);
}

ScriptLine parsePageSize(std::istringstream& words, const std::string&, PageStep* step) {
    return taken(numbersIn(words, {{1, 999}}, 1, step));
}

ScriptLine parseAlign(std::istringstream& words, const std::string&, PageStep* step) {
    return taken(numbersIn(words, {{0, 3}}, 1, step));
}

// The colour is checked while parsing because the runner picks it by clicking its swatch; a colour
// without one would leave the picker's choice unchanged before OK.
ScriptLine parseColor(std::istringstream& words, const std::string&, PageStep* step) {
    std::string w;
    int32_t colour = 0;
    if (!(words >> w) || !noMore(words) || !parseColour(w, &colour)) return ScriptLine::BadArguments;
    // The picker offers its 24 colours only.
    if (std::find(QWcolorTable.begin(), QWcolorTable.end(), static_cast<uint32_t>(colour)) == QWcolorTable.end())
        return ScriptLine::BadArguments;
    step->numbers.push_back(colour);
    return ScriptLine::Taken;
}

// The path is a single word, so it cannot contain blanks.
ScriptLine parsePath(std::istringstream& words, const std::string&, PageStep* step) {
    return taken(static_cast<bool>(words >> step->text) && noMore(words));
}

// The second number becomes the column count. The last two, passed on as left and right, may be
// omitted together.
ScriptLine parsePageTable(std::istringstream& words, const std::string&, PageStep* step) {
    return taken(numbersIn(words, {{1, 64}, {1, 32}, {0, 10000}, {0, 10000}}, 2, step));
}

ScriptLine parseColAlign(std::istringstream& words, const std::string&, PageStep* step) {
    return taken(numbersIn(words, {{0, 3}}, 1, step));
}

// The three words have different forms, so they are read one by one here. They are stored in the
// order in which the runner passes them on.
ScriptLine parseColFormat(std::istringstream& words, const std::string&, PageStep* step) {
    std::string width, borders, shading;
    int32_t w = 0, b = 0, s = 0;
    if (!(words >> width >> borders >> shading) || !noMore(words) || !parsePageWord(width, &w) || w > 0xFFFF ||
        !parsePageWord(borders, &b) || !parseColour(shading, &s))
        return ScriptLine::BadArguments;
    step->numbers = {w, b, s};
    return ScriptLine::Taken;
}

ScriptLine parseIndents(std::istringstream& words, const std::string&, PageStep* step) {
    return taken(numbersIn(words, {{-10000, 10000}, {-10000, 10000}}, 2, step));
}

// All seven numbers are required, in the order in which the runner fills the format and show
// prints it. The indents may be negative.
ScriptLine parseParagraph(std::istringstream& words, const std::string&, PageStep* step) {
    constexpr std::pair<int32_t, int32_t> kLength{-10000, 10000};
    return taken(numbersIn(words, {kLength, kLength, kLength, {0, 10000}, {0, 10000}, {0, 3}, {0, 10000}}, 7, step));
}

// ---- running steps ----

using Run = int (*)(const PageScriptTarget& target, const PageStep& step, std::string& out);

// Null when no item is current, so callers have to test it.
QWitemView* current(const PageScriptTarget& t) { return t.page->currentItemView(); }

// Null both when there is no current item and when it is not text, so one test covers the two
// cases.
QWVellumView* currentText(const PageScriptTarget& t) { return dynamic_cast<QWVellumView*>(current(t)); }

int notText(const PageStep& step) { return QWtoolFail(step.verb + ": the current item is not text"); }

// The window under a point of the page, and the point in it.
GkWindow* windowAt(const PageScriptTarget& t, GkPoint p, GkPoint* local) {
    // The views are tried from last to first, so where frames overlap the later one gets the
    // point. With a frame whose left is 10 and top 40, the point 15,50 becomes 5,10 in that view.
    // A point outside the visible views goes to the box, unchanged.
    QWvlInsetBox& box = t.page->box();
    const std::vector<QWitemView*> views = box.itemViews();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if (!gk::visible(**it)) continue;
        const GkRectangle f = gk::frame(**it);
        if (f.contains(p)) {
            *local = GkPoint{p.x - f.left, p.y - f.top};
            return *it;
        }
    }
    *local = p;
    return &box;
}

// Where keys go: the window with the focus, else the current item.
GkWindow* keyTarget(const PageScriptTarget& t) {
    // The focus comes first so that keys reach a window other than the item views when it has
    // taken the focus. The box is the last resort, so there is always a target.
    if (GkWindow* focus = gk::focusWindow()) return focus;
    if (current(t) != nullptr) return current(t);
    return &t.page->box();
}

// Serves the four mouse verbs. The window under the first point receives the whole gesture, even
// when a drag ends outside it, as with a captured mouse.
int runMouse(const PageScriptTarget& t, const PageStep& step, std::string&) {
    GkPoint local;
    GkWindow* target = windowAt(t, GkPoint{step.numbers[0], step.numbers[1]}, &local);
    const int modifiers = step.verb == "shiftclick" ? kMouseShift : 0;
    gk::postMouse(*target, gk::MouseAction::Down, local, modifiers);
    if (step.verb == "drag") {
        // The second point as the first window sees it.
        const GkPoint to{local.x + step.numbers[2] - step.numbers[0], local.y + step.numbers[3] - step.numbers[1]};
        // The drag is a single move straight to the end point. Starting at local 5,10, a drag from
        // 15,50 to 25,70 ends at local 15,30.
        gk::postMouse(*target, gk::MouseAction::Move, to, modifiers);
        gk::postMouse(*target, gk::MouseAction::Up, to, modifiers);
    } else {
        gk::postMouse(*target, gk::MouseAction::Up, local, modifiers);
        // A double click is sent as the full sequence: down, up, double click, up.
        if (step.verb == "doubleclick") {
            gk::postMouse(*target, gk::MouseAction::DoubleClick, local, modifiers);
            gk::postMouse(*target, gk::MouseAction::Up, local, modifiers);
        }
    }
    // Lets the posted events take effect before the next step looks at the page.
    settlePage();
    return 0;
}

int runType(const PageScriptTarget& t, const PageStep& step, std::string&) {
    for (char c : step.text) {
        // Looked up anew for each character, since handling one may move the focus or change the
        // current item.
        GkWindow* target = keyTarget(t);
        // Return and Tab go out with their key codes, as the key verb sends them. Other characters
        // carry code 0 and their text in UTF-8.
        if (c == '\r')
            gk::postKey(*target, kVkReturn, "\r");
        else if (c == '\t')
            gk::postKey(*target, kVkTab, "\t");
        else
            gk::postKey(*target, 0, qwsys::ansiToUtf8(std::string(1, c)));
    }
    settlePage();
    return 0;
}

int runKey(const PageScriptTarget& t, const PageStep& step, std::string&) {
    gk::postKey(*keyTarget(t), step.keyCode, step.text);
    settlePage();
    return 0;
}

// The range (offsets cut to the text) in the current text item.
int runSelect(const PageScriptTarget& t, const PageStep& step, std::string&) {
    QWVellumView* v = currentText(t);
    if (v == nullptr) return notText(step);
    // Typing still held back is put into the document first, so that it counts in the size
    // measured next.
    vlFlushTyping(v->document());
    const int32_t size = vlGetTextSize(v->document());
    // A very large end offset is a simple way to select up to the end of the text, as both offsets
    // are cut to its size.
    vlSetSelection(v->document(), std::min(step.numbers[0], size), std::min(step.numbers[1], size), 0, vlDrawTyping);
    settlePage();
    return 0;
}

// Turning it on selects through the page, while "off" ends the whole-question mode.
int runSelectAll(const PageScriptTarget& t, const PageStep& step, std::string&) {
    if (step.text == "on")
        t.page->selectAll();
    else
        t.page->setWholeQuestionMode(false);
    settlePage();
    return 0;
}

// A format of the text items (the current one, or every one in
// whole-question mode).
int formatText(const PageScriptTarget& t, const PageStep& step, const std::function<void(QWVellumView&, bool)>& change) {
    // Outside whole-question mode a current text item is required. In that mode the page may also
    // hand over picture views, which the cast below passes by.
    if (!t.page->wholeQuestionMode() && currentText(t) == nullptr) return notText(step);
    t.page->format([&](QWitemView& view, bool batch) {
        if (auto* text = dynamic_cast<QWVellumView*>(&view)) change(*text, batch);
    });
    settlePage();
    return 0;
}

int runPageFont(const PageScriptTarget& t, const PageStep& step, std::string&) {
    return formatText(t, step, [&](QWVellumView& v, bool batch) { v.setFont(step.text, batch); });
}

int runPageSize(const PageScriptTarget& t, const PageStep& step, std::string&) {
    return formatText(t, step, [&](QWVellumView& v, bool batch) { v.setSize(step.numbers[0], batch); });
}

int runPageStyle(const PageScriptTarget& t, const PageStep& step, std::string&) {
    static const std::map<std::string, uint32_t> bits = {{"bold", 1},           {"italic", 2},
                                                         {"underline", 4},      {"superscript", 4096},
                                                         {"subscript", 8192},   {"plain", 0}};
    // The change takes the style bits and a mask. "bold" passes 1 and 1 and leaves the other
    // styles alone; "plain" passes 0 with a full mask, which clears them.
    const uint32_t b = bits.at(step.text);
    return formatText(t, step, [&](QWVellumView& v, bool batch) { v.setStyle(b, b == 0 ? 0xFFFFFFFFu : b, batch); });
}

int runAlign(const PageScriptTarget& t, const PageStep& step, std::string&) {
    // Unlike the font and style verbs this one accepts any kind of item, since pictures can be
    // aligned too.
    if (current(t) == nullptr && !t.page->wholeQuestionMode()) return QWtoolFail("align: no current item");
    t.page->format([&](QWitemView& view, bool batch) { view.setAlignment(step.numbers[0], batch); });
    settlePage();
    return 0;
}

int runColor(const PageScriptTarget& t, const PageStep& step, std::string&) {
    if (!t.page->wholeQuestionMode() && currentText(t) == nullptr) return notText(step);
    const auto colour = static_cast<uint32_t>(step.numbers[0]);
    // The picker's answer: the colour's swatch, then OK.
    GkNotifier::ModalHook previous = GkNotifier::notifier().setModalHook([colour](GkWindow* w) {
        // The hook may be called for another modal window, which is left alone.
        auto* picker = dynamic_cast<QWcolorPicker*>(w);
        if (picker == nullptr) return;
        for (size_t k = 0; k < QWcolorTable.size(); ++k)
            if (QWcolorTable[k] == colour) {
                // The swatch is pressed at its centre, in the picker's own coordinates, as a user
                // would do it.
                const GkRectangle& s = picker->swatch(static_cast<int>(k));
                picker->mouseDown(GkPoint{(s.left + s.right) / 2, (s.top + s.bottom) / 2}, 0);
            }
        gk::click(*picker->okButton());
    });
    // The hook has to be in place before this call, because the picker is opened and answered
    // within it.
    t.page->chooseTextColor();
    // The earlier hook is put back so that later dialogs do not meet this colour's answer.
    GkNotifier::notifier().setModalHook(std::move(previous));
    settlePage();
    return 0;
}

int runEdit(const PageScriptTarget& t, const PageStep& step, std::string&) {
    QWitemView* view = current(t);
    // Pasting is asked of the page and needs no current item; the other verbs act on the current
    // view.
    if (step.verb == "paste") {
        t.page->paste();
    } else if (view == nullptr) {
        return QWtoolFail(step.verb + ": no current item");
    } else if (step.verb == "undo") {
        view->undo();
    } else if (step.verb == "cut") {
        view->cut();
    } else {
        // The verb table sends four verbs here, so what remains is copy. A new verb routed to this
        // function needs a branch above this one.
        view->copy();
    }
    settlePage();
    return 0;
}

// The file's bytes go on the clipboard as plain text, as another program
// puts them there.
int runClipText(const PageScriptTarget&, const PageStep& step, std::string&) {
    std::string bytes, error;
    if (!readWhole(step.text, &bytes, &error)) return QWtoolFail(error);
    // Clipboard text ends with a zero byte, which the file does not have.
    GkClipboard::put({{GkClipboard::kText, bytes + '\0'}});
    return 0;
}

// A BMP file goes on the clipboard as a DIB, a metafile as a metafile
// picture of its size.
int runClip(const PageScriptTarget&, const PageStep& step, std::string&) {
    std::string bytes, error;
    if (!readWhole(step.text, &bytes, &error)) return QWtoolFail(error);
    // The length must exceed the 14-byte file header, since a DIB is the BMP file without it.
    if (bytes.size() > 14 && bytes.compare(0, 2, "BM") == 0) {
        GkDib dib;
        // Decoding serves as a check; what goes on the clipboard is the file's own bytes.
        if (!GkDib::fromBmpFile(bytes, dib)) return QWtoolFail(step.text + ": damaged BMP file");
        GkClipboard::put({{GkClipboard::kDib, bytes.substr(14)}});
        return 0;
    }
    qwdraw::MetafileHandle h = qwdraw::createMetafile(bytes, &error);
    if (!h) return QWtoolFail(step.text + ": neither a BMP file nor a metafile (" + error + ")");
    qwdraw::MetafileInfo info;
    // The handle belongs to this function from here on and is deleted on each way out.
    if (!qwdraw::getMetafileInfo(h, &info)) {
        qwdraw::deleteObject(h);
        return QWtoolFail(step.text + ": the metafile's size cannot be read");
    }
    // A metafile without a usable resolution is measured at 96 units to the inch.
    const int units = info.unitsPerInch > 0 ? info.unitsPerInch : 96;
    qwdraw::MetafilePicture picture;
    picture.mapMode = qwdraw::kMapAnisotropic;
    // The size in HIMETRIC units (hundredths of a millimetre).
    picture.xExt = static_cast<int32_t>(int64_t(std::abs(info.frame.width())) * 2540 / units);
    // Multiplied in 64 bits before dividing, to keep large frames from overflowing. The result is
    // rounded down: 100 units at 96 per inch give 2645.
    picture.yExt = static_cast<int32_t>(int64_t(std::abs(info.frame.height())) * 2540 / units);
    picture.metafile = h;
    // The picture is turned into bytes while the handle still exists, so the handle can be deleted
    // right afterwards.
    GkClipboard::put({{GkClipboard::kMetafilePicture, qwdraw::metafilePictureBytes(picture)}});
    qwdraw::deleteObject(h);
    return 0;
}

// Serves the table verbs and "paragraph". They share the need for a current text item; apart from
// "table" and "paragraph" they also need the caret in a table.
int runPageTable(const PageScriptTarget& t, const PageStep& step, std::string&) {
    QWVellumView* v = currentText(t);
    if (v == nullptr) return notText(step);
    if (step.verb == "table") {
        vlTableFormat format{};
        format.columnCount = step.numbers[1];
        // The step holds two numbers when these were omitted, and both then count as 0.
        const int32_t left = step.numbers.size() > 2 ? step.numbers[2] : 0;
        const int32_t right = step.numbers.size() > 3 ? step.numbers[3] : 0;
        v->insertTable(format, step.numbers[0], left, right);
        settlePage();
        return 0;
    }
    // Tested after "table" has returned, because that verb creates the table the others need.
    if (step.verb != "paragraph" && !v->inTable()) return QWtoolFail(step.verb + ": the caret is not in a table");
    using Place = QWVellumView::TablePlace;
    if (step.verb == "row") {
        if (step.text == "delete")
            v->deleteTableRow();
        else
            v->insertTableRow(step.text == "before" ? Place::Before : Place::After);
    } else if (step.verb == "column") {
        if (step.text == "delete")
            v->deleteTableColumn();
        else
            v->insertTableColumn(step.text == "before" ? Place::Before : Place::After);
    } else if (step.verb == "colalign") {
        v->setTableColumnAlignment(step.numbers[0]);
    } else if (step.verb == "colformat") {
        v->setTableColumnFormat(step.numbers[0], step.numbers[1], step.numbers[2]);
    } else if (step.verb == "indents") {
        v->setTableIndents(step.numbers[0], step.numbers[1]);
    } else {
        // The numbers are assigned by position, so their order must match the ranges in the
        // paragraph parser.
        QWVellumView::ParagraphFormat f;
        f.firstIndent = step.numbers[0];
        f.leftIndent = step.numbers[1];
        f.rightIndent = step.numbers[2];
        f.spaceBefore = step.numbers[3];
        f.spaceAfter = step.numbers[4];
        f.spacingKind = step.numbers[5];
        f.exactSpacing = step.numbers[6];
        v->setParagraphFormat(f);
    }
    settlePage();
    return 0;
}

std::string textOf(vlDocRef ref) {
    // Without this, text just typed could be missing from the result.
    vlFlushTyping(ref);
    vlUsing<vlDoc> doc(ref);
    return documentText(doc.get());
}

// Callers pass picture kinds only, so whatever is neither bitmap nor metafile is called "pict".
const char* pictureName(int kind) {
    return kind == kPieceGraphic ? "bitmap" : kind == kPieceMetafile ? "metafile" : "pict";
}

// Describes the page as lines of text: the items by element and index, then the current item, then
// the page with its scroll bars. Without a question there are no item lines and the height is 0.
int runShow(const PageScriptTarget& t, const PageStep&, std::string& out) {
    QWquestion* q = t.page->question();
    const int elements = q != nullptr ? q->elementCount() : 0;
    for (int e = 0; e < elements; ++e) {
        QWqElement* element = q->getElement(e);
        for (int i = 0; i < element->itemCount(); ++i) {
            const QWqItem* item = element->getItem(i);
            const std::string at = "item " + std::to_string(e) + " " + std::to_string(i) + " ";
            if (item->document() != nullptr) {
                out += at + "text " + QWtoolQuoted(textOf(item->document())) + "\n";
            } else if (QWpieceIsPicture(item->pieceKind())) {
                int32_t w = 0, h = 0;
                item->getDisplaySize(&w, &h);
                out += at + "picture " + pictureName(item->pieceKind()) + " " + std::to_string(w) + " " +
                       std::to_string(item->height()) + " align " + std::to_string(item->alignment()) + " offset " +
                       std::to_string(item->offsetX()) +
                       (t.formats ? " scale " + std::to_string(item->scaleX()) + " " + std::to_string(item->scaleY())
                                  : std::string()) +
                       "\n";
            } else {
                out += at + "piece " + std::to_string(item->pieceKind()) + "\n";
            }
        }
    }
    QWitemView* view = current(t);
    if (view == nullptr || view->item() == nullptr) {
        out += "current none\n";
    } else {
        out += "current " + std::to_string(view->elementIndex()) + " " + std::to_string(view->itemIndex());
        // A picture reports its zone and an item with a document its selection, so a line never
        // carries both.
        if (auto* picture = dynamic_cast<QWgraphicView*>(view)) {
            out += " zone " + std::to_string(picture->zone());
        } else if (view->document() != nullptr) {
            int32_t lo = 0, hi = 0;
            // Flushed first so that the offsets count characters typed just before.
            vlFlushTyping(view->document());
            vlGetSelection(view->document(), &lo, &hi);
            out += " selection " + std::to_string(lo) + " " + std::to_string(hi);
        }
        if (view->wholeSelected()) out += " whole";
        out += "\n";
        auto* text = dynamic_cast<QWVellumView*>(view);
        // Printed when formats are wanted and the item is rich text. The seven numbers stand in
        // the order the "paragraph" verb takes, so a line can be used again in a script.
        if (t.formats && text != nullptr && text->pieceKind() == kPieceRichText) {
            const QWVellumView::ParagraphFormat f = text->getParagraphFormat();
            out += "paragraph " + std::to_string(f.firstIndent) + " " + std::to_string(f.leftIndent) + " " +
                   std::to_string(f.rightIndent) + " " + std::to_string(f.spaceBefore) + " " +
                   std::to_string(f.spaceAfter) + " " + std::to_string(f.spacingKind) + " " +
                   std::to_string(f.exactSpacing) + "\n";
        }
    }
    QWvlInsetBox& box = t.page->box();
    const gk::ScrollState h = gk::viewScroll(t.page->scroller(), GkScrollAxis::Horizontal);
    const gk::ScrollState v = gk::viewScroll(t.page->scroller(), GkScrollAxis::Vertical);
    out += "page height " + std::to_string(q != nullptr ? q->height() : 0) + " scroll " +
           std::to_string(box.scrollX()) + " " + std::to_string(box.scrollY()) + " hbar " +
           (h.shown ? "on" : "off") + " vbar " + (v.shown ? "on" : "off") + "\n";
    return 0;
}

// The checked entries of a menu by position ("3.1" for entry 1 of the
// submenu at 3).
std::vector<std::string> checkedPositions(const GkMenu& menu, const std::string& prefix = "") {
    // Walks the menu depth first and counts positions from 0. Each level adds its own position to
    // the prefix.
    std::vector<std::string> positions;
    for (size_t i = 0; i < menu.entryCount(); ++i) {
        if (const GkMenuItem* item = menu.item(i); item != nullptr && item->checked())
            positions.push_back(prefix + std::to_string(i));
        // The submenu is searched whether or not the entry that opens it is checked.
        if (const GkPopupMenu* sub = menu.popup(i)) {
            std::vector<std::string> inner = checkedPositions(*sub, prefix + std::to_string(i) + ".");
            positions.insert(positions.end(), inner.begin(), inner.end());
        }
    }
    return positions;
}

int runMenus(const PageScriptTarget& t, const PageStep&, std::string& out) {
    GkPopupMenu* question = t.menuBar != nullptr ? t.menuBar->popup(kMenuQuestion) : nullptr;
    if (question == nullptr) return QWtoolFail("menus: the program's menus could not be read");
    // The view sets the check marks, so this has to come before they are read. Without a current
    // item they are read as they stand.
    if (QWitemView* view = current(t)) view->updateMenus(*t.menuBar);
    std::string font = "-";
    // The submenus are found by position, here and below, so these numbers depend on the layout of
    // the question menu. A missing submenu leaves its value at the default.
    if (GkPopupMenu* fonts = question->popup(11))
        for (size_t i = 0; i < fonts->entryCount(); ++i)
            if (GkMenuItem* item = fonts->item(i); item != nullptr && item->checked())
                font = QWtoolToTerminal(item->text());
    const QWVellumView* text = currentText(t);
    // A size of 0 prints as "mixed", which is also what appears when the current item is not text.
    const int points = text != nullptr ? text->currentPointSize() : 0;
    out += "font " + font + "\n";
    out += "size " + (points > 0 ? std::to_string(points) : std::string("mixed")) + "\n";
    out += "style";
    if (GkPopupMenu* styles = question->popup(13))
        for (const std::string& p : checkedPositions(*styles)) out += " " + p;
    out += "\nalign ";
    std::vector<std::string> aligns;
    if (GkPopupMenu* a = question->popup(14)) aligns = checkedPositions(*a);
    // The first checked entry is printed, or "-" when there is none.
    out += (aligns.empty() ? std::string("-") : aligns.front()) + "\n";
    return 0;
}

int runPng(const PageScriptTarget& t, const PageStep& step, std::string&) {
    // Pending events are handled first so that the picture shows the page as the earlier steps
    // left it.
    settlePage();
    if (!gk::saveScreenshot(t.page->scroller(), step.text)) return QWtoolFail(step.text + ": cannot be written");
    return 0;
}

int runSave(const PageScriptTarget& t, const PageStep&, std::string& out) {
    // A negative result is a failure of the bank and fails the step. 0 means stored, and a
    // positive one is the number of a validation message.
    const int16_t result = t.page->store();
    if (result < 0)
        return QWtoolFail("the bank could not store the item " + QWstatusNote(t.page->bank().statusWord()));
    if (result == 0) {
        out += "stored\n";
    } else {
        // An invalid question is a result to report, not a failure of the step, so the function
        // still returns 0.
        const QWvalidationMessage m = QWvalidationMessageOf(*t.page->question(), result);
        out += "invalid " + std::to_string(m.stringId) + " " + QWtoolQuoted(m.text()) + "\n";
    }
    settlePage();
    return 0;
}

// Joins a script word to the function that checks its arguments and the one that carries them out.
struct Verb {
    const char* name;
    Parse parse;
    Run run;
};

// The two functions of a row must agree: the runners index the step's numbers without testing
// their count and rely on the parser to have stored enough. Runners that serve several verbs tell
// them apart by the verb kept in the step.
const Verb kVerbs[] = {
    {"click", numbers<2>, runMouse},
    {"shiftclick", numbers<2>, runMouse},
    {"doubleclick", numbers<2>, runMouse},
    {"drag", numbers<4>, runMouse},
    {"type", parseType, runType},
    {"key", parseKey, runKey},
    {"select", parseRange, runSelect},
    {"selectall", parseOnOff, runSelectAll},
    {"font", parsePageFont, runPageFont},
    {"size", parsePageSize, runPageSize},
    {"style", parsePageStyle, runPageStyle},
    {"align", parseAlign, runAlign},
    {"color", parseColor, runColor},
    {"undo", none, runEdit},
    {"cut", none, runEdit},
    {"copy", none, runEdit},
    {"paste", none, runEdit},
    {"clip", parsePath, runClip},
    {"cliptext", parsePath, runClipText},
    {"table", parsePageTable, runPageTable},
    {"row", parsePlace, runPageTable},
    {"column", parsePlace, runPageTable},
    {"colalign", parseColAlign, runPageTable},
    {"colformat", parseColFormat, runPageTable},
    {"indents", parseIndents, runPageTable},
    {"paragraph", parseParagraph, runPageTable},
    {"show", none, runShow},
    {"menus", none, runMenus},
    {"png", parsePath, runPng},
    {"save", none, runSave},
};

// Verbs are matched exactly, case included; null means there is no such verb.
const Verb* findVerb(const std::string& name) {
    for (const Verb& v : kVerbs)
        if (name == v.name) return &v;
    return nullptr;
}

}  // namespace

bool isPageVerb(const std::string& verb) { return findVerb(verb) != nullptr; }

// Looks the verb up and leaves the arguments to its parser. The verb is stored in the step because
// the runner is found by it later.
ScriptLine parsePageStep(const std::string& verb, std::istringstream& words, const std::string& line, PageStep* step) {
    const Verb* v = findVerb(verb);
    if (v == nullptr) return ScriptLine::UnknownVerb;
    step->verb = verb;
    return v->parse(words, line, step);
}

bool parsePageScript(const std::string& script, std::vector<PageStep>* steps, std::string* error) {
    return readScriptLines(
        script,
        [&](const std::string& verb, std::istringstream& words, const std::string& line) {
            // A fresh step for each line, so numbers and text cannot carry over from the one
            // before.
            PageStep step;
            ScriptLine read = parsePageStep(verb, words, line, &step);
            // Refused steps are not kept, but those taken before an error stay in the list.
            if (read == ScriptLine::Taken) steps->push_back(step);
            return read;
        },
        error);
}

int runPageStep(const PageScriptTarget& target, const PageStep& step, std::string& out) {
    const Verb* v = findVerb(step.verb);
    // This test lets the runners use the page without checking it again.
    if (v == nullptr || target.page == nullptr) return QWtoolFail("unknown command \"" + step.verb + "\"");
    return v->run(target, step, out);
}

void settlePage() {
    // Handling one event may post others, such as a layout or a repaint, so several rounds are
    // run. The fixed number keeps events that keep posting new ones from holding the script up.
    for (int i = 0; i < 4; ++i) GkNotifier::notifier().dispatchPending();
}
