#include "bank/QWblockFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace qwsys;

QWblockFile::QWblockFile() : knownEnd_(INT32_MAX) {}

QWblockFile::~QWblockFile() {
    // Nobody is left to hear of a failure; callers that care close first.
    if (handle_ != nullptr) static_cast<void>(close());
}

bool QWblockFile::exists(std::string_view path) {
    FileHandle h = fileOpenExisting(path, kAccessNone, kShareNone);
    if (h != nullptr) {
        fileClose(h);
        return true;
    }
    return lastError() == kErrSharingViolation;
}

bool QWblockFile::remove(std::string_view path) {
    return fileDelete(path);
}

QWblockStatus QWblockFile::attach(FileHandle handle) {
    if (handle_ != nullptr || handle == nullptr) return settle(kBlockRefused);
    access_ = Access::ReadWrite;
    handle_ = handle;
    // Positioned calls leave the system's position alone: it is read once.
    position_ = std::max<int64_t>(fileTell(handle), 0);
    size_ = -1;
    return settle(kBlockOk);
}

QWblockStatus QWblockFile::open(std::string_view path, Access access) {
    if (handle_ != nullptr) return settle(kBlockRefused);
    access_ = access;
    handle_ = access == Access::ReadShared ? fileOpenExisting(path, kAccessRead, kShareRead)
                                           : fileOpenExisting(path, kAccessReadWrite, kShareNone);
    position_ = 0;
    size_ = -1;
    return handle_ != nullptr ? settle(kBlockOk) : failSystem();
}

QWblockStatus QWblockFile::create(std::string_view path, const char*, const char*) {
    if (handle_ != nullptr) return settle(kBlockRefused);
    access_ = Access::ReadWrite;
    handle_ = fileCreateNew(path, kAccessReadWrite, kShareNone);
    position_ = 0;
    size_ = 0;
    return handle_ != nullptr ? settle(kBlockOk) : failSystem(kBlockCreateFailed);
}

QWblockStatus QWblockFile::failSystem(QWblockStatus s) {
    systemError_ = lastError();
    return status_ = s;
}

QWblockStatus QWblockFile::close() {
    clearStatus();
    if (handle_ == nullptr) return kBlockOk;
    if (writeBack() != kBlockOk) return status_;
    // The system releases the handle even when closing reports a failure, so
    // it is never kept.
    FileHandle h = handle_;
    handle_ = nullptr;
    buffer_.clear();
    cacheLength_ = 0;
    capacity_ = 0;
    bufferValid_ = 0;
    if (!fileClose(h)) return failSystem();
    return kBlockOk;
}

// The size is asked of the system once and then kept: the file is held
// exclusively (or shared with readers only), so only this object changes it.
int32_t QWblockFile::size() {
    if (size_ < 0) {
        if (handle_ == nullptr) return 0;
        size_ = fileSize(handle_);
        if (size_ < 0) {
            size_ = -1;
            return 0;
        }
    }
    return static_cast<int32_t>(std::min<int64_t>(size_, INT32_MAX));
}

int32_t QWblockFile::tell() {
    if (handle_ == nullptr) {
        setLastError(kErrInvalidHandle);
        static_cast<void>(failSystem());  // tell answers -1 and leaves the status
        return -1;
    }
    clearStatus();
    return static_cast<int32_t>(std::min<int64_t>(position_, INT32_MAX));
}

QWblockStatus QWblockFile::seek(int32_t offset) {
    clearStatus();
    if (offset == -1) return kBlockOk;
    if (handle_ == nullptr) {
        setLastError(kErrInvalidHandle);
        return failSystem();
    }
    if (offset < 0) {
        setLastError(kErrNegativeSeek);
        return failSystem();
    }
    position_ = offset;
    return kBlockOk;
}

// Where an access at offset begins (-1: the current position); -1 with the
// status set when the offset cannot be used.
int64_t QWblockFile::startOf(int32_t offset) {
    if (offset == -1) offset = static_cast<int32_t>(std::min<int64_t>(position_, INT32_MAX));
    if (seek(offset) != kBlockOk) return -1;
    return position_;
}

void QWblockFile::wrote(int64_t at, uint32_t count) {
    position_ = at + count;
    if (size_ >= 0 && position_ > size_) size_ = position_;
}

// --- Direct access -------------------------------------------------------------

QWblockStatus QWblockFile::readDirect(int32_t offset, int32_t count, void* buffer) {
    if (count < 0) {
        setLastError(kErrInvalidParameter);
        return failSystem();
    }
    if (dropCacheOver(offset, count) != kBlockOk) return status_;
    const int64_t at = startOf(offset);
    if (at < 0) return status_;
    uint32_t got = 0;
    if (!fileReadAt(handle_, at, buffer, static_cast<uint32_t>(count), &got)) return failSystem();
    position_ = at + got;
    return settle(kBlockOk);
}

QWblockStatus QWblockFile::writeDirect(int32_t offset, int32_t count, const void* buffer) {
    if (count < 0) {
        setLastError(kErrInvalidParameter);
        return failSystem();
    }
    if (dropCacheOver(offset, count) != kBlockOk) return status_;
    const int64_t at = startOf(offset);
    if (at < 0) return status_;
    uint32_t written = 0;
    if (!fileWriteAt(handle_, at, buffer, static_cast<uint32_t>(count), &written) ||
        written != static_cast<uint32_t>(count)) {
        // What reached the file is not known: the size is asked again.
        size_ = -1;
        position_ = at + written;
        return failSystem();
    }
    wrote(at, written);
    clearStatus();
    if (position_ > knownEnd_) {
        // The file grew: a flush that fails means the write may not last.
        if (!fileFlushData(handle_)) return failSystem();
        if (knownEnd_ != 0) knownEnd_ = size();
    }
    return status_;
}

QWblockStatus QWblockFile::flush() {
    if (writeBack() != kBlockOk) return status_;
    clearStatus();
    // The bytes and the size reach the disk; the file's times need not.
    if (!fileFlushData(handle_)) return failSystem();
    return kBlockOk;
}

// --- The cache window -------------------------------------------------------------

QWblockStatus QWblockFile::setCacheWindow(int32_t start, int32_t length, int32_t capacity) {
    if (start < 0 || length < 0 || capacity < 0) return settle(kBlockRefused);
    if (writeBack() != kBlockOk) return status_;
    cacheStart_ = start;
    cacheLength_ = capacity > 0 ? length : 0;
    capacity_ = cacheLength_ > 0 ? capacity : 0;
    buffer_.assign(static_cast<size_t>(capacity_), 0);
    bufferStart_ = 0;
    bufferValid_ = 0;
    dirty_ = 0;
    return settle(kBlockOk);
}

bool QWblockFile::inWindow(int32_t offset, int32_t count) const {
    return cacheLength_ > 0 && offset >= cacheStart_ && count <= capacity_ &&
           static_cast<int64_t>(offset) + count <= static_cast<int64_t>(cacheStart_) + cacheLength_;
}

QWblockStatus QWblockFile::writeBack() {
    if (dirty_ == 0) return kBlockOk;
    uint32_t written = 0;
    if (!fileWriteAt(handle_, bufferStart_, buffer_.data(), static_cast<uint32_t>(dirty_), &written) ||
        written != static_cast<uint32_t>(dirty_)) {
        size_ = -1;
        return failSystem();
    }
    if (size_ >= 0) size_ = std::max<int64_t>(size_, int64_t(bufferStart_) + written);
    dirty_ = 0;
    return settle(kBlockOk);
}

// A direct access over the buffered range first writes the buffer back and
// forgets it, so neither side sees stale bytes.  Offset -1 keeps its meaning.
QWblockStatus QWblockFile::dropCacheOver(int32_t offset, int32_t count) {
    if (bufferValid_ == 0) return kBlockOk;
    int64_t at = offset == -1 ? position_ : offset;
    if (at < 0) return kBlockOk;
    int64_t bufferEnd = static_cast<int64_t>(bufferStart_) + bufferValid_;
    if (at + count <= bufferStart_ || at >= bufferEnd) return kBlockOk;
    if (writeBack() != kBlockOk) return status_;
    bufferValid_ = 0;
    return kBlockOk;
}

// Writes the buffer back and loads it afresh from the file at offset.  A
// write re-bases with the file's bytes too, so what lies between written
// ranges is written back unchanged.
QWblockStatus QWblockFile::rebaseBuffer(int32_t offset) {
    if (writeBack() != kBlockOk) return status_;
    int64_t length = std::min<int64_t>(static_cast<int64_t>(cacheStart_) + cacheLength_ - offset, capacity_);
    bufferValid_ = 0;
    if (seek(offset) != kBlockOk) return status_;
    uint32_t got = 0;
    if (!fileReadAt(handle_, offset, buffer_.data(), static_cast<uint32_t>(length), &got)) return failSystem();
    bufferStart_ = offset;
    bufferValid_ = static_cast<int32_t>(got);
    return settle(kBlockOk);
}

QWblockStatus QWblockFile::cachedRead(int32_t offset, int32_t count, void* buffer) {
    int64_t end = static_cast<int64_t>(offset) + count;
    if (offset < bufferStart_ || end > static_cast<int64_t>(bufferStart_) + bufferValid_) {
        if (rebaseBuffer(offset) != kBlockOk) return status_;
    }
    // Short at the end of the file, like a direct read.
    int64_t available = static_cast<int64_t>(bufferStart_) + bufferValid_ - offset;
    size_t n = static_cast<size_t>(std::clamp<int64_t>(available, 0, count));
    if (n > 0) std::memcpy(buffer, buffer_.data() + (offset - bufferStart_), n);
    position_ = offset + static_cast<int64_t>(n);
    return settle(kBlockOk);
}

QWblockStatus QWblockFile::cachedWrite(int32_t offset, int32_t count, const void* buffer) {
    int64_t windowEnd = static_cast<int64_t>(cacheStart_) + cacheLength_;
    int64_t span = bufferValid_ > 0 || dirty_ > 0 ? std::min<int64_t>(windowEnd - bufferStart_, capacity_) : 0;
    int64_t end = static_cast<int64_t>(offset) + count;
    if (offset < bufferStart_ || end > bufferStart_ + span) {
        if (rebaseBuffer(offset) != kBlockOk) return status_;
    }
    int32_t at = offset - bufferStart_;
    if (at > bufferValid_) std::memset(buffer_.data() + bufferValid_, 0, static_cast<size_t>(at - bufferValid_));
    if (count > 0) std::memcpy(buffer_.data() + at, buffer, static_cast<size_t>(count));
    bufferValid_ = std::max(bufferValid_, at + count);
    dirty_ = std::max(dirty_, at + count);
    position_ = static_cast<int64_t>(offset) + count;
    return settle(kBlockOk);
}

QWblockStatus QWblockFile::read(int32_t offset, int32_t count, void* buffer) {
    if (offset == -1 && handle_ != nullptr) offset = static_cast<int32_t>(std::min<int64_t>(position_, INT32_MAX));
    if (count >= 0 && inWindow(offset, count)) return cachedRead(offset, count, buffer);
    return readDirect(offset, count, buffer);
}

QWblockStatus QWblockFile::write(int32_t offset, int32_t count, const void* buffer) {
    if (offset == -1 && handle_ != nullptr) offset = static_cast<int32_t>(std::min<int64_t>(position_, INT32_MAX));
    if (count >= 0 && inWindow(offset, count)) return cachedWrite(offset, count, buffer);
    return writeDirect(offset, count, buffer);
}
