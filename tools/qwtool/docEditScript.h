// The editing scripts of `qwtool doc edit`: one command a line, replayed on a
// document in an editing window.  Each group of verbs lives in a source file
// of its own and registers itself with a static EditVerbGroup:
//
//   static EditVerbGroup clipboardVerbs{{"cut", parseNoArguments, runCut}, ...};
//
// The whole script is parsed before anything runs, so a bad line writes
// nothing.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/QWdocView.h"
#include "richtext/core/vlDoc.h"
#include "platform/draw/QWdrawWindow.h"

// One command of an editing script.
struct EditStep {
    std::string verb;
    std::vector<int32_t> numbers;
    std::string text;       // typed bytes, a key name, a path or a name
    uint16_t modifiers = 0;
};

// What the steps of one script share.
struct EditSession {
    vlMemGlobals* mem = nullptr;
    vlDocRef doc = nullptr;
    qwdraw::WindowSurface* window = nullptr;
    std::string* out = nullptr;   // what the script prints
    // State a group of verbs keeps from step to step, by the group's own key.
    std::map<std::string, std::any> state;
};

// Reads the arguments after the verb (words holds the line after it; line is
// the whole line); false when they are wrong.
using EditParse = bool (*)(std::istringstream& words, const std::string& line, EditStep* step);
// Runs a parsed step; the exit code (0, or 1 after a message).
using EditRun = int (*)(EditSession& session, const EditStep& step);

struct EditVerb {
    const char* name;
    EditParse parse;
    EditRun run;
    bool changesDocument;   // watchers are told before such a step runs
};

struct EditVerbGroup {
    EditVerbGroup(std::initializer_list<EditVerb> verbs);
};

// Watches a script from outside its verbs (the undo record is kept this
// way): before every step, and once when the script ends.
struct EditWatcher {
    void (*beforeStep)(EditSession& session, const EditVerb& verb, const EditStep& step);
    void (*finish)(EditSession& session);
};

struct EditWatcherRegistration {
    explicit EditWatcherRegistration(EditWatcher watcher);
};

// Argument readers the verbs share.
bool parseNoArguments(std::istringstream& words, const std::string& line, EditStep* step);
bool parseOneWord(std::istringstream& words, const std::string& line, EditStep* step);
// Exactly count decimal numbers into step->numbers.
bool parseNumbers(std::istringstream& words, size_t count, std::vector<int32_t>* out);
template <size_t Count>
bool parseNumberArguments(std::istringstream& words, const std::string&, EditStep* step) {
    return parseNumbers(words, Count, &step->numbers);
}

// The whole script: the file's, or standard input's when path is empty.
bool readScript(const std::string& path, std::string* script, std::string* error);
// Reads a script line by line (blank lines skipped, a CR before the line
// end dropped), handing each line's first word, the words after it and the
// whole line to read; stops at the first line read refuses, with a message
// that names the line.
enum class ScriptLine { Taken, UnknownVerb, BadArguments };
using ScriptLineReader =
    std::function<ScriptLine(const std::string& verb, std::istringstream& words, const std::string& line)>;
bool readScriptLines(const std::string& script, const ScriptLineReader& read, std::string* error);

// `type TEXT`: the rest of the line after the one blank that follows the
// verb, unescaped, into step->text.
bool parseTyped(std::istringstream& words, const std::string& line, EditStep* step);
// The editing key of a script's key name (BACK, DELETE, LEFT, ... PAGEDOWN).
bool editKeyNamed(const std::string& name, QWeditKey* key);
// `key [shift+][ctrl+]NAME`: the name into step->text, the modifiers
// (vlSelExtend, vlSelWordSteps) into step->modifiers.
bool parseKey(std::istringstream& words, const std::string& line, EditStep* step);

// What `show` prints: `selection A B` (lowest and highest selected offsets)
// and `text "..."` (escaped), each on a line; typing waiting is put in first.
std::string shownState(vlDocRef doc);

// The document's whole text.
std::string documentText(vlDoc* doc);

// qwtool doc view FILE [--script SCRIPT]: the exit code.
int docView(const std::string& path, const std::string& scriptPath);

// qwtool doc edit IN OUT [SCRIPT]: the exit code.
int docEdit(const std::string& in, const std::string& outPath, const std::string& scriptPath);
