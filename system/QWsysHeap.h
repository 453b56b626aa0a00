// How the C library's allocator treats the program's large blocks.
#pragma once

namespace qwsys {

// Set once, first thing in the program's main.  By default every block
// above 128 KB is a mapping of its own, handed back to the system when
// freed, and the next large block faults in fresh pages one by one; start-up
// frees and makes several such blocks (the resource file read whole, the
// splash's pixels, window images).  Large blocks come from the heap instead,
// and freed memory up to a bound stays with the process for the next one.
void keepFreedMemoryForReuse();

}  // namespace qwsys
