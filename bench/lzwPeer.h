// The peer of the LZW benchmark: an LZW coder of the classic compress kind,
// written here from the algorithm, in memory on both sides.  Codes of 9 to
// 12 bits packed least significant bit first, code 256 clearing the table
// (257 the first string code), a 5003-slot table probed by double hashing
// on (byte << 4) ^ prefix, and, once the table is full, a check of the
// compression ratio every 10000 input bytes that clears it when the ratio
// stops improving.  Its output is not byte for byte that program's (which
// pads each width's codes to groups of eight), but its work per byte is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lzwpeer {

constexpr int kMaxBits = 12;
constexpr int kTableSize = 5003;
constexpr int kClear = 256;
constexpr int kFirst = 257;
constexpr int kMaxCode = (1 << kMaxBits) - 1;
constexpr int kCheckGap = 10000;

class Coder {
public:
    // Compresses into out (reused: its capacity stays).
    void compress(const uint8_t* in, size_t length, std::vector<uint8_t>& out) {
        out.resize(length + length / 2 + length / 1000 + 16);
        uint8_t* o = out.data();
        size_t at = 0;
        uint32_t bitBuffer = 0;
        int bits = 0, width = 9, highest = 511, next = kFirst;
        auto put = [&](int code) {
            bitBuffer |= uint32_t(code) << bits;
            bits += width;
            while (bits >= 8) {
                o[at++] = uint8_t(bitBuffer);
                bitBuffer >>= 8;
                bits -= 8;
            }
        };
        clearTable();
        if (length == 0) {
            out.resize(0);
            return;
        }
        size_t checkpoint = kCheckGap;
        double ratio = 0;
        int ent = in[0];
        for (size_t i = 1; i < length; ++i) {
            const int c = in[i];
            const int32_t fcode = (int32_t(c) << kMaxBits) + ent;
            int h = (c << 4) ^ ent;
            if (keys_[h] == fcode) {
                ent = codes_[h];
                continue;
            }
            if (keys_[h] >= 0) {
                const int disp = h == 0 ? 1 : kTableSize - h;
                bool found = false;
                do {
                    if ((h -= disp) < 0) h += kTableSize;
                    if (keys_[h] == fcode) {
                        found = true;
                        break;
                    }
                } while (keys_[h] >= 0);
                if (found) {
                    ent = codes_[h];
                    continue;
                }
            }
            put(ent);
            ent = c;
            if (next <= kMaxCode) {
                codes_[h] = uint16_t(next++);
                keys_[h] = fcode;
                if (next > highest + 1 && width < kMaxBits) {
                    ++width;
                    highest = highest * 2 + 1;
                }
            } else if (i >= checkpoint) {
                checkpoint = i + kCheckGap;
                const double now = double(i) / double(at + 1);
                if (now > ratio) {
                    ratio = now;
                } else {
                    ratio = 0;
                    clearTable();
                    put(kClear);
                    next = kFirst;
                    width = 9;
                    highest = 511;
                }
            }
        }
        put(ent);
        if (bits > 0) o[at++] = uint8_t(bitBuffer);
        out.resize(at);
    }

    // Expands what compress() made into out (reused).
    bool expand(const uint8_t* in, size_t length, std::vector<uint8_t>& out) {
        size_t at = 0;
        size_t pos = 0;
        uint32_t bitBuffer = 0;
        int bits = 0, width = 9, next = kFirst;
        auto get = [&](int& code) {
            while (bits < width) {
                if (pos >= length) return false;
                bitBuffer |= uint32_t(in[pos++]) << bits;
                bits += 8;
            }
            code = int(bitBuffer & ((1u << width) - 1));
            bitBuffer >>= width;
            bits -= width;
            return true;
        };
        auto room = [&](size_t n) {
            if (at + n > out.size()) out.resize(std::max(out.size() * 2, at + n + 4096));
        };
        int old = -1, finchar = 0, code = 0;
        uint8_t stack[kMaxCode + 2];
        while (get(code)) {
            if (code == kClear) {
                next = kFirst;
                width = 9;
                old = -1;
                continue;
            }
            if (old < 0) {
                if (code > 255) return false;
                room(1);
                out[at++] = uint8_t(code);
                old = finchar = code;
                continue;
            }
            const int incode = code;
            int depth = 0;
            if (code >= next) {
                if (code > next) return false;
                stack[depth++] = uint8_t(finchar);
                code = old;
            }
            while (code >= 256) {
                stack[depth++] = suffix_[code];
                code = prefix_[code];
            }
            finchar = code;
            stack[depth++] = uint8_t(code);
            room(size_t(depth));
            while (depth > 0) out[at++] = stack[--depth];
            if (next <= kMaxCode) {
                prefix_[next] = uint16_t(old);
                suffix_[next] = uint8_t(finchar);
                ++next;
                if (next > (1 << width) - 1 && width < kMaxBits) ++width;
            }
            old = incode;
        }
        out.resize(at);
        return true;
    }

private:
    void clearTable() {
        for (int32_t& k : keys_) k = -1;
    }
    int32_t keys_[kTableSize];
    uint16_t codes_[kTableSize];
    uint16_t prefix_[kMaxCode + 1];
    uint8_t suffix_[kMaxCode + 1];
};

}  // namespace lzwpeer
