// One pass over the stored fields of an object, in stream order.  Each class
// lists its fields once in transfer(); the passes below write them to an
// archive, read them from one, and (QWrscText) write and read the readable
// text form of resources.
//
// A field's name is its name in the text form; a null name marks a field
// that exists only in the archive stream (fixed zeros, unused objects).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resources/GkArchiver.h"
#include "resources/GkObject.h"

struct GkColour;
struct GkPoint;
struct GkAttachment;
struct GkDib;
struct GkCallback;
class GkWindow;

// How a nested object goes into an archive: inline, or detached (its
// archive flag set).
enum class GkStored { Inline, Detached };

class GkRecordIO {
public:
    virtual ~GkRecordIO() = default;
    virtual bool reading() const = 0;
    // False once a read failed; the rest of the record is skipped.
    virtual bool ok() const = 0;
    // A value read is out of bounds for the record (damaged data).
    virtual void invalid(const char* name) = 0;
    // The class has no record of its own.
    virtual void notArchivable(const char* className) = 0;

    // A class level's version: written as 0xABC00 + newest, checked on read.
    virtual void version(int newest) = 0;
    virtual void i32(const char* name, int32_t& v) = 0;
    // A 16-bit value stored as an int (sign-extended).
    virtual void i16(const char* name, int16_t& v) = 0;
    // The same for bit sets (shown in hexadecimal in the text form).
    virtual void bits16(const char* name, uint16_t& v) = 0;
    // An int kept in one byte.
    virtual void byte(const char* name, uint8_t& v) = 0;
    virtual void flag(const char* name, bool& v) = 0;
    virtual void colour(const char* name, GkColour& c) = 0;
    // An archived string; empty stands for none.
    virtual void string(const char* name, std::string& s) = 0;
    // Two strings, class and method; on reading for use the callback is bound
    // on the client when one is given.
    virtual void callback(const char* name, GkCallback& cb, GkObject* client) = 0;
    // The window the stored client name names, when there is one to find.
    virtual GkWindow* findClient(const std::string& name) = 0;

    // A nested object held by value: always written.
    virtual void value(const char* name, GkObject& object, GkStored stored) = 0;
    // A nested object that may be absent ('0'), of the expected class (any
    // class when null).
    virtual void object(const char* name, std::unique_ptr<GkObject>& object, const GkClass* expected,
                        GkStored stored) = 0;
    // A count and that many objects (null entries allowed); accept, when
    // given, says which objects belong in the list.
    virtual void objects(const char* name, std::vector<std::unique_ptr<GkObject>>& list,
                         bool (*accept)(const GkObject&)) = 0;
    // A count and that many ints.
    virtual void ints(const char* name, std::vector<int32_t>& list) = 0;
    // A count and the points, stored from the last to the first.
    virtual void points(const char* name, std::vector<GkPoint>& points) = 0;
    // A count, an element size and count x size raw bytes.
    virtual void elements(const char* name, int32_t& count, int32_t& elementSize, std::string& bytes) = 0;
    // A flag and, when set, a whole BMP file image written raw.
    virtual void image(const char* name, GkDib& dib) = 0;
    // 'a' for none, or 'A' and kind, offset, sibling for top, bottom, left, right.
    virtual void attachments(std::array<GkAttachment, 4>& sides) = 0;
    // The children block of a window: focus index, count, stacking order and
    // the children.
    virtual void children(GkWindow& window) = 0;

    template <class T>
    void object(const char* name, std::unique_ptr<T>& p, GkStored stored = GkStored::Inline) {
        std::unique_ptr<GkObject> o(p.release());
        object(name, o, GkClassBase<T>::get(), stored);
        p.reset(static_cast<T*>(o.release()));
    }
};

// Writes records to an archive.
class GkArchiveWriter : public GkRecordIO {
public:
    explicit GkArchiveWriter(GkArchiver& ar) : ar_(ar) {}
    bool reading() const override { return false; }
    bool ok() const override { return ar_.errorCode() == GkArchiver::kErrNone; }
    void invalid(const char*) override { ar_.setError(GkArchiver::kErrArchival); }
    void notArchivable(const char* className) override;
    void version(int newest) override;
    void i32(const char* name, int32_t& v) override;
    void i16(const char* name, int16_t& v) override;
    void bits16(const char* name, uint16_t& v) override;
    void byte(const char* name, uint8_t& v) override;
    void flag(const char* name, bool& v) override;
    void colour(const char* name, GkColour& c) override;
    void string(const char* name, std::string& s) override;
    void callback(const char* name, GkCallback& cb, GkObject* client) override;
    GkWindow* findClient(const std::string&) override { return nullptr; }
    void value(const char* name, GkObject& object, GkStored stored) override;
    void object(const char* name, std::unique_ptr<GkObject>& object, const GkClass* expected, GkStored stored) override;
    void objects(const char* name, std::vector<std::unique_ptr<GkObject>>& list,
                 bool (*accept)(const GkObject&)) override;
    void ints(const char* name, std::vector<int32_t>& list) override;
    void points(const char* name, std::vector<GkPoint>& points) override;
    void elements(const char* name, int32_t& count, int32_t& elementSize, std::string& bytes) override;
    void image(const char* name, GkDib& dib) override;
    void attachments(std::array<GkAttachment, 4>& sides) override;
    void children(GkWindow& window) override;
    using GkRecordIO::object;

private:
    GkArchiver& ar_;
};

// Reads records from an archive.
class GkArchiveReader : public GkRecordIO {
public:
    explicit GkArchiveReader(GkArchiver& ar) : ar_(ar) {}
    bool reading() const override { return true; }
    bool ok() const override { return ar_.errorCode() == GkArchiver::kErrNone; }
    void invalid(const char*) override { ar_.setError(GkArchiver::kErrPosition); }
    void notArchivable(const char* className) override;
    void version(int newest) override;
    void i32(const char* name, int32_t& v) override;
    void i16(const char* name, int16_t& v) override;
    void bits16(const char* name, uint16_t& v) override;
    void byte(const char* name, uint8_t& v) override;
    void flag(const char* name, bool& v) override;
    void colour(const char* name, GkColour& c) override;
    void string(const char* name, std::string& s) override;
    void callback(const char* name, GkCallback& cb, GkObject* client) override;
    GkWindow* findClient(const std::string& name) override;
    void value(const char* name, GkObject& object, GkStored stored) override;
    void object(const char* name, std::unique_ptr<GkObject>& object, const GkClass* expected, GkStored stored) override;
    void objects(const char* name, std::vector<std::unique_ptr<GkObject>>& list,
                 bool (*accept)(const GkObject&)) override;
    void ints(const char* name, std::vector<int32_t>& list) override;
    void points(const char* name, std::vector<GkPoint>& points) override;
    void elements(const char* name, int32_t& count, int32_t& elementSize, std::string& bytes) override;
    void image(const char* name, GkDib& dib) override;
    void attachments(std::array<GkAttachment, 4>& sides) override;
    void children(GkWindow& window) override;
    using GkRecordIO::object;

private:
    GkArchiver& ar_;
};
