// The short form in which the node cache keeps a node's entries: each entry
// as the bytes it shares with the one before at its start and at its end
// (a byte for each count) and the bytes between.  Neighbouring leaf entries
// share their length, key number, segment byte, the high bytes of their keys
// and often the ends of their data, so a leaf takes about half its bytes.
#pragma once

#include <cstdint>

#include "bank/index/ixFormat.h"

// The node's entries in the short form into out (room for kIxEntryArea
// bytes), followed by its bytes from the entries' end up to kept (the bytes
// before the zeros that end the node in the file) as they are.  The length,
// or 0 when the entries do not walk exactly to the used bytes' end or the
// form saves less than a quarter: putting entries back costs more than
// copying them, which only pays when it fits more nodes in.
int ixShareEntries(const ixNode& node, int kept, uint8_t* out);
// The entries back into a node whose header fields are set, with the bytes
// after them up to kept, and where each entry starts (node.offsets).  The
// bytes from kept on are left as they were.
void ixUnshareEntries(const uint8_t* in, ixNode& node, int kept);
