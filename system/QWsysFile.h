// Files as the program's lower layers expect them of the system: exclusive
// opens, reads and writes at an offset or at the current position, error
// numbers the Windows way (2 not found, 32 sharing violation, 80 exists,
// 112 disk full ...).  Paths are the system's own: UTF-8 bytes, passed on
// unchanged (docs/file-names.md).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qwsys {

// Windows error numbers the program tests for or shows.
enum SysError : uint32_t {
    kErrNone = 0,
    kErrFileNotFound = 2,
    kErrPathNotFound = 3,
    kErrAccessDenied = 5,
    kErrInvalidHandle = 6,
    kErrNotEnoughMemory = 8,
    kErrWriteFault = 29,
    kErrReadFault = 30,
    kErrSharingViolation = 32,
    kErrLockViolation = 33,
    kErrHandleEof = 38,
    kErrFileExists = 80,
    kErrInvalidParameter = 87,
    kErrDiskFull = 112,
    kErrNegativeSeek = 131,
    kErrFilenameTooLong = 206,
    kErrOther = 1117,  // an I/O error with no closer match (ERROR_IO_DEVICE)
    kErrNotAFile = 1920,  // a pipe, socket or folder where a file was wanted (ERROR_CANT_ACCESS_FILE)
};

// The error number of the calling thread's last failed file call, and the
// system's own text for the last failure (for messages).
uint32_t lastError();
std::string lastErrorText();
// The text of a system error code, as messages show it.
std::string errorText(uint32_t code);
void setLastError(uint32_t code);

enum FileAccess : unsigned { kAccessNone = 0, kAccessRead = 1, kAccessWrite = 2, kAccessReadWrite = 3 };
enum FileShare : unsigned { kShareNone = 0, kShareRead = 1, kShareReadWrite = 3 };
enum SeekOrigin { kSeekBegin, kSeekCurrent, kSeekEnd };

class SysFile;  // one open file; opaque outside the layer
using FileHandle = SysFile*;

// Opens an existing file.  With kShareNone the open is exclusive: any other
// open of the same file, from this process or another, fails with 32 while
// this handle lives; with kShareRead others may open it shared too.
FileHandle fileOpenExisting(std::string_view path, unsigned access, unsigned share = kShareNone);
// Creates a new file; fails with 80 when it exists.
FileHandle fileCreateNew(std::string_view path, unsigned access, unsigned share = kShareNone);
// Creates a file or truncates an existing one.
FileHandle fileCreateAlways(std::string_view path, unsigned access, unsigned share = kShareNone);
// As fileCreateAlways, exclusive, for a file the program keeps beside
// another: a link of that name is not followed (fails with 1920), so the
// writes never go outside the folder.
FileHandle fileCreatePlain(std::string_view path, unsigned access);
// What stands at the path, links not followed.  The opens above refuse a
// pipe or socket at once (1920) instead of waiting for its other end.
enum class FileKind { Missing, Regular, Link, Other };
FileKind fileKind(std::string_view path);

// Reads up to count bytes at the current position; *got is what arrived
// (fewer at the end of the file, which is not an error).
bool fileRead(FileHandle f, void* buffer, uint32_t count, uint32_t* got);
bool fileWrite(FileHandle f, const void* buffer, uint32_t count, uint32_t* written);
// The same at an absolute offset, in one call each; the position stays where
// it was.
bool fileReadAt(FileHandle f, int64_t offset, void* buffer, uint32_t count, uint32_t* got);
bool fileWriteAt(FileHandle f, int64_t offset, const void* buffer, uint32_t count, uint32_t* written);
// As fileWriteAt, the count bytes made by fill(source, to) where they are
// to go: straight into the mapping when the write goes through it (a copy
// fewer), else into a buffer that is then written.
using FillBytes = void (*)(const void* source, char* to);
bool fileWriteFilled(FileHandle f, int64_t offset, uint32_t count, FillBytes fill, const void* source,
                     uint32_t* written);
// With kMapWrites, later fileWriteAt calls of at most 1 KB that stay inside
// the file's present size go through a shared mapping of it, without a
// system call each: the same bytes, seen at once by every open of the file
// and pushed to the disk by the flushes (a longer write stays a call).  Worth it where one place is written many times
// between flushes.  Only for a file open for reading and writing on a file
// system that overwrites in place (false otherwise; writes then stay calls).
// kCallWrites gives the mapping up.
enum WriteWay { kCallWrites, kMapWrites };
bool fileMapWrites(FileHandle f, WriteWay way);
// Whether a write that grows a file written through its mapping also makes
// the grown pages present there at once (the default: cheaper than a fault
// on each at its first write through the mapping).  A caller that writes
// them by calls until the next flush gives the mapping up turns it off.
void fileMapGrownPages(FileHandle f, bool present);
// Where writes go through the mapping (kMapWrites), the mapped bytes of
// [offset, offset + count) when all of them are in the file, else null:
// the file's bytes, read without a call.  They stay there until the next
// call that writes, flushes, cuts or maps the file.  *mapping, when given,
// is the number of the mapping they are in; each mapping made gets a new
// one (a flush gives the mapping up, and the next read or write through it
// makes another).
const char* fileMappedBytes(FileHandle f, int64_t offset, uint32_t count, uint64_t* mapping = nullptr);
// The number of the mapping fileMappedBytes now reads from, 0 when there is
// none: while it stays, bytes it gave are where they were (unless the file
// was cut short of them).
uint64_t fileMapping(FileHandle f);
// Where a write of count bytes at offset can be put straight into the
// mapping, as fileWriteFilled would put it (the write is counted as made,
// and *mapping is the mapping's number): the mapped bytes, for the caller to
// fill at once.  Null when the write must go by fileWriteAt or
// fileWriteFilled: the place is not mapped or not written since the map was
// made, or a test switch watches writes.
char* fileMappedWrite(FileHandle f, int64_t offset, uint32_t count, uint64_t* mapping);
// Moves the position; returns the new position or -1 with lastError set.
int64_t fileSeek(FileHandle f, int64_t offset, SeekOrigin origin);
int64_t fileTell(FileHandle f);
// The size in bytes, or -1 with lastError set.
int64_t fileSize(FileHandle f);
// Sets the end of the file at the current position.
bool fileSetEnd(FileHandle f);
// Whether anything went to the file through this handle (bytes, through
// its mapping or by calls, or its end set) since the handle's last flush
// that succeeded; a file the handle created or cut counts as written, one it
// opened as it was does not.  A caller that answers for no other writes may
// leave out a flush that would push nothing.
bool fileWrittenSinceFlush(FileHandle f);
// Pushes the file's data to the disk.
bool fileFlush(FileHandle f);
// Pushes the file's data and what reading it back needs (its size) to the
// disk, not its times: the same guarantee for the bytes at less cost.
bool fileFlushData(FileHandle f);
// fileFlushData while work runs on this thread: the disk's wait for the
// flush overlaps the work (another file's flush).  The result and lastError
// are the flush's; the work reports its own.  The flush's record and test
// switches stay on this thread, as its work's do.
bool fileFlushDataWhile(FileHandle f, const std::function<void()>& work);

// Byte-range locks.  They belong to the open file, so two opens of one file
// in one process exclude each other just as two processes do.  A range that
// another open holds fails with 33 at once; unlocking a range not held is
// not an error.
enum class LockKind {
    Shared,     // beside other shared locks of the range
    Exclusive,  // the range for this open alone
};
bool fileLockRange(FileHandle f, int64_t offset, int64_t length, LockKind kind);
bool fileUnlockRange(FileHandle f, int64_t offset, int64_t length);
// Whether another open holds a lock on any byte of the range.
bool fileRangeHeld(FileHandle f, int64_t offset, int64_t length);
bool fileClose(FileHandle f);

// Holds an open file and closes it when it goes, for files whose close has
// nothing to report (read only); after writing, close with
// fileClose(file.release()) and check it.
struct FileCloser {
    void operator()(SysFile* f) const { static_cast<void>(fileClose(f)); }  // read only: nothing to report
};
using OwnedFile = std::unique_ptr<SysFile, FileCloser>;

// Reads a whole file, opened for reading with that sharing.  kCannotOpen
// and kCannotRead leave lastError set; a file larger than maxBytes is not
// read.  Nothing is kept on failure.
enum class ReadWhole { kOk, kCannotOpen, kTooLarge, kCannotRead };
[[nodiscard]] ReadWhole readWholeFile(std::string_view path, std::string& bytes, int64_t maxBytes,
                                      unsigned share = kShareRead);
[[nodiscard]] ReadWhole readWholeFile(std::string_view path, std::vector<uint8_t>& bytes, int64_t maxBytes,
                                      unsigned share = kShareRead);

bool fileDelete(std::string_view path);
// Gives the file at `from` the name `to`, in place of any file of that name.
bool fileRename(std::string_view from, std::string_view to);
bool fileExists(std::string_view path);  // plain existence of a regular file
// Whether two paths name one file, either of which may not exist yet
// (links and "." or ".." steps resolved).
bool fileSamePath(std::string_view a, std::string_view b);
// Whether two paths reach one existing file, however they are written (the
// same file under two names, through links, counts): false when either
// does not exist.
bool fileSameFile(std::string_view a, std::string_view b);

// Test switches.  Not for the program's own use.
namespace fileFaults {
enum class Op { Write, Flush, SetEnd, Read, Close };
// Makes the n-th call (1 = the next) of the operation fail with the error
// number; 0 switches it off.  A close that fails still releases the file,
// as the system's does (a close reports a write-back that failed).  Counts run over every file of the process, or
// over the files that onlyFile names.  While reads are counted or failed,
// nothing is read through a file's mapping, so that each read is a call.
void failNth(Op op, int n, uint32_t error = kErrDiskFull);
// The same, but the n-th call and every later one fail, as on a disk that
// has gone away.
void failFrom(Op op, int n, uint32_t error = kErrDiskFull);
// Makes the n-th read (1 = the next) a short one: it brings half the bytes
// asked (none of a single byte) and reports success, as a read at the end
// of a file does.
void shortenNthRead(int n);
// Counts reads one by one from now on, with no fault armed, so that a test
// learns how many reads a command makes before failing each in turn.
void countReads();
// Counts and faults apply only to files whose path ends with pathEnd
// (empty: every file).  Files opened before the call are not followed.
void onlyFile(std::string_view pathEnd);
// Counts of calls made since the last reset, for tests that fail each in turn.
int callCount(Op op);
// Switches all faults off, resets the counts and stops crash recording.
void reset();
// While recording, every write remembers what it overwrote until the file is
// flushed.  simulateCrash() undoes the unflushed writes of every open file,
// cuts each back to its size at its last flush, and closes the handles as a
// dying process would (the handle objects stay valid but dead: every call on
// them fails with 6).
void recordUnflushed(bool on);
void simulateCrash();
// Makes the disk flushes of files whose path ends with pathEnd, and of
// folders, succeed without reaching the disk (empty: none), for a
// benchmark that measures what those flushes cost.
void skipFlushes(std::string_view pathEnd);
bool flushSkipped(std::string_view nativePath);
// Records, and makes the n-th write from now (1 = the next) a crash:
// simulateCrash() runs in its place, so neither it nor anything after it
// reaches a file open now.  0 switches it off.
void crashAtWrite(int n);
}  // namespace fileFaults

}  // namespace qwsys

// The file-name part of a path (after its last "/" or "\\").
std::string QWfileNameOf(std::string_view path);
