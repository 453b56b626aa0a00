/*
 * Stores objects in a block file as named resources and reads them back. After open, load or
 * putResource selects a resource by name and class, and the stream methods work on it until the
 * selection ends. selected_ carries this state: usable() wants it together with an open file and
 * no archive error, so outside a selection reads yield nothing and raw writes fail. The archive's
 * tables are reset with each new selection.
 */
#include "resources/GkRscArchiver.h"

#include "resources/QWstringTable.h"

GkRscArchiver::GkRscArchiver() {
    file_.setFileType(kFileType);
}

GkRscArchiver::~GkRscArchiver() {
    close();
}

// The old file is closed before the path changes. That happens even when the mode is then refused,
// while open(mode) alone leaves an open file as it was on an unknown mode.
bool GkRscArchiver::open(int mode, const std::string& path) {
    close();
    file_.setPath(path);
    return open(mode);
}

bool GkRscArchiver::open(int mode) {
    int blockMode;
    switch (mode) {
        case kCreate:
            blockMode = GkBlockFile::kCreate;
            break;
        case kRead:
            blockMode = GkBlockFile::kRead;
            break;
        case kReadWrite:
            blockMode = GkBlockFile::kReadWrite;
            break;
        case kTemporary:
            blockMode = 3;
            break;  // no block mode of its own: refused below
        default:
            return false;
    }
    if (open_) close();
    resetTables();
    clearError();
    selected_ = false;
    open_ = file_.open(blockMode);
    return open_;
}

bool GkRscArchiver::close() {
    resetTables();
    selected_ = false;
    if (!open_) return true;
    open_ = false;
    return file_.close();
}

void GkRscArchiver::rewind() {
    GkArchiver::rewind();
    // Without a selection the next load or put seeks its resource by name again.
    selected_ = false;
}

std::unique_ptr<GkObject> GkRscArchiver::getResource(const std::string& name, const GkClass* cls, GkWindow* parent,
                                                     GkRealize realize) {
    return load(name, nullptr, cls, parent, realize).made;
}

bool GkRscArchiver::readResource(const std::string& name, GkObject& target, const GkClass* cls, GkWindow* parent,
                                 GkRealize realize) {
    // Failure gives an empty item, whose object cannot be the target's address.
    return load(name, &target, cls, parent, realize).object == &target;
}

// With a resource already selected, name and cls are ignored and the next item of the current
// stream is read. Only the call that made the selection ends it, so an outer read can go on after
// a nested one.
GkArchiver::Item GkRscArchiver::load(const std::string& name, GkObject* target, const GkClass* cls, GkWindow* parent,
                                     GkRealize realize) {
    if (!open_) return {};
    bool selectedHere = false;
    if (!selected_) {
        GkBlockFileDirItem key(name, cls ? cls->name() : "");
        bool found = false;
        for (const GkBlockFileDirItem& e : file_.directory())
            if (e.matches(key)) found = true;
        // Reading never creates a resource.
        if (!found || !file_.seekResource(key)) return {};
        selected_ = true;
        selectedHere = true;
        resetTables();
        // An error left from an earlier resource would keep usable() false and make this read fail
        // too.
        clearError();
    }
    Item item = getItem(target, parent, realize);
    bool failed = errorCode() != kErrNone;
    if (selectedHere) {
        selected_ = false;
        resetTables();
    }
    if (item.reference || failed) return {};  // a new object read in part goes here
    return item;
}

std::unique_ptr<GkObject> GkRscArchiver::getResourceById(int group, int index, const GkClass* cls, GkWindow* parent,
                                                         GkRealize realize) {
    return getResource(std::string(QWgetString(group, index)), cls, parent, realize);
}

bool GkRscArchiver::putResource(const std::string& name, const GkObject* object, uint8_t kindFlag) {
    if (!object || name.empty() || !open_) return false;
    if (!selected_) {
        GkBlockFileDirItem key(name, object->className());
        if (!file_.seekResource(key)) return false;
        selected_ = true;
        resetTables();
        clearError();
    }
    bool ok = putObject(object, kindFlag);
    selected_ = false;
    resetTables();
    return ok && errorCode() == kErrNone;
}

int32_t GkRscArchiver::getInt() {
    // What the general path does when a text line lies whole in the block
    // loaded; anything else takes that path.
    std::string_view line;
    if (textMode() && usable() && file_.bytesLeft() >= 1 && file_.lineInBlock(kNumberLine, line))
        return parseDecimal(line);
    return GkArchiver::getInt();
}

int GkRscArchiver::rawGetChar() {
    if (!usable()) return -1;
    // A negative result means the loaded block has no byte to give, and the read below takes over.
    // Bytes stay unsigned, so 0xFF comes back as 255 and is not mistaken for the -1 of a failure.
    if (const int b = file_.byteInBlock(); b >= 0) return b;
    unsigned char c = 0;
    return file_.read(&c, 1) == 1 ? c : -1;
}

bool GkRscArchiver::rawPutChar(uint8_t c) {
    return usable() && file_.write(&c, 1) == 1;
}

int64_t GkRscArchiver::rawRead(void* bytes, size_t n) {
    // The block file takes 32-bit counts: unchecked, n = 0x100000004 would be cut to 4.
    if (!usable() || n > UINT32_MAX) return -1;
    return file_.read(bytes, static_cast<uint32_t>(n));
}

int64_t GkRscArchiver::rawWrite(const void* bytes, size_t n) {
    if (!usable() || n > UINT32_MAX) return -1;
    uint32_t w = file_.write(bytes, static_cast<uint32_t>(n));
    // A short write is a failure here, while rawRead hands a short count to its caller.
    return w == n ? static_cast<int64_t>(w) : -1;
}

std::string GkRscArchiver::readLine(size_t max) {
    if (!usable()) return {};
    return file_.readLine(max);
}

int32_t GkRscArchiver::readNumberLine(size_t max) {
    // 0 is also a valid number, so the result alone does not tell that the stream was unusable.
    if (!usable()) return 0;
    std::string_view line;
    if (file_.lineInBlock(max, line)) return parseDecimal(line);
    return parseDecimal(file_.readLine(max));
}

bool GkRscArchiver::writeLine(std::string_view text) {
    if (!usable()) return false;
    // The copy supplies the closing null, which a string_view need not have.
    std::string s(text);
    if (s.empty()) return true;
    return file_.writeLine(s.c_str()) != 0;
}

uint64_t GkRscArchiver::bytesLeft() const {
    return selected_ ? file_.bytesLeft() : 0;
}
