// Folders: making one inside another.
#pragma once

#include <string_view>

namespace qwsys {

// Makes a folder inside an existing one; true when it was made or a folder
// of that name is there already.  False with lastError set, also when a
// file of that name stands in the way.
bool directoryCreate(std::string_view path);

}  // namespace qwsys
