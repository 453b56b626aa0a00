// Test to Disk: the dialog that chooses the order, the answer key and the
// format, the choice of the output file, and the output file itself.  The
// writers are the print job's (QWtestToDiskText.cpp, QWtestToDiskRtf.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dialogs/QWDialog.h"

class GkExclusiveGroup;
class GkPushButton;
class GkWindow;

// What Test to Disk writes (also the layout kind of question text).
enum QWdiskFormat : uint8_t { kDiskPlainText = 0, kDiskTabLayout = 1, kDiskTagged = 2, kDiskRtf = 3 };

// The Test to Disk dialog: it writes the three choices into the caller's
// bytes when Save ends it (outcome 1).
class testToDiskDlg : public QWDialog {
    GK_CLASS(testToDiskDlg)
public:
    // For the class registry: an empty dialog.
    testToDiskDlg() = default;
    // Loads the layout; loaded() is false (outcome 0) when it could not be
    // read (the user was told).
    testToDiskDlg(GkWindow* parent, uint8_t* answerKey, uint8_t* orderKind, uint8_t* format);

    bool loaded() const { return loaded_; }

    // Tagged text (button 2) has its own order and no key: those groups
    // are greyed for it.
    bool formatClicked(long index);
    bool savePressed(GkObject* sender);

private:
    void setGroupDisabled(GkExclusiveGroup* group, bool disabled);

    uint8_t* answerKey_ = nullptr;
    uint8_t* orderKind_ = nullptr;
    uint8_t* format_ = nullptr;
    bool loaded_ = false;
    GkExclusiveGroup* orderGroup_ = nullptr;
    GkExclusiveGroup* keyGroup_ = nullptr;
    GkExclusiveGroup* formatGroup_ = nullptr;
    GkPushButton* saveButton_ = nullptr;
};

// The file Test to Disk writes, through a buffer.  The first failure is
// told (kMsgFileCreateFailed with the system's error) and ends the writing: later
// bytes are dropped.
class QWdiskFile {
public:
    // Creates the file (an existing one is replaced); null after the
    // message when it cannot be created.
    static std::unique_ptr<QWdiskFile> create(const std::string& path);
    ~QWdiskFile();
    QWdiskFile(const QWdiskFile&) = delete;
    QWdiskFile& operator=(const QWdiskFile&) = delete;

    void write(std::string_view bytes);
    // Writes what is buffered and closes the file; false when anything
    // failed (the user was told).
    bool close();
    bool failed() const { return failed_; }
    // Bytes handed over so far.
    int64_t size() const { return size_; }

private:
    explicit QWdiskFile(void* handle) : handle_(handle) {}
    void flush();
    void fail(uint32_t error);

    void* handle_ = nullptr;
    std::string buffer_;
    int64_t size_ = 0;
    bool failed_ = false;
};

// The path with the extension (without dot) when its file name has not
// that one already, in any case: added, or put in place of another.
std::string QWwithExtension(const std::string& path, std::string_view extension);

// Asks for the output file (the title string 205, or 206 for RTF, with
// the matching filter), gives it its extension, asks before replacing a
// file of that name and creates it.  False when the user cancelled or it
// could not be created (then told); path receives the name chosen.
bool QWchooseExportFile(std::unique_ptr<QWdiskFile>& file, std::string& path, int titleString, GkWindow* parent);
