// The readers of outside input, each as one function of a byte string that
// libFuzzer drives (the fuzz programs) and that the replay test runs over
// every kept input.  A target returns 0; it aborts when the reader breaks a
// promise it makes (a file it must leave alone was changed, a result it
// must make sound is not), and the sanitizers catch everything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qwfuzz {

using TargetProc = int (*)(const uint8_t* data, size_t size);

struct Target {
    const char* name;  // also the folder of its inputs under fuzz/corpus and fuzz/regressions
    TargetProc run;
};

const std::vector<Target>& targets();
const Target* findTarget(std::string_view name);

// LZW expand, then compress and expand the result again.
int lzwExpand(const uint8_t* data, size_t size);
// The stored-document reader: read, write back (all keys and the end
// record), read again.
int storedDocument(const uint8_t* data, size_t size);
// A stored document read, then exported through the plain-text, RTF and
// HTML filters, whole and as fragments.
int documentExport(const uint8_t* data, size_t size);
// A resource file: list and read every object; the file stays as it was.
int resourceFile(const uint8_t* data, size_t size);
// An index file opened with its own key list: walk, verify, add and delete,
// verify again.
int indexFile(const uint8_t* data, size_t size);
// A bank (data and index file, see splitPair): check, open, read every
// chapter, question and figure, expand and read every piece.
int bankPair(const uint8_t* data, size_t size);
// An old bank (a pair as above) converted: the old files stay as they were
// and a finished conversion passes the bank check.
int oldBankConverter(const uint8_t* data, size_t size);
// A BMP file read and made a device bitmap.
int bmpFile(const uint8_t* data, size_t size);
// A shortcut (.lnk) file parsed and resolved.
int shortcutFile(const uint8_t* data, size_t size);

// Two files in one input: a 4-byte little-endian length, the first file's
// bytes (as many as are there), then the second file's.
void splitPair(const uint8_t* data, size_t size, std::string& first, std::string& second);
std::string joinPair(std::string_view first, std::string_view second);

// Writes small inputs for every target, made by the program's own writers,
// to dir/<target>/seed-<n>.  False with the problem.
bool writeSeeds(const std::string& dir, std::string* problem);

}  // namespace qwfuzz
