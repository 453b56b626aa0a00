// Record locks of shared files, kept as entries of key number 20: the key is
// the locked key number and record key (as a length-prefixed byte key), the
// record number the locked record's, the data the locking user's slot.
#pragma once

#include "bank/index/ixFile.h"
#include "bank/index/ixFileCore.h"

// Whether this user may change the current record of key number k (inside
// the change's update): 0, -107 or -116.
[[nodiscard]] ixStatus ixChangeAllowed(ixFile* f, int k);
// Whether this user's lock of key number k is on k's current record.
bool ixHoldsCurrentLock(const ixFile* f, int k);
// Releases this user's lock of key number k (its record was deleted).
[[nodiscard]] ixStatus ixReleaseKeyLock(ixFile* f, int k);
// Every lock this user holds is released (closing).
[[nodiscard]] ixStatus ixReleaseKeyLocks(ixFile* f);
// Removes the entries carrying this user's slot (left by an opener of the
// same slot that died): 0 or a failure; *removed counts them.
[[nodiscard]] ixStatus ixPurgeSlotLocks(ixFile* f, int* removed);
// Whether entries carry this user's slot.
[[nodiscard]] ixStatus ixSlotHasLocks(ixFile* f, bool* any);
