// The root of every class that the archive stores.  A class states its
// stored fields once, in stream order, in transfer(); the same description
// writes and reads the archive and the readable text form of resources.
#pragma once

#include <cstdint>
#include <memory>

#include "resources/GkClass.h"

class GkArchiver;
class GkRecordIO;
class GkWindow;

// Whether windows and menus read from an archive build their native
// windows and menus.
enum class GkRealize : bool { kNo, kYes };

class GkObject {
public:
    GkObject() = default;
    virtual ~GkObject() = default;
    GkObject(const GkObject&) = default;
    GkObject& operator=(const GkObject&) = default;

    virtual const GkClass& classRecord() const = 0;
    const char* className() const { return classRecord().name(); }
    bool isa(const GkClass& other) const { return ::isa(&classRecord(), &other); }

    // Writes the object's record.
    virtual void putTo(GkArchiver& ar) const;
    // Reads the record into this object.
    virtual void getFrom(GkArchiver& ar);
    // The same for windows, which then build their native window under the
    // parent with GkRealize::kYes; other classes read as above.
    virtual void getFrom(GkArchiver& ar, GkWindow* parent, GkRealize realize);

    // The stored fields, base class first.  The root has none of its own:
    // a class that does not override this cannot be archived.
    virtual void transfer(GkRecordIO& io);
    // The whole record: transfer() and, for windows, the children block.
    virtual void transferRecord(GkRecordIO& io) { transfer(io); }
    // After a record was read (from an archive or from text): fix-ups that
    // need the whole record.
    virtual void recordRead() {}

    // The one-byte archive flag: when set, the object is stored detached
    // (kind tag 't') unless the caller asks otherwise.
    uint8_t archiveFlag() const { return archiveFlag_; }
    void setArchiveFlag(uint8_t f) { archiveFlag_ = f; }

private:
    uint8_t archiveFlag_ = 0;
};

// The object as a T, or null.
template <class T>
T* gkCast(GkObject* o) {
    return dynamic_cast<T*>(o);
}
template <class T>
const T* gkCast(const GkObject* o) {
    return dynamic_cast<const T*>(o);
}
// The object as a T, or null (and the object gone) when it is not one.
template <class T>
std::unique_ptr<T> gkCast(std::unique_ptr<GkObject> o) {
    T* t = dynamic_cast<T*>(o.get());
    if (t) static_cast<void>(o.release());  // ownership passes to the returned pointer
    return std::unique_ptr<T>(t);
}
