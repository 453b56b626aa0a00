// A file of named byte streams ("resources") kept in chains of 500-byte
// blocks, with a directory of the resources in the chain at block 0 and a
// chain of free blocks for reuse.  Everything the file itself writes is
// 8-bit text with newline line ends and decimal numbers.  The program's
// resource file QW630.vrf is one.
//
// The file lies beside the program and may be damaged: every number taken
// from it is checked, every chain walk is bounded by the number of blocks,
// and damage is reported as status 10, never trusted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/QWsysFile.h"

// One directory entry, or a search key.
struct GkBlockFileDirItem {
    int32_t index = -1;       // position in the directory
    int32_t firstBlock = -3;  // first block of the resource's chain
    std::string name;         // resource name, 1-50 characters
    std::string className;    // class name, 0-50 characters
    uint32_t timeStamp = 0;   // seconds, set at creation and at every write
    bool noClass = false;     // search keys only: match whatever the class

    GkBlockFileDirItem() = default;
    GkBlockFileDirItem(std::string resourceName, std::string classNameOrEmpty)
        : name(std::move(resourceName)), className(std::move(classNameOrEmpty)), noClass(className.empty()) {}
    // Equal names byte for byte, and either side without a class or equal
    // class names.
    bool matches(const GkBlockFileDirItem& o) const {
        return name == o.name && (noClass || o.noClass || className == o.className);
    }
};

// One saved position.
struct GkBlockContext {
    int32_t dirIndex;
    int32_t currentBlock;
    int32_t count;
    int32_t next;
    bool writing;
    uint64_t remaining;
};

class GkBlockFile {
public:
    enum Mode { kCreate = 0, kRead = 1, kReadWrite = 2 };
    enum Status {
        kStatusOk = 0,
        kStatusBadMode = 1,
        kStatusBadName = 2,
        kStatusOpenFailed = 3,
        kStatusBadChecksum = 4,
        kStatusBadVersion = 5,
        kStatusNoNewline = 6,
        kStatusNoCurrent = 8,
        kStatusNotOpen = 9,
        kStatusIoError = 10,
    };
    static constexpr int32_t kNoBlock = -3;
    static constexpr int32_t kBlockSize = 500;
    static constexpr int32_t kHeaderSize = 98;
    static constexpr int32_t kBlockHeaderSize = 35;
    static constexpr int32_t kFormatVersion = 2;
    static constexpr int kMaxName = 50;
    static const char* const kSignature;  // "Resource GkBlockFile\n"

    GkBlockFile() = default;
    explicit GkBlockFile(std::string path) : path_(std::move(path)) {}
    ~GkBlockFile();
    GkBlockFile(const GkBlockFile&) = delete;
    GkBlockFile& operator=(const GkBlockFile&) = delete;

    // Mode 0 creates (an existing file is emptied), 1 reads, 2 reads and
    // writes.  A failed open leaves the file closed with the status set.
    bool open(int mode);
    bool open(const std::string& path, int mode);
    // Writes the directory when it changed; false when that failed.
    bool close();
    bool isOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }
    // The path of the next open (ignored while open).
    void setPath(std::string path) {
        if (!isOpen()) path_ = std::move(path);
    }

    void setFileType(int32_t type);
    int32_t fileType() const { return fileType_; }
    int32_t formatVersion() const { return formatVersion_; }
    const std::string& signature() const { return signature_; }

    // Positions at the resource of the key, creating it when it is not in
    // the directory.  With keepTime a new entry takes the key's time stamp.
    bool seekResource(const GkBlockFileDirItem& key, bool keepTime = false);
    // Positions at the directory chain itself.
    bool seekDirectory();

    // Bytes delivered (fewer at the end of the chain, 0 on error).
    uint32_t read(void* buffer, uint32_t count);
    // The next byte, 0xFF when none is left.
    int getChar();
    // A line of at most max bytes, without its newline.
    std::string readLine(size_t max);
    // The same line seen in place when it lies whole in the block loaded
    // (valid until the next call); false, with nothing read, when it does not.
    bool lineInBlock(size_t max, std::string_view& line) {
        const char* from = loadedRest();
        if (max == 0 || from == nullptr || count_ <= 0) return false;
        const size_t k = std::min(static_cast<size_t>(count_), max);
        const void* newline = std::memchr(from, '\n', k);
        size_t length = k;
        if (newline) {
            length = static_cast<size_t>(static_cast<const char*>(newline) - from);
        } else if (k < max) {
            return false;  // the line goes on in the next block
        }
        line = std::string_view(from, length);
        takeLoaded(newline ? length + 1 : k);
        return true;
    }
    // The next byte when the block loaded still holds one, else -1 with
    // nothing read (read() then loads, steps on and reports damage).
    int byteInBlock() {
        const char* from = loadedRest();
        if (from == nullptr || count_ <= 0) return -1;
        takeLoaded(1);
        return static_cast<unsigned char>(*from);
    }
    // Flag 0 marks resource data: the resource's time stamp is renewed.  The
    // first write after positioning empties the resource first.
    uint32_t write(const void* buffer, uint32_t count, int flag = 0);
    bool putChar(uint8_t c);
    uint32_t writeLine(const char* text);

    int status() const { return status_; }
    // Unread bytes of the current resource.
    uint64_t bytesLeft() const { return currentBlock_ < 0 ? 0 : remaining_; }
    int32_t currentBlock() const { return currentBlock_; }
    int32_t freeHead() const { return freeHead_; }
    int32_t blockCount() const;
    const std::vector<GkBlockFileDirItem>& directory() const { return directory_; }
    // Bytes of a resource's chain; false when the chain is damaged.
    bool resourceLength(const GkBlockFileDirItem& entry, uint64_t* length);

    // Time stamps from a fixed value instead of the clock (reproducible
    // output); nullopt restores the clock.
    void setFixedTime(std::optional<uint32_t> t) { fixedTime_ = t; }

private:
    bool fail(int status);
    uint32_t now() const;
    int64_t blockStart(int32_t n) const { return kHeaderSize + int64_t(n) * (kBlockSize + kBlockHeaderSize); }
    int64_t dataStart(int32_t n) const { return blockStart(n) + kBlockHeaderSize; }
    bool inFile(int32_t n) const { return n >= 0 && n < blockCount(); }
    bool readAt(int64_t pos, void* buffer, uint32_t count, uint32_t* got);
    // Appends the bytes up to and including the next newline, at most max
    // in all, a cached block at a time; false when the chain ended first.
    [[nodiscard]] bool appendLine(std::string& line, size_t max);
    // The loaded block's bytes not read yet (count_ of them) when the current
    // block is the one loaded, else null; takeLoaded marks k of them read.
    const char* loadedRest() const {
        if (currentBlock_ < 0 || cacheBlock_ != currentBlock_ || count_ < 0 ||
            static_cast<size_t>(count_) > cache_.size())
            return nullptr;
        return cache_.data() + (cache_.size() - static_cast<size_t>(count_));
    }
    void takeLoaded(size_t k) {
        count_ -= static_cast<int32_t>(k);
        remaining_ -= std::min<uint64_t>(remaining_, k);
    }
    bool writeAt(int64_t pos, const void* buffer, uint32_t count);

    bool writeHeader();
    bool readHeader();
    bool writeBlockHeader(int32_t n, int32_t used, int32_t next);
    bool readBlockHeader(int32_t n, int32_t* used, int32_t* next);
    bool padBlock(int32_t n);
    int32_t allocateBlock();
    bool freeChain(int32_t first);
    bool walkChain(int32_t first, uint64_t* length);
    bool positionAt(int32_t first);
    bool loadCache();
    bool readDirectory();
    bool writeDirectory();
    bool checkFreeChain();
    bool pushContext();
    bool popContext();

    std::string path_;
    qwsys::FileHandle file_ = nullptr;
    int64_t size_ = 0;
    int status_ = 0;
    int mode_ = 0;
    bool dirty_ = false;
    int32_t formatVersion_ = kFormatVersion;
    int32_t fileType_ = 0;
    std::string signature_;
    int32_t freeHead_ = kNoBlock;
    int32_t currentBlock_ = -1;
    int32_t next_ = kNoBlock;
    int32_t count_ = 0;
    int32_t dirIndex_ = -1;
    bool writing_ = false;
    uint64_t remaining_ = 0;
    std::vector<GkBlockFileDirItem> directory_;
    std::vector<GkBlockContext> contexts_;
    std::optional<uint32_t> fixedTime_;
    // The used bytes of the block being read.
    int32_t cacheBlock_ = -1;
    std::string cache_;
    // The block header read last (stepping to a block and loading it read
    // the same header); any write forgets it.
    int32_t headerBlock_ = -1;
    int32_t headerUsed_ = 0;
    int32_t headerNext_ = kNoBlock;
    // A file opened for reading only is read whole in one call when it is
    // no larger than this, and its blocks are served from memory: the
    // resource file is read at every start, in hundreds of small pieces.
    static constexpr int64_t kWholeReadLimit = 16 << 20;
    bool whole_ = false;
    // The whole file's bytes (not zero-filled before the read).
    std::unique_ptr<char[]> image_;
    size_t imageSize_ = 0;
    void dropImage() {
        image_.reset();
        imageSize_ = 0;
    }
};
