// The change journal and the before-image file (both off unless the caller
// asks for them; the bank store never does).
//
// The journal lives in nodes of the file itself, marked with level -3 and
// chained by their next links from the node named at header offset 344.
// Each item is a 13-byte head followed by its body:
//   0  int32  sequence number, running over the whole journal
//   4  int16  number of the item within its update
//   6  int32  the file's change counter
//   10 uint8  type: 1 entry inserted, 2 entry removed (body: the leaf entry),
//             4 update begun, 5 update ended (no body), 6 node written
//             (body: the node number, int32)
//   11 int16  body length
// Numbers are in the file's byte order.  Journal mode 1 writes the entry
// items, mode 2 the update and node items, mode 3 all of them; changes in
// key number 20 (the engine's lock table) are left out.
//
// A before-image file is another open index file.  Before a node is changed
// for the first time in an update, its image as the update found it is
// written there as a 1048-byte record at 1024 + n x 1048 for the n-th image
// of the update:
//   0  int32 zero, 4 int32 zero, 8 int32 node number, 12 int32 dirty flag,
//   16 int32 zero, 20 int32 change counter of the update, 24 the node's
//   1024 bytes as the file holds them.
// At the start of each outermost update the file's header as it stands is
// written into the before-image file's header, and the before-image file
// is flushed before any byte of the update reaches the file.  With update
// items in the journal, an update that began but never ended (the program
// died between its writes and its end) can so be undone:
// ixRestoreBeforeImages writes the images back, last first, and the header.
// This holds where an update's nodes reach the disk inside it (write modes
// 3 and 4, and shared files).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bank/index/ixFile.h"
#include "bank/index/ixFileCore.h"
#include "bank/index/ixFormat.h"

inline constexpr int kIxJournalLevel = -3;
inline constexpr int kIxJournalHead = 13;
inline constexpr int kIxImageRecord = 1048;

inline constexpr int kIxItemInserted = 1;
inline constexpr int kIxItemRemoved = 2;
inline constexpr int kIxItemBegun = 4;
inline constexpr int kIxItemEnded = 5;
inline constexpr int kIxItemNodeWritten = 6;

struct ixJournalItem {
    int32_t sequence = 0;
    int16_t count = 0;
    int32_t changeCounter = 0;
    int type = 0;
    std::vector<uint8_t> body;
};

// The items of the file's journal, oldest first: 0, or -30 when the chain
// is damaged (a node that is not a journal node, a loop, a bad item).
[[nodiscard]] ixStatus ixReadJournal(ixFile* f, std::vector<ixJournalItem>* items);
// The same on a header and a way to read node blocks (for files not open).
template <typename ReadBlock>
[[nodiscard]] ixStatus ixReadJournalChain(const ixHeader& h, ReadBlock read, std::vector<ixJournalItem>* items,
                                     std::vector<int32_t>* nodes);

// Trims the journal of an open file: the items numbered below keepFrom go
// (never the newest, whose number the next item continues).  Nodes left
// without items go back to the free list, the first node kept becomes the
// journal's first (header offset 344) and its items left of keepFrom are
// cut off.  Runs as an update of its own.  *dropped counts the items gone.
[[nodiscard]] ixStatus ixTrimJournal(ixFile* f, int32_t keepFrom, int* dropped);

// Journal items of the engine's operations; each does nothing when the
// journal mode leaves its item out.
[[nodiscard]] ixStatus ixJournalEntry(ixFile* f, int type, const uint8_t* entry);
[[nodiscard]] ixStatus ixJournalBegin(ixFile* f);  // at the start of an outermost update
[[nodiscard]] ixStatus ixJournalEnd(ixFile* f);    // at its end, once its writes are flushed
[[nodiscard]] ixStatus ixJournalNodeWritten(ixFile* f, int32_t n);

// Before-images.  Refresh at the start of each outermost update; save an
// image of node n as it stands before its first change of the update.
[[nodiscard]] ixStatus ixBeforeImagesRefresh(ixFile* f);
// Whether the image is of a buffer holding changes not yet written to the file.
enum class ixImageOf { Written, Unwritten };
[[nodiscard]] ixStatus ixSaveBeforeImage(ixFile* f, int32_t n, const ixNode& old, ixImageOf state);
// Flushes what the before-image file was given, before the file is written.
[[nodiscard]] ixStatus ixBeforeImagesFlush(ixFile* f);

// Undoes an update of the file at path that began but never ended, from its
// journal and the before-image file at imagesPath.  Neither file may be
// open.  0 with *restored the number of nodes written back (0 when the last
// update ended); -101 when a file cannot be opened; -30 when the journal is
// damaged or the images do not belong to that update; file layer statuses.
[[nodiscard]] ixStatus ixRestoreBeforeImages(std::string_view path, std::string_view imagesPath, int* restored);

// ---- template ----------------------------------------------------------------

namespace ixjournal {
// Parses the items of one journal node; false when they do not fit it.
bool parseNode(const ixNode& node, bool big, std::vector<ixJournalItem>* items);
}  // namespace ixjournal

template <typename ReadBlock>
ixStatus ixReadJournalChain(const ixHeader& h, ReadBlock read, std::vector<ixJournalItem>* items,
                       std::vector<int32_t>* nodes) {
    int32_t hops = 0;
    for (int32_t n = h.journalNode; n != -1;) {
        if (n < 0 || n >= h.highWater || ++hops > h.nodeCount) return kIxDamaged;
        uint8_t block[kIxBlockSize];
        ixStatus st = read(n, block);
        if (st != kIxOk) return st;
        ixNode node;
        ixDecodeNode(block, node, h.bigEndian);
        if (node.level != kIxJournalLevel || !ixjournal::parseNode(node, h.bigEndian, items)) return kIxDamaged;
        if (nodes != nullptr) nodes->push_back(n);
        n = node.next;
    }
    return kIxOk;
}
