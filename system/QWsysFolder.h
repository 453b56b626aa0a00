// Folders: making one inside another, and flushing one's names.
#pragma once

#include <string_view>

namespace qwsys {

// Makes a folder inside an existing one; true when it was made or a folder
// of that name is there already.  False with lastError set, also when a
// file of that name stands in the way.
bool directoryCreate(std::string_view path);

// Pushes the names in the folder that holds the file at the path (files
// made, deleted or renamed there) to the disk.
bool folderFlush(std::string_view filePath);

}  // namespace qwsys
