// Shared opening of an index file by several openers (processes, or several
// openings in one process): byte-range locks on block 0 beyond the header
// record, which stay zero on disk.
//   353-561  user slots: each opener holds one byte while the file is open
//   562-770  reader bytes: a reader holds its own (562 + slot), a writer all
//   771      the gate, held while an opener changes the file
// A reader or writer that finds the file changed by another opener (its
// change counter differs) reloads the header, forgets every node it kept and
// marks its cursors stale.  The bank store never shares its index.
#pragma once

#include <cstdint>

#include "bank/index/ixFileCore.h"

inline constexpr int kIxSlotBytes = 353;
inline constexpr int kIxSlotCount = 209;
inline constexpr int kIxReaderBytes = 562;
inline constexpr int kIxGateByte = 771;
// Sharing for mode 'D': an opener with write access holds a shared lock on
// the writer byte, a mode 'D' opener one on the deny-write byte; neither
// opens while another opener holds the other.
inline constexpr int kIxWriterByte = 772;
inline constexpr int kIxDenyWriteByte = 773;

inline bool ixShared(const ixFile* f) { return f->core->mode != 'E'; }

// The sharing a shared opening asks for: a mode 'D' opening lets others
// only read (so a mode 'D' reader may read without locks); 0, or -102 when
// another opening's sharing refuses this one.
[[nodiscard]] ixStatus ixTakeSharing(ixFile* f);

// Takes the first free user slot from slot `from` on: 0, -109 when all are
// taken, -102 when a lock call failed.
[[nodiscard]] ixStatus ixTakeUserSlot(ixFile* f, int from = 0);
// 0, or -102 when the slot's lock could not be given back.
ixStatus ixReleaseUserSlot(ixFile* f);
// A read-only opener whose slot carries locks of an opener that died (which
// only a writer may remove) moves on to the next free slot.
[[nodiscard]] ixStatus ixSlotWithoutStaleLocks(ixFile* f);

// The locks of the outermost read and update brackets of a shared file.  A
// reader waits at the gate (-110 when it cannot get past it), then takes
// its byte (-102); a writer takes the gate and then every reader byte
// (-102), so readers queue behind a writer that waits for the readers
// already inside.
ixStatus ixShareBeginRead(ixFile* f);
void ixShareEndRead(ixFile* f);
ixStatus ixShareBeginUpdate(ixFile* f);
void ixShareEndUpdate(ixFile* f);

// Reloads the header and forgets the kept nodes when another opener changed
// the file since this one last saw it.
ixStatus ixShareRefresh(ixFile* f);
