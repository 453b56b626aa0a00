// Test to Disk: what its dialog chooses and the output file it writes.  The
// writers are the print job's (QWtestToDiskText.cpp, QWtestToDiskRtf.cpp);
// the dialog and the choice of the file are the application's
// (app/printing/testToDiskDlg.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "print/QWdiskFile.h"

// What Test to Disk writes (also the layout kind of question text).
enum QWdiskFormat : uint8_t { kDiskPlainText = 0, kDiskTabLayout = 1, kDiskTagged = 2, kDiskRtf = 3 };

// What the Test to Disk dialog chooses: the answer key (1 with it), the
// question order (0 the version's, 1 the bank's) and the format.
struct QWtestToDiskSettings {
    uint8_t answerKey = 1;
    uint8_t orderKind = 0;
    uint8_t format = kDiskPlainText;
};

// The path with the extension (without dot) when its file name has not
// that one already, in any case: added, or put in place of another.
std::string QWwithExtension(const std::string& path, std::string_view extension);
