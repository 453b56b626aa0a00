#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "print/QWstagedFiles.h"

// The file Test to Disk writes, through a buffer.  Its bytes go to a file
// beside it (QWstagedFiles.h) that takes its place only when the close
// finds every write done: a file that could not be written whole leaves
// nothing behind, and a file of that name that was there before stays as
// it was.  The first failure ends the writing (later bytes are dropped) and
// is told at the close, once: the file and the system's reason.
class QWdiskFile {
public:
    // Starts the file at path (an existing one is replaced at the close);
    // null after the message when it cannot be made.
    static std::unique_ptr<QWdiskFile> create(const std::string& path);
    // A file not closed leaves nothing behind.
    ~QWdiskFile();
    QWdiskFile(const QWdiskFile&) = delete;
    QWdiskFile& operator=(const QWdiskFile&) = delete;

    void write(std::string_view bytes);
    // Writes what is buffered, closes the file and puts it in its place;
    // false when anything failed (the user was told, nothing was kept).
    bool close();
    bool failed() const { return error_ != 0; }
    // Bytes handed over so far.
    int64_t size() const { return size_; }

private:
    QWdiskFile(void* handle, std::string path, std::unique_ptr<QWstagedFiles> staged)
        : handle_(handle), path_(std::move(path)), staged_(std::move(staged)) {}
    void flush();
    void fail(uint32_t error);

    void* handle_ = nullptr;
    std::string path_;
    std::unique_ptr<QWstagedFiles> staged_;
    std::string buffer_;
    int64_t size_ = 0;
    uint32_t error_ = 0;
};

// Message 1548: the file that could not be written, the system's reason,
// and that nothing of it was kept.
void QWtellDiskFileNotWritten(const std::string& path, uint32_t error);
