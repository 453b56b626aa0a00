/*
 * Keeps the one table that ties each target's name to its function, and looks targets up in it by
 * exact name.
 */
#include "fuzz/QWfuzzTargets.h"

namespace qwfuzz {

const std::vector<Target>& targets() {
    // Built on the first call and never changed afterwards, so the pointers findTarget hands out
    // stay valid during the run. A new target needs a row here to be found by name.
    static const std::vector<Target> all = {
        {"lzw", lzwExpand},           {"storeddoc", storedDocument}, {"resources", resourceFile},
        {"index", indexFile},         {"bank", bankPair},            {"oldbank", oldBankConverter},
        {"bmp", bmpFile},             {"shortcut", shortcutFile},    {"test", testFile},
        {"wmf", metafile},            {"question", questionBody},    {"docuse", documentUse},
        {"clipboard", clipboardContent}, {"help", helpFile},
        {"picturepaste", pastedMetafile},
        {"textimport", textImport},
        {"docexport", documentExport},
        {"apptest", appTestFile},
        {"chapterimport", chapterImport},
        {"otherclipboard", otherProgramClipboard},
        {"appbank", appBank},
    };
    return all;
}

const Target* findTarget(std::string_view name) {
    for (const Target& t : targets())
        if (name == t.name) return &t;
    return nullptr;
}

}  // namespace qwfuzz
