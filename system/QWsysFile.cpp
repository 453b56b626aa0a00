#include "system/QWsysFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "system/QWsysRecorder.h"
#include "system/QWsysText.h"

namespace qwsys {

namespace {

thread_local uint32_t tLastError = 0;
thread_local int tLastErrno = 0;

uint32_t fromErrno(int e) {
    switch (e) {
        case 0: return kErrNone;
        case ENOENT: return kErrFileNotFound;
        case ENOTDIR: return kErrPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return kErrAccessDenied;
        case EBADF: return kErrInvalidHandle;
        case ENOMEM: return kErrNotEnoughMemory;
        case EWOULDBLOCK: return kErrSharingViolation;
        case EEXIST: return kErrFileExists;
        case EINVAL: return kErrInvalidParameter;
        case ENOSPC:
        case EDQUOT: return kErrDiskFull;
        case ENAMETOOLONG: return kErrFilenameTooLong;
        case ENXIO:
        case ELOOP: return kErrNotAFile;
        default: return kErrOther;
    }
}

bool fail(uint32_t code, int err = 0) {
    tLastError = code;
    tLastErrno = err;
    return false;
}

bool failErrno() { return fail(fromErrno(errno), errno); }

struct UndoEntry {
    int64_t offset;
    std::vector<char> oldBytes;  // what the write overwrote (short at the end of the file)
};

// Fault switches and the crash journal are process-wide, like the files.
struct FaultState {
    static constexpr int kOps = 5;
    int failAt[kOps] = {};
    bool failOnward[kOps] = {};  // every call from failAt on fails, not only that one
    uint32_t failError[kOps] = {};
    int calls[kOps] = {};
    int shortAt = 0;            // the read count at which a read comes back short
    bool readsCounted = false;  // reads go through calls, where they are counted
    std::string pathEnd;        // only files whose path ends so are counted and failed
    bool recording = false;
    int crashAt = 0;  // the write count at which the process "dies"
    std::string skippedFlushes;  // flushes of files ending so (and of folders) are skipped
};
FaultState gFaults;
std::set<SysFile*> gOpenFiles;

bool followed(const SysFile* f);

// True when this call of the operation is the one a test asked to fail.
bool injectedFault(fileFaults::Op op, const SysFile* f) {
    if (!followed(f)) return false;
    int i = static_cast<int>(op);
    ++gFaults.calls[i];
    if (gFaults.failAt[i] != 0 &&
        (gFaults.calls[i] == gFaults.failAt[i] || (gFaults.failOnward[i] && gFaults.calls[i] > gFaults.failAt[i]))) {
        fail(gFaults.failError[i]);
        return true;
    }
    if (op == fileFaults::Op::Write && gFaults.crashAt != 0 && gFaults.calls[i] == gFaults.crashAt) {
        fileFaults::simulateCrash();
        fail(kErrInvalidHandle);
        return true;
    }
    return false;
}

}  // namespace

constexpr int64_t kMapUnit = 1024;

class SysFile {
public:
    int fd = -1;
    bool dead = false;
    int64_t flushedSize = 0;
    std::vector<UndoEntry> undo;
    // Positioned writes through a shared mapping (fileMapWrites): the map
    // spans mapLength bytes, of which the first mappedEnd are known to be in
    // the file; writes that end there are copied in without a system call.
    char* map = nullptr;
    int64_t mapLength = 0;
    int64_t mappedEnd = 0;
    bool mapWrites = false;
    bool mapGrownPages = true;  // fileMapGrownPages
    // Units of kMapUnit bytes written since the map was made (one bit each).
    std::vector<uint64_t> written;
    uint64_t mapNumber = 0;  // of the map now made (fileMappedBytes)
    std::string path;        // as opened, for the fault switches of tests
    uint64_t inode = 0;      // the file's identity, for the recorder of tests
    // Written through this handle since its last flush (fileWrittenSinceFlush).
    bool unflushed = false;
};

namespace {

// The recorder's note of a call on an open file.
void noteCall(const SysFile* f, fileRecorder::Call::Kind kind, int64_t offset = 0, const void* bytes = nullptr,
              uint32_t count = 0) {
    if (!fileRecorder::recording()) return;
    fileRecorder::Call call;
    call.kind = kind;
    call.file = f->inode;
    call.path = f->path;
    call.offset = offset;
    if (bytes != nullptr) call.bytes.assign(static_cast<const char*>(bytes), count);
    fileRecorder::note(std::move(call));
}

bool followed(const SysFile* f) {
    const std::string& end = gFaults.pathEnd;
    return end.empty() || (f != nullptr && f->path.size() >= end.size() &&
                           f->path.compare(f->path.size() - end.size(), end.size(), end) == 0);
}

}  // namespace

uint32_t lastError() { return tLastError; }

void setLastError(uint32_t code) {
    tLastError = code;
    tLastErrno = 0;
}

std::string lastErrorText() {
    if (tLastErrno != 0) return utf8ToAnsi(std::strerror(tLastErrno));
    return errorText(tLastError);
}

std::string errorText(uint32_t code) {
    switch (code) {
        case kErrNone: return "The operation completed successfully.";
        case kErrFileNotFound: return "The system cannot find the file specified.";
        case kErrPathNotFound: return "The system cannot find the path specified.";
        case kErrAccessDenied: return "Access is denied.";
        case kErrInvalidHandle: return "The handle is invalid.";
        case kErrNotEnoughMemory: return "Not enough memory is available.";
        case kErrSharingViolation:
            return "The process cannot access the file because it is being used by another process.";
        case kErrFileExists: return "The file exists.";
        case kErrDiskFull: return "There is not enough space on the disk.";
        case kErrWriteFault: return "The system cannot write to the specified device.";
        case kErrReadFault: return "The system cannot read from the specified device.";
        case kErrLockViolation:
            return "The process cannot access the file because another process has locked a portion of the file.";
        case kErrHandleEof: return "Reached the end of the file.";
        case kErrInvalidParameter: return "The parameter is incorrect.";
        case kErrNegativeSeek:
            return "An attempt was made to move the file pointer before the beginning of the file.";
        case kErrFilenameTooLong: return "The filename or extension is too long.";
        case kErrOther: return "The request could not be performed because of an I/O device error.";
        case kErrNotAFile: return "The file cannot be accessed by the system.";
        default: return "Error " + std::to_string(code) + ".";
    }
}

namespace {

// Keeps what a write is about to overwrite, for simulateCrash().
void remember(FileHandle f, int64_t at, uint32_t count) {
    UndoEntry e{at, std::vector<char>(count)};
    ssize_t n = ::pread(f->fd, e.oldBytes.data(), count, at);
    e.oldBytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    f->undo.push_back(std::move(e));
}

void unmapFile(FileHandle f) {
    if (f->map != nullptr) ::munmap(f->map, static_cast<size_t>(f->mapLength));
    f->map = nullptr;
    f->mapLength = 0;
    f->mappedEnd = 0;
    f->mapWrites = false;
    f->written.clear();
}

// The map's marks of units written, one bit each, sized to the map when
// first wanted.
std::vector<uint64_t>& writtenMarks(FileHandle f) {
    if (f->written.empty()) f->written.assign(static_cast<size_t>((f->mapLength / kMapUnit + 64) / 64), 0);
    return f->written;
}

// Whether every unit of [offset, offset + count) was written since the map
// was made, marking none.
bool writtenAlready(FileHandle f, int64_t offset, uint32_t count) {
    if (f->written.empty()) return false;
    const int64_t first = offset / kMapUnit, last = (offset + count - 1) / kMapUnit;
    for (int64_t u = first; u <= last; ++u)
        if ((f->written[size_t(u / 64)] & uint64_t(1) << (u % 64)) == 0) return false;
    return true;
}

// Whether every unit of [offset, offset + count) was written since the map
// was made; marks them.  A place written once between flushes goes by a
// call: the first write into a page of a map costs a fault, dearer than
// the call.  A place written again goes through the map, where that fault
// is paid once for all the writes that follow.
bool writtenBefore(FileHandle f, int64_t offset, uint32_t count) {
    if (writtenAlready(f, offset, count)) return true;
    std::vector<uint64_t>& marks = writtenMarks(f);
    for (int64_t u = offset / kMapUnit; u <= (offset + count - 1) / kMapUnit; ++u)
        marks[size_t(u / 64)] |= uint64_t(1) << (u % 64);
    return false;
}

// The pages a write just grew the file by, made present in the map
// writable in one call and marked written: the engine grows its files ahead
// of the writes that fill them, and a fault on each of those pages later
// costs more than the call.  The pages are dirty already (the write put
// them there), so nothing more goes to the disk.  Without the call (older
// systems) the marks stay off and the first write of each place goes by a
// call as before.
void prefaultGrown(FileHandle f, int64_t offset, int64_t end) {
    const int64_t page = ::sysconf(_SC_PAGESIZE);
    const int64_t from = offset / page * page;
    const int64_t to = std::min((end + page - 1) / page * page, f->mapLength);
    if (f->map == nullptr || to <= from) return;
#ifdef MADV_POPULATE_WRITE
    if (::madvise(f->map + from, static_cast<size_t>(to - from), MADV_POPULATE_WRITE) != 0) return;
    std::vector<uint64_t>& marks = writtenMarks(f);
    for (int64_t u = from / kMapUnit; u < to / kMapUnit; ++u) marks[size_t(u / 64)] |= uint64_t(1) << (u % 64);
#endif
}

std::atomic<uint64_t> gMapsMade{0};

// Maps the file with room to grow: twice what it holds, 1 MB at least.
// The pages past its end are never touched until it reaches them.
bool mapFile(FileHandle f, int64_t end) {
    const int64_t page = ::sysconf(_SC_PAGESIZE);
    int64_t length = std::max<int64_t>(int64_t(1) << 26, end * 4);
    length = (length + page - 1) / page * page;
    void* m = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE, MAP_SHARED, f->fd, 0);
    if (m == MAP_FAILED) return failErrno();
    unmapFile(f);
    f->map = static_cast<char*>(m);
    f->mapLength = length;
    f->mappedEnd = end;
    f->mapWrites = true;
    f->written.clear();
    f->mapNumber = ++gMapsMade;
    return true;
}

bool usable(FileHandle f) {
    if (f == nullptr || f->dead || f->fd < 0) return fail(kErrInvalidHandle);
    return true;
}

FileHandle openWith(std::string_view path, unsigned access, unsigned share, int createFlags) {
    std::string native(path);
    int flags = O_CLOEXEC | createFlags;
    // A file opened for no access still needs a descriptor to hold the lock.
    if ((access & kAccessReadWrite) == kAccessReadWrite || ((access & kAccessWrite) && !(access & kAccessRead)))
        flags |= (access & kAccessRead) ? O_RDWR : O_WRONLY;
    else
        flags |= O_RDONLY;
    if ((createFlags & O_TRUNC) && (flags & O_ACCMODE) == O_RDONLY) flags = (flags & ~O_ACCMODE) | O_RDWR;
    struct stat before {};
    const bool made = fileRecorder::recording() && (createFlags & O_CREAT) && ::lstat(native.c_str(), &before) != 0;
    // Never waits for the other end of a pipe: the type is checked below.
    int fd = ::open(native.c_str(), flags | O_NONBLOCK, 0644);
    if (fd < 0) {
        // Windows tells a missing folder from a missing file.
        if (errno == ENOENT) {
            std::string dir = native;
            auto slash = dir.find_last_of('/');
            struct stat st {};
            if (slash != std::string::npos && slash > 0 && ::stat(dir.substr(0, slash).c_str(), &st) != 0) {
                fail(kErrPathNotFound, ENOENT);
                return nullptr;
            }
        }
        failErrno();
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail(kErrAccessDenied, EISDIR);
        return nullptr;
    }
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        fail(kErrNotAFile);
        return nullptr;
    }
    // flock() locks belong to the open file description, so two opens in one
    // process exclude each other just as two processes do.
    int lockMode = (share & kShareRead) ? LOCK_SH : LOCK_EX;
    if (::flock(fd, lockMode | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        fail(e == EWOULDBLOCK ? kErrSharingViolation : fromErrno(e), e);
        return nullptr;
    }
    // The handle owns the object until fileClose takes it back.
    auto f = std::make_unique<SysFile>();
    f->fd = fd;
    f->flushedSize = st.st_size;
    f->path = native;
    f->inode = st.st_ino;
    f->unflushed = (createFlags & O_CREAT) != 0;  // a new file, or one cut to nothing
    if (made) fileRecorder::note({fileRecorder::Call::Kind::Create, f->inode, native, {}, 0, {}});
    gOpenFiles.insert(f.get());
    tLastError = 0;
    return f.release();
}

}  // namespace

FileHandle fileOpenExisting(std::string_view path, unsigned access, unsigned share) {
    return openWith(path, access, share, 0);
}

FileHandle fileCreateNew(std::string_view path, unsigned access, unsigned share) {
    return openWith(path, access, share, O_CREAT | O_EXCL);
}

FileHandle fileCreateAlways(std::string_view path, unsigned access, unsigned share) {
    // Truncate only once the lock is held, so a file in use is never cut.
    FileHandle f = openWith(path, access | kAccessWrite, share, O_CREAT);
    if (f == nullptr) return nullptr;
    if (::ftruncate(f->fd, 0) != 0) {
        failErrno();
        ::close(f->fd);
        gOpenFiles.erase(f);
        std::unique_ptr<SysFile> gone(f);
        return nullptr;
    }
    f->flushedSize = 0;
    noteCall(f, fileRecorder::Call::Kind::SetEnd);
    return f;
}

FileHandle fileCreatePlain(std::string_view path, unsigned access) {
    FileHandle f = openWith(path, access | kAccessWrite, kShareNone, O_CREAT | O_NOFOLLOW);
    if (f == nullptr) return nullptr;
    struct stat st {};
    if (::fstat(f->fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(f->fd, 0) != 0) {
        if (S_ISREG(st.st_mode)) failErrno();
        else fail(kErrNotAFile);
        const uint32_t error = tLastError;
        static_cast<void>(fileClose(f));  // the refusal above is the news
        tLastError = error;
        return nullptr;
    }
    f->flushedSize = 0;
    noteCall(f, fileRecorder::Call::Kind::SetEnd);
    return f;
}

FileKind fileKind(std::string_view path) {
    struct stat st {};
    if (::lstat(std::string(path).c_str(), &st) != 0) return FileKind::Missing;
    if (S_ISLNK(st.st_mode)) return FileKind::Link;
    return S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
}

namespace {

// Moves count bytes by repeated calls of move(done) (bytes so far in, bytes
// moved out, 0 at the end of the file, -1 on failure).
template <typename Move>
bool transfer(uint32_t count, uint32_t* moved, Move move) {
    uint32_t total = 0;
    while (total < count) {
        ssize_t n = move(total);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (moved) *moved = total;
            return failErrno();
        }
        if (n == 0) break;
        total += static_cast<uint32_t>(n);
    }
    if (moved) *moved = total;
    tLastError = 0;
    return true;
}

}  // namespace

bool fileWrite(FileHandle f, const void* buffer, uint32_t count, uint32_t* written) {
    if (written) *written = 0;
    if (!usable(f)) return false;
    if (injectedFault(fileFaults::Op::Write, f)) return false;
    off_t at = ::lseek(f->fd, 0, SEEK_CUR);
    f->unflushed = true;
    if (gFaults.recording && at >= 0) remember(f, at, count);
    auto* p = static_cast<const char*>(buffer);
    uint32_t moved = 0;
    const bool ok = transfer(count, &moved, [&](uint32_t done) { return ::write(f->fd, p + done, count - done); });
    if (written) *written = moved;
    if (moved > 0) noteCall(f, fileRecorder::Call::Kind::Write, at, p, moved);
    return ok;
}

namespace {

// A test's short read: the count of bytes this read brings.
uint32_t injectedCount(const SysFile* f, uint32_t count) {
    if (!followed(f) || gFaults.shortAt == 0 || gFaults.calls[int(fileFaults::Op::Read)] != gFaults.shortAt)
        return count;
    return count / 2;
}

}  // namespace

bool fileRead(FileHandle f, void* buffer, uint32_t count, uint32_t* got) {
    if (got) *got = 0;
    if (!usable(f)) return false;
    if (injectedFault(fileFaults::Op::Read, f)) return false;
    count = injectedCount(f, count);
    auto* p = static_cast<char*>(buffer);
    return transfer(count, got, [&](uint32_t done) { return ::read(f->fd, p + done, count - done); });
}

bool fileReadAt(FileHandle f, int64_t offset, void* buffer, uint32_t count, uint32_t* got) {
    if (got) *got = 0;
    if (!usable(f)) return false;
    if (offset < 0) return fail(kErrNegativeSeek, EINVAL);
    if (injectedFault(fileFaults::Op::Read, f)) return false;
    count = injectedCount(f, count);
    auto* p = static_cast<char*>(buffer);
    return transfer(count, got, [&](uint32_t done) { return ::pread(f->fd, p + done, count - done, offset + done); });
}

namespace {

// A positioned write of count bytes: those at `bytes`, or, when that is
// null, those `fill` makes from `source`, put straight into the mapping when
// the write goes there.
bool writeAt(FileHandle f, int64_t offset, uint32_t count, uint32_t* written, const void* bytes, FillBytes fill,
             const void* source) {
    if (written) *written = 0;
    if (!usable(f)) return false;
    if (offset < 0) return fail(kErrNegativeSeek, EINVAL);
    if (injectedFault(fileFaults::Op::Write, f)) return false;
    f->unflushed = true;
    if (gFaults.recording || fileRecorder::recording()) {
        if (gFaults.recording) remember(f, offset, count);
    } else if (f->mapWrites && count <= kMapUnit && offset + count <= f->mappedEnd) {
        // A longer write goes by a call, which moves its pages for less than
        // the first touches of them in the map would cost.
        // A flush gave the map up; it comes back with the next write.
        if (f->map == nullptr && !mapFile(f, f->mappedEnd)) unmapFile(f);
        if (f->map != nullptr && writtenBefore(f, offset, count)) {
            if (bytes != nullptr)
                std::memcpy(f->map + offset, bytes, count);
            else
                fill(source, f->map + offset);
            if (written) *written = count;
            tLastError = 0;
            return true;
        }
    }
    constexpr uint32_t kNear = 4096;
    char local[kNear];
    std::vector<char> far;
    if (bytes == nullptr) {
        char* to = local;
        if (count > kNear) {
            far.resize(count);
            to = far.data();
        }
        fill(source, to);
        bytes = to;
    }
    auto* p = static_cast<const char*>(bytes);
    uint32_t moved = 0;
    bool ok = transfer(count, &moved,
                       [&](uint32_t done) { return ::pwrite(f->fd, p + done, count - done, offset + done); });
    if (written) *written = moved;
    if (moved > 0) noteCall(f, fileRecorder::Call::Kind::Write, offset, p, moved);
    // The file now holds what was written; past the map, the map grows (or
    // writes go back to calls when it cannot).
    if (ok && f->mapWrites && offset + moved > f->mappedEnd) {
        if (offset + moved <= f->mapLength) {
            f->mappedEnd = offset + moved;
        } else {
            const uint32_t error = tLastError;
            if (!mapFile(f, offset + moved)) unmapFile(f);
            tLastError = error;
        }
        if (f->mapGrownPages) prefaultGrown(f, offset, offset + moved);
    }
    return ok;
}

}  // namespace

bool fileWriteAt(FileHandle f, int64_t offset, const void* buffer, uint32_t count, uint32_t* written) {
    return writeAt(f, offset, count, written, buffer, nullptr, nullptr);
}

bool fileWriteFilled(FileHandle f, int64_t offset, uint32_t count, FillBytes fill, const void* source,
                     uint32_t* written) {
    return writeAt(f, offset, count, written, nullptr, fill, source);
}

bool fileMapWrites(FileHandle f, WriteWay way) {
    if (!usable(f)) return false;
    if (way == kCallWrites) {
        unmapFile(f);
        tLastError = 0;
        return true;
    }
    if (f->mapWrites) return true;
    // Only where an overwrite stays in the blocks the file has: a write into
    // a mapping cannot report a full disk, so it must never need new space.
    struct statfs fs {};
    if (::fstatfs(f->fd, &fs) != 0) return failErrno();
    constexpr long kExt = 0xEF53, kXfs = 0x58465342, kTmpfs = 0x01021994;
    if (fs.f_type != kExt && fs.f_type != kXfs && fs.f_type != kTmpfs) return fail(kErrInvalidParameter);
    const int flags = ::fcntl(f->fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) != O_RDWR) return fail(kErrAccessDenied);
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return failErrno();
    if (!mapFile(f, st.st_size)) return false;
    tLastError = 0;
    return true;
}

const char* fileMappedBytes(FileHandle f, int64_t offset, uint32_t count, uint64_t* mapping) {
    if (f == nullptr || !f->mapWrites || f->dead || offset < 0 || offset + count > f->mappedEnd) return nullptr;
    // Reads a test counts or fails are calls.
    if (gFaults.readsCounted && followed(f)) return nullptr;
    // A flush gave the map up; reading brings it back as writing does.
    if (f->map == nullptr && !mapFile(f, f->mappedEnd)) {
        unmapFile(f);
        return nullptr;
    }
    if (mapping != nullptr) *mapping = f->mapNumber;
    return f->map + offset;
}

void fileMapGrownPages(FileHandle f, bool present) {
    if (f != nullptr) f->mapGrownPages = present;
}

uint64_t fileMapping(FileHandle f) { return f != nullptr && f->map != nullptr && !f->dead ? f->mapNumber : 0; }

char* fileMappedWrite(FileHandle f, int64_t offset, uint32_t count, uint64_t* mapping) {
    // Fault injection and crash recording see every write by the full path.
    if (gFaults.recording || gFaults.crashAt != 0 || gFaults.failAt[int(fileFaults::Op::Write)] != 0 ||
        fileRecorder::recording())
        return nullptr;
    if (f == nullptr || f->map == nullptr || f->dead || offset < 0 || count == 0 || offset + count > f->mappedEnd)
        return nullptr;
    if (!writtenAlready(f, offset, count)) return nullptr;
    if (followed(f)) ++gFaults.calls[int(fileFaults::Op::Write)];
    f->unflushed = true;
    *mapping = f->mapNumber;
    tLastError = 0;
    return f->map + offset;
}

int64_t fileSeek(FileHandle f, int64_t offset, SeekOrigin origin) {
    if (!usable(f)) return -1;
    int whence = origin == kSeekBegin ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(f->fd, offset, whence);
    if (r < 0) {
        if (errno == EINVAL) fail(kErrNegativeSeek, EINVAL);
        else failErrno();
        return -1;
    }
    tLastError = 0;
    return r;
}

int64_t fileTell(FileHandle f) { return fileSeek(f, 0, kSeekCurrent); }

int64_t fileSize(FileHandle f) {
    if (!usable(f)) return -1;
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) {
        failErrno();
        return -1;
    }
    tLastError = 0;
    return st.st_size;
}

bool fileSetEnd(FileHandle f) {
    if (!usable(f)) return false;
    if (injectedFault(fileFaults::Op::SetEnd, f)) return false;
    off_t at = ::lseek(f->fd, 0, SEEK_CUR);
    f->unflushed = true;
    if (at < 0 || ::ftruncate(f->fd, at) != 0) return failErrno();
    if (f->mappedEnd > at) f->mappedEnd = at;
    noteCall(f, fileRecorder::Call::Kind::SetEnd, at);
    tLastError = 0;
    return true;
}

namespace {

// A flush in three steps, so that the system call alone may run on another
// thread: the test switches and the map on the caller's thread before it,
// the record of it after it.  start says whether the call is to be made
// (false: done already, *result says how it went).
bool flushStart(FileHandle f, bool* result) {
    *result = false;
    if (!usable(f)) return false;
    if (injectedFault(fileFaults::Op::Flush, f)) return false;
    if (fileFaults::flushSkipped(f->path)) return tLastError = 0, *result = true, false;
    // What is written from here on (by work beside the flush) is not in it;
    // a flush that fails leaves everything to be pushed again.
    f->unflushed = false;
    // Pages written through a map are fenced off one by one as they go to
    // the disk; without the map they simply go, and one unmapping is cheaper.
    if (f->map != nullptr) {
        ::munmap(f->map, static_cast<size_t>(f->mapLength));
        f->map = nullptr;
        f->mapLength = 0;
        f->written.clear();
    }
    return true;
}

// After the system call, which returned error (0: none).
bool flushEnd(FileHandle f, int error) {
    if (error != 0) {
        f->unflushed = true;
        errno = error;
        return failErrno();
    }
    noteCall(f, fileRecorder::Call::Kind::Flush);
    f->undo.clear();
    // Only a crash simulation needs the size the disk now holds.
    struct stat st {};
    if (gFaults.recording && ::fstat(f->fd, &st) == 0) f->flushedSize = st.st_size;
    tLastError = 0;
    return true;
}

bool flushWith(FileHandle f, int (*sync)(int)) {
    bool result = false;
    if (!flushStart(f, &result)) return result;
    return flushEnd(f, sync(f->fd) != 0 ? errno : 0);
}

}  // namespace

// A handle that cannot flush says yes, so that its flush reports why.
bool fileWrittenSinceFlush(FileHandle f) { return f == nullptr || f->dead || f->unflushed; }

bool fileFlush(FileHandle f) { return flushWith(f, ::fsync); }

bool fileFlushData(FileHandle f) { return flushWith(f, ::fdatasync); }

bool fileFlushDataWhile(FileHandle f, const std::function<void()>& work) {
    bool result = false;
    if (!flushStart(f, &result)) {
        // The work's calls leave the flush's failure as it was.
        const uint32_t error = tLastError;
        const int number = tLastErrno;
        work();
        tLastError = error;
        tLastErrno = number;
        return result;
    }
    // The disk's wait for the one overlaps the other; the errors stay each
    // on its own thread.
    int error = 0;
    const auto flush = [fd = f->fd, &error] { error = ::fdatasync(fd) != 0 ? errno : 0; };
    std::thread flusher;
    try {
        flusher = std::thread(flush);
    } catch (const std::system_error&) {
        flush();  // no thread to be had: the two in turn
    }
    work();
    if (flusher.joinable()) flusher.join();
    return flushEnd(f, error);
}

namespace {

bool rangeLock(FileHandle f, short type, int64_t offset, int64_t length) {
    if (!usable(f)) return false;
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    for (;;) {
        if (::fcntl(f->fd, F_OFD_SETLK, &lock) == 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return fail(kErrLockViolation, errno);
        return failErrno();
    }
    tLastError = 0;
    return true;
}

}  // namespace

bool fileLockRange(FileHandle f, int64_t offset, int64_t length, LockKind kind) {
    return rangeLock(f, kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK, offset, length);
}

bool fileUnlockRange(FileHandle f, int64_t offset, int64_t length) { return rangeLock(f, F_UNLCK, offset, length); }

bool fileRangeHeld(FileHandle f, int64_t offset, int64_t length) {
    if (!usable(f)) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    if (::fcntl(f->fd, F_OFD_GETLK, &lock) != 0) return failErrno();
    tLastError = 0;
    return lock.l_type != F_UNLCK;
}

template <class Bytes>
ReadWhole readWholeInto(std::string_view path, Bytes& bytes, int64_t maxBytes, unsigned share) {
    bytes.clear();
    OwnedFile file(fileOpenExisting(path, kAccessRead, share));
    if (!file) return ReadWhole::kCannotOpen;
    int64_t size = fileSize(file.get());
    if (size < 0) return ReadWhole::kCannotRead;
    if (size > maxBytes || size > int64_t(UINT32_MAX)) return ReadWhole::kTooLarge;
    bytes.resize(static_cast<size_t>(size));
    uint32_t got = 0;
    if (size > 0 && !(fileReadAt(file.get(), 0, bytes.data(), static_cast<uint32_t>(size), &got) && got == size)) {
        if (tLastError == 0) setLastError(kErrHandleEof);  // shorter than its size said
        bytes.clear();
        return ReadWhole::kCannotRead;
    }
    return ReadWhole::kOk;
}

ReadWhole readWholeFile(std::string_view path, std::string& bytes, int64_t maxBytes, unsigned share) {
    return readWholeInto(path, bytes, maxBytes, share);
}

ReadWhole readWholeFile(std::string_view path, std::vector<uint8_t>& bytes, int64_t maxBytes, unsigned share) {
    return readWholeInto(path, bytes, maxBytes, share);
}

bool fileClose(FileHandle f) {
    if (f == nullptr) return fail(kErrInvalidHandle);
    // A close a test fails releases the file all the same.
    const uint32_t injected = injectedFault(fileFaults::Op::Close, f) ? tLastError : kErrNone;
    gOpenFiles.erase(f);
    unmapFile(f);
    int fd = f->fd;
    bool dead = f->dead;
    std::unique_ptr<SysFile>{f}.reset();
    if (dead || fd < 0) {
        tLastError = 0;
        return true;  // a crashed handle is already gone
    }
    if (::close(fd) != 0) return failErrno();
    if (injected != kErrNone) return fail(injected);
    tLastError = 0;
    return true;
}

bool fileDelete(std::string_view path) {
    std::string native(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(kErrAccessDenied, EISDIR);
    if (::unlink(native.c_str()) != 0) return failErrno();
    fileRecorder::note({fileRecorder::Call::Kind::Delete, 0, native, {}, 0, {}});
    tLastError = 0;
    return true;
}

bool fileRename(std::string_view from, std::string_view to) {
    if (::rename(std::string(from).c_str(), std::string(to).c_str()) != 0) return failErrno();
    fileRecorder::note({fileRecorder::Call::Kind::Rename, 0, std::string(from), std::string(to), 0, {}});
    tLastError = 0;
    return true;
}

bool fileExists(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool fileSamePath(std::string_view a, std::string_view b) {
    std::error_code ec;
    std::filesystem::path pa = std::filesystem::weakly_canonical(std::string(a), ec);
    if (ec) return a == b;
    std::filesystem::path pb = std::filesystem::weakly_canonical(std::string(b), ec);
    if (ec) return a == b;
    return pa == pb;
}

bool fileSameFile(std::string_view a, std::string_view b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(std::string(a), std::string(b), ec);
    return !ec && same;
}

namespace fileFaults {

void failNth(Op op, int n, uint32_t error) {
    int i = static_cast<int>(op);
    gFaults.failAt[i] = n == 0 ? 0 : gFaults.calls[i] + n;
    gFaults.failOnward[i] = false;
    gFaults.failError[i] = error;
    if (op == Op::Read) gFaults.readsCounted = true;
}

void failFrom(Op op, int n, uint32_t error) {
    failNth(op, n, error);
    gFaults.failOnward[static_cast<int>(op)] = n != 0;
}

void shortenNthRead(int n) {
    gFaults.shortAt = n == 0 ? 0 : gFaults.calls[int(Op::Read)] + n;
    gFaults.readsCounted = true;
}

void countReads() { gFaults.readsCounted = true; }

void onlyFile(std::string_view pathEnd) { gFaults.pathEnd = std::string(pathEnd); }

int callCount(Op op) { return gFaults.calls[static_cast<int>(op)]; }

void reset() {
    gFaults = FaultState{};
    for (SysFile* f : gOpenFiles) f->undo.clear();
}

void recordUnflushed(bool on) {
    gFaults.recording = on;
    // What is in the files when recording starts counts as flushed.
    for (SysFile* f : gOpenFiles) {
        f->undo.clear();
        struct stat st {};
        if (on && ::fstat(f->fd, &st) == 0) f->flushedSize = st.st_size;
    }
}

void skipFlushes(std::string_view pathEnd) { gFaults.skippedFlushes = std::string(pathEnd); }

bool flushSkipped(std::string_view nativePath) {
    const std::string& end = gFaults.skippedFlushes;
    if (end.empty()) return false;
    const bool folder = fileKind(nativePath) == FileKind::Other;
    return folder || (nativePath.size() >= end.size() && nativePath.substr(nativePath.size() - end.size()) == end);
}

void crashAtWrite(int n) {
    gFaults.crashAt = n == 0 ? 0 : gFaults.calls[static_cast<int>(Op::Write)] + n;
    if (n != 0) recordUnflushed(true);
}

void simulateCrash() {
    for (SysFile* f : gOpenFiles) {
        if (f->dead || f->fd < 0) continue;
        // Best effort, as a real crash would be: what cannot be undone stays.
        for (auto it = f->undo.rbegin(); it != f->undo.rend(); ++it) {
            if (it->oldBytes.empty()) continue;
            if (::pwrite(f->fd, it->oldBytes.data(), it->oldBytes.size(), it->offset) < 0) continue;
        }
        if (::ftruncate(f->fd, f->flushedSize) != 0) tLastErrno = errno;
        unmapFile(f);
        f->undo.clear();
        ::close(f->fd);
        f->fd = -1;
        f->dead = true;
    }
}

}  // namespace fileFaults

}  // namespace qwsys

std::string QWfileNameOf(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
