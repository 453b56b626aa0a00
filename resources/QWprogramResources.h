// The program's resource file QW630.vrf beside the program, and the one
// record the program writes there: the Quick Start setting.
#pragma once

#include <string>

class GkRscArchiver;

// The folder the program file lives in.
std::string QWprogramDirectory();
// The resource file's path: the program's folder and "QW630.vrf".
std::string QWresourceFilePath();
// Tests and tools point the program at another file (empty: the default).
void QWsetResourceFilePath(const std::string& path);

// Opens the archiver on the resource file; mode 0 or 2 reads, 6 reads and
// writes.  True when it opened.  Callers close it again after use.
bool openResourceFile(GkRscArchiver& archiver, int mode);

// The Quick Start record: whether New Bank and New Test skip the welcome
// page (its fifth character is 1).  False when the record is missing, short
// or unreadable.
bool QWreadSkipQuickStart(GkRscArchiver& archiver);
// Writes "ZQDB" and 1 (skip) or 2 (offer) under "QWassistantVRFinfo"; false
// when the file cannot be opened for writing or the write fails.
bool QWwriteSkipQuickStart(bool skip);
