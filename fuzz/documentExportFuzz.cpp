// The export filters over a stored document read from outside: plain text,
// RTF and HTML, whole and as fragments, each into memory.
#include <memory>

#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "richtext/core/vlError.h"
#include "richtext/display/vlExportFilter.h"
#include "richtext/display/vlHtmlExport.h"
#include "richtext/display/vlRtfExport.h"

namespace qwfuzz {

namespace {

std::unique_ptr<vlExportFilter> filterOf(int kind) {
    if (kind == 0) return std::make_unique<vlExportFilter>();
    if (kind == 1) return std::make_unique<vlRtfExportFilter>();
    return std::make_unique<vlHtmlExportFilter>();
}

}  // namespace

int documentExport(const uint8_t* data, size_t size) {
    startEngine();
    vlDocRef doc = nullptr;
    uint16_t raised = vlCatchErrors(&vlMainMemGlobals, [&] {
        if (readStoredDocument(doc, data, size) != 0) return;
        for (int kind = 0; kind < 3; ++kind) {
            for (uint32_t flags : {vlExportWholeDocument, vlExportProgramFlags}) {
                std::unique_ptr<vlExportFilter> filter = filterOf(kind);
                vlMemRef out = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
                int32_t code = filter->prepare(&vlMainGlobals, nullptr, out, nullptr, 0);
                if (code == 0) code = filter->exportDocument(doc, nullptr, flags, false);
                vlDisposeMemory(out);
                // Memory running out, or a document older than RTF takes, is an answer.
                require(code == 0 || code == vlErrNoMemory || code == vlErrOldDocument, "an export failed");
            }
        }
    });
    require(raised == 0 || raised == vlErrNoMemory, "an export raised an error past its frame");
    if (doc) vlDisposeDoc(doc);
    return 0;
}

}  // namespace qwfuzz
