// The export filters over a stored document read from outside: plain text,
// RTF and HTML, whole and as fragments, each into memory.  The three carry
// the same text: the characters and the line breaks between them of the RTF
// and the HTML, read back, are those of the plain text.
#include <memory>
#include <string>

#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "richtext/core/vlError.h"
#include "richtext/display/vlExportFilter.h"
#include "fuzz/QWexportedText.h"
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
        for (uint32_t flags : {vlExportWholeDocument, vlExportProgramFlags}) {
            std::string written[3];
            bool whole = true;
            for (int kind = 0; kind < 3; ++kind) {
                std::unique_ptr<vlExportFilter> filter = filterOf(kind);
                vlMemRef out = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
                int32_t code = filter->prepare(&vlMainGlobals, nullptr, out, nullptr, 0);
                if (code == 0) code = filter->exportDocument(doc, nullptr, flags, false);
                if (code == 0) {
                    written[kind].assign(static_cast<const char*>(vlUseMemory(out)), size_t(vlGetMemoryByteSize(out)));
                    vlUnuseMemory(out);
                }
                vlDisposeMemory(out);
                // Memory running out, or a document older than RTF takes, is an answer.
                require(code == 0 || code == vlErrNoMemory || code == vlErrOldDocument, "an export failed");
                whole = whole && code == 0;
            }
            if (!whole) continue;
            const std::string text = exportedLetters(written[0], ExportKind::Text);
            require(exportedLetters(written[1], ExportKind::Rtf) == text, "the RTF carries other text than the plain text");
            require(exportedLetters(written[2], ExportKind::Html) == text, "the HTML carries other text than the plain text");
        }
    });
    require(raised == 0 || raised == vlErrNoMemory, "an export raised an error past its frame");
    if (doc) vlDisposeDoc(doc);
    return 0;
}

}  // namespace qwfuzz
