// What the targets share: the engine started once, a private scratch
// folder, whole-file reads and writes, silent messages, and the check that
// stops the run when a reader breaks its word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "richtext/core/vlDoc.h"

namespace qwfuzz {

// The GUI layer (offscreen), memory manager, rich-text engine and display
// services, started once.
void startEngine();
// A folder of this process's own (made once, under TMPDIR or /tmp).
const std::string& scratchDir();
std::string scratchFile(const char* name);
void writeWhole(const std::string& path, std::string_view bytes);
std::string readWhole(const std::string& path);
void removeFile(const std::string& path);
// A bank of one chapter (two questions with rich-text stems and a figure)
// made by the program's own writers at path, with a fixed identity so that
// the tests made on it name it whatever run made them.
void writeSampleBank(const std::string& path);
constexpr int32_t kSampleBankIdentity = 0x51570001;
// A new default document read from the bytes (raising only what its
// frame raises); the reader's code, the document in doc.
int32_t readStoredDocument(vlDocRef& doc, const void* bytes, size_t size);
// The document in the clipboard form (every key, then the end record); a
// document the reader made that cannot be written breaks a promise.
std::string clipboardForm(vlDocRef doc);
// Messages go nowhere and are answered with the answer that changes least.
void silenceMessages();
// Prints the broken promise and aborts (a crash the fuzzer keeps).
[[noreturn]] void broken(const char* what);
inline void require(bool ok, const char* what) {
    if (!ok) broken(what);
}
}  // namespace qwfuzz
