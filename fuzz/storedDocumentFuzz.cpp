// The stored-document reader: a stream is refused or read into a sound
// document, which writes back in the clipboard form and reads again.
#include <cstring>
#include <string>

#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"

namespace qwfuzz {

int storedDocument(const uint8_t* data, size_t size) {
    startEngine();
    vlDocRef first = nullptr, second = nullptr;
    uint16_t raised = vlCatchErrors(&vlMainMemGlobals, [&] {
        if (readStoredDocument(first, data, size) != 0) return;
        std::string written = clipboardForm(first);
        require(readStoredDocument(second, written.data(), written.size()) == 0, "what was written does not read again");
        require(clipboardForm(second) == written, "write, read, write changed the bytes");
    });
    // Memory running out is an answer, not a fault.
    require(raised == 0 || raised == 256, "the reader raised an error past its frame");
    for (vlDocRef d : {first, second})
        if (d) vlDisposeDoc(d);
    return 0;
}

}  // namespace qwfuzz
