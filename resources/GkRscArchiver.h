// The archive over a resource block file: each top-level object is stored as
// a named resource and read back by name and class.  Made on the stack for
// each use, opened on a path, asked for resources, closed.
#pragma once

#include <memory>
#include <string>

#include "resources/GkArchiver.h"
#include "resources/GkBlockFile.h"

class GkRscArchiver : public GkArchiver {
public:
    static constexpr int32_t kFileType = 3000003;

    GkRscArchiver();
    ~GkRscArchiver() override;

    // Modes 0 create, 2 read, 6 read and write (12, temporary, is refused).
    bool open(int mode) override;
    bool open(int mode, const std::string& path) override;
    // Writes the directory when it changed; false when that failed.
    bool close() override;
    void rewind() override;

    // The resource of that name (and class, when one is given) as a new
    // object; null when it is missing or could not be read (an archive
    // error: the object read so far is deleted).  With GkRealize::kYes,
    // windows build their native windows under the parent through the
    // installed realizer.
    std::unique_ptr<GkObject> getResource(const std::string& name, const GkClass* cls = nullptr,
                                          GkWindow* parent = nullptr, GkRealize realize = GkRealize::kNo);
    // The same with the name taken from the string table.
    std::unique_ptr<GkObject> getResourceById(int group, int index, const GkClass* cls = nullptr,
                                              GkWindow* parent = nullptr, GkRealize realize = GkRealize::kNo);
    // Reads the resource into the caller's object; false when it is missing
    // or could not be read (the object is then left partly read).
    [[nodiscard]] bool readResource(const std::string& name, GkObject& target, const GkClass* cls = nullptr,
                                    GkWindow* parent = nullptr, GkRealize realize = GkRealize::kNo);
    // Stores the object as the resource of that name and its class, replacing
    // what was there.
    bool putResource(const std::string& name, const GkObject* object, uint8_t kindFlag = 0);

    GkBlockFile& blockFile() { return file_; }

    // Numbers and single bytes that lie in the block loaded are taken there,
    // without the general stream calls (the start reads thousands of them).
    int32_t getInt() override;
    int rawGetChar() override;
    bool rawPutChar(uint8_t c) override;
    int64_t rawRead(void* bytes, size_t n) override;
    int64_t rawWrite(const void* bytes, size_t n) override;
    std::string readLine(size_t max) override;
    int32_t readNumberLine(size_t max) override;
    bool writeLine(std::string_view text) override;
    uint64_t bytesLeft() const override;

private:
    // The resource read into target or into a new object; nothing read on
    // failure or when the stream held a back reference.
    Item load(const std::string& name, GkObject* target, const GkClass* cls, GkWindow* parent, GkRealize realize);
    bool usable() const { return selected_ && open_ && errorCode() == kErrNone; }
    GkBlockFile file_;
    bool selected_ = false;
};
