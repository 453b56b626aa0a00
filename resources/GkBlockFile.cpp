/*
 * Stores named resources in one file as chains of fixed-size blocks, with the directory in the
 * chain that starts at block 0 and released blocks in a free chain named by the file header. open
 * reads the header, checks the free chain and loads the directory; seekResource or seekDirectory
 * then makes one chain current for reading or writing. The position is shared state, so
 * seekResource saves it with pushContext while it writes the directory. count_ means the bytes
 * still to read while reading, but the bytes already used while writing. close writes a changed
 * directory back.
 */
#include "resources/GkBlockFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

const char* const GkBlockFile::kSignature = "Resource GkBlockFile\n";

namespace {

// Bytes 25 to 75 of the header: the signature, padded with blanks up to a newline.
constexpr size_t kSignatureArea = 51;
// A directory line holds at most two 50-character names; with its newline
// that is 130 bytes.
constexpr size_t kMaxDirectoryLine = 130;
// The fixed part of a line is "%10ld %10lu %5d ", 10 + 1 + 10 + 1 + 5 + 1 = 28 characters, so the
// class name starts there.
constexpr int kClassColumn = 28;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The scan of one "%<width>ld" field: blanks skipped, then at most width
// characters of an optional sign and decimal digits.
bool scanLong(const std::string& s, size_t& pos, int width, int64_t& out) {
    while (pos < s.size() && isBlank(s[pos])) ++pos;
    // The width counts from the first character that is not blank, so the padding of a
    // right-aligned number uses none of it. Callers ask for at most 10 characters, which cannot
    // overflow 64 bits.
    size_t end = std::min(s.size(), pos + static_cast<size_t>(width));
    bool negative = false;
    if (pos < end && (s[pos] == '-' || s[pos] == '+')) negative = s[pos++] == '-';
    int64_t v = 0;
    int digits = 0;
    while (pos < end && s[pos] >= '0' && s[pos] <= '9') {
        v = v * 10 + (s[pos++] - '0');
        ++digits;
    }
    out = negative ? -v : v;
    return digits > 0;
}

bool scanHex(const std::string& s, size_t& pos, int width, int64_t& out) {
    while (pos < s.size() && isBlank(s[pos])) ++pos;
    size_t end = std::min(s.size(), pos + static_cast<size_t>(width));
    int64_t v = 0;
    int digits = 0;
    // No sign or prefix is taken; the first character that is not a hex digit ends the number and
    // stays unread.
    for (; pos < end; ++pos) {
        char c = s[pos];
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) break;
        v = v * 16 + d;
        ++digits;
    }
    out = v;
    return digits > 0;
}

// An 8-bit sum with end-around carry, over the bytes taken as signed.
uint8_t headerChecksum(const char* bytes, size_t n) {
    uint8_t s = 0;
    for (size_t i = 0; i < n; ++i) {
        // A sum over 255 wraps by subtracting 255: 250 + 48 = 298 gives 43. A sum below zero wraps
        // in the cast instead, so 10 - 16 = -6 becomes 250.
        int sum = s + static_cast<int8_t>(bytes[i]);
        if (sum > 255) sum -= 255;
        s = static_cast<uint8_t>(sum);
    }
    return s;
}

std::string format(const char* fmt, long long a, long long b) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, fmt, a, b);
    return std::string(buf, static_cast<size_t>(std::max(n, 0)));
}

}  // namespace

// Closing writes a changed directory, and a failure of that goes unreported here; call close to
// learn of it.
GkBlockFile::~GkBlockFile() {
    if (isOpen()) close();
}

bool GkBlockFile::fail(int status) {
    // An I/O error does not replace a status set earlier, while a more specific status replaces
    // any. The constant false lets callers return the call itself.
    if (status_ == 0 || status != kStatusIoError) status_ = status;
    return false;
}

uint32_t GkBlockFile::now() const {
    if (fixedTime_) return *fixedTime_;
    return static_cast<uint32_t>(std::time(nullptr));
}

int32_t GkBlockFile::blockCount() const {
    if (size_ < kHeaderSize) return 0;
    // Only whole blocks count: with the 98-byte file header and 35-byte block headers built below,
    // a file of 1168 bytes has (1168 - 98) / 535 = 2 blocks.
    int64_t n = (size_ - kHeaderSize) / (kBlockSize + kBlockHeaderSize);
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// Reaching the end of the data is no failure: *got is then smaller than count, and callers compare
// the two.
bool GkBlockFile::readAt(int64_t pos, void* buffer, uint32_t count, uint32_t* got) {
    *got = 0;
    if (whole_) {
        if (pos < 0) return fail(kStatusIoError);
        const int64_t have = std::max<int64_t>(0, static_cast<int64_t>(imageSize_) - pos);
        *got = static_cast<uint32_t>(std::min<int64_t>(count, have));
        if (*got > 0) std::memcpy(buffer, image_.get() + pos, *got);
        return true;
    }
    if (qwsys::fileSeek(file_, pos, qwsys::kSeekBegin) != pos) return fail(kStatusIoError);
    if (!qwsys::fileRead(file_, buffer, count, got)) return fail(kStatusIoError);
    return true;
}

bool GkBlockFile::writeAt(int64_t pos, const void* buffer, uint32_t count) {
    cacheBlock_ = -1;
    headerBlock_ = -1;
    if (mode_ == kRead) return fail(kStatusIoError);
    uint32_t written = 0;
    if (qwsys::fileSeek(file_, pos, qwsys::kSeekBegin) != pos) return fail(kStatusIoError);
    if (!qwsys::fileWrite(file_, buffer, count, &written) || written != count) return fail(kStatusIoError);
    // A growing size_ is what makes an appended block exist for blockCount, once its data area is
    // written too.
    size_ = std::max(size_, pos + count);
    return true;
}

// ---- open and close ----

bool GkBlockFile::open(const std::string& path, int mode) {
    if (isOpen()) close();
    path_ = path;
    return open(mode);
}

bool GkBlockFile::open(int mode) {
    status_ = 0;
    if (mode < kCreate || mode > kReadWrite) return fail(kStatusBadMode);
    if (isOpen()) close();
    if (mode == kCreate)
        file_ = qwsys::fileCreateAlways(path_, qwsys::kAccessReadWrite);
    else if (mode == kRead)
        file_ = qwsys::fileOpenExisting(path_, qwsys::kAccessRead, qwsys::kShareRead);
    else
        file_ = qwsys::fileOpenExisting(path_, qwsys::kAccessReadWrite);
    if (!file_) return fail(kStatusOpenFailed);
    // A new file is then read and written like any other; the local mode still says kCreate and
    // picks the branch below.
    mode_ = mode == kCreate ? kReadWrite : mode;
    size_ = qwsys::fileSize(file_);
    if (size_ < 0) size_ = 0;
    whole_ = false;
    dropImage();
    if (mode_ == kRead && size_ <= kWholeReadLimit) {
        image_ = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size_));
        uint32_t got = 0;
        if (!qwsys::fileReadAt(file_, 0, image_.get(), static_cast<uint32_t>(size_), &got)) {
            qwsys::fileClose(file_);
            file_ = nullptr;
            dropImage();
            return fail(kStatusIoError);
        }
        // A file that shrank since its size was taken reads as what is there.
        imageSize_ = got;
        whole_ = true;
    }

    if (signature_.empty()) signature_ = kSignature;
    formatVersion_ = kFormatVersion;
    currentBlock_ = -1;
    next_ = kNoBlock;
    count_ = 0;
    dirIndex_ = -1;
    writing_ = false;
    remaining_ = 0;
    freeHead_ = kNoBlock;
    directory_.clear();
    contexts_.clear();
    cacheBlock_ = -1;
    headerBlock_ = -1;
    dirty_ = true;

    bool ok;
    if (mode == kCreate) {
        ok = writeHeader();
        if (ok) {
            // The first block of a new file has to be number 0, where the directory lives. A
            // negative result has set its status already.
            int32_t n = allocateBlock();
            ok = n == 0;
            if (n > 0) fail(kStatusIoError);
            currentBlock_ = n;
        }
    } else {
        // The header gives the head of the free chain, which has to be proven free of loops before
        // a block is taken from it.
        ok = readHeader() && checkFreeChain() && readDirectory();
    }
    if (!ok) {
        if (status_ == 0) status_ = kStatusIoError;
        qwsys::fileClose(file_);
        file_ = nullptr;
        signature_.clear();
        whole_ = false;
        dropImage();
        return false;
    }
    return true;
}

bool GkBlockFile::close() {
    if (!isOpen()) return true;
    bool ok = true;
    // The file is closed even when this fails. status_ ends as 0 either way, so the result is the
    // one sign of a failed close.
    if (dirty_) ok = writeDirectory();
    if (!qwsys::fileClose(file_)) ok = false;
    file_ = nullptr;
    signature_.clear();
    directory_.clear();
    contexts_.clear();
    currentBlock_ = -1;
    cacheBlock_ = -1;
    headerBlock_ = -1;
    whole_ = false;
    dropImage();
    status_ = 0;
    return ok;
}

void GkBlockFile::setFileType(int32_t type) {
    if (type == fileType_ || !isOpen()) {
        fileType_ = type;
        return;
    }
    fileType_ = type;
    if (pushContext()) {
        writeHeader();
        popContext();
    }
}

// ---- header ----

bool GkBlockFile::writeHeader() {
    // Layout in bytes: version and type 0 to 21, their checksum and a newline 22 to 24, the
    // signature 25 to 75, block size and free head 76 to 97, 98 in all.
    std::string h = format("% 10lld % 10lld ", formatVersion_, fileType_);
    // The blank flag makes a ten-digit positive number 11 characters wide, so a type of 2000000000
    // gives 23 characters and is refused before anything is written.
    if (h.size() != 22) return fail(kStatusIoError);
    char sum[8];
    std::snprintf(sum, sizeof sum, "%2x\n", headerChecksum(h.data(), 22));
    h += sum;
    std::string sig = signature_.substr(0, kSignatureArea);
    std::string pad(50, ' ');
    pad += '\n';
    h += sig + pad.substr(sig.size());
    h += format("% 10lld % 10lld\n", kBlockSize, freeHead_);
    if (h.size() != static_cast<size_t>(kHeaderSize)) return fail(kStatusIoError);
    return writeAt(0, h.data(), kHeaderSize);
}

bool GkBlockFile::readHeader() {
    std::string h(kHeaderSize, '\0');
    uint32_t got = 0;
    if (!readAt(0, h.data(), kHeaderSize, &got) || got != static_cast<uint32_t>(kHeaderSize))
        return fail(kStatusIoError);
    size_t pos = 0;
    int64_t version = 0, type = 0, stored = 0;
    bool scannedVersion = scanLong(h, pos, 10, version);
    bool scannedType = scannedVersion && scanLong(h, pos, 10, type);
    bool scannedSum = scannedType && scanHex(h, pos, 2, stored);
    // Tested before the version, so damage to the version's digits shows as a bad checksum and not
    // as a foreign version.
    if (!scannedSum || headerChecksum(h.data(), 22) != static_cast<uint8_t>(stored)) return fail(kStatusBadChecksum);
    if (version != kFormatVersion) return fail(kStatusBadVersion);
    if (h[24] != '\n') return fail(kStatusNoNewline);
    formatVersion_ = static_cast<int32_t>(version);
    fileType_ = static_cast<int32_t>(type);
    signature_ = h.substr(25, 50);

    std::string tail = h.substr(76, 21);
    pos = 0;
    int64_t blockSize = 0, freeHead = 0;
    if (!scanLong(tail, pos, 10, blockSize) || !scanLong(tail, pos, 10, freeHead)) return fail(kStatusIoError);
    // Only 500-byte blocks are known; anything else is a damaged header.
    if (blockSize != kBlockSize) return fail(kStatusIoError);
    if (freeHead != kNoBlock && (freeHead < 0 || freeHead >= blockCount())) return fail(kStatusIoError);
    freeHead_ = static_cast<int32_t>(freeHead);
    return true;
}

bool GkBlockFile::checkFreeChain() {
    // A looping free chain would hand one block out twice.
    int32_t n = freeHead_;
    for (int32_t steps = 0; n != kNoBlock; ++steps) {
        // With 3 blocks a chain has at most 3 steps; a fourth would have to meet a block again.
        if (steps >= blockCount()) return fail(kStatusIoError);
        int32_t used = 0;
        if (!readBlockHeader(n, &used, &n)) return false;
    }
    return true;
}

// ---- blocks ----

bool GkBlockFile::writeBlockHeader(int32_t n, int32_t used, int32_t next) {
    char buf[64];
    // 35 bytes: a newline, '!', the block's own number, the bytes used, the next block and a
    // newline. A number too wide for its column changes the length and is refused.
    int len = std::snprintf(buf, sizeof buf, "\n!% 10ld % 10ld %10ld\n", static_cast<long>(n), static_cast<long>(used),
                            static_cast<long>(next));
    if (len != kBlockHeaderSize) return fail(kStatusIoError);
    return writeAt(blockStart(n), buf, kBlockHeaderSize);
}

bool GkBlockFile::readBlockHeader(int32_t n, int32_t* used, int32_t* next) {
    // The last header read is kept; writeAt drops it, so a header is read afresh after a write.
    if (n == headerBlock_) {
        *used = headerUsed_;
        *next = headerNext_;
        return true;
    }
    if (!inFile(n)) return fail(kStatusIoError);
    std::string h(kBlockHeaderSize, '\0');
    uint32_t got = 0;
    if (!readAt(blockStart(n), h.data(), kBlockHeaderSize, &got) || got != static_cast<uint32_t>(kBlockHeaderSize))
        return fail(kStatusIoError);
    // Skips the newline, the '!', the ten columns of the block's own number and a blank: 1 + 1 +
    // 10 + 1 = 13.
    size_t pos = 13;
    int64_t u = 0, x = 0;
    if (!scanLong(h, pos, 10, u) || !scanLong(h, pos, 10, x)) return fail(kStatusIoError);
    // These two checks let the callers use the count and the link as they are: no more than 500
    // bytes, and no block beyond the file.
    if (u < 0 || u > kBlockSize) return fail(kStatusIoError);
    if (x != kNoBlock && (x < 0 || x >= blockCount())) return fail(kStatusIoError);
    *used = static_cast<int32_t>(u);
    *next = static_cast<int32_t>(x);
    headerBlock_ = n;
    headerUsed_ = *used;
    headerNext_ = *next;
    return true;
}

bool GkBlockFile::padBlock(int32_t n) {
    int32_t used = 0;
    // For the current block count_ decides, and write has it at 0, so the whole data area is
    // blanked.
    if (n == currentBlock_) {
        used = count_;
    } else {
        int32_t next = 0;
        if (!readBlockHeader(n, &used, &next)) return false;
    }
    if (used >= kBlockSize) return true;
    std::string blanks(static_cast<size_t>(kBlockSize - used), ' ');
    return writeAt(dataStart(n) + used, blanks.data(), static_cast<uint32_t>(blanks.size()));
}

int32_t GkBlockFile::allocateBlock() {
    int32_t n;
    int32_t next = kNoBlock;
    if (freeHead_ == kNoBlock) {
        if (size_ < kHeaderSize || blockCount() == INT32_MAX) return fail(kStatusIoError), kNoBlock;
        // The new block goes right behind the last whole one, so its number is the old block
        // count.
        n = blockCount();
    } else {
        n = freeHead_;
        int32_t used = 0;
        // The link to the rest of the free chain has to be read now, as the header is overwritten
        // below.
        if (!readBlockHeader(n, &used, &next)) return kNoBlock;
    }
    // Every block handed out starts empty: header (n, 0, -3) and blanks.
    if (!writeBlockHeader(n, 0, kNoBlock)) return kNoBlock;
    std::string blanks(static_cast<size_t>(kBlockSize), ' ');
    if (!writeAt(dataStart(n), blanks.data(), kBlockSize)) return kNoBlock;
    if (freeHead_ != kNoBlock) {
        freeHead_ = next;
        if (!writeHeader()) return kNoBlock;
    }
    return n;
}

bool GkBlockFile::freeChain(int32_t first) {
    // Puts the chain in front of the free blocks: freeing 4 and 7 with free head 2 links 7 to 2
    // and makes 4 the head. With no free blocks the chain's own end serves, and no walk is needed.
    if (freeHead_ != kNoBlock) {
        int32_t last = first, used = 0, next = 0;
        for (int32_t steps = 0;; ++steps) {
            if (steps >= blockCount()) return fail(kStatusIoError);
            if (!readBlockHeader(last, &used, &next)) return false;
            if (next == kNoBlock) break;
            last = next;
        }
        if (!writeBlockHeader(last, used, freeHead_)) return false;
    }
    freeHead_ = first;
    return writeHeader();
}

bool GkBlockFile::walkChain(int32_t first, uint64_t* length) {
    // Adds up the used bytes and checks each header and link on the way; *length is left alone on
    // failure.
    uint64_t total = 0;
    int32_t n = first;
    for (int32_t steps = 0; n != kNoBlock; ++steps) {
        if (steps >= blockCount()) return fail(kStatusIoError);
        int32_t used = 0;
        if (!readBlockHeader(n, &used, &n)) return false;
        total += static_cast<uint64_t>(used);
    }
    *length = total;
    return true;
}

bool GkBlockFile::resourceLength(const GkBlockFileDirItem& entry, uint64_t* length) {
    if (!isOpen()) return fail(kStatusNotOpen);
    return walkChain(entry.firstBlock, length);
}

// Makes the chain at first current for reading, after checking all of it.
bool GkBlockFile::positionAt(int32_t first) {
    uint64_t length = 0;
    if (!walkChain(first, &length)) return false;
    int32_t used = 0, next = 0;
    if (!readBlockHeader(first, &used, &next)) return false;
    currentBlock_ = first;
    count_ = used;
    next_ = next;
    remaining_ = length;
    cacheBlock_ = -1;
    return true;
}

bool GkBlockFile::loadCache() {
    int32_t used = 0, next = 0;
    if (!readBlockHeader(currentBlock_, &used, &next)) return false;
    // Holds the used bytes only, so the next byte to read lies count_ bytes before the cache's
    // end.
    cache_.assign(static_cast<size_t>(used), '\0');
    uint32_t got = 0;
    if (used > 0 && (!readAt(dataStart(currentBlock_), cache_.data(), static_cast<uint32_t>(used), &got) ||
                     got != static_cast<uint32_t>(used)))
        return fail(kStatusIoError);
    cacheBlock_ = currentBlock_;
    return true;
}

// ---- resources ----

bool GkBlockFile::seekResource(const GkBlockFileDirItem& key, bool keepTime) {
    if (!isOpen()) return fail(kStatusNotOpen);
    // A newline in a name would split its directory line in two.
    auto badName = [](const std::string& s) { return s.size() > kMaxName || s.find('\n') != std::string::npos; };
    if (key.name.empty() || badName(key.name) || badName(key.className)) return fail(kStatusBadName);
    // The first write to the resource then replaces its content and does not append.
    writing_ = false;
    GkBlockFileDirItem k = key;
    k.noClass = key.className.empty();

    for (size_t i = 0; i < directory_.size(); ++i) {
        if (!directory_[i].matches(k)) continue;
        dirIndex_ = static_cast<int32_t>(i);
        if (!positionAt(directory_[i].firstBlock)) {
            currentBlock_ = -1;
            return false;
        }
        return true;
    }

    count_ = 0;
    remaining_ = 0;
    // No entry matches, so the resource is made: one empty block, an entry, and the directory
    // written at once.
    int32_t n = allocateBlock();
    if (n == kNoBlock) {
        currentBlock_ = -1;
        return fail(kStatusIoError);
    }
    currentBlock_ = n;
    next_ = kNoBlock;
    GkBlockFileDirItem entry;
    entry.index = static_cast<int32_t>(directory_.size());
    entry.firstBlock = n;
    entry.name = key.name;
    entry.className = key.className;
    entry.timeStamp = keepTime ? key.timeStamp : now();
    directory_.push_back(entry);
    dirIndex_ = entry.index;
    dirty_ = true;
    // A block created and never written keeps an "x" in its last byte.
    if (!writeBlockHeader(n, 0, kNoBlock) || !writeAt(dataStart(n) + kBlockSize - 1, "x", 1)) {
        currentBlock_ = -1;
        return fail(kStatusIoError);
    }
    // Writing the directory makes block 0 current, so the new resource's position is saved around
    // it.
    if (!pushContext()) return false;
    bool ok = writeDirectory();
    // popContext stands first, so the saved position leaves the stack even when the directory
    // could not be written.
    if (!popContext() || !ok) {
        currentBlock_ = -1;
        return false;
    }
    return true;
}

bool GkBlockFile::seekDirectory() {
    if (!isOpen()) return fail(kStatusNotOpen);
    // A negative index names no entry, so write stamps no time while the directory is current.
    dirIndex_ = -2;
    if (!positionAt(0)) {
        currentBlock_ = -1;
        return false;
    }
    return true;
}

uint32_t GkBlockFile::read(void* buffer, uint32_t n) {
    // Most reads are a few bytes of the block loaded already (a loaded block
    // means an open file).
    if (const char* from = loadedRest(); from != nullptr && n > 0 && n <= static_cast<uint32_t>(count_)) {
        std::memcpy(buffer, from, n);
        takeLoaded(n);
        return n;
    }
    if (!isOpen()) return fail(kStatusNotOpen), 0;
    if (currentBlock_ < 0) return fail(kStatusNoCurrent), 0;
    auto* out = static_cast<char*>(buffer);
    uint32_t got = 0;
    int32_t steps = 0;
    // Reading 700 bytes from blocks that hold 500 and 300 copies 500, steps on, copies 200 and
    // leaves count_ at 100.
    while (got < n) {
        if (count_ > 0) {
            if (cacheBlock_ != currentBlock_ && !loadCache()) {
                currentBlock_ = -1;
                return got;
            }
            // Otherwise the subtraction below would wrap and the copy would start outside the
            // cache.
            if (static_cast<size_t>(count_) > cache_.size()) {
                fail(kStatusIoError);
                currentBlock_ = -1;
                return got;
            }
            uint32_t k = std::min<uint32_t>(static_cast<uint32_t>(count_), n - got);
            std::memcpy(out + got, cache_.data() + (cache_.size() - static_cast<size_t>(count_)), k);
            takeLoaded(k);
            got += k;
            continue;
        }
        if (next_ == kNoBlock || ++steps > blockCount()) {
            // The end of the chain sets no status; it shows as a short count, and a later read
            // reports that nothing is current.
            currentBlock_ = -1;
            break;
        }
        int32_t used = 0, next = 0;
        if (!readBlockHeader(next_, &used, &next)) {
            currentBlock_ = -1;
            break;
        }
        currentBlock_ = next_;
        next_ = next;
        count_ = used;
    }
    return got;
}

int GkBlockFile::getChar() {
    // A failed read gives 0xFF, the same value as a stored byte of 255.
    unsigned char c = 0;
    return read(&c, 1) == 1 ? c : 0xFF;
}

bool GkBlockFile::appendLine(std::string& line, size_t max) {
    while (line.size() < max) {
        // With nothing current this ends quietly, where read would set a status.
        if (currentBlock_ < 0) return false;
        if (const char* from = loadedRest(); from != nullptr && count_ > 0) {
            size_t k = std::min(static_cast<size_t>(count_), max - line.size());
            const void* newline = std::memchr(from, '\n', k);
            if (newline) k = static_cast<size_t>(static_cast<const char*>(newline) - from) + 1;
            line.append(from, k);
            takeLoaded(k);
            if (newline) return true;
            continue;
        }
        // A block not read yet, or the chain's next: read loads it, steps
        // on and reports damage.
        char c = 0;
        if (read(&c, 1) != 1) return false;
        line += c;
        if (c == '\n') return true;
    }
    return true;
}

std::string GkBlockFile::readLine(size_t max) {
    std::string line;
    (void)appendLine(line, max);  // a line cut short by the chain's end is what there is
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// Returns n, or 0 on a failure, even when part of the bytes went in. A call with n at 0 still
// empties a resource that has just been positioned on.
uint32_t GkBlockFile::write(const void* buffer, uint32_t n, int flag) {
    if (!isOpen()) return fail(kStatusNotOpen), 0;
    if (currentBlock_ < 0) return fail(kStatusNoCurrent), 0;
    if (flag == 0 && dirIndex_ >= 0 && static_cast<size_t>(dirIndex_) < directory_.size()) {
        directory_[static_cast<size_t>(dirIndex_)].timeStamp = now();
        dirty_ = true;
    }
    // Positioning on a longer resource leaves next_ at its second block. All that follows the
    // current block is given back before new data goes in; next_ then stays unset while writing,
    // so this happens once.
    if (next_ != kNoBlock) {
        if (!freeChain(next_)) return 0;
        next_ = kNoBlock;
    }
    if (!writing_) {
        // The first write after positioning empties the resource.
        count_ = 0;
        if (!writeBlockHeader(currentBlock_, 0, kNoBlock) || !padBlock(currentBlock_)) return 0;
        writing_ = true;
        remaining_ = 0;
    }
    const auto* in = static_cast<const char*>(buffer);
    uint32_t done = 0;
    while (done < n) {
        // A new block is taken only when more bytes wait, so exactly 500 bytes fill one block.
        // Writing 700 gives a first header of 500 linked to the second, and a second of 200 with
        // no link.
        if (count_ == kBlockSize) {
            int32_t d = allocateBlock();
            if (d == kNoBlock) return fail(kStatusIoError), 0;
            if (!writeBlockHeader(currentBlock_, kBlockSize, d)) return 0;
            currentBlock_ = d;
            count_ = 0;
        }
        uint32_t k = std::min<uint32_t>(static_cast<uint32_t>(kBlockSize - count_), n - done);
        if (!writeBlockHeader(currentBlock_, count_ + static_cast<int32_t>(k), kNoBlock)) return 0;
        if (!writeAt(dataStart(currentBlock_) + count_, in + done, k)) return 0;
        count_ += static_cast<int32_t>(k);
        done += k;
    }
    return n;
}

bool GkBlockFile::putChar(uint8_t c) {
    return write(&c, 1) == 1;
}

uint32_t GkBlockFile::writeLine(const char* text) {
    // Null and empty text write nothing. The count returned includes the newline, so "abc" gives
    // 4.
    if (!text || !*text) return 0;
    size_t len = std::strlen(text);
    uint32_t n = write(text, static_cast<uint32_t>(len));
    if (n != len) return 0;
    if (text[len - 1] != '\n') {
        if (write("\n", 1) != 1) return 0;
        ++n;
    }
    return n;
}

// ---- directory ----

bool GkBlockFile::readDirectory() {
    directory_.clear();
    if (!seekDirectory()) return false;
    int32_t blocks = blockCount();
    for (;;) {
        std::string line;
        // False from appendLine means that the chain ended; the last line may then lack its
        // newline and is still taken.
        const bool ended = !appendLine(line, kMaxDirectoryLine);
        if (status_ != 0) return false;
        if (!ended && line.back() != '\n') return fail(kStatusIoError);  // longer than any entry can be
        // An empty line or no text ends the directory; writeDirectory stores one without entries
        // as a single newline.
        if (line.size() <= 1) break;
        if (line.back() == '\n') line.pop_back();

        size_t pos = 0;
        int64_t first = 0, stamp = 0, classLen = 0;
        if (!scanLong(line, pos, 10, first) || !scanLong(line, pos, 10, stamp) || !scanLong(line, pos, 5, classLen))
            return fail(kStatusIoError);
        if (classLen < 0 || classLen > kMaxName) return fail(kStatusIoError);
        // The stored length finds the end of the class name, which may contain blanks: a length of
        // 6 puts the resource's name at 28 + 6 + 1 = 35.
        size_t nameStart = kClassColumn + static_cast<size_t>(classLen) + 1;
        if (line.size() <= nameStart || line.size() - nameStart > static_cast<size_t>(kMaxName))
            return fail(kStatusIoError);
        // Block 0 is the directory itself; a resource cannot start there.
        if (first < 1 || first >= blocks) return fail(kStatusIoError);

        GkBlockFileDirItem e;
        e.index = static_cast<int32_t>(directory_.size());
        e.firstBlock = static_cast<int32_t>(first);
        e.timeStamp = static_cast<uint32_t>(stamp);
        e.className = line.substr(kClassColumn, static_cast<size_t>(classLen));
        e.name = line.substr(nameStart);
        directory_.push_back(std::move(e));
        if (ended) break;
    }
    // Nothing is current after an open; a resource has to be sought before reading or writing.
    currentBlock_ = -1;
    dirIndex_ = -1;
    dirty_ = false;
    return true;
}

bool GkBlockFile::writeDirectory() {
    if (!isOpen()) return fail(kStatusNotOpen);
    if (!seekDirectory()) return false;
    bool saved = writing_;
    // Makes the write below start over in block 0 rather than append.
    writing_ = false;
    std::string text;
    for (const GkBlockFileDirItem& e : directory_) {
        char head[64];
        std::snprintf(head, sizeof head, "%10ld %10lu %5d ", static_cast<long>(e.firstBlock),
                      static_cast<unsigned long>(e.timeStamp), static_cast<int>(e.className.size()));
        text += head;
        text += e.className;
        text += ' ';
        text += e.name;
        text += '\n';
    }
    if (directory_.empty()) {
        count_ = 0;
        text = "\n";
    }
    bool ok = write(text.data(), static_cast<uint32_t>(text.size()), 1) == text.size();
    writing_ = saved;
    dirty_ = true;
    return ok;
}

// ---- context ----

bool GkBlockFile::pushContext() {
    // Saves the logical position only, not the cached block. Contexts stack, so each push needs
    // its pop.
    contexts_.push_back(GkBlockContext{dirIndex_, currentBlock_, count_, next_, writing_, remaining_});
    return true;
}

bool GkBlockFile::popContext() {
    if (contexts_.empty()) return fail(kStatusIoError);
    GkBlockContext c = contexts_.back();
    contexts_.pop_back();
    dirIndex_ = c.dirIndex;
    currentBlock_ = c.currentBlock;
    count_ = c.count;
    next_ = c.next;
    writing_ = c.writing;
    remaining_ = c.remaining;
    // The block may have been rewritten since the push, so the next read loads it again.
    cacheBlock_ = -1;
    return true;
}
