#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The file Test to Disk writes, through a buffer.  The first failure is
// told (message 186 with the system's error) and ends the writing: later
// bytes are dropped.
class QWdiskFile {
public:
    // Creates the file (an existing one is replaced); null after the
    // message when it cannot be created.
    static std::unique_ptr<QWdiskFile> create(const std::string& path);
    ~QWdiskFile();
    QWdiskFile(const QWdiskFile&) = delete;
    QWdiskFile& operator=(const QWdiskFile&) = delete;

    void write(std::string_view bytes);
    // Writes what is buffered and closes the file; false when anything
    // failed (the user was told).
    bool close();
    bool failed() const { return failed_; }
    // Bytes handed over so far.
    int64_t size() const { return size_; }

private:
    explicit QWdiskFile(void* handle) : handle_(handle) {}
    void flush();
    void fail(uint32_t error);

    void* handle_ = nullptr;
    std::string buffer_;
    int64_t size_ = 0;
    bool failed_ = false;
};
