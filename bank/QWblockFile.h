// QWblockFile: the program's random-access file.  A thin object over one
// system file handle that reads and writes byte ranges at absolute offsets
// (offset -1: the current position) and reports through a status word, a
// QWblockStatus (below).  When a system call fails, the status says so and
// the file keeps the system's error code beside it (lastSystemError), so
// that a status is never a system number and a system number never passes
// for a status.
// A read that reaches the end of the file is not an error: fewer bytes
// arrive, the rest of the buffer is left as it was, and the status is kBlockOk.
// Each read and write is one positioned system call; the position and the
// size are kept by the object.
//
// Also the two byte-order helpers for the big-endian bank and test records.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "system/QWsysFile.h"

// A status of the block file: a type of its own, neither compared with nor
// handed on as a code of another layer (the index engine's, the bank's, the
// system's) without QWblockCode, which gives the number messages show.
enum class [[nodiscard]] QWblockStatus : int32_t {};

constexpr int32_t QWblockCode(QWblockStatus s) { return static_cast<int32_t>(s); }

inline constexpr QWblockStatus kBlockOk{0};
inline constexpr QWblockStatus kBlockRefused{-43};        // attach (or open, create on an object that holds a file)
inline constexpr QWblockStatus kBlockSystemFailure{-99};  // a system call failed: see lastSystemError
inline constexpr QWblockStatus kBlockCreateFailed{1};     // create failed: see lastSystemError

class QWblockFile {
public:
    QWblockFile();
    // Closes a file still held, so that its exclusive open is released.
    virtual ~QWblockFile();
    QWblockFile(const QWblockFile&) = delete;
    QWblockFile& operator=(const QWblockFile&) = delete;

    // True when the path can be opened as an existing file, or when it exists
    // but is in use (sharing violation).
    [[nodiscard]] static bool exists(std::string_view path);
    // Deletes the file; true on success.
    static bool remove(std::string_view path);  // best effort: callers tidy up with it

    // Takes over an open handle; kBlockRefused when a file is already held or
    // the handle is null.
    [[nodiscard]] QWblockStatus attach(qwsys::FileHandle handle);
    // How open() takes the file.
    enum class Access {
        ReadWrite,   // reading and writing, no other opener beside it
        ReadShared,  // reading only, beside other readers; writers are kept out
    };
    // Opens an existing file; kBlockSystemFailure with the system's error
    // code kept when it cannot, the handle left null.  kBlockRefused when a
    // file is already held.  A file opened for reading refuses every write
    // (the system's error).
    [[nodiscard]] QWblockStatus open(std::string_view path, Access access = Access::ReadWrite);
    // Creates a new file (fails when it exists), opened as open() does.  The
    // type and creator codes are the Macintosh ones and are not used.  On
    // failure kBlockCreateFailed, with the system's error code kept.
    [[nodiscard]] QWblockStatus create(std::string_view path, const char* typeCode, const char* creatorCode);
    // Writes back cached bytes and closes; kBlockSystemFailure when either
    // fails.  Nothing to do when no file is held.
    [[nodiscard]] QWblockStatus close();

    // The file size, 0 when it cannot be read.
    int32_t size();
    // The current position; -1 with kBlockSystemFailure when it cannot be read.
    int32_t tell();
    // Moves to the offset (-1 leaves the position).
    [[nodiscard]] QWblockStatus seek(int32_t offset);

    [[nodiscard]] QWblockStatus readDirect(int32_t offset, int32_t count, void* buffer);
    [[nodiscard]] QWblockStatus read(int32_t offset, int32_t count, void* buffer);
    [[nodiscard]] QWblockStatus writeDirect(int32_t offset, int32_t count, const void* buffer);
    [[nodiscard]] QWblockStatus write(int32_t offset, int32_t count, const void* buffer);
    // Writes back cached bytes and pushes the file to the disk.
    [[nodiscard]] QWblockStatus flush();

    // A range of the file to serve from a memory buffer of the given capacity
    // (length 0 switches the cache off after writing it back).  The program
    // itself sets none.
    [[nodiscard]] QWblockStatus setCacheWindow(int32_t start, int32_t length, int32_t capacity);
    // A size threshold: a direct write ending beyond it flushes the file and
    // re-reads the size into it (when it is not 0).  INT32_MAX at start.
    void setKnownEnd(int32_t end) { knownEnd_ = end; }
    int32_t knownEnd() const { return knownEnd_; }

    // The status of the last operation, overwritten by each.
    QWblockStatus status() const { return status_; }
    // The system's error code behind a status of kBlockSystemFailure or
    // kBlockCreateFailed (0 after any other): what messages show of it.
    uint32_t lastSystemError() const { return systemError_; }
    qwsys::FileHandle handle() const { return handle_; }
    bool isOpen() const { return handle_ != nullptr; }
    // How the file held was opened (a created or attached one: ReadWrite).
    Access access() const { return access_; }

private:
    bool inWindow(int32_t offset, int32_t count) const;
    // The status of an operation that did not fail in the system.
    QWblockStatus settle(QWblockStatus s) {
        systemError_ = 0;
        return status_ = s;
    }
    void clearStatus() { static_cast<void>(settle(kBlockOk)); }  // settle returns the status it sets: nothing failed
    // Keeps the system's error code of the call that just failed.
    QWblockStatus failSystem(QWblockStatus s = kBlockSystemFailure);
    QWblockStatus writeBack();
    QWblockStatus rebaseBuffer(int32_t offset);
    QWblockStatus dropCacheOver(int32_t offset, int32_t count);
    QWblockStatus cachedRead(int32_t offset, int32_t count, void* buffer);
    QWblockStatus cachedWrite(int32_t offset, int32_t count, const void* buffer);
    int64_t startOf(int32_t offset);
    void wrote(int64_t at, uint32_t count);

    qwsys::FileHandle handle_ = nullptr;
    Access access_ = Access::ReadWrite;
    QWblockStatus status_ = kBlockOk;
    uint32_t systemError_ = 0;
    int32_t knownEnd_;
    // Reads and writes are positioned calls: the position of offset -1 and
    // the file's size are kept here, not asked of the system each time.
    int64_t position_ = 0;
    int64_t size_ = -1;  // -1: not known yet
    int32_t cacheStart_ = 0;
    int32_t cacheLength_ = 0;
    int32_t bufferStart_ = 0;
    int32_t bufferValid_ = 0;  // bytes of the buffer that hold the file's data
    int32_t dirty_ = 0;        // bytes from the buffer's start not yet written back
    int32_t capacity_ = 0;
    std::vector<char> buffer_;
};

// In-place byte reversal; applying one twice restores the value.
inline uint16_t* swap16(uint16_t* value) {
    *value = static_cast<uint16_t>((*value >> 8) | (*value << 8));
    return value;
}
inline int16_t* swap16(int16_t* value) {
    swap16(reinterpret_cast<uint16_t*>(value));
    return value;
}
inline uint32_t* swap32(uint32_t* value) {
    uint32_t v = *value;
    *value = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    return value;
}
inline int32_t* swap32(int32_t* value) {
    swap32(reinterpret_cast<uint32_t*>(value));
    return value;
}
