/*
 * Turns a shortcut into the path of the file it leads to. resolveShortcut reads the whole link
 * into memory, QWparseShellLink walks its parts into a QWshellLinkTarget, and the paths collected
 * there are then tried on the disk in order of preference. The parts follow one another without an
 * index: where one ends the next begins, so a part whose flag is set must be stepped over even
 * when its content is not wanted. QWfollowSymbolicLink works on its own and leaves the parsing
 * alone.
 */
#include "app/QWshortcut.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "system/QWsysText.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// Link flags.
constexpr uint32_t kHasIdList = 0x1;
constexpr uint32_t kHasLinkInfo = 0x2;
constexpr uint32_t kHasName = 0x4;
constexpr uint32_t kHasRelativePath = 0x8;
constexpr uint32_t kHasWorkingDir = 0x10;
constexpr uint32_t kIsUnicode = 0x80;
// Link info flags.
constexpr uint32_t kVolumeAndLocalPath = 0x1;
constexpr uint32_t kNetworkPath = 0x2;

class Reader {
public:
    explicit Reader(std::string_view b) : b_(b) {}
    // Subtracts instead of adding at and n, so a huge n cannot wrap round and pass. The number
    // readers below check nothing themselves: callers ask has first.
    bool has(size_t at, size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
    uint16_t u16(size_t at) const {
        return static_cast<uint16_t>(byte(at) | byte(at + 1) << 8);
    }
    uint32_t u32(size_t at) const {
        return static_cast<uint32_t>(byte(at)) | static_cast<uint32_t>(byte(at + 1)) << 8 |
               static_cast<uint32_t>(byte(at + 2)) << 16 | static_cast<uint32_t>(byte(at + 3)) << 24;
    }
    uint8_t byte(size_t at) const { return static_cast<uint8_t>(b_[at]); }
    // A NUL-terminated single-byte text starting at `at` and ending before `end`.
    bool ansiText(size_t at, size_t end, std::string& out) const {
        if (at >= end || end > b_.size()) return false;
        size_t nul = b_.find('\0', at);
        // A NUL at or beyond end belongs to other data, so the text counts as unterminated and is
        // refused.
        if (nul == std::string_view::npos || nul >= end) return false;
        out = qwsys::ansiToUtf8(b_.substr(at, nul - at));
        return true;
    }
    std::string_view view() const { return b_; }

private:
    std::string_view b_;
};

std::string utf16ToUtf8(std::string_view bytes) {
    std::string out;
    // Takes two bytes at a time, low byte first; an odd byte at the end is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t c = static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            uint32_t lo = static_cast<uint8_t>(bytes[i + 2]) | static_cast<uint8_t>(bytes[i + 3]) << 8;
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600. The extra step of i then passes over the second half.
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Two-byte form: 0xE9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Reads the link info block at at. Offsets inside it count from the block's own start, and no text
// may run past its end. next is set only on success, from the block's stated size, so fields not
// read here are passed over too. On failure out may already hold a local path.
bool readLinkInfo(const Reader& r, size_t at, QWshellLinkTarget& out, size_t& next) {
    if (!r.has(at, 28)) return false;
    uint32_t size = r.u32(at);
    uint32_t headerSize = r.u32(at + 4);
    if (size < 28 || !r.has(at, size) || headerSize < 28 || headerSize > size) return false;
    size_t end = at + size;
    uint32_t flags = r.u32(at + 8);
    uint32_t localOffset = r.u32(at + 16);
    uint32_t networkOffset = r.u32(at + 20);
    uint32_t suffixOffset = r.u32(at + 24);
    std::string suffix;
    if (suffixOffset != 0 && !r.ansiText(at + suffixOffset, end, suffix)) return false;
    if (flags & kVolumeAndLocalPath) {
        std::string base;
        if (!r.ansiText(at + localOffset, end, base)) return false;
        // The two halves join as they stand, with no separator added: "C:\" and "Banks\Econ.1"
        // give "C:\Banks\Econ.1".
        out.localPath = base + suffix;
    }
    if (flags & kNetworkPath) {
        size_t net = at + networkOffset;
        // The network part must start after the block's header and have its 20 fixed bytes inside
        // the block before its own size and name offset are read.
        if (networkOffset < headerSize || !r.has(net, 20) || net + 20 > end) return false;
        uint32_t netSize = r.u32(net);
        uint32_t nameOffset = r.u32(net + 8);
        if (netSize < 20 || net + netSize > end) return false;
        std::string share;
        if (!r.ansiText(net + nameOffset, net + netSize, share)) return false;
        out.networkPath = share;
        // A share comes without its closing backslash as a rule, so one is put in:
        // "\\server\share" and "Econ.1" give "\\server\share\Econ.1". With an empty share the
        // suffix stands alone.
        if (!suffix.empty()) out.networkPath += (share.empty() || share.back() == '\\' ? "" : "\\") + suffix;
    }
    next = end;
    return true;
}

// One counted string of the string data section.
bool readCountedString(const Reader& r, size_t& at, bool unicode, std::string& out) {
    if (!r.has(at, 2)) return false;
    size_t count = r.u16(at);
    // The count is in characters, not bytes: a Unicode string of 6 takes 2 + 12 = 14 bytes. at
    // moves on only when the whole string was there.
    size_t bytes = unicode ? count * 2 : count;
    if (!r.has(at + 2, bytes)) return false;
    std::string_view raw = r.view().substr(at + 2, bytes);
    out = unicode ? utf16ToUtf8(raw) : qwsys::ansiToUtf8(raw);
    at += 2 + bytes;
    return true;
}

// A Windows path as a path of this system.
fs::path localForm(const std::string& windowsPath) {
    // Only the separators change; a drive letter stays, so "C:\Banks\Econ.1" becomes
    // "C:/Banks/Econ.1".
    std::string p = windowsPath;
    for (char& c : p)
        if (c == '\\') c = '/';
    return fs::path(p);
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    // With the error code overload a path that cannot be examined answers false instead of
    // throwing.
    return !p.empty() && fs::is_regular_file(p, ec);
}

std::string fileNameOf(const std::string& windowsPath) {
    // The colon counts as a separator for paths like "C:Econ.1", which give "Econ.1".
    size_t cut = windowsPath.find_last_of("\\/:");
    return cut == std::string::npos ? windowsPath : windowsPath.substr(cut + 1);
}

}  // namespace

bool QWparseShellLink(std::string_view bytes, QWshellLinkTarget& out) {
    // Clears what an earlier parse left, as fields the link lacks are not written below.
    out = QWshellLinkTarget();
    Reader r(bytes);
    if (!r.has(0, kHeaderSize) || r.u32(0) != kHeaderSize) return false;
    for (int i = 0; i < 16; ++i)
        if (r.byte(4 + static_cast<size_t>(i)) != kLinkClsid[i]) return false;
    uint32_t flags = r.u32(20);
    size_t at = kHeaderSize;
    // The ID list is not used; its two-byte length serves to step over it.
    if (flags & kHasIdList) {
        if (!r.has(at, 2)) return false;
        size_t size = r.u16(at);
        if (!r.has(at + 2, size)) return false;
        at += 2 + size;
    }
    if (flags & kHasLinkInfo) {
        size_t next = 0;
        if (!readLinkInfo(r, at, out, next)) return false;
        at = next;
    }
    bool unicode = (flags & kIsUnicode) != 0;
    std::string scratch;
    // The strings have a fixed order: name, relative path, working folder. The name is read into
    // scratch just to move at to the next one.
    if ((flags & kHasName) && !readCountedString(r, at, unicode, scratch)) return false;
    if ((flags & kHasRelativePath) && !readCountedString(r, at, unicode, out.relativePath)) return false;
    if ((flags & kHasWorkingDir) && !readCountedString(r, at, unicode, out.workingDir)) return false;
    // A working folder alone names no target, so such a link is refused.
    return !out.localPath.empty() || !out.networkPath.empty() || !out.relativePath.empty();
}

int32_t resolveShortcut(const std::string& path, std::string& result) {
    result.clear();
    // Binary mode, since translated line ends would shift the offsets.
    std::ifstream in(path, std::ios::binary);
    if (!in) return kShortcutNotFound;
    std::ostringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    QWshellLinkTarget target;
    if (!QWparseShellLink(bytes, target)) return kShortcutBadFormat;

    fs::path folder = fs::path(path).parent_path();
    // The order is the order of preference. A path the link lacks stays empty and isFile turns it
    // down; the last entry looks for the local path's file name in the working folder.
    fs::path candidates[] = {
        localForm(target.networkPath),
        localForm(target.localPath),
        target.relativePath.empty() ? fs::path() : folder / localForm(target.relativePath),
        target.workingDir.empty() ? fs::path() : localForm(target.workingDir) / fileNameOf(target.localPath),
    };
    for (const fs::path& c : candidates) {
        if (isFile(c)) {
            result = c.lexically_normal().string();
            return kShortcutOk;
        }
    }
    // As the shell searches for a moved target: the same name beside the link.
    for (const std::string* p : {&target.localPath, &target.networkPath, &target.relativePath}) {
        if (p->empty()) continue;
        // For a link given by bare name folder is empty, so the search is in the current
        // directory.
        fs::path beside = folder / fileNameOf(*p);
        if (isFile(beside)) {
            result = beside.lexically_normal().string();
            return kShortcutOk;
        }
    }
    return kShortcutNoTarget;
}

std::string QWfollowSymbolicLink(const std::string& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return path;
    fs::path resolved = fs::canonical(path, ec);
    // canonical needs the target to exist: a broken or circular link sets ec and the path comes
    // back as given.
    return ec ? path : resolved.string();
}
