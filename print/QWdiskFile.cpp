#include "print/QWdiskFile.h"

#include "bank/QWbankMessages.h"
#include "system/QWsysFile.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"

namespace {

// Bytes gathered before they go to the file.
constexpr size_t kWriteBlock = 64 * 1024;

// The error of a call that failed, never "no error".
uint32_t lastFailure() {
    const uint32_t error = qwsys::lastError();
    // failed() reads a zero error_ as success, so a failure without a system error still needs a
    // nonzero code.
    return error != 0 ? error : qwsys::kErrWriteFault;
}

}  // namespace

void QWtellDiskFileNotWritten(const std::string& path, uint32_t error) {
    QWshowMessage(kMsgDiskFileNotWritten, {path, QWsystemReason(error)}, QWbuttons::Ok, QWicon::Stop);
}

std::unique_ptr<QWdiskFile> QWdiskFile::create(const std::string& path) {
    auto staged = std::make_unique<QWstagedFiles>();
    const std::string standIn = staged->stage(path);
    qwsys::FileHandle f = standIn.empty() ? nullptr : qwsys::fileOpenExisting(standIn, qwsys::kAccessWrite);
    if (f == nullptr) {
        QWtellDiskFileNotWritten(path, lastFailure());
        return nullptr;
    }
    return std::unique_ptr<QWdiskFile>(new QWdiskFile(f, path, std::move(staged)));
}

QWdiskFile::~QWdiskFile() {
    // a file not closed by close(): that call reports; the stand-in goes with staged_
    if (handle_ != nullptr) static_cast<void>(qwsys::fileClose(static_cast<qwsys::FileHandle>(handle_)));
}

void QWdiskFile::fail(uint32_t error) {
    if (error_ == 0) error_ = error;
    buffer_.clear();
}

void QWdiskFile::write(std::string_view bytes) {
    if (failed()) return;
    buffer_ += bytes;
    size_ += static_cast<int64_t>(bytes.size());
    // The whole buffer goes out at once: 65,000 bytes held plus 1,000 new pass 65,536, and all
    // 66,000 are written together.
    if (buffer_.size() >= kWriteBlock) flush();
}

void QWdiskFile::flush() {
    if (failed() || buffer_.empty() || handle_ == nullptr) return;
    uint32_t written = 0;
    const auto count = static_cast<uint32_t>(buffer_.size());
    // A short write is a failure too, told as a full disk when the system gives no error.
    if (!qwsys::fileWrite(static_cast<qwsys::FileHandle>(handle_), buffer_.data(), count, &written) ||
        written != count) {
        const uint32_t error = qwsys::lastError();
        fail(error != 0 ? error : qwsys::kErrDiskFull);
        return;
    }
    buffer_.clear();
}

bool QWdiskFile::close() {
    flush();
    if (handle_ != nullptr) {
        auto* f = static_cast<qwsys::FileHandle>(handle_);
        // Cleared first, so a second close() neither closes the handle again nor repeats the
        // message.
        handle_ = nullptr;
        // The bytes on the disk before the file takes its place.
        if (!failed() && !qwsys::fileFlushData(f)) fail(lastFailure());
        if (!qwsys::fileClose(f)) fail(lastFailure());
        if (!failed() && !staged_->putInPlace()) fail(staged_->failedError());
        if (failed()) {
            staged_->abandon();
            QWtellDiskFileNotWritten(path_, error_);
        }
    }
    return !failed();
}
