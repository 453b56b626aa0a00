#include "print/QWdiskFile.h"

#include "system/QWsysFile.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"

namespace {

// Bytes gathered before they go to the file.
constexpr size_t kWriteBlock = 64 * 1024;

}  // namespace

std::unique_ptr<QWdiskFile> QWdiskFile::create(const std::string& path) {
    qwsys::FileHandle f = qwsys::fileCreateAlways(path, qwsys::kAccessWrite);
    if (f == nullptr) {
        QWshowMessage(kMsgFileCreateFailed, {std::to_string(qwsys::lastError())}, QWbuttons::Ok, QWicon::Stop);
        return nullptr;
    }
    return std::unique_ptr<QWdiskFile>(new QWdiskFile(f));
}

QWdiskFile::~QWdiskFile() {
    // a file not closed by close(): that call reports
    if (handle_ != nullptr) static_cast<void>(qwsys::fileClose(static_cast<qwsys::FileHandle>(handle_)));
}

void QWdiskFile::fail(uint32_t error) {
    if (failed_) return;
    failed_ = true;
    buffer_.clear();
    QWshowMessage(kMsgFileCreateFailed, {std::to_string(error)}, QWbuttons::Ok, QWicon::Stop);
}

void QWdiskFile::write(std::string_view bytes) {
    if (failed_) return;
    buffer_ += bytes;
    size_ += static_cast<int64_t>(bytes.size());
    if (buffer_.size() >= kWriteBlock) flush();
}

void QWdiskFile::flush() {
    if (failed_ || buffer_.empty() || handle_ == nullptr) return;
    uint32_t written = 0;
    const auto count = static_cast<uint32_t>(buffer_.size());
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
        const bool closed = qwsys::fileClose(static_cast<qwsys::FileHandle>(handle_));
        handle_ = nullptr;
        if (!closed) fail(qwsys::lastError());
    }
    return !failed_;
}

