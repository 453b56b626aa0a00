// The program's resource file QW630.vrf beside the program, and the one
// record the program writes there: the Quick Start setting.
#pragma once

#include <string>

class GkMenu;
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

// The places of the menus in the full menu bar, the test's two menus
// included (they keep their places while no test is open).  The menu at
// place k numbers its entries from 100k + 1 (File 1-20, Edit 101-119, ...),
// the numbers the program's commands and menu enabling go by.
enum QWmenuPlace : int {
    kMenuFile = 0,
    kMenuEdit = 1,
    kMenuChapter = 2,
    kMenuQuestion = 3,
    kMenuTest = 4,
    kMenuSelection = 5,
    kMenuTable = 6,
    kMenuWindow = 7,
    kMenuHelp = 8,
};
// Numbers the menu bar as stored ("MainMenu": every menu but the test's two).
void QWnumberMainMenu(GkMenu& bar);
// Numbers the test's menus ("TestMenu": Test and Selection).
void QWnumberTestMenu(GkMenu& testMenu);
