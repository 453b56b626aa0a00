// The Test to Disk dialog and the choice of the file it writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/QWDialog.h"
#include "print/QWtestToDisk.h"

class GkExclusiveGroup;
class GkPushButton;
class GkWindow;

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


    // Tagged text (button 2) has its own order and no key: those groups
    // are greyed for it.
    bool formatClicked(long index);
    bool savePressed(GkObject* sender);

private:
    void setGroupDisabled(GkExclusiveGroup* group, bool disabled);

    uint8_t* answerKey_ = nullptr;
    uint8_t* orderKind_ = nullptr;
    uint8_t* format_ = nullptr;
    GkExclusiveGroup* orderGroup_ = nullptr;
    GkExclusiveGroup* keyGroup_ = nullptr;
    GkExclusiveGroup* formatGroup_ = nullptr;
    GkPushButton* saveButton_ = nullptr;
};

// Asks for the output file (the title string 205, or 206 for RTF, with
// the matching filter), gives it its extension and asks before replacing a
// file of that name.  False when the user cancelled; path receives the
// name chosen.
bool QWchooseExportPath(std::string& path, int titleString, GkWindow* parent);
// The same, then starts the file (QWdiskFile::create).  False when the user
// cancelled or it could not be made (then told).
bool QWchooseExportFile(std::unique_ptr<QWdiskFile>& file, std::string& path, int titleString, GkWindow* parent);
