// A text field of fixed width in a stored record.  The stored bytes are kept
// exactly as read (so a rewrite gives them back unchanged), followed by one
// terminator of our own: a field that arrives without its NUL still reads as
// a bounded string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <size_t N>
struct QWfixedText {
    static constexpr size_t kWidth = N;     // stored bytes
    static constexpr size_t kMaxLength = N - 1;  // characters a NUL-terminated field holds

    char bytes[N + 1] = {};

    const char* c_str() const { return bytes; }
    size_t length() const { return strnlen(bytes, N); }
    std::string_view view() const { return {bytes, length()}; }
    std::string str() const { return std::string(view()); }
    bool empty() const { return bytes[0] == 0; }

    // Sets the text, cut to kMaxLength characters; the rest of the field is zero.
    void set(std::string_view text) {
        std::memset(bytes, 0, sizeof bytes);
        std::memcpy(bytes, text.data(), text.size() < kMaxLength ? text.size() : kMaxLength);
    }
    // Takes up to N stored bytes (fewer for a record that ends early; the
    // rest reads as zero).
    void load(const uint8_t* p, size_t available = N) {
        std::memset(bytes, 0, sizeof bytes);
        std::memcpy(bytes, p, available < N ? available : N);
    }
    void store(uint8_t* p) const { std::memcpy(p, bytes, N); }

    bool operator==(const QWfixedText&) const = default;
};
