// What the targets share: the engine started once, a private scratch
// folder, whole-file reads and writes, silent messages, and the check that
// stops the run when a reader breaks its word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "richtext/core/vlDoc.h"

namespace qwfuzz {

// Memory manager, rich-text engine and display services, started once.
void startEngine();
// A folder of this process's own (made once, under TMPDIR or /tmp).
const std::string& scratchDir();
std::string scratchFile(const char* name);
void writeWhole(const std::string& path, std::string_view bytes);
std::string readWhole(const std::string& path);
void removeFile(const std::string& path);
// Messages go nowhere and are answered with the answer that changes least.
void silenceMessages();
// Prints the broken promise and aborts (a crash the fuzzer keeps).
[[noreturn]] void broken(const char* what);
inline void require(bool ok, const char* what) {
    if (!ok) broken(what);
}
// Reads the bytes into a new document (in doc, also when the read fails);
// the reader's error code.
int32_t readStoredDocument(vlDocRef& doc, const void* bytes, size_t size);

}  // namespace qwfuzz
