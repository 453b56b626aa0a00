// Little-endian fields of Windows' stored records (metafiles, bitmaps),
// read only inside the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qwdraw::bytes {

// The caller makes sure at + 2 (at + 4) bytes are there.
inline uint16_t le16(std::string_view s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
inline uint32_t le32(std::string_view s, size_t at) {
    return le16(s, at) | static_cast<uint32_t>(le16(s, at + 2)) << 16;
}
inline void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
inline void put32(std::string& s, uint32_t v) {
    put16(s, static_cast<uint16_t>(v & 0xFFFF));
    put16(s, static_cast<uint16_t>(v >> 16));
}

// Reads fields in order; once a read would pass the end every further read
// fails and gives 0, so a parser checks ok() once after its reads.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    uint16_t u16() {
        if (!need(2)) return 0;
        uint16_t v = le16(s_, at_);
        at_ += 2;
        return v;
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32() {
        if (!need(4)) return 0;
        uint32_t v = le32(s_, at_);
        at_ += 4;
        return v;
    }
    uint8_t u8() {
        if (!need(1)) return 0;
        return static_cast<uint8_t>(s_[at_++]);
    }
    // n bytes (empty and failed when fewer remain).
    std::string_view take(size_t n) {
        if (!need(n)) return {};
        std::string_view v = s_.substr(at_, n);
        at_ += n;
        return v;
    }
    std::string_view rest() const { return ok_ ? s_.substr(at_) : std::string_view(); }
    size_t remaining() const { return ok_ ? s_.size() - at_ : 0; }
    size_t offset() const { return at_; }
    bool ok() const { return ok_; }

private:
    bool need(size_t n) {
        if (ok_ && n <= s_.size() - at_) return true;
        ok_ = false;
        return false;
    }
    std::string_view s_;
    size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace qwdraw::bytes
