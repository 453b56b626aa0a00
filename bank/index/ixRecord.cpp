#include "bank/index/ixRecord.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "bank/index/ixBracket.h"
#include "bank/index/ixCursor.h"
#include "bank/index/ixEntry.h"
#include "bank/index/ixJournal.h"
#include "bank/index/ixKey.h"
#include "bank/index/ixLock.h"
#include "bank/index/ixPool.h"
#include "bank/index/ixShare.h"
#include "bank/index/ixTree.h"

namespace {

// Whether an entry belongs to the same record as another (key number,
// record number and key).
bool sameRecord(const ixFile* f, const uint8_t* a, const uint8_t* b) {
    if (ixEntryKeyNumber(a) != ixEntryKeyNumber(b)) return false;
    if (ixEntryRecord(a, f->core->header.bigEndian) != ixEntryRecord(b, f->core->header.bigEndian)) return false;
    int la = ixEntryKeyLength(f, a, ixEntryKind::Leaf), lb = ixEntryKeyLength(f, b, ixEntryKind::Leaf);
    return la == lb && std::memcmp(ixEntryKey(a), ixEntryKey(b), static_cast<size_t>(la)) == 0;
}

}  // namespace

ixStatus ixReadRecordData(ixFile* f, int k, void* buffer, int32_t size) {
    if (size <= 0 || f->dataLength == 0) {
        f->totalLength = 0;
        return kIxOk;
    }
    const ixCursor& c = f->core->cursors[k];
    ixNode* node;
    ixStatus st = ixReadLeaf(f, c.leaf, &node);
    if (st != kIxOk) return st;
    if (c.index < 0 || c.index >= node->count) return kIxNoCurrentRecord;
    int index = c.index;
    // The segments follow one another: each entry starts where the last ended.
    int offset = ixEntryOffset(*node, index);
    uint8_t first[256];
    std::memcpy(first, node->entries + offset, ixEntrySize(node->entries + offset));
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t total = 0, copied = 0;
    int expected = 0;
    int32_t hops = 0;
    ixStatus result = kIxOk;
    for (;;) {
        const uint8_t* e = node->entries + offset;
        const uint8_t segment = ixEntrySegment(e);
        if (!sameRecord(f, e, first) || ixSequence(segment) != expected) {
            result = kIxBadSegments;
            break;
        }
        const int keyLength = ixEntryKeyLength(f, e, ixEntryKind::Leaf);
        const int length = ixEntryDataLength(e, keyLength);
        total += length;
        int n = std::min(length, size - copied);
        if (n > 0) {
            std::memcpy(out + copied, ixEntryKey(e) + keyLength, static_cast<size_t>(n));
            copied += n;
        }
        if (ixIsLastSegment(segment)) break;
        if (++expected >= kIxMaxSegments) {
            result = kIxBadSegments;
            break;
        }
        ++index;
        offset += ixEntrySize(e);
        while (index >= node->count) {
            // The chain ended before the record's last segment.
            if (node->next == -1) {
                result = kIxBadSegments;
                break;
            }
            if (++hops > f->core->header.nodeCount) {
                result = kIxDamaged;
                break;
            }
            st = ixReadLeaf(f, node->next, &node);
            if (st != kIxOk) {
                result = st;
                break;
            }
            f->core->lastDescentKey = 0;
            index = 0;
            offset = 0;
        }
        if (result != kIxOk) break;
    }
    f->dataLength = copied;
    f->totalLength = total;
    return result;
}

ixStatus ixRemoveRecord(ixFile* f, int k, ixHomeLeafWrite homeWrite, bool* owed) {
    if (owed != nullptr) *owed = false;
    ixCursor& c = f->core->cursors[k];
    ixNode* node;
    ixStatus st = ixReadLeaf(f, c.leaf, &node);
    if (st != kIxOk) return st;
    if (c.index < 0 || c.index >= node->count) return kIxNoCurrentRecord;
    const int32_t homeLeaf = c.leaf;
    const int homeIndex = c.index;
    int32_t leaf = c.leaf;
    int index = c.index;
    uint8_t first[256];
    std::memcpy(first, ixEntryAt(*node, index), ixEntrySize(ixEntryAt(*node, index)));
    ixStatus writeError = kIxOk;
    ixStatus result = kIxOk;
    int removed = 0;
    int previous = 0;
    bool previousLast = false;
    bool changed = false;
    int32_t hops = 0;
    for (;;) {
        if (index >= node->count) {
            if (changed) {
                st = ixWriteNode(f, *node, leaf);
                if (st != kIxOk && writeError == kIxOk) writeError = st;
                changed = false;
            }
            if (node->next == -1) break;  // a damaged record without its last segment
            if (++hops > f->core->header.nodeCount) {
                result = kIxDamaged;
                break;
            }
            leaf = node->next;
            st = ixReadLeaf(f, leaf, &node);
            if (st != kIxOk) {
                result = st;
                break;
            }
            c.leaf = leaf;
            ixNotePlaced(f, c);
            c.index = 0;
            index = 0;
            continue;
        }
        const int offset = ixEntryOffset(*node, index);
        const uint8_t* e = node->entries + offset;
        const uint8_t segment = ixEntrySegment(e);
        if (removed > 0) {
            if (!sameRecord(f, e, first)) break;
            if (ixSequence(segment) < previous) break;
            if (ixSequence(segment) == 0 && !previousLast) break;
        }
        ixStatus journalled = ixJournalEntry(f, kIxItemRemoved, e);
        if (journalled != kIxOk) {
            result = journalled;
            break;
        }
        ixRemoveEntry(*node, offset);
        ixShiftAfterRemove(f, leaf, index, k);
        changed = true;
        ++removed;
        previous = ixSequence(segment);
        previousLast = ixIsLastSegment(segment);
        if (previousLast || removed >= kIxMaxSegments) break;
    }
    // Where the node write only marks the buffer, the caller's write of the
    // changed leaf that follows makes this one's pool copy needless.
    const bool leftToCaller = changed && result == kIxOk && leaf == homeLeaf && owed != nullptr &&
                              homeWrite == ixHomeLeafWrite::kByCaller &&
                              (f->core->writeMode == kIxWriteDeferred || f->core->writeMode == kIxWriteBatch);
    if (leftToCaller) {
        *owed = true;
    } else if (changed) {
        st = ixWriteNode(f, *node, leaf);
        if (st != kIxOk && writeError == kIxOk) writeError = st;
    }
    c.leaf = homeLeaf;
    ixNotePlaced(f, c);
    c.index = homeIndex - 1;
    c.deleted = true;
    return result != kIxOk ? result : writeError;
}

ixStatus ixWriteRecord(ixFile* f, int kind, int k, const ixKeyHolder& key, int32_t record, const uint8_t* data,
                  int32_t length, const ixPlace* firstPlace) {
    ixSearch s;
    s.keyNumber = k;
    s.key = key.bytes;
    s.keyLength = key.length;
    s.record = record;
    const int room = kIxSegmentRoom - key.length;
    // Most records take one segment: no division for them.
    const int segments = length <= room ? 1 : (length + room - 1) / room;
    f->stopStatus = kIxOk;
    int written = 0;
    ixStatus st = kIxOk;
    for (int i = 0; i < segments; ++i) {
        const int offset = i * room;
        const int part = length == 0 ? 0 : std::min(room, length - offset);
        s.segment = uint8_t(i | (i == segments - 1 ? 0x80 : 0));
        bool inserted = false;
        st = ixInsertSegment(f, kind, s, data + offset, part, &inserted, i == 0 ? firstPlace : nullptr);
        if (inserted) ++written;
        if (st != kIxOk) break;
        if (f->stopStatus != kIxOk) {
            st = f->stopStatus;
            break;
        }
    }
    if (st == kIxOk) {
        // Back to the record's first segment.  A record of one segment
        // stands in the leaf that took it, still at hand unless a split
        // went on from it; the insertion left the cursor on it already.
        const ixCursor& c = f->core->cursors[k];
        const ixWork& leaf = ixLeafBuffer();
        if (segments == 1 && leaf.holds(f, c.leaf) && c.index >= 0 && c.index < leaf.node.count)
            ixTakeCurrentData(f, ixEntryAt(leaf.node, c.index));
        else if (segments == 1)
            st = ixReread(f, k);
        for (int i = 1; i < segments && st == kIxOk; ++i) st = ixStepBack(f, k);
    } else if (written > 0) {
        // No half-written record stays behind.
        s.segment = 0;
        int index;
        int saved = f->core->compareMode;
        f->core->compareMode = 0;
        ixStatus found = ixDescend(f, s, &index);
        f->core->compareMode = saved;
        if (found == kIxOk && f->core->lastFull == 0) {
            ixStatus removal = ixRemoveRecord(f, k);
            if (removal != kIxOk && removal != kIxNoCurrentRecord) st = removal;
        }
    }
    f->stopStatus = st;
    return st;
}

// The public record operations.

namespace {

// Whether a call only reads the file or changes it.
enum class CallKind { Reads, Changes };

// The checks of a call on a block known to be usable.
ixStatus checkOpenCall(ixFile* f, int k, CallKind kind) {
    f->keyNumber = k;
    if (k < 1 || k > 20) return kIxBadArgument;
    if (kind == CallKind::Changes && f->core->access == kIxAccessRead) return kIxReadOnly;
    return kIxOk;
}

ixStatus recordCheckCall(ixFile* f, int k, CallKind kind) {
    if (!ixUsable(f)) return kIxNotOpen;
    return checkOpenCall(f, k, kind);
}

ixStatus refuse(ixFile* f, ixStatus st) {
    if (f != nullptr) f->lastStatus = st;
    return st;
}

// The length checks of every write: key of at most 242 bytes, data of at
// most 128 segments.
ixStatus checkRecordSize(int keyLength, int32_t length) {
    if (length < 0 || keyLength > kIxMaxKey) return kIxBadArgument;
    if (int64_t(length) > int64_t(kIxMaxSegments) * (kIxSegmentRoom - keyLength)) return kIxBadArgument;
    return kIxOk;
}

ixStatus findIn(ixFile* f, int k, const void* key, int32_t record, void* buffer, int32_t size) {
    ixKeyHolder holder;
    ixHoldKey(f, k, key, holder);
    f->core->compareMode = 0;
    ixStatus st = ixPosition(f, k, holder, record);
    if (ixFailed(st)) return st;
    if (f->core->cursors[k].keyReached != k) {
        ixClearCurrent(f, k);
        return kIxNotFound;
    }
    ixStatus rd = ixReadRecordData(f, k, buffer, size);
    return rd != kIxOk ? rd : st;
}

// The find of an add (record number 0, no data), which reads the entry
// reached into the control block only when it holds the key value: an add
// that goes on makes its own record current.  *passedOver tells that the
// entry reached, of a greater key, was copied to `passed` instead; *place
// is where the descent ended while the leaf buffer still holds that leaf.
ixStatus findForAdd(ixFile* f, int k, const ixKeyHolder& holder, uint8_t* passed, bool* passedOver, ixPlace* place) {
    f->core->compareMode = 0;
    ixStatus st = ixPosition(f, k, holder, 0, passed, place);
    if (ixFailed(st)) return st;
    if (f->core->cursors[k].keyReached != k) {
        ixClearCurrent(f, k);
        return kIxNotFound;
    }
    *passedOver = st == kIxGreaterKey;
    f->totalLength = 0;  // no data asked for
    return st;
}

// The smallest key value above a key in the file's order, for placing a
// stale cursor after its record when no greater record number exists.
void nextKeyValue(const ixFile* f, int k, ixKeyHolder& key) {
    const bool big = f->core->header.bigEndian;
    uint8_t* b = key.buffer;
    switch (ixTypeCode(f->core->header.keyTypes[k])) {
        case kIxKeyString:
        case kIxKeyStringNoCase:
            if (key.length >= 1 && key.length < kIxMaxKey) {
                b[key.length - 1] = 1;
                b[key.length++] = 0;
            }
            break;
        case kIxKeyInt32:
        case kIxKeyLong:
            if (key.length == 4 && ixGet32(b, big) != INT32_MAX) ixPut32(b, ixGet32(b, big) + 1, big);
            break;
        case kIxKeyInt16:
        case kIxKeyUInt16:
            if (key.length == 2) ixPut16(b, int16_t(ixGet16(b, big) + 1), big);
            break;
        default:
            if (ixTypeCode(f->core->header.keyTypes[k]) == kIxKeyBytes ||
                ixTypeCode(f->core->header.keyTypes[k]) >= 16) {
                if (key.length >= 1 && key.length < kIxMaxKey) {
                    b[key.length++] = 0;
                    b[0] = uint8_t(b[0] + 1);
                }
            }
            break;
    }
    key.bytes = key.buffer;
}

// Places a stale cursor (another opener changed the file since it was set)
// on its saved record again: at the saved key and record number, or just
// after them.  0, 1 or 2 as positioning gives, -1 past the key number.
enum class StalePlace { At, After };

ixStatus placeStale(ixFile* f, int k, StalePlace place) {
    ixCursor& c = f->core->cursors[k];
    ixKeyHolder key;
    ixHoldStoredKey(c.savedKey, c.savedKeyLength, key);
    int32_t record = c.recordNumber;
    if (place == StalePlace::After) {
        if (record == INT32_MAX) {
            nextKeyValue(f, k, key);
            record = 0;
        } else {
            ++record;
        }
    }
    f->core->compareMode = 0;
    return ixPosition(f, k, key, record);
}

ixStatus firstIn(ixFile* f, int k, void* buffer, int32_t size) {
    ixKeyHolder holder;
    ixHoldKey(f, k, nullptr, holder);
    f->core->compareMode = -1;
    ixStatus st = ixPosition(f, k, holder, 0);
    f->core->compareMode = 0;
    if (ixFailed(st) && st != kIxNotFound) return st;
    if (ixFailed(st) || f->core->cursors[k].keyReached != k) {
        ixClearCurrent(f, k);
        return kIxNoMoreRecords;
    }
    return ixReadRecordData(f, k, buffer, size);
}

ixStatus lastIn(ixFile* f, int k, void* buffer, int32_t size);

ixStatus previousIn(ixFile* f, int k, void* buffer, int32_t size) {
    ixCursor& c = f->core->cursors[k];
    if (c.keyReached == -1 || c.keyReached < k) {
        ixClearCurrent(f, k);
        c.recordNumber = -1;
        return kIxNoMoreRecords;
    }
    if (c.stale && ixShared(f)) {
        // From the saved record's place, or from the end after running past it.
        if (c.keyReached > k) return lastIn(f, k, buffer, size);
        ixKeyHolder key;
        ixHoldStoredKey(c.savedKey, c.savedKeyLength, key);
        ixSearch s;
        s.keyNumber = k;
        s.key = key.bytes;
        s.keyLength = key.length;
        s.record = c.recordNumber;
        f->core->compareMode = 0;
        int index;
        if (const ixStatus failed = ixDescend(f, s, &index); failed != kIxOk) return ixAsDamage(failed);
        c.deleted = false;
    }
    ixStatus st = kIxOk;
    // A record has at most 128 segments; more steps mean a damaged chain.
    for (int steps = 0;; ++steps) {
        if (steps > kIxMaxSegments) return kIxDamaged;
        st = ixStepBack(f, k);
        if (st != kIxOk || ixSequence(uint8_t(c.segment)) == 0) break;
    }
    if (st == kIxNoMoreRecords || (st == kIxOk && c.keyReached != k)) {
        ixClearCurrent(f, k);
        c.recordNumber = -1;
        return kIxNoMoreRecords;
    }
    if (st != kIxOk) return st;
    return ixReadRecordData(f, k, buffer, size);
}

ixStatus lastIn(ixFile* f, int k, void* buffer, int32_t size) {
    ixKeyHolder holder;
    ixHoldKey(f, k, nullptr, holder);
    f->core->compareMode = 1;
    ixStatus st = ixPosition(f, k, holder, 0);
    f->core->compareMode = 0;
    if (ixFailed(st) && st != kIxNotFound) return st;
    return previousIn(f, k, buffer, size);
}

ixStatus nextIn(ixFile* f, int k, void* buffer, int32_t size) {
    ixCursor& c = f->core->cursors[k];
    if (c.keyReached == -1) return firstIn(f, k, buffer, size);
    if (c.keyReached > k) {
        ixClearCurrent(f, k);
        return kIxNoMoreRecords;
    }
    if (c.stale && ixShared(f)) {
        if (c.keyReached < k) return firstIn(f, k, buffer, size);
        ixStatus st = placeStale(f, k, StalePlace::After);
        if (ixFailed(st)) return st;
        if (c.keyReached != k) {
            ixClearCurrent(f, k);
            return kIxNoMoreRecords;
        }
        return ixReadRecordData(f, k, buffer, size);
    }
    ixStatus st = kIxOk;
    for (int steps = 0;; ++steps) {
        if (steps > kIxMaxSegments) return kIxDamaged;
        const uint8_t left = uint8_t(c.segment);
        st = ixStepForward(f, k);
        if (st != kIxOk || ixIsLastSegment(left) || ixSequence(uint8_t(c.segment)) <= ixSequence(left)) break;
    }
    if (st != kIxOk) return st;
    if (c.keyReached != k) {
        ixClearCurrent(f, k);
        return kIxNoMoreRecords;
    }
    return ixReadRecordData(f, k, buffer, size);
}

ixStatus readCurrentIn(ixFile* f, int k, void* buffer, int32_t size) {
    const ixCursor& c = f->core->cursors[k];
    if (c.keyReached != k || c.deleted) {
        ixClearCurrent(f, k);
        return kIxNoCurrentRecord;
    }
    if (c.stale && ixShared(f)) {
        ixStatus st = placeStale(f, k, StalePlace::At);
        if (ixFailed(st) && st != kIxNotFound) return st;
        if (st != kIxOk || c.keyReached != k) {
            ixClearCurrent(f, k);
            return kIxStaleLost;
        }
        return ixReadRecordData(f, k, buffer, size);
    }
    ixStatus st = ixReread(f, k);
    if (st != kIxOk) return st;
    return ixReadRecordData(f, k, buffer, size);
}

// Places the cursor of k on its saved record again (its first segment in the
// leaf buffer): 0, or -1 when the record is not there any more.
ixStatus findSaved(ixFile* f, int k) {
    ixCursor& c = f->core->cursors[k];
    ixNode* node;
    if (ixReadLeaf(f, c.leaf, &node) == kIxOk && c.index >= 0 && c.index < node->count &&
        ixIsSavedEntry(f, c, ixEntryAt(*node, c.index)))
        return kIxOk;
    ixSearch s;
    s.keyNumber = k;
    s.key = c.savedKey;
    s.keyLength = c.savedKeyLength;
    s.record = c.recordNumber;
    s.segment = 0;
    ixKeyHolder holder;
    ixHoldStoredKey(c.savedKey, c.savedKeyLength, holder);
    s.key = holder.bytes;
    f->core->compareMode = 0;
    int index;
    if (const ixStatus failed = ixDescend(f, s, &index); failed != kIxOk) return ixAsDamage(failed);
    return f->core->lastFull == 0 ? kIxOk : kIxNotFound;
}

// A reading call: the common checks, then the body in a read bracket.
template <typename Body>
ixStatus readCall(ixFile* f, int k, Body body) {
    ixStatus st = recordCheckCall(f, k, CallKind::Reads);
    if (st != kIxOk) return refuse(f, st);
    return ixInRead(f, body);
}

}  // namespace

namespace {

// ixAdd on a block known to be usable.
ixStatus addToOpen(ixFile* f, int k, const void* key, int32_t record, const void* data, int32_t length) {
    ixStatus st = checkOpenCall(f, k, CallKind::Changes);
    if (st != kIxOk) return refuse(f, st);
    ixKeyHolder holder;
    ixHoldKey(f, k, key, holder);
    st = checkRecordSize(holder.length, length);
    if (st != kIxOk) return refuse(f, st);
    return ixInUpdate(f, [&] {
        uint8_t passed[256];
        bool passedOver = false;
        ixPlace place;
        // The update's bracket covers the find: a read bracket inside it
        // would change nothing.
        ixStatus found = findForAdd(f, k, holder, passed, &passedOver, &place);
        if (found == kIxOk || found == kIxOtherRecord) return kIxKeyExists;
        if (ixFailed(found) && found != kIxNotFound) return found;
        // No entry holds the key value: the record goes where the find's
        // descent ended (its record number and segment part no entry of the
        // key there), unless the find walked on to the next leaf.
        const bool placed = place.leaf >= 0;
        ixStatus written = ixWriteRecord(f, kIxInsertAdd, k, holder, record, static_cast<const uint8_t*>(data), length,
                                         placed ? &place : nullptr);
        // A write that fails leaves current what the find reached.
        if (written != kIxOk && passedOver) ixTakeCurrentData(f, passed);
        f->dataLength = length;
        return written;
    });
}

// ixNewRecordNumber on a block known to be usable.
ixStatus newNumberInOpen(ixFile* f) {
    if (f->core->access == kIxAccessRead) return refuse(f, kIxReadOnly);
    return ixInUpdate(f, [&] {
        f->recordNumber = f->core->header.serial;
        f->core->header.serial = int32_t(uint32_t(f->core->header.serial) + 1);
        return ixHeaderChanged(f);
    });
}

}  // namespace

ixStatus ixAdd(ixFile* f, int k, const void* key, int32_t record, const void* data, int32_t length) {
    if (!ixUsable(f)) return refuse(f, kIxNotOpen);
    return addToOpen(f, k, key, record, data, length);
}

ixStatus ixFind(ixFile* f, int k, const void* key, int32_t record, void* buffer, int32_t size) {
    return readCall(f, k, [&] { return findIn(f, k, key, record, buffer, size); });
}

ixStatus ixNext(ixFile* f, int k, void* buffer, int32_t size) {
    return readCall(f, k, [&] { return nextIn(f, k, buffer, size); });
}

ixStatus ixPrevious(ixFile* f, int k, void* buffer, int32_t size) {
    return readCall(f, k, [&] { return previousIn(f, k, buffer, size); });
}

ixStatus ixFirst(ixFile* f, int k, void* buffer, int32_t size) {
    return readCall(f, k, [&] { return firstIn(f, k, buffer, size); });
}

ixStatus ixLast(ixFile* f, int k, void* buffer, int32_t size) {
    return readCall(f, k, [&] { return lastIn(f, k, buffer, size); });
}

ixStatus ixReadCurrent(ixFile* f, int k, void* buffer, int32_t size) {
    return readCall(f, k, [&] { return readCurrentIn(f, k, buffer, size); });
}

ixStatus ixDeleteCurrent(ixFile* f, int k) {
    ixStatus st = recordCheckCall(f, k, CallKind::Changes);
    if (st != kIxOk) return refuse(f, st);
    const ixCursor& c = f->core->cursors[k];
    // A removed record is gone; deleting "again" must not take its neighbour.
    if (c.keyReached != k || c.deleted) return refuse(f, kIxNoCurrentRecord);
    return ixInUpdate(f, [&] {
        ixStatus allowed = ixChangeAllowed(f, k);
        if (allowed != kIxOk) return allowed;
        const bool locked = ixHoldsCurrentLock(f, k);
        ixStatus found = findSaved(f, k);
        if (found != kIxOk) return found;
        f->core->cursors[k].stale = false;
        // The removed record's place, for merging the leaf it leaves empty.
        ixKeyHolder place;
        ixHoldStoredKey(f->core->cursors[k].savedKey, f->core->cursors[k].savedKeyLength, place);
        const int32_t record = f->core->cursors[k].recordNumber;
        ixStatus removed = ixRemoveRecord(f, k);
        if (removed == kIxOk && f->mergeOnDelete) {
            ixSearch s;
            s.keyNumber = k;
            s.key = place.bytes;
            s.keyLength = place.length;
            s.record = record;
            removed = ixMergeEmptyLeaf(f, s);
        }
        // The record's lock goes with it.
        if (removed == kIxOk && locked) removed = ixReleaseKeyLock(f, k);
        return removed == kIxWriteFailed || removed == kIxNoCurrentRecord ? kIxCloseFailed : removed;
    });
}

ixStatus ixUpdateCurrent(ixFile* f, int k, const void* data, int32_t length) {
    ixStatus st = recordCheckCall(f, k, CallKind::Changes);
    if (st != kIxOk) return refuse(f, st);
    const ixCursor& c = f->core->cursors[k];
    if (c.keyReached != k || c.deleted) return refuse(f, kIxNoCurrentRecord);
    st = checkRecordSize(c.savedKeyLength, length);
    if (st != kIxOk) return refuse(f, st);
    return ixInUpdate(f, [&] {
        ixStatus allowed = ixChangeAllowed(f, k);
        if (allowed != kIxOk) return allowed;
        // Room for the longest record, made once per opening.
        std::vector<uint8_t>& old = f->core->oldData;
        old.resize(size_t(kIxMaxSegments) * kIxSegmentRoom);
        ixStatus current = ixInRead(f, [&] { return readCurrentIn(f, k, old.data(), int32_t(old.size())); });
        if (current != kIxOk && current != kIxBadSegments) return current;
        const int32_t oldLength = f->dataLength;
        const int32_t record = f->recordNumber;
        ixKeyHolder holder;
        ixHoldStoredKey(f->core->cursors[k].savedKey, f->core->cursors[k].savedKeyLength, holder);
        ixStatus written = ixWriteRecord(f, kIxInsertUpdate, k, holder, record, static_cast<const uint8_t*>(data), length);
        if (written != kIxOk && written != kIxNotFound) {
            // The old data is put back when the failure took the record away.
            ixSearch s;
            s.keyNumber = k;
            s.key = holder.bytes;
            s.keyLength = holder.length;
            s.record = record;
            int index;
            if (ixDescend(f, s, &index) == kIxOk && f->core->lastFull != 0) {
                ixStatus saved = f->stopStatus;
                // Best effort: the failure being reported is the first one.
                static_cast<void>(ixWriteRecord(f, kIxInsertAdd, k, holder, record, old.data(), oldLength));
                f->stopStatus = saved;
            }
        }
        f->dataLength = length;
        return written;
    });
}

ixStatus ixNewRecordNumber(ixFile* f) {
    if (!ixUsable(f)) return refuse(f, kIxNotOpen);
    return newNumberInOpen(f);
}

ixStatus ixStep(ixFile* f, int k, int direction) {
    ixStatus st = recordCheckCall(f, k, CallKind::Reads);
    if (st != kIxOk) return refuse(f, st);
    if (direction < kIxStepNext || direction > kIxStepLast) return refuse(f, kIxBadArgument);
    return ixInRead(f, [&] {
        ixStatus r;
        switch (direction) {
            case kIxStepNext: r = nextIn(f, k, nullptr, 0); break;
            case kIxStepPrevious: r = previousIn(f, k, nullptr, 0); break;
            case kIxStepFirst: r = firstIn(f, k, nullptr, 0); break;
            default: r = lastIn(f, k, nullptr, 0); break;
        }
        f->core->steppedRecord = r == kIxOk ? f->recordNumber : -1;
        return r;
    });
}

ixStatus ixAddNumbered(ixFile* f, int k, const void* key, const void* data, int32_t length, int32_t* record) {
    *record = -1;
    if (!ixUsable(f)) return refuse(f, kIxNotOpen);
    // A journal of updates wants each update's own flush before its end item.
    f->core->holdFlush = f->core->writeMode != kIxWriteMarked && (f->journalMode & 2) == 0;
    // Neither call opens or closes the file: the block stays usable.
    ixStatus st = newNumberInOpen(f);
    f->core->holdFlush = false;
    if (st == kIxOk) {
        *record = f->recordNumber;
        st = addToOpen(f, k, key, *record, data, length);
        f->recordNumber = *record;
    }
    // The add ends with the flush of both; when it never began, it is done here.
    if (f->core->flushOwed) {
        const ixStatus flushed = ixFlushDisk(f);
        if (st == kIxOk) st = flushed;
        if (st == kIxOk) st = ixSettleIfWhole(f);
    }
    f->lastStatus = st;
    return st;
}
