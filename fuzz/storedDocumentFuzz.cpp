// The stored-document reader: a stream is refused or read into a sound
// document, which writes back in the clipboard form and reads again.
#include <cstring>
#include <string>

#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredWriter.h"

namespace qwfuzz {

namespace {

std::string writeOut(vlDocRef doc) {
    vlMemRef target = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
    int32_t position = 0;
    int32_t code = vlWriteDoc(doc, &position, nullptr, 0, vlMemoryWriteProc, target, 0);
    if (code == 0) code = vlWriteDocEnd(doc, &position, vlMemoryWriteProc, target);
    require(code == 0, "a document read could not be written");
    std::string bytes(static_cast<size_t>(vlGetMemoryCount(target)), '\0');
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), vlUseMemory(target), bytes.size());
        vlUnuseMemory(target);
    }
    vlDisposeMemory(target);
    return bytes;
}

}  // namespace

int storedDocument(const uint8_t* data, size_t size) {
    startEngine();
    vlDocRef first = nullptr, second = nullptr;
    uint16_t raised = vlCatchErrors(&vlMainMemGlobals, [&] {
        if (readStoredDocument(first, data, size) != 0) return;
        std::string written = writeOut(first);
        require(readStoredDocument(second, written.data(), written.size()) == 0, "what was written does not read again");
        require(writeOut(second) == written, "write, read, write changed the bytes");
    });
    // Memory running out is an answer, not a fault.
    require(raised == 0 || raised == 256, "the reader raised an error past its frame");
    for (vlDocRef d : {first, second})
        if (d) vlDisposeDoc(d);
    return 0;
}

}  // namespace qwfuzz
