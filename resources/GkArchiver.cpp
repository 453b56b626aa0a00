/*
 * Turns graphs of objects into a tagged stream and back, in a binary or a text form that each
 * stored object announces for itself. An object's own putTo and getFrom call the value methods
 * here, so they must read in exactly the order they wrote. Repeated classes and objects are stored
 * as indexes into tables that writer and reader fill in the same order, which is what makes the
 * indexes match. The first error sticks: later reads yield zeros or empty results and later writes
 * do nothing, so callers can test for failure once at the end.
 */
#include "resources/GkArchiver.h"

#include <charconv>
#include <cstring>

#include "resources/GkLibraryClasses.h"
#include "resources/QWmessage.h"

namespace {

// Replaces each %s with the same class name, since some messages name the class twice. A percent
// sign followed by anything else is copied as it stands.
std::string withClass(const char* pattern, const std::string& cls) {
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += cls;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

// Reads leading digits and stops at the first other character, so "12abc" gives 12 and text
// without digits gives 0. Values out of range are clamped to the nearest int32_t limit.
int32_t GkArchiver::parseDecimal(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Clamping after each digit keeps v * 10 far from overflowing 64 bits. The cap is one
        // above INT32_MAX so that "-2147483648" still comes out exactly.
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    }
    if (negative) return static_cast<int32_t>(-v);
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// Reading looks classes up by name, which works only for registered ones.
GkArchiver::GkArchiver() {
    // Whoever archives needs the library's classes registered.
    GkRegisterLibraryClasses();
}

GkArchiver::~GkArchiver() = default;

// Unlike resetTables alone, this also clears the sticky error, so the archiver can be used again
// after a failure.
void GkArchiver::rewind() {
    resetTables();
    error_ = kErrNone;
}

// The write and read tables restart together with the nesting depth. Indexes from before a reset
// mean nothing afterwards, and the discarded objects are destroyed here.
void GkArchiver::resetTables() {
    writeObjects_.clear();
    writeClasses_.clear();
    readObjects_.clear();
    readClasses_.clear();
    discarded_.clear();
    depth_ = 0;
}

// Takes ownership of an unwanted object but keeps it alive until the tables are reset, because
// readObjects_ holds plain pointers and a later back reference may still name it.
void GkArchiver::discard(std::unique_ptr<GkObject> object) {
    if (object) discarded_.push_back(std::move(object));
}

void GkArchiver::setError(int code, std::string_view text) {
    // Only the first error is recorded and shown, so one damaged record does not raise a chain of
    // messages. Passing kErrNone does not clear an error.
    if (error_ != kErrNone || code == kErrNone) return;
    error_ = code;
    std::string message(text);
    if (message.empty()) {
        switch (code) {
            case kErrUnknownClass:
                message = withClass("GkArchiver: The class %s is unknown.", currentClass_);
                break;
            case kErrPosition:
                message = withClass("%s::getFrom(): Archived object data not in expected position.", currentClass_);
                break;
            case kErrNewerClass:
                message =
                    withClass("%s::getFrom(): Old class code, cannot read new %s object from archive.", currentClass_);
                break;
            case kErrOldObject:
                message = withClass("%s::getFrom(): Old %s object in archive, not supported.", currentClass_);
                break;
            case kErrCallback:
                message = withClass("%s::getFrom(): Client does not contain specified callback.", currentClass_);
                break;
            default:
                message = withClass("%s: Archival error.", currentClass_);
                break;
        }
    }
    QWshowTextMessage("ERROR!", message, QWbuttons::Ok, QWicon::None);
}

// Returns false so that a failed raw write can be reported and returned in one expression.
bool GkArchiver::writeFailed() {
    setError(kErrArchival);
    return false;
}

// Fails at once when an error is already set, which is how most reads turn into no-ops after the
// first failure.
bool GkArchiver::needBytes(uint64_t n) {
    if (error_) return false;
    if (bytesLeft() < n) {
        setError(kErrPosition);
        return false;
    }
    return true;
}

// Checks a stored count before anything is sized or looped by it. minBytes is the least room one
// element takes; 0 checks only the sign.
bool GkArchiver::checkCount(int64_t count, uint64_t minBytes) {
    if (error_) return false;
    if (count < 0) {
        setError(kErrPosition);
        return false;
    }
    uint64_t left = bytesLeft();
    // Dividing avoids the overflow that count * minBytes could cause. With 100 bytes left and 8
    // per element, 100 / 8 = 12, so a count of 13 is refused.
    if (minBytes != 0 && static_cast<uint64_t>(count) > left / minBytes) {
        setError(kErrPosition);
        return false;
    }
    return true;
}

bool GkArchiver::checkVersion(int newest) {
    int32_t v = getInt();
    if (error_) return false;
    // A version may be a plain small number or carry the marker 0xABC00 above its low byte.
    // 0xABC03 passes as version 3, while 0x12303 has high bits but the wrong marker and counts as
    // misplaced data.
    if ((v & 0xF0000) != 0 && (v & 0xFFF00) != 0xABC00) {
        setError(kErrPosition);
        return false;
    }
    if ((v & 0xFF) > newest) {
        setError(kErrNewerClass);
        return false;
    }
    return true;
}

// ---- objects ----

bool GkArchiver::putObject(const GkObject* object, uint8_t kindFlag) {
    // The record is a mode letter, then a class by name or index, then 'o' or 't' and the object's
    // own data. A null pointer is the single character '0'.
    if (!open_ || error_) return false;
    if (!object) return rawPutChar('0') || writeFailed();
    if (!rawPutChar(textMode_ ? 'A' : 'B')) return writeFailed();
    // A nonzero kind keeps the object out of the table: it is written in full each time and marked
    // 't', so the reader does not number it either.
    uint8_t kind = kindFlag ? kindFlag : object->archiveFlag();
    if (kind == 0) {
        auto it = writeObjects_.find(object);
        if (it != writeObjects_.end()) {
            if (!rawPutChar('O')) return writeFailed();
            putInt(it->second - 1);
            return error_ == kErrNone;
        }
        // Entered before putTo runs, so an object that refers back to itself through its members
        // becomes a reference instead of endless recursion. The table counts from 1 and the stream
        // from 0: the first object is held as 1 and written as 0.
        writeObjects_.emplace(object, static_cast<int32_t>(writeObjects_.size() + 1));
    }
    const GkClass* cls = &object->classRecord();
    auto c = writeClasses_.find(cls);
    if (c != writeClasses_.end()) {
        if (!rawPutChar('C')) return writeFailed();
        putInt(c->second - 1);
    } else {
        // A class name is spelled out once, under 'c'; later objects of the class use its index
        // under 'C'.
        writeClasses_.emplace(cls, static_cast<int32_t>(writeClasses_.size() + 1));
        if (!rawPutChar('c') || !writeLine(cls->name())) return writeFailed();
    }
    if (!rawPutChar(kind ? 't' : 'o')) return writeFailed();
    // putTo may archive nested objects that change currentClass_, so the outer name is put back
    // for later error messages.
    std::string saved = currentClass_;
    currentClass_ = cls->name();
    object->putTo(*this);
    currentClass_ = saved;
    return error_ == kErrNone;
}

std::unique_ptr<GkObject> GkArchiver::getObject() {
    // Ownership passes to the caller only for a newly created object. A back reference gives null
    // here; getItem is needed to see it.
    return getItem(nullptr).made;
}

// Reads one record into target, or into a new object when target is null. In the result, object is
// a plain pointer and made owns the object only if it was created here; reference marks an object
// read earlier.
GkArchiver::Item GkArchiver::getItem(GkObject* target, GkWindow* parent, GkRealize realize) {
    Item item;
    if (!open_ || error_) return item;
    const GkClass* cls = nullptr;
    // Mode letters only switch the form and the loop goes on; it ends once a class is known, or
    // returns early for a reference or a null.
    while (!cls) {
        int tag = rawGetChar();
        switch (tag) {
            case 'A':
                textMode_ = true;
                break;
            case 'B':
                textMode_ = false;
                break;
            case 'C': {
                int32_t i = getInt();
                if (error_) return item;
                if (i < 0 || static_cast<size_t>(i) >= readClasses_.size()) {
                    setError(kErrPosition, "GkArchiver::getFrom():  Bad class index.");
                    return item;
                }
                cls = readClasses_[static_cast<size_t>(i)];
                break;
            }
            case 'c': {
                std::string name = readLine(kMaxClassName + 1);
                cls = GkClass::find(name.c_str());
                if (!cls) {
                    currentClass_ = name;
                    setError(kErrUnknownClass);
                    return item;
                }
                // Appended in order of first appearance, matching the numbers putObject gave out.
                readClasses_.push_back(cls);
                break;
            }
            case 'O': {
                int32_t i = getInt();
                if (error_ || i < 0 || static_cast<size_t>(i) >= readObjects_.size()) return item;
                item.object = readObjects_[static_cast<size_t>(i)];
                item.reference = true;
                return item;
            }
            default:
                return item;  // '0', the end of the data or anything unknown
        }
    }

    std::string saved = currentClass_;
    currentClass_ = cls->name();
    int kind = rawGetChar();
    if (kind != 'o' && kind != 't') {
        currentClass_ = saved;
        item.object = target;
        return item;
    }
    // getFrom can come back here for nested objects, so the depth limit keeps damaged data from
    // exhausting the stack.
    if (depth_ >= kMaxNesting) {
        setError(kErrPosition);
        return item;
    }
    GkObject* object = target;
    std::unique_ptr<GkObject> made;
    if (object) {
        // The record is read by the target's class: it must be the stored
        // class or one derived from it (or its base, for a target that
        // reads its base's record).
        if (!object->isa(*cls) && !isa(cls, &object->classRecord())) {
            setError(kErrPosition);
            return item;
        }
    } else {
        made = cls->create();
        if (!made) {
            setError(kErrUnknownClass);
            return item;
        }
        object = made.get();
    }
    // Numbered before getFrom, as the writer did before putTo. Doing it afterwards would shift the
    // indexes of nested objects and break references back to this one.
    if (kind == 'o') readObjects_.push_back(object);
    ++depth_;
    if (parent != nullptr || realize == GkRealize::kYes)
        object->getFrom(*this, parent, realize);
    else
        object->getFrom(*this);
    --depth_;
    currentClass_ = saved;
    item.object = object;
    item.made = std::move(made);
    return item;
}

// ---- values ----

void GkArchiver::putChar(uint8_t c) {
    if (!open_ || error_) return;
    if (!textMode_ || (c >= 0x20 && c <= 0x7E && c != '\\')) {
        if (!rawPutChar(c)) writeFailed();
        return;
    }
    // In text mode a backslash or a byte outside printable ASCII becomes a backslash and three
    // octal digits. Byte 200 is written as \310, and getChar rebuilds it as 3 * 64 + 1 * 8 + 0.
    char esc[4] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                   static_cast<char>('0' + (c & 7))};
    if (rawWrite(esc, 4) != 4) writeFailed();
}

uint8_t GkArchiver::getChar() {
    if (!open_ || !needBytes(1)) return 0;
    int c = rawGetChar();
    if (c < 0) return setError(kErrPosition), 0;
    if (!textMode_ || c != '\\') return static_cast<uint8_t>(c);
    unsigned char d[3];
    if (!needBytes(3) || rawRead(d, 3) != 3) return setError(kErrPosition), 0;
    return static_cast<uint8_t>((d[0] & 3) * 64 + (d[1] & 7) * 8 + (d[2] & 7));
}

void GkArchiver::putChars(const void* bytes, size_t n) {
    if (!open_ || error_) return;
    if (!textMode_) {
        if (n && rawWrite(bytes, n) != static_cast<int64_t>(n)) writeFailed();
        return;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n && !error_; ++i) putChar(p[i]);
}

void GkArchiver::getChars(void* bytes, size_t n) {
    auto* p = static_cast<uint8_t*>(bytes);
    // The buffer is zeroed on failure, so callers never see uninitialised bytes.
    if (!open_ || !checkCount(static_cast<int64_t>(n))) {
        if (n) std::memset(p, 0, n);
        return;
    }
    if (!textMode_) {
        if (n && rawRead(p, n) != static_cast<int64_t>(n)) {
            std::memset(p, 0, n);
            setError(kErrPosition);
        }
        return;
    }
    // Goes byte by byte because an escaped byte takes four characters. After an error getChar
    // returns 0, which fills the rest with zeros.
    for (size_t i = 0; i < n; ++i) p[i] = getChar();
}

void GkArchiver::putArray(const void* bytes, size_t n, size_t elementSize) {
    // Elements go out as they lie in memory, without the fixed byte order that putInt and putFloat
    // use.
    putChars(bytes, n * elementSize);
}

void GkArchiver::getArray(void* bytes, size_t n, size_t elementSize) {
    getChars(bytes, n * elementSize);
}

void GkArchiver::putInt(int32_t v) {
    if (!open_ || error_) return;
    if (textMode_) {
        if (!writeLine(std::to_string(v))) writeFailed();
        return;
    }
    // Stored least significant byte first whatever the machine's order; 258 becomes 2, 1, 0, 0.
    uint32_t u = static_cast<uint32_t>(v);
    unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                          static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    if (rawWrite(b, 4) != 4) writeFailed();
}

int32_t GkArchiver::getInt() {
    if (!open_) return 0;
    if (textMode_) {
        if (!needBytes(1)) return 0;
        return readNumberLine(kNumberLine);
    }
    unsigned char b[4];
    if (!needBytes(4) || rawRead(b, 4) != 4) return setError(kErrPosition), 0;
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void GkArchiver::putFloat(double v) {
    if (!open_ || error_) return;
    if (textMode_) {
        char buf[64];
        // Text keeps six significant digits, so 3.14159265 reads back as 3.14159; the binary form
        // keeps all 64 bits.
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
        if (!writeLine(std::string_view(buf, static_cast<size_t>(r.ptr - buf)))) writeFailed();
        return;
    }
    uint64_t u;
    std::memcpy(&u, &v, 8);
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
    if (rawWrite(b, 8) != 8) writeFailed();
}

double GkArchiver::getFloat() {
    if (!open_) return 0;
    if (textMode_) {
        if (!needBytes(1)) return 0;
        std::string s = readLine(100);
        size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped
        // first. Text that is not a number gives 0 without setting an error.
        if (i < s.size() && s[i] == '+') ++i;
        double v = 0;
        auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
        return r.ec == std::errc() ? v : 0;
    }
    unsigned char b[8];
    if (!needBytes(8) || rawRead(b, 8) != 8) return setError(kErrPosition), 0;
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= uint64_t(b[i]) << (8 * i);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

void GkArchiver::putString(std::string_view text) {
    if (!open_ || error_) return;
    // The length comes first, then the raw bytes and a closing zero, unescaped even in text mode.
    // An empty string is just the count 0.
    putInt(static_cast<int32_t>(text.size()));
    if (text.empty() || error_) return;
    if (rawWrite(text.data(), text.size()) != static_cast<int64_t>(text.size()) || !rawPutChar(0)) writeFailed();
}

std::string GkArchiver::getString(bool* present) {
    if (present) *present = false;
    int32_t n = getInt();
    if (error_ || n == 0) return {};
    // The extra byte is the closing zero. Widening before adding 1 keeps the largest possible
    // length from overflowing.
    if (n < 0 || !needBytes(static_cast<uint64_t>(n) + 1)) return setError(kErrPosition), std::string();
    std::string s(static_cast<size_t>(n), '\0');
    if (rawRead(s.data(), s.size()) != n || rawGetChar() != 0) return setError(kErrPosition), std::string();
    // Set only after the text and its closing zero were read, so present stays false for an empty
    // string as well as for a failure.
    if (present) *present = true;
    return s;
}
