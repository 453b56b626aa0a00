/*
 * Moves stored documents between files and memory, and lays a document out for the commands that
 * need it. A command reads the file's bytes with readWhole, withStoredDoc makes a document of
 * them, and writeClipboardForm with writeWhole takes an edited one back to disk. The file
 * functions return false and leave the message to the caller, whereas writeClipboardForm reports
 * its own failure and returns an exit code.
 */
#include "tools/qwtool/docSupport.h"

#include <cstdlib>

#include "system/QWsysFile.h"
#include "system/QWsysText.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlShape.h"

bool readWhole(const std::string& path, std::string* bytes, std::string* error) {
    // The limit keeps the size within int32_t, to which withStoredDoc casts it, with
    // vlMemRecordOffset bytes and one more to spare.
    qwsys::ReadWhole r = qwsys::readWholeFile(path, *bytes, INT32_MAX - 1 - static_cast<int64_t>(vlMemRecordOffset));
    if (r == qwsys::ReadWhole::kCannotOpen) *error = path + ": " + qwsys::ansiToUtf8(qwsys::lastErrorText());
    if (r == qwsys::ReadWhole::kTooLarge || r == qwsys::ReadWhole::kCannotRead) *error = path + ": cannot be read whole";
    return r == qwsys::ReadWhole::kOk;
}

bool writeWhole(const std::string& path, const std::string& bytes, std::string* error) {
    qwsys::FileHandle f = qwsys::fileCreateAlways(path, qwsys::kAccessWrite);
    if (f == nullptr) {
        *error = path + ": " + qwsys::ansiToUtf8(qwsys::lastErrorText());
        return false;
    }
    uint32_t written = 0;
    // A short write counts as a failure too, and the file is closed whatever happened here.
    bool ok = qwsys::fileWrite(f, bytes.data(), static_cast<uint32_t>(bytes.size()), &written) &&
              written == bytes.size() && qwsys::fileFlush(f);
    if (!qwsys::fileClose(f)) ok = false;
    if (!ok) *error = path + ": " + qwsys::ansiToUtf8(qwsys::lastErrorText());
    return ok;
}

void layOutColumn(vlDoc* doc, int32_t width) {
    vlRect column{0, 0, vlUnlimited, width};
    vlSetShapeRect(doc->page, &column);
    vlRect none{0, 0, 0, 0};
    vlSetShapeRect(doc->exclusion, &none);
    doc->info.pageFlags = vlPageNoClip;
    doc->attributes &= ~uint32_t(vlAttrPageLayout1 | vlAttrPageLayout2 | vlAttrPageLayout);
    {
        vlUsing<vlTextBlock> blocks(doc->blocks);
        // Every block is marked so that vlLayoutAll builds its lines anew for this width; the
        // scope ends the use of the block array before the layout starts.
        for (int32_t i = 0; i < blocks.count(); ++i) blocks[i].flags |= vlBlockRebuild | vlBlockRebuildFully;
    }
    vlLayoutAll(doc);
}

long parsePositive(const std::string& text, long limit) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Rejects empty text, trailing characters ("12x"), zero and negatives, so -1 can't be mistaken
    // for a value.
    if (end == text.c_str() || *end != 0 || v <= 0 || v > limit) return -1;
    return v;
}

// The document in the clipboard form (every key, then the end record);
// the exit code.
int writeClipboardForm(vlMemGlobals* mem, vlDocRef doc, std::string* written) {
    vlMemRef target = vlNewMemory(mem, 1, 0, 512, 0);
    int32_t position = 0;
    int32_t code = vlWriteDoc(doc, &position, nullptr, 0, vlMemoryWriteProc, target, 0);
    // The position carries on from vlWriteDoc, so the end record lands right behind the keys.
    if (code == 0) code = vlWriteDocEnd(doc, &position, vlMemoryWriteProc, target);
    int result = 0;
    if (code != 0) {
        result = QWtoolFail("writing failed (error " + std::to_string(code) + ")");
    } else {
        // The bytes are copied out before the memory is disposed of; on failure the caller's
        // string stays untouched.
        written->assign(static_cast<const char*>(vlUseMemory(target)), static_cast<size_t>(vlGetMemoryCount(target)));
        vlUnuseMemory(target);
    }
    vlDisposeMemory(target);
    return result;
}
