// A record of what the program asks of the disk in one folder: every
// write, set-end, flush, file made, deleted or renamed, and folder flush,
// in order.  For tests that build the disk states a power cut or a killed
// process can leave (what was flushed, and any of what was not).  Not for
// the program's own use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qwsys::fileRecorder {

struct Call {
    enum class Kind { Create, Write, SetEnd, Flush, Delete, Rename, FolderFlush };
    Kind kind = Kind::Write;
    uint64_t file = 0;    // the file (its inode): Create, Write, SetEnd, Flush
    std::string path;     // Create, Delete, Rename (from); the folder of FolderFlush
    std::string to;       // Rename
    int64_t offset = 0;   // Write: where; SetEnd: the new length
    std::string bytes;    // Write
};

// Records the calls on files in the folder (as the system names it) from
// now on, until stop() hands them over.  While recording, every write is a
// call of its own (none goes through a mapping).
void start(std::string_view folder);
std::vector<Call> stop();
bool recording();

// The file layer's own note of a call on a file whose system path is given.
void note(Call call);
// The identity note() gives a file: what stands at the system path now.
uint64_t fileIdentity(std::string_view nativePath);

}  // namespace qwsys::fileRecorder
