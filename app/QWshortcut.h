// Shortcuts given on the command line: a Windows shell link (.lnk) file,
// read as its published format describes it, or a symbolic link.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Results in the manner of the shell's: 0 success, negative failure.
inline constexpr int32_t kShortcutOk = 0;
inline constexpr int32_t kShortcutNotFound = -2147024894;  // the file cannot be read (0x80070002)
inline constexpr int32_t kShortcutBadFormat = -2147467259;  // not a shell link, or damaged (0x80004005)
inline constexpr int32_t kShortcutNoTarget = -2147024893;   // its target is nowhere to be found (0x80070003)

// What a shell link names as its target.
struct QWshellLinkTarget {
    std::string localPath;     // volume path and common suffix ("C:\Banks\Econ.1")
    std::string networkPath;   // share and common suffix ("\\server\share\Econ.1")
    std::string relativePath;  // relative to the link's folder (".\Econ.1")
    std::string workingDir;
};

// Reads the link's bytes; false with kShortcutBadFormat semantics when they
// are not a shell link or are damaged (every length and offset is checked).
bool QWparseShellLink(std::string_view bytes, QWshellLinkTarget& out);

// Empties result, then resolves the shortcut at path to its target: the
// network path when given and present, else the local path, else the
// relative path against the link's own folder (Windows separators are taken
// as this system's); when none of them exists here, the file of the target's
// name beside the link.  Returns kShortcutOk with the target in result, or a
// failure with result empty.
int32_t resolveShortcut(const std::string& path, std::string& result);

// A symbolic link (or a chain of them) to the file it ends at; other paths
// are returned unchanged.
std::string QWfollowSymbolicLink(const std::string& path);
