/*
 * Makes folders and flushes their names through POSIX calls. Both functions answer with a bool and
 * leave the reason in the last error, which success resets to kErrNone. Failures of mkdir and open
 * share one errno mapping; a failed fsync counts as a write fault unless the disk is full.
 */
#include "system/QWsysFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "system/QWsysFile.h"
#include "system/QWsysRecorder.h"

namespace qwsys {

namespace {

uint32_t folderError(int e) {
    switch (e) {
        case EEXIST:
            return kErrFileExists;
        case ENOENT:
        case ENOTDIR:
            return kErrPathNotFound;
        case ENOSPC:
            return kErrDiskFull;
        default:
            return kErrAccessDenied;
    }
}

}  // namespace

bool directoryCreate(std::string_view path) {
    const std::string native(path);
    if (::mkdir(native.c_str(), 0777) == 0) {
        setLastError(kErrNone);
        return true;
    }
    const int error = errno;
    struct stat st {};
    // mkdir gives EEXIST for a plain file too, so only a stat that finds a folder turns it into
    // success.
    if (error == EEXIST && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        setLastError(kErrNone);
        return true;
    }
    setLastError(folderError(error));
    return false;
}

bool folderFlush(std::string_view filePath) {
    const std::string native(filePath);
    const size_t slash = native.find_last_of('/');
    // A bare name lies in the current folder; "/a" gives "/", and "/a/b" gives "/a".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    if (fileFaults::flushSkipped(folder)) return setLastError(kErrNone), true;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        setLastError(folderError(errno));
        return false;
    }
    const bool flushed = ::fsync(fd) == 0;
    // Kept before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!flushed) {
        setLastError(error == ENOSPC ? kErrDiskFull : kErrWriteFault);
        return false;
    }
    fileRecorder::note({fileRecorder::Call::Kind::FolderFlush, 0, folder, {}, 0, {}});
    setLastError(kErrNone);
    return true;
}

}  // namespace qwsys
