// The archivable containers.  Object containers own their elements; a
// container read back holds new objects of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resources/GkObject.h"
#include "resources/GkValues.h"

// Fixed-size elements kept as raw bytes (little-endian numbers).
class GkContainer : public GkObject {
    GK_CLASS(GkContainer)
public:
    int32_t count() const { return count_; }
    int32_t elementSize() const { return elementSize_; }
    const std::string& bytes() const { return bytes_; }
    // count elements of elementSize bytes each; bytes is cut or padded with
    // zeros to count x elementSize.
    void setElements(int32_t count, int32_t elementSize, std::string bytes);
    void transfer(GkRecordIO& io) override;

private:
    int32_t count_ = 0;
    int32_t elementSize_ = 0;
    std::string bytes_;
};

// A set of 32-bit integers: its elements are the members, four bytes each.
class GkIntegerSet : public GkContainer {
    GK_CLASS(GkIntegerSet)
public:
    GkIntegerSet() { setElements(0, 4, {}); }
    bool add(int32_t v);
    bool contains(int32_t v) const;
    std::vector<int32_t> values() const;
    int32_t setCount() const { return setCount_; }
    void transfer(GkRecordIO& io) override;
    void recordRead() override;

private:
    int32_t setCount_ = 0;
};

class GkPointArray : public GkObject {
    GK_CLASS(GkPointArray)
public:
    const std::vector<GkPoint>& points() const { return points_; }
    void add(GkPoint p) { points_.push_back(p); }
    void clear() { points_.clear(); }
    void transfer(GkRecordIO& io) override;

private:
    std::vector<GkPoint> points_;
};

class GkObjArray : public GkObject {
    GK_CLASS(GkObjArray)
public:
    size_t size() const { return items_.size(); }
    GkObject* at(size_t i) const { return i < items_.size() ? items_[i].get() : nullptr; }
    void add(std::unique_ptr<GkObject> o) { items_.push_back(std::move(o)); }
    std::unique_ptr<GkObject> take(size_t i);  // leaves a null entry
    void truncate(size_t n) {
        if (n < items_.size()) items_.resize(n);
    }
    void clear() { items_.clear(); }
    void transfer(GkRecordIO& io) override;

private:
    std::vector<std::unique_ptr<GkObject>> items_;
};

// An ordered collection: the first count entries of its array.
class GkOrdCollect : public GkObject {
    GK_CLASS(GkOrdCollect)
public:
    size_t size() const { return static_cast<size_t>(count_); }
    GkObject* at(size_t i) const { return i < size() ? array_.at(i) : nullptr; }
    void add(std::unique_ptr<GkObject> o);
    void clear();
    void transfer(GkRecordIO& io) override;
    void recordRead() override;

private:
    int32_t count_ = 0;
    GkObjArray array_;
};

class GkSet : public GkObject {
    GK_CLASS(GkSet)
public:
    size_t size() const { return static_cast<size_t>(count_); }
    GkObject* at(size_t i) const { return i < size() ? storage_.at(i) : nullptr; }
    void add(std::unique_ptr<GkObject> o);
    void transfer(GkRecordIO& io) override;
    void recordRead() override;

private:
    GkObjArray storage_;
    int32_t count_ = 0;
};

// An iterator stores a copy of the collection it walks and its position.
class GkIterator : public GkObject {
    GK_CLASS(GkIterator)
public:
    GkObject* collection() const { return collection_.get(); }
    void setCollection(std::unique_ptr<GkObject> c) { collection_ = std::move(c); }
    int32_t position() const { return position_; }
    void setPosition(int32_t p) { position_ = p; }
    void transfer(GkRecordIO& io) override;

private:
    std::unique_ptr<GkObject> collection_;
    int32_t position_ = 0;
};

class GkAssoc : public GkObject {
    GK_CLASS(GkAssoc)
public:
    GkObject* key() const { return key_.get(); }
    GkObject* value() const { return value_.get(); }
    void set(std::unique_ptr<GkObject> key, std::unique_ptr<GkObject> value) {
        key_ = std::move(key);
        value_ = std::move(value);
    }
    void transfer(GkRecordIO& io) override;

private:
    std::unique_ptr<GkObject> key_;
    std::unique_ptr<GkObject> value_;
};

class GkIntAssoc : public GkObject {
    GK_CLASS(GkIntAssoc)
public:
    GkIntAssoc() = default;
    GkIntAssoc(int32_t key, int32_t value) : key_(key), value_(value) {}
    int32_t key() const { return key_; }
    int32_t value() const { return value_; }
    void transfer(GkRecordIO& io) override;

private:
    int32_t key_ = 0;
    int32_t value_ = 0;
};
