// One description of a stored record serves both directions: a record's
// coding function calls these at each field's offset, and the reader or the
// writer below moves the bytes.  Numbers are in the coder's byte order
// (big-endian unless it is given another), le32 always little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bank/QWbigEndian.h"
#include "bank/QWfixedText.h"

class QWrecordWriter {
public:
    explicit QWrecordWriter(uint8_t* out, QWbyteOrder order = QWbyteOrder::big) : p_(out), order_(order) {}
    void u8(size_t at, const uint8_t& v) { p_[at] = v; }
    void i16(size_t at, const int16_t& v) { qwbe::put16(p_ + at, v, order_); }
    void u16(size_t at, const uint16_t& v) { qwbe::put16(p_ + at, v, order_); }
    void i32(size_t at, const int32_t& v) { qwbe::put32(p_ + at, v, order_); }
    void le32(size_t at, const int32_t& v) { qwbe::putLE32(p_ + at, v); }
    void raw(size_t at, const uint8_t* v, size_t n) { std::memcpy(p_ + at, v, n); }
    template <size_t N>
    void text(size_t at, const QWfixedText<N>& t) {
        t.store(p_ + at);
    }

private:
    uint8_t* p_;
    QWbyteOrder order_;
};

class QWrecordReader {
public:
    explicit QWrecordReader(const uint8_t* in, QWbyteOrder order = QWbyteOrder::big) : p_(in), order_(order) {}
    void u8(size_t at, uint8_t& v) { v = p_[at]; }
    void i16(size_t at, int16_t& v) { v = qwbe::get16(p_ + at, order_); }
    void u16(size_t at, uint16_t& v) { v = qwbe::getU16(p_ + at, order_); }
    void i32(size_t at, int32_t& v) { v = qwbe::get32(p_ + at, order_); }
    void le32(size_t at, int32_t& v) { v = qwbe::getLE32(p_ + at); }
    void raw(size_t at, uint8_t* v, size_t n) { std::memcpy(v, p_ + at, n); }
    template <size_t N>
    void text(size_t at, QWfixedText<N>& t) {
        t.load(p_ + at);
    }

private:
    const uint8_t* p_;
    QWbyteOrder order_;
};
