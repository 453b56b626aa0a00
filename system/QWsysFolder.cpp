#include "system/QWsysFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "system/QWsysFile.h"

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
    if (error == EEXIST && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        setLastError(kErrNone);
        return true;
    }
    setLastError(folderError(error));
    return false;
}

}  // namespace qwsys
