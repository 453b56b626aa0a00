// What the stored-document commands of qwtool share: whole-file reading and
// writing, a document read on a started engine, and laying a document out
// in one column.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/display/vlDisplayServices.h"
#include "platform/draw/QWdrawWindow.h"
#include "tools/qwtool/QWtoolCommand.h"

bool readWhole(const std::string& path, std::string* bytes, std::string* error);
bool writeWhole(const std::string& path, const std::string& bytes, std::string* error);

// The document in the clipboard form (every key, then the end record);
// the exit code.
int writeClipboardForm(vlMemGlobals* mem, vlDocRef doc, std::string* written);

// Lays the document out in one column of the width (device units), as deep
// as its text needs.
void layOutColumn(vlDoc* doc, int32_t width);
// A number from 1 to limit, or -1.
long parsePositive(const std::string& text, long limit);

// The drawing commands: doc render and doc print.
int docRender(const QWtoolArgs& args, const QWtoolCommand& command);
int docPrint(const QWtoolArgs& args, const QWtoolCommand& command);
// doc export: a document through an export filter.
int docExport(const QWtoolArgs& args, const QWtoolCommand& command);

// Reads the stored document in bytes into a new document on a started
// engine and hands it to work, which returns the exit code; damaged input
// exits 1 with a message naming the path (and `after`, what is not done).
template <typename Work>
int withStoredDoc(const std::string& path, const std::string& bytes, const char* after, const char* failure,
                  Work work, qwdraw::WindowSurface* window = nullptr) {
    vlInstallDisplayServices();
    vlMemGlobals mem{};
    vlGlobals g{};
    if (vlCatchErrors(&mem, [&] { vlMemoryStartup(&mem, 0); }) != 0) return QWtoolFail("out of memory");
    int exitCode = 0;
    uint16_t raised = vlCatchErrors(&mem, [&] {
        vlStartup(&g, &mem);
        vlDocRef doc = window ? vlNewDoc(&g, window, nullptr, nullptr, nullptr, 0) : vlNewDefaultDoc(&g);
        if (doc == nullptr) vlRaiseError(&mem, vlErrNoMemory, 0);
        vlMemRef source = vlNewMemory(&mem, 1, static_cast<int32_t>(bytes.size()), 0, 0);
        if (!bytes.empty()) std::memcpy(vlUseMemory(source), bytes.data(), bytes.size());
        vlUnuseMemory(source);
        int32_t position = 0;
        int32_t code = vlReadDoc(doc, &position, nullptr, 0, vlMemoryReadProc, source);
        vlDisposeMemory(source);
        if (code == vlErrBadStream) {
            exitCode = QWtoolFail(path + ": damaged stored document" + after);
        } else if (code != 0) {
            exitCode = QWtoolFail(path + ": no stored document (error " + std::to_string(code) + ")" + after);
        } else {
            exitCode = work(&mem, doc);
        }
        vlDisposeDoc(doc);
        vlShutdown(&g);
    });
    vlMemoryShutdown(&mem);
    if (raised != 0) return QWtoolFail(std::string(failure) + " (error " + std::to_string(raised) + ")" + after);
    return exitCode;
}
