/*
 * Moves the archivable containers through GkRecordIO, with one transfer per class serving both
 * reading and writing. GkContainer keeps raw bytes, and GkIntegerSet lays 32-bit members over
 * them; GkOrdCollect and GkSet wrap a GkObjArray and keep a count of their own beside it. That
 * count may be smaller than the array but must not exceed it, so transfer reports a bad one after
 * reading and recordRead resets it to 0.
 */
#include "resources/GkContainers.h"

#include "resources/GkRecordIO.h"

GK_DEFINE_CLASS(GkContainer, GkObject)
GK_DEFINE_CLASS(GkIntegerSet, GkContainer)
GK_DEFINE_CLASS(GkPointArray, GkObject)
GK_DEFINE_CLASS(GkObjArray, GkObject)
GK_DEFINE_CLASS(GkOrdCollect, GkObject)
GK_DEFINE_CLASS(GkSet, GkObject)
GK_DEFINE_CLASS(GkIterator, GkObject)
GK_DEFINE_CLASS(GkAssoc, GkObject)
GK_DEFINE_CLASS(GkIntAssoc, GkObject)

void GkContainer::setElements(int32_t count, int32_t elementSize, std::string bytes) {
    count_ = count < 0 ? 0 : count;
    elementSize_ = elementSize < 0 ? 0 : elementSize;
    // Both factors are already clamped to 0 or more, and widening them first keeps the product out
    // of signed 32-bit arithmetic.
    bytes.resize(static_cast<size_t>(count_) * static_cast<size_t>(elementSize_), '\0');
    bytes_ = std::move(bytes);
}

void GkContainer::transfer(GkRecordIO& io) {
    io.elements("elements", count_, elementSize_, bytes_);
}

namespace {
int32_t readLE32(const std::string& b, size_t at) {
    // Going through uint8_t stops a byte such as 0xFF from being sign-extended into the higher
    // bits.
    auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])); };
    return static_cast<int32_t>(u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24);
}
}  // namespace

bool GkIntegerSet::add(int32_t v) {
    if (contains(v)) return false;
    std::string b = bytes();
    uint32_t u = static_cast<uint32_t>(v);
    // Lowest byte first, as readLE32 expects: 258 is appended as 02 01 00 00.
    for (int i = 0; i < 4; ++i) b += static_cast<char>(u >> (8 * i));
    setElements(count() + 1, 4, std::move(b));
    setCount_ = count();
    return true;
}

bool GkIntegerSet::contains(int32_t v) const {
    for (int32_t x : values())
        if (x == v) return true;
    return false;
}

std::vector<int32_t> GkIntegerSet::values() const {
    std::vector<int32_t> out;
    if (elementSize() != 4) return out;
    for (int32_t i = 0; i < setCount_ && i < count(); ++i) out.push_back(readLE32(bytes(), static_cast<size_t>(i) * 4));
    return out;
}

void GkIntegerSet::transfer(GkRecordIO& io) {
    GkContainer::transfer(io);
    io.i32("members", setCount_);
    // An element size other than 4 is accepted only while there are no elements.
    if (io.reading() && io.ok() && (setCount_ < 0 || setCount_ > count() || (count() > 0 && elementSize() != 4)))
        io.invalid("members");
}

void GkIntegerSet::recordRead() {
    if (setCount_ < 0 || setCount_ > count()) setCount_ = 0;
}

void GkPointArray::transfer(GkRecordIO& io) {
    io.points("points", points_);
}

std::unique_ptr<GkObject> GkObjArray::take(size_t i) {
    if (i >= items_.size()) return nullptr;
    return std::move(items_[i]);
}

void GkObjArray::transfer(GkRecordIO& io) {
    io.objects("items", items_, nullptr);
}

void GkOrdCollect::add(std::unique_ptr<GkObject> o) {
    // The array may hold spare slots beyond the count (as read from a file).
    array_.truncate(static_cast<size_t>(count_));
    // With the spares gone the new object lands at index count_: 10 slots and a count of 3 put it
    // at index 3.
    array_.add(std::move(o));
    ++count_;
}

void GkOrdCollect::clear() {
    array_.clear();
    count_ = 0;
}

void GkOrdCollect::transfer(GkRecordIO& io) {
    io.i32("count", count_);
    io.value("array", array_, GkStored::Inline);
    if (io.reading() && io.ok() && (count_ < 0 || static_cast<size_t>(count_) > array_.size())) io.invalid("count");
}

void GkOrdCollect::recordRead() {
    // size() casts the count to size_t, so a negative one left here would turn into a huge size.
    if (count_ < 0 || static_cast<size_t>(count_) > array_.size()) count_ = 0;
}

void GkSet::add(std::unique_ptr<GkObject> o) {
    storage_.add(std::move(o));
    count_ = static_cast<int32_t>(storage_.size());
}

void GkSet::transfer(GkRecordIO& io) {
    // The storage comes before the count here, the reverse of GkOrdCollect; the order of the calls
    // is the order of the record.
    io.value("storage", storage_, GkStored::Inline);
    io.i32("count", count_);
    if (io.reading() && io.ok() && (count_ < 0 || static_cast<size_t>(count_) > storage_.size())) io.invalid("count");
}

void GkSet::recordRead() {
    if (count_ < 0 || static_cast<size_t>(count_) > storage_.size()) count_ = 0;
}

void GkIterator::transfer(GkRecordIO& io) {
    io.object("collection", collection_, GkStored::Detached);
    io.i32("position", position_);
}

void GkAssoc::transfer(GkRecordIO& io) {
    io.object("key", key_, GkStored::Inline);
    io.object("value", value_, GkStored::Inline);
}

void GkIntAssoc::transfer(GkRecordIO& io) {
    io.i32("key", key_);
    io.i32("value", value_);
}
