/*
 * Moves the fields of objects to and from a GkArchiver: the writer puts each value, and the reader
 * takes it back in the same order. Field names do not reach the stream, so the order and kind of
 * the calls are the format, and a change in a writer method needs its match in the reader. Errors
 * stay in the archiver; a reader method entered while one is set takes nothing more. Values are
 * mostly read aside and stored once they have arrived whole, so a failure leaves the old ones.
 */
#include "resources/GkRecordIO.h"

#include "resources/GkBitMap.h"
#include "resources/GkNamedCallback.h"
#include "resources/GkRealizer.h"
#include "resources/GkValues.h"
#include "resources/GkWindow.h"

namespace {

// The version is added to this base, so version 1 is written as 0xABC01.
constexpr int32_t kVersionTag = 0xABC00;
constexpr const char* kChildFailure = "GkWindow::getFrom():  Unable to retrieve child.";

// Lets GkDib::readBmp draw the raw bytes of an image straight from the archive.
class ArchiveSource : public GkByteSource {
public:
    explicit ArchiveSource(GkArchiver& ar) : ar_(ar) {}
    // A read of no bytes succeeds without touching the archive; a short read counts as failure.
    bool read(void* bytes, size_t n) override { return n == 0 || ar_.rawRead(bytes, n) == static_cast<int64_t>(n); }
    uint64_t left() const override { return ar_.bytesLeft(); }

private:
    GkArchiver& ar_;
};

}  // namespace

// ---- writing ----

void GkArchiveWriter::notArchivable(const char* className) {
    ar_.setError(GkArchiver::kErrArchival, std::string("Class ") + className + " is not archivable");
}

void GkArchiveWriter::version(int newest) {
    ar_.putInt(kVersionTag + newest);
}
void GkArchiveWriter::i32(const char*, int32_t& v) {
    ar_.putInt(v);
}
void GkArchiveWriter::i16(const char*, int16_t& v) {
    ar_.putInt(v);
}
void GkArchiveWriter::bits16(const char*, uint16_t& v) {
    // Written as a signed number, 0x8000 as -32768; the reader's cast to uint16_t brings the same
    // bits back.
    ar_.putInt(static_cast<int16_t>(v));
}
void GkArchiveWriter::byte(const char*, uint8_t& v) {
    ar_.putInt(v);
}
void GkArchiveWriter::flag(const char*, bool& v) {
    ar_.putInt(v ? 1 : 0);
}

void GkArchiveWriter::colour(const char*, GkColour& c) {
    ar_.putInt(c.red);
    ar_.putInt(c.green);
    ar_.putInt(c.blue);
}

void GkArchiveWriter::string(const char*, std::string& s) {
    ar_.putString(s);
}

void GkArchiveWriter::callback(const char*, GkCallback& cb, GkObject*) {
    std::string cls = cb.className, method = cb.methodName;
    // Stored names win, so a handler that was never bound keeps its names when written again. With
    // neither names nor a registered member, two empty strings go out.
    if (!cb.named()) GkCallbackList::instance().findNames(cb.member, &cls, &method);
    ar_.putString(cls);
    ar_.putString(method);
}

void GkArchiveWriter::value(const char*, GkObject& object, GkStored stored) {
    ar_.putObject(&object, stored == GkStored::Detached ? 1 : 0);
}

void GkArchiveWriter::object(const char*, std::unique_ptr<GkObject>& object, const GkClass*, GkStored stored) {
    ar_.putObject(object.get(), stored == GkStored::Detached ? 1 : 0);
}

void GkArchiveWriter::objects(const char*, std::vector<std::unique_ptr<GkObject>>& list, bool (*)(const GkObject&)) {
    ar_.putInt(static_cast<int32_t>(list.size()));
    for (auto& o : list) ar_.putObject(o.get(), 0);
}

void GkArchiveWriter::ints(const char*, std::vector<int32_t>& list) {
    ar_.putInt(static_cast<int32_t>(list.size()));
    for (int32_t v : list) ar_.putInt(v);
}

void GkArchiveWriter::points(const char*, std::vector<GkPoint>& points) {
    ar_.putInt(static_cast<int32_t>(points.size()));
    // Last point first: (1,2), (3,4) is written as 3, 4, 1, 2, and the reader fills its list from
    // the end.
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        ar_.putInt(it->x);
        ar_.putInt(it->y);
    }
}

void GkArchiveWriter::elements(const char*, int32_t& count, int32_t& elementSize, std::string& bytes) {
    int32_t n = count < 0 ? 0 : count;
    int32_t e = elementSize < 0 ? 0 : elementSize;
    std::string data = bytes;
    // Cuts or zero-fills the bytes to count times size, so putArray has all it is told to write: 3
    // elements of 4 bytes turn 10 bytes into 12.
    data.resize(static_cast<size_t>(n) * static_cast<size_t>(e), '\0');
    ar_.putInt(n);
    ar_.putInt(e);
    if (n > 0) ar_.putArray(data.data(), static_cast<size_t>(n), static_cast<size_t>(e));
}

void GkArchiveWriter::image(const char*, GkDib& dib) {
    ar_.putInt(dib.empty() ? 0 : 1);
    if (dib.empty() || ar_.errorCode()) return;
    // The image goes in raw, even in text mode.
    std::string file = dib.bmpFile();
    if (ar_.rawWrite(file.data(), file.size()) != static_cast<int64_t>(file.size()))
        ar_.setError(GkArchiver::kErrArchival);
}

void GkArchiveWriter::attachments(std::array<GkAttachment, 4>& sides) {
    bool any = false;
    for (const GkAttachment& a : sides) any = any || a.kind != 0;
    // The letter tells the reader whether twelve numbers follow. When every kind is 0 the offsets
    // and sibling indexes are not stored.
    ar_.putChar(any ? 'A' : 'a');
    if (!any) return;
    for (const GkAttachment& a : sides) {
        ar_.putInt(a.kind);
        ar_.putInt(a.offset);
        ar_.putInt(a.siblingIndex);
    }
}

void GkArchiveWriter::children(GkWindow& window) {
    std::vector<GkWindow*> list = window.archivedChildren();
    ar_.putInt(window.storedFocusIndex());
    ar_.putInt(static_cast<int32_t>(list.size()));
    if (list.empty()) return;
    // The reader takes one number per child before the first child record, so storedOrder() must
    // give as many numbers as the list has windows.
    for (int32_t i : window.storedOrder()) ar_.putInt(i);
    for (GkWindow* c : list) ar_.putObject(c, 0);
}

// ---- reading ----

void GkArchiveReader::notArchivable(const char* className) {
    ar_.setError(GkArchiver::kErrArchival, std::string("Class ") + className + " is not archivable");
}

void GkArchiveReader::version(int newest) {
    if (ok()) ar_.checkVersion(newest);
}

void GkArchiveReader::i32(const char*, int32_t& v) {
    if (!ok()) return;
    int32_t x = ar_.getInt();
    // Assigned only after a good read, so the narrower readers built on this one get their
    // starting value back on failure.
    if (ok()) v = x;
}

void GkArchiveReader::i16(const char* name, int16_t& v) {
    int32_t x = v;
    i32(name, x);
    // Keeps the low 16 bits of the number read.
    v = static_cast<int16_t>(x);
}

void GkArchiveReader::bits16(const char* name, uint16_t& v) {
    int32_t x = v;
    i32(name, x);
    v = static_cast<uint16_t>(x);
}

void GkArchiveReader::byte(const char* name, uint8_t& v) {
    int32_t x = v;
    i32(name, x);
    v = static_cast<uint8_t>(x);
}

void GkArchiveReader::flag(const char* name, bool& v) {
    int32_t x = v ? 1 : 0;
    i32(name, x);
    v = x != 0;
}

void GkArchiveReader::colour(const char* name, GkColour& c) {
    uint8_t r = c.red, g = c.green, b = c.blue;
    byte(name, r);
    byte(name, g);
    byte(name, b);
    // The three parts are taken together or not at all.
    if (ok()) c = GkColour{r, g, b};
}

void GkArchiveReader::string(const char*, std::string& s) {
    if (!ok()) return;
    std::string x = ar_.getString();
    if (ok()) s = std::move(x);
}

GkWindow* GkArchiveReader::findClient(const std::string& name) {
    // With the stored form kept, names stay names and no window is looked up.
    if (ar_.keepStoredForm() || !ok()) return nullptr;
    GkRealizer* r = GkCurrentRealizer();
    return r ? r->findClient(name) : nullptr;
}

void GkArchiveReader::callback(const char*, GkCallback& cb, GkObject* client) {
    if (!ok()) return;
    std::string cls = ar_.getString();
    std::string method = ar_.getString();
    if (!ok()) return;
    // The names are kept even when no member gets bound, so they can be written back.
    cb.className = cls;
    cb.methodName = method;
    if (ar_.keepStoredForm() || !client) return;
    // No index is asked for, so an unknown pair is not added to the registry.
    GkMember member = GkCallbackList::instance().findMember(cls, method);
    if (!member) {
        // An unknown handler is no error; the control simply has no member to call.
        cb.member = GkMember();
        return;
    }
    const GkClass* record = GkClass::find(cls.c_str());
    // The client must be of the class named in the record and also of the member's own class,
    // otherwise invoke() would refuse it later.
    if (!record || !client->isa(*record) || !member.accepts(client)) {
        ar_.setError(GkArchiver::kErrCallback);
        return;
    }
    cb.member = member;
}

void GkArchiveReader::value(const char*, GkObject& object, GkStored) {
    if (!ok()) return;
    GkArchiver::Item it = ar_.getItem(&object);
    // A value belongs to its holder alone; a shared object cannot stand here.
    if (it.reference) ar_.setError(GkArchiver::kErrPosition);
}

void GkArchiveReader::object(const char* name, std::unique_ptr<GkObject>& object, const GkClass* expected, GkStored) {
    if (!ok()) return;
    GkArchiver::Item it = ar_.getItem(nullptr);
    if (it.reference) {
        ar_.setError(GkArchiver::kErrPosition);
        return;
    }
    if (!it.object) {
        // A stored null empties the field, but a null that comes from a failed read leaves it
        // alone.
        if (ok()) object.reset();
        return;
    }
    if (ok() && expected && !it.object->isa(*expected)) ar_.setError(GkArchiver::kErrPosition);
    // A null field name means that the caller has no use for the object; it is read all the same,
    // to bring the stream to the next field.
    if (!ok() || !name) {
        // Not wanted: kept until the tables go, as later references may name it.
        ar_.discard(std::move(it.made));
        if (ok()) object.reset();
        return;
    }
    object = std::move(it.made);
}

void GkArchiveReader::objects(const char*, std::vector<std::unique_ptr<GkObject>>& list,
                              bool (*accept)(const GkObject&)) {
    if (!ok()) return;
    int32_t n = ar_.getInt();
    // The count comes from the stream, so it is checked before it steers the loop.
    if (!ar_.checkCount(n)) return;
    // Unlike ints() and points(), this fills the list in place, so an error part way leaves the
    // entries read up to then.
    list.clear();
    for (int32_t i = 0; i < n; ++i) {
        if (!ar_.needBytes(1)) return;
        GkArchiver::Item it = ar_.getItem(nullptr);
        if (it.reference) {
            ar_.setError(GkArchiver::kErrPosition);
            return;
        }
        if (it.object && ok() && accept && !accept(*it.object)) ar_.setError(GkArchiver::kErrPosition);
        if (!ok()) {
            ar_.discard(std::move(it.made));
            return;
        }
        // A stored null is kept as a null entry, which holds its position in the list.
        list.push_back(std::move(it.made));
    }
}

void GkArchiveReader::ints(const char*, std::vector<int32_t>& list) {
    if (!ok()) return;
    int32_t n = ar_.getInt();
    if (!ar_.checkCount(n)) return;
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n && ok(); ++i) out.push_back(ar_.getInt());
    if (ok()) list = std::move(out);
}

void GkArchiveReader::points(const char*, std::vector<GkPoint>& points) {
    if (!ok()) return;
    int32_t n = ar_.getInt();
    // Each point takes two numbers. The check has to precede the vector below, which is allocated
    // at the full count.
    if (!ar_.checkCount(n, 2)) return;
    // Stored from the last point to the first: each point read goes in front,
    // so the order comes back as it was written.
    std::vector<GkPoint> out(static_cast<size_t>(n));
    for (int32_t i = n - 1; i >= 0 && ok(); --i) {
        out[static_cast<size_t>(i)].x = ar_.getInt();
        out[static_cast<size_t>(i)].y = ar_.getInt();
    }
    if (ok()) points = std::move(out);
}

void GkArchiveReader::elements(const char*, int32_t& count, int32_t& elementSize, std::string& bytes) {
    if (!ok()) return;
    int32_t n = ar_.getInt();
    int32_t e = ar_.getInt();
    if (!ok()) return;
    if (n < 0 || e < 0) {
        ar_.setError(GkArchiver::kErrPosition);
        return;
    }
    // Multiplied in 64 bits, since 70000 elements of 70000 bytes make 4900000000, more than an
    // int32_t holds.
    int64_t total = int64_t(n) * e;
    std::string data;
    if (n > 0) {
        // Checked before the resize, so that a count the archive cannot back does not set the size
        // of the buffer.
        if (!ar_.checkCount(total)) return;
        data.resize(static_cast<size_t>(total));
        ar_.getArray(data.data(), static_cast<size_t>(n), static_cast<size_t>(e));
    }
    if (!ok()) return;
    count = n;
    elementSize = e;
    bytes = std::move(data);
}

void GkArchiveReader::image(const char*, GkDib& dib) {
    if (!ok()) return;
    bool present = ar_.getInt() != 0;
    if (!ok()) return;
    if (!present) {
        // A stored absence clears an image that the object held before.
        dib = GkDib();
        return;
    }
    ArchiveSource in(ar_);
    GkDib d;
    if (!GkDib::readBmp(in, d)) {
        ar_.setError(GkArchiver::kErrPosition);
        return;
    }
    dib = std::move(d);
}

void GkArchiveReader::attachments(std::array<GkAttachment, 4>& sides) {
    if (!ok()) return;
    uint8_t tag = ar_.getChar();
    if (!ok()) return;
    if (tag == 'a') {
        // The short form resets all four sides, offsets included.
        sides = {};
        return;
    }
    if (tag != 'A') {
        ar_.setError(GkArchiver::kErrPosition);
        return;
    }
    std::array<GkAttachment, 4> read{};
    for (GkAttachment& a : read) {
        a.kind = ar_.getInt();
        a.offset = ar_.getInt();
        a.siblingIndex = ar_.getInt();
    }
    if (ok()) sides = read;
}

void GkArchiveReader::children(GkWindow& window) {
    if (!ok()) return;
    int32_t focus = ar_.getInt();
    int32_t n = ar_.getInt();
    if (!ok() || !ar_.checkCount(n)) return;
    std::vector<int32_t> order;
    // The whole order stands before the first child record and must be taken first.
    for (int32_t i = 0; i < n && ok(); ++i) order.push_back(ar_.getInt());
    for (int32_t i = 0; i < n && ok(); ++i) {
        if (!ar_.needBytes(1)) return;
        GkArchiver::Item it = ar_.getItem(nullptr, &window);
        // Only a newly made window passes: a null, a reference to an earlier object or an object
        // of another class ends the read with an error.
        if (!gkCast<GkWindow>(it.made.get())) {
            ar_.discard(std::move(it.made));
            ar_.setError(GkArchiver::kErrArchival, kChildFailure);
            return;
        }
        // A child read in part stays with its parent, which the caller drops.
        window.adoptChild(gkCast<GkWindow>(std::move(it.made)));
    }
    if (!ok()) return;
    // Focus and tab order are handed over last, when every child they may refer to has been
    // adopted.
    window.setStoredFocusIndex(focus);
    window.setTabOrder(std::move(order));
}
