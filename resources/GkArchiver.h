// The object archive: turns objects of registered classes into a byte stream
// and back.  Each object is a mode tag ('A' text, 'B' binary), then a back
// reference ('O' index) or its class ('c' name line the first time, 'C'
// index later), a kind tag ('o' entered in the object table, 't' not) and
// the class's record.  Values are written as text lines or as little-endian
// binary depending on the mode.
//
// Reading trusts nothing: counts and lengths are checked against the bytes
// left in the stream, nesting is bounded, and a failure sets the archive
// error (shown once in the "ERROR!" box) after which every get and put does
// nothing until the next resource.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "resources/GkObject.h"

class GkWindow;

class GkArchiver {
public:
    enum OpenMode { kCreate = 0, kRead = 2, kWrite = 4, kReadWrite = 6, kTemporary = 12 };
    enum Error {
        kErrNone = 0,
        kErrUnknownClass = 1,
        kErrPosition = 2,  // data not where the record expects it (damaged or foreign data)
        kErrNewerClass = 3,
        kErrOldObject = 4,
        kErrCallback = 5,
        kErrArchival = 6,
    };
    static constexpr int kMaxNesting = 64;
    static constexpr int kMaxClassName = 49;
    // The most bytes of a text-mode number's line that are read as it.
    static constexpr size_t kNumberLine = 20;

    GkArchiver();
    virtual ~GkArchiver();
    GkArchiver(const GkArchiver&) = delete;
    GkArchiver& operator=(const GkArchiver&) = delete;

    virtual bool open(int mode) = 0;
    virtual bool open(int mode, const std::string& path) = 0;
    virtual bool close() = 0;
    virtual void rewind();

    // Writes an object (null writes '0').  kindFlag 0 takes the object's own
    // archive flag; a set flag stores it detached.
    virtual bool putObject(const GkObject* object, uint8_t kindFlag = 0);
    // Reads a new object of the stored class; null for a null object, on
    // failure and for a back reference ('O': the object read earlier, which
    // getItem gives).
    std::unique_ptr<GkObject> getObject();

    virtual void putChar(uint8_t c);
    virtual uint8_t getChar();
    // A string of length 0 stands for no string.
    virtual void putString(std::string_view text);
    virtual std::string getString(bool* present = nullptr);
    virtual void putChars(const void* bytes, size_t n);
    virtual void getChars(void* bytes, size_t n);
    virtual void putInt(int32_t v);
    virtual int32_t getInt();
    virtual void putFloat(double v);
    virtual double getFloat();
    virtual void putArray(const void* bytes, size_t n, size_t elementSize);
    virtual void getArray(void* bytes, size_t n, size_t elementSize);

    // The stream under the encodings.  Reads and writes return -1 (or false)
    // when nothing can be done.
    virtual int rawGetChar() = 0;
    virtual bool rawPutChar(uint8_t c) = 0;
    virtual int64_t rawRead(void* bytes, size_t n) = 0;
    virtual int64_t rawWrite(const void* bytes, size_t n) = 0;
    virtual std::string readLine(size_t max) = 0;
    // A line of at most max bytes read as a decimal number (parseDecimal);
    // a stream that can read it in place does so.
    virtual int32_t readNumberLine(size_t max) { return parseDecimal(readLine(max)); }
    virtual bool writeLine(std::string_view text) = 0;
    // Bytes left to read in the stream.
    virtual uint64_t bytesLeft() const = 0;

    // A decimal number as a C library scan reads it: blanks, a sign, digits;
    // the rest ignored, no number reads as 0.  Values beyond 32 bits saturate.
    static int32_t parseDecimal(std::string_view s);

    // Records the error and shows it (the first one of a resource only).
    void setError(int code, std::string_view text = {});
    int errorCode() const { return error_; }
    void clearError() { error_ = kErrNone; }
    bool isOpen() const { return open_; }
    bool textMode() const { return textMode_; }
    void setTextMode(bool text) { textMode_ = text; }

    // Reads records as they are stored, without the adjustments made for use
    // (menu entry texts and accelerators, binding of callbacks to clients);
    // for tools that show or copy resources.
    void setKeepStoredForm(bool keep) { keepStored_ = keep; }
    bool keepStoredForm() const { return keepStored_; }

    // ---- for the record readers ----
    struct Item {
        GkObject* object = nullptr;      // what was read: the target, a new or an earlier object
        std::unique_ptr<GkObject> made;  // the object when made here
        bool reference = false;          // a back reference to an earlier object
    };
    // Reads an object into target, or into a new object of the stored class
    // when target is null.  Given a parent or realize, a window reads as
    // that parent's child (GkObject::getFrom with both).
    Item getItem(GkObject* target, GkWindow* parent = nullptr, GkRealize realize = GkRealize::kNo);
    // Keeps an object the reader does not want alive until the tables are
    // reset, as back references may still name it.
    void discard(std::unique_ptr<GkObject> object);
    // Reads a class level's version and checks it against the newest one the
    // class reads (error 2 or 3).
    bool checkVersion(int newest);
    // False (error 2) when count items of at least minBytes each cannot be
    // in the bytes left.
    bool checkCount(int64_t count, uint64_t minBytes = 1);
    // False (error 2) when nothing is left to read.
    bool needBytes(uint64_t n);

protected:
    void resetTables();
    bool open_ = false;

private:
    bool writeFailed();
    int error_ = kErrNone;
    bool textMode_ = true;
    bool keepStored_ = false;
    int depth_ = 0;
    std::string currentClass_;
    // Writing: objects and class records by identity, numbered from 1.
    std::unordered_map<const void*, int32_t> writeObjects_;
    std::unordered_map<const void*, int32_t> writeClasses_;
    // Reading: in order, from 0.
    std::vector<GkObject*> readObjects_;
    std::vector<const GkClass*> readClasses_;
    std::vector<std::unique_ptr<GkObject>> discarded_;
};
