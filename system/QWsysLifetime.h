// Objects that live until the process ends.
#pragma once

#include <utility>

namespace qwsys {

// A new object that is never destroyed: for tables and the application
// object that other static objects may still use while the program exits.
// Each call makes a new one; keep the result in a function-local static
// reference.
template <class T, class... Args>
T& makeForProcess(Args&&... args) {
    return *new T(std::forward<Args>(args)...);
}

}  // namespace qwsys
