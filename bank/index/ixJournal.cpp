/*
 * Keeps a journal of an index's changes inside the index file and old node images in a second
 * file, so that an update cut short can be taken back. Items are appended to a chain of nodes
 * starting at the header's journalNode; the chain's last node sits in the journal buffer and is
 * written straight to the file with each item. An update is framed by a begin and an end item, and
 * the images saved during it carry its change counter. ixRestoreBeforeImages looks for a begin
 * without its end and writes that update's images back.
 */
#include "bank/index/ixJournal.h"

#include <climits>
#include <cstring>

#include "bank/index/ixBracket.h"
#include "bank/index/ixCache.h"
#include "bank/index/ixEntry.h"
#include "bank/index/ixPool.h"
#include "bank/index/ixShare.h"
#include "bank/index/ixTree.h"
#include "system/QWsysFile.h"

namespace ixjournal {

// Items lie back to back: sequence at 0, count at 4, change counter at 6, type at 10, body length
// at 11, then the body. They must fill the used bytes exactly or the node is refused, though items
// parsed before the mismatch stay in *items. A null items checks the node without collecting.
bool parseNode(const ixNode& node, bool big, std::vector<ixJournalItem>* items) {
    const int used = node.usedBytes();
    if (used < 0 || used > kIxEntryArea) return false;
    int at = 0;
    for (int i = 0; i < node.count; ++i) {
        if (at + kIxJournalHead > used) return false;
        const uint8_t* p = node.entries + at;
        ixJournalItem item;
        item.sequence = ixGet32(p, big);
        item.count = ixGet16(p + 4, big);
        item.changeCounter = ixGet32(p + 6, big);
        item.type = p[10];
        const int length = ixGet16(p + 11, big);
        if (length < 0 || at + kIxJournalHead + length > used) return false;
        item.body.assign(p + kIxJournalHead, p + kIxJournalHead + length);
        if (items != nullptr) items->push_back(std::move(item));
        at += kIxJournalHead + length;
    }
    return at == used;
}

}  // namespace ixjournal

namespace {

// Block 0 holds the header record, so node 0 begins at 1024 and node 3 at 4096.
int64_t nodeOffset(int32_t n) { return int64_t(n) * kIxBlockSize + kIxBlockSize; }

// Bit 1 of journalMode asks for entry changes, bit 2 for the other items: begin, end and node
// written.
bool wants(const ixFile* f, int type) {
    if (type == kIxItemInserted || type == kIxItemRemoved) return (f->journalMode & 1) != 0;
    return (f->journalMode & 2) != 0;
}

// Journal nodes go straight to the file; the pool never holds them.
ixStatus writeJournalNode(ixFile* f, const ixNode& node, int32_t n) {
    uint8_t block[kIxBlockSize];
    ixEncodeNode(node, block, f->core->header.bigEndian);
    // A read ahead may have brought the node's old image into the cache.
    ixCacheDrop(f, n);
    ixStatus st = ixFileWrite(f, nodeOffset(n), block, kIxBlockSize);
    if (st == kIxOk) ++f->stats.nodeWrites;
    return st;
}

// The image of the journal's last node, saved once per update before it changes.
ixStatus saveJournalImage(ixFile* f) {
    ixWork& jb = ixJournalBuffer();
    // With counter 8 and stamp 7 the image is saved and the stamp becomes 8, so later items of the
    // update skip this. A failed save leaves 7 and is tried again.
    if (f->core->journal.stamp == f->core->header.changeCounter) return kIxOk;
    ixStatus st = ixSaveBeforeImage(f, jb.number, jb.node, ixImageOf::Written);
    if (st == kIxOk) f->core->journal.stamp = f->core->header.changeCounter;
    return st;
}

// A node for the journal, from the free list or above the high-water mark,
// its old image saved first.  The pool never goes near it: a journal item
// may be written while the pool is taking a buffer.
ixStatus newJournalNode(ixFile* f, int32_t* out) {
    ixHeader& h = f->core->header;
    int32_t n;
    ixNode old;
    ixStatus st;
    if (h.freeHead != -1) {
        n = h.freeHead;
        if (n < 0 || n >= h.highWater) return kIxAboveHighWater;
        st = ixPeekNode(f, n, old);
        if (st != kIxOk) return st;
        // Free nodes have level -1. Any other level means the free list leads to a node in use,
        // which the journal would overwrite.
        if (old.level != -1) return kIxDamaged;
        st = ixSaveBeforeImage(f, n, old, ixImageOf::Written);
        if (st != kIxOk) return st;
        // The free list is chained through next. The head moves in memory here; the callers pass
        // the header on with ixWriteHeader or ixHeaderChanged.
        h.freeHead = old.next;
    } else {
        st = ixGrowFile(f);
        if (st != kIxOk) return st;
        // The file holds nodes 0 to nodeCount - 1, so with both values at 40 there is still no
        // node 40 to take.
        if (h.highWater >= h.nodeCount) return kIxCloseFailed;
        n = h.highWater;
        st = ixPeekNode(f, n, old);
        if (st == kIxOk) st = ixSaveBeforeImage(f, n, old, ixImageOf::Written);
        if (st != kIxOk) return st;
        ++h.highWater;
    }
    ixDropNode(f, n);
    *out = n;
    return kIxOk;
}

ixNode emptyJournalNode(int32_t previous) {
    ixNode node;
    node.level = kIxJournalLevel;
    node.prev = previous;
    return node;
}

// Loads the journal's last node into the journal buffer, starting the
// journal when the file has none.
ixStatus findEnd(ixFile* f) {
    ixWork& jb = ixJournalBuffer();
    // The remembered number is not enough: the buffer may hold another file's node by now.
    if (f->core->journal.node != -1 && jb.holds(f, f->core->journal.node)) return kIxOk;
    f->core->journal.node = -1;
    if (f->core->header.journalNode == -1) {
        int32_t n;
        ixStatus st = newJournalNode(f, &n);
        if (st != kIxOk) return st;
        jb.node = emptyJournalNode(-1);
        jb.hold(f, n);
        f->core->header.journalNode = n;
        st = writeJournalNode(f, jb.node, n);
        // Whoever reads the journal after a crash finds it through the header.
        if (st == kIxOk) st = ixWriteHeader(f);
        if (st != kIxOk) {
            jb.forget();
            return st;
        }
        f->core->journal.node = n;
        // newJournalNode has just saved this node's old image, so it counts as saved for the
        // current counter.
        f->core->journal.stamp = f->core->header.changeCounter;
        f->core->journal.sequence = 0;
        return kIxOk;
    }
    // The whole chain is read to find its last node and last sequence: after item 41 the next gets
    // 42.
    std::vector<ixJournalItem> items;
    std::vector<int32_t> nodes;
    ixStatus st = ixReadJournalChain(
        f->core->header, [&](int32_t n, uint8_t* block) { return ixFileRead(f, nodeOffset(n), block, kIxBlockSize); },
        &items, &nodes);
    if (st != kIxOk) return st;
    uint8_t block[kIxBlockSize];
    st = ixFileRead(f, nodeOffset(nodes.back()), block, kIxBlockSize);
    if (st != kIxOk) return st;
    jb.node = ixNode{};
    ixDecodeNode(block, jb.node, f->core->header.bigEndian);
    jb.hold(f, nodes.back());
    f->core->journal.node = nodes.back();
    f->core->journal.stamp = 0;  // not known: saved again at its next change
    f->core->journal.sequence = items.empty() ? 0 : items.back().sequence + 1;
    return kIxOk;
}

ixStatus appendItem(ixFile* f, int type, const uint8_t* body, int length) {
    ixWork& jb = ixJournalBuffer();
    ixStatus st = findEnd(f);
    if (st != kIxOk) return st;
    const bool big = f->core->header.bigEndian;
    const int size = kIxJournalHead + length;
    // Must come before the buffered node changes, as the image is taken from that buffer.
    st = saveJournalImage(f);
    // An item is not split across nodes. When it does not fit, the full node is written with its
    // link to the new one, then the buffer becomes the new node with prev naming the full one. The
    // stamp still holds, because newJournalNode saved the new node's old image under the same
    // counter.
    if (st == kIxOk && jb.node.freeBytes < size) {
        int32_t n;
        st = newJournalNode(f, &n);
        if (st == kIxOk) {
            jb.node.next = n;
            st = writeJournalNode(f, jb.node, jb.number);
        }
        if (st == kIxOk) {
            jb.node = emptyJournalNode(jb.number);
            jb.hold(f, n);
            f->core->journal.node = n;
            st = ixHeaderChanged(f);
        }
    }
    if (st == kIxOk) {
        // The place comes from usedBytes(), which is derived from freeBytes, so freeBytes may only
        // drop after it is taken.
        uint8_t* p = jb.node.entries + jb.node.usedBytes();
        ixPut32(p, f->core->journal.sequence, big);
        ixPut16(p + 4, f->core->journal.count, big);
        ixPut32(p + 6, f->core->header.changeCounter, big);
        p[10] = uint8_t(type);
        ixPut16(p + 11, int16_t(length), big);
        if (length > 0) std::memcpy(p + kIxJournalHead, body, static_cast<size_t>(length));
        ++jb.node.count;
        jb.node.offsetsFor = -1;
        jb.node.freeBytes = int16_t(jb.node.freeBytes - size);
        st = writeJournalNode(f, jb.node, jb.number);
    }
    if (st != kIxOk) {
        // What the file holds is read again next time.
        jb.forget();
        f->core->journal.node = -1;
        return st;
    }
    // Both numbers advance after a successful write, so a failed item uses up neither.
    ++f->core->journal.sequence;
    ++f->core->journal.count;
    return kIxOk;
}

}  // namespace

// Reads the file and not the journal buffer, which misses nothing because appendItem writes its
// node out with each item.
ixStatus ixReadJournal(ixFile* f, std::vector<ixJournalItem>* items) {
    return ixReadJournalChain(
        f->core->header, [&](int32_t n, uint8_t* block) { return ixFileRead(f, nodeOffset(n), block, kIxBlockSize); },
        items, nullptr);
}

namespace {

// One journal node read from the file.
ixStatus readJournalNode(ixFile* f, int32_t n, ixNode& node) {
    uint8_t block[kIxBlockSize];
    ixStatus st = ixFileRead(f, nodeOffset(n), block, kIxBlockSize);
    if (st != kIxOk) return st;
    node = ixNode{};
    ixDecodeNode(block, node, f->core->header.bigEndian);
    return node.level == kIxJournalLevel ? kIxOk : kIxDamaged;
}

// Drops items with a sequence below keepFrom: whole nodes at the front are freed, then the front
// of the first node kept is cut. With nodes beginning at 0, 30 and 60, newest item 75 and keepFrom
// 45, the first node is freed and items 30 to 44 are cut, so *dropped becomes 45.
ixStatus trim(ixFile* f, int32_t keepFrom, int* dropped) {
    const bool big = f->core->header.bigEndian;
    std::vector<int32_t> nodes;
    std::vector<int32_t> firstSequence;  // of each node's first item; INT32_MAX when it has none
    int32_t newest = -1;
    bool any = false;
    int32_t hops = 0;
    for (int32_t n = f->core->header.journalNode; n != -1;) {
        // A chain cannot have more nodes than the file, so more hops mean a loop.
        if (n < 0 || n >= f->core->header.highWater || ++hops > f->core->header.nodeCount) return kIxDamaged;
        ixNode node;
        ixStatus st = readJournalNode(f, n, node);
        if (st != kIxOk) return st;
        std::vector<ixJournalItem> items;
        if (!ixjournal::parseNode(node, big, &items)) return kIxDamaged;
        nodes.push_back(n);
        firstSequence.push_back(items.empty() ? INT32_MAX : items.front().sequence);
        if (!items.empty()) {
            newest = items.back().sequence;
            any = true;
        }
        n = node.next;
    }
    if (!any) return kIxOk;
    // The newest item stays: the items that follow continue its numbers.
    const int32_t limit = keepFrom < newest ? keepFrom : newest;
    // The first node that holds an item to keep starts the journal from now on.
    size_t start = 0;
    // A node can go once its successor begins at or below limit, since all it holds is then older.
    // A successor without items ends the walk.
    while (start + 1 < nodes.size() && firstSequence[start + 1] != INT32_MAX && firstSequence[start + 1] <= limit)
        ++start;
    int count = 0;
    ixWork& jb = ixJournalBuffer();
    for (size_t i = 0; i < start; ++i) {
        ixNode node;
        ixStatus st = readJournalNode(f, nodes[i], node);
        if (st != kIxOk) return st;
        count += node.count;
        // The buffer lets go of a node about to be freed, or a later append would write into the
        // free list.
        if (jb.holds(f, nodes[i])) {
            jb.forget();
            f->core->journal.node = -1;
        }
        st = ixFreeNode(f, nodes[i]);
        if (st != kIxOk) return st;
    }
    // Read again: freeing nodes may have added items to it.
    ixNode first;
    ixStatus st = readJournalNode(f, nodes[start], first);
    if (st != kIxOk) return st;
    ixNode kept = first;
    kept.prev = -1;
    int at = 0, gone = 0;
    // Afterwards at is the byte where the kept items begin, and gone the number of items before
    // it.
    while (gone < first.count && at + kIxJournalHead <= first.usedBytes() &&
           ixGet32(first.entries + at, big) < limit) {
        at += kIxJournalHead + ixGet16(first.entries + at + 11, big);
        ++gone;
    }
    if (at > first.usedBytes()) return kIxDamaged;
    // A node that has become the first is rewritten even when nothing is cut from it, because its
    // prev still names a freed node.
    if (gone > 0 || start > 0) {
        std::memset(kept.entries, 0, sizeof kept.entries);
        std::memcpy(kept.entries, first.entries + at, static_cast<size_t>(first.usedBytes() - at));
        kept.count = int16_t(first.count - gone);
        // With 106 bytes free and at 300, 406 are free afterwards.
        kept.freeBytes = int16_t(first.freeBytes + at);
        kept.offsetsFor = -1;
        st = ixSaveBeforeImage(f, nodes[start], first, ixImageOf::Written);
        if (st == kIxOk) st = writeJournalNode(f, kept, nodes[start]);
        if (st != kIxOk) return st;
        // Without this the next append would write the dropped items back from the buffer.
        if (jb.holds(f, nodes[start])) jb.node = kept;
        count += gone;
    }
    if (f->core->header.journalNode != nodes[start]) {
        f->core->header.journalNode = nodes[start];
        st = ixHeaderChanged(f);
        if (st != kIxOk) return st;
    }
    if (dropped != nullptr) *dropped = count;
    return kIxOk;
}

}  // namespace

ixStatus ixTrimJournal(ixFile* f, int32_t keepFrom, int* dropped) {
    if (dropped != nullptr) *dropped = 0;
    if (!ixUsable(f)) return kIxNotOpen;
    if (f->core->access == kIxAccessRead) {
        f->lastStatus = kIxReadOnly;
        return kIxReadOnly;
    }
    return ixInUpdate(f, [&] { return trim(f, keepFrom, dropped); });
}

ixStatus ixJournalEntry(ixFile* f, int type, const uint8_t* entry) {
    // Key number 20 holds the record locks of shared files, which stay out of the journal.
    if (!wants(f, type) || ixEntryKeyNumber(entry) == 20) return kIxOk;
    return appendItem(f, type, entry, ixEntrySize(entry));
}

ixStatus ixJournalBegin(ixFile* f) {
    // Reset even when no begin item is wanted, since entry items carry the count too. A begin item
    // has count 0 and the item after it 1.
    f->core->journal.count = 0;
    if (!wants(f, kIxItemBegun)) return kIxOk;
    ixStatus st = appendItem(f, kIxItemBegun, nullptr, 0);
    if (st != kIxOk) return st;
    f->core->journal.begun = true;
    // The item is on the disk before any change of the update (in the write
    // modes that put changes on the disk at all).
    if (f->core->writeMode == kIxWriteDeferred && !ixShared(f)) return kIxOk;
    return ixFlushDisk(f);
}

ixStatus ixJournalEnd(ixFile* f) {
    // An update whose begin item was not written gets no end item. The flag is cleared before the
    // append, so a failed end is not tried twice.
    if (!f->core->journal.begun) return kIxOk;
    f->core->journal.begun = false;
    ixStatus st = appendItem(f, kIxItemEnded, nullptr, 0);
    if (st != kIxOk || (f->core->writeMode == kIxWriteDeferred && !ixShared(f))) return st;
    return ixFlushDisk(f);
}

ixStatus ixJournalNodeWritten(ixFile* f, int32_t n) {
    if (!wants(f, kIxItemNodeWritten)) return kIxOk;
    uint8_t body[4];
    ixPut32(body, n, f->core->header.bigEndian);
    return appendItem(f, kIxItemNodeWritten, body, 4);
}

// Starts the images file over: the present header goes to its block 0 and the next image to offset
// 1024, over those of the update before. It must run while the change counter still has its old
// value, because the restore expects the begin item's counter to be one higher.
ixStatus ixBeforeImagesRefresh(ixFile* f) {
    ixFile* images = f->beforeImages;
    if (images == nullptr) return kIxOk;
    f->core->journal.images = 0;
    images->core->header = f->core->header;
    ixStatus st = ixWriteHeader(images);
    f->core->journal.imagesUnflushed = true;
    return st;
}

// Appends a node's old state to the images file; outside an update or without such a file it does
// nothing and succeeds. The record has the node number at 8, a flag for an unwritten node at 12,
// the change counter at 20 and the encoded block from 24.
ixStatus ixSaveBeforeImage(ixFile* f, int32_t n, const ixNode& old, ixImageOf state) {
    ixFile* images = f->beforeImages;
    if (images == nullptr || f->core->updateDepth == 0) return kIxOk;
    const bool big = f->core->header.bigEndian;
    uint8_t record[kIxImageRecord] = {};
    ixPut32(record + 8, n, big);
    ixPut32(record + 12, state == ixImageOf::Unwritten ? 1 : 0, big);
    ixPut32(record + 20, f->core->header.changeCounter, big);
    ixEncodeNode(old, record + 24, big);
    // A hook returning non-zero takes the record over: nothing is written or counted here.
    if (f->beforeImageHook != nullptr && f->beforeImageHook(f, record) != 0) return kIxOk;
    ixStatus st = ixFileWrite(images, kIxBlockSize + int64_t(f->core->journal.images) * kIxImageRecord, record, kIxImageRecord);
    if (st != kIxOk) return st;
    ++f->core->journal.images;
    ++f->core->journal.imagesTotal;
    f->core->journal.imagesUnflushed = true;
    return kIxOk;
}

ixStatus ixBeforeImagesFlush(ixFile* f) {
    // The flag stays set when the flush fails, so the next call tries again.
    if (!f->core->journal.imagesUnflushed) return kIxOk;
    if (f->beforeImages == nullptr || f->beforeImages->core->handle == nullptr ||
        !qwsys::fileFlushData(f->beforeImages->core->handle))
        return kIxWriteFailed;
    f->core->journal.imagesUnflushed = false;
    return kIxOk;
}

namespace {

// Both files of a restore, closed however it ends.
struct RestoreFiles {
    qwsys::FileHandle file = nullptr;
    qwsys::FileHandle images = nullptr;
    ~RestoreFiles() {
        if (file != nullptr) qwsys::fileClose(file);
        if (images != nullptr) qwsys::fileClose(images);
    }
};

ixStatus readAt(qwsys::FileHandle h, int64_t at, void* buffer, uint32_t count) {
    uint32_t got = 0;
    if (!qwsys::fileReadAt(h, at, buffer, count, &got)) return kIxReadFailed;
    // A read that meets the end of the file can succeed with fewer bytes, which is told apart from
    // a failed one.
    return got < count ? kIxShortRead : kIxOk;
}

ixStatus writeAt(qwsys::FileHandle h, int64_t at, const void* buffer, uint32_t count) {
    uint32_t written = 0;
    return qwsys::fileWriteAt(h, at, buffer, count, &written) && written == count ? kIxOk : kIxWriteFailed;
}

}  // namespace

// Takes back the journal's last update if it has no end item. The images are collected and their
// node numbers checked before the first write, so a bad record leaves the index file as it was.
// kIxOk with *restored at 0 is the result when the last update had ended.
ixStatus ixRestoreBeforeImages(std::string_view path, std::string_view imagesPath, int* restored) {
    *restored = 0;
    RestoreFiles files;
    files.file = qwsys::fileOpenExisting(path, qwsys::kAccessReadWrite, qwsys::kShareNone);
    if (files.file == nullptr) return kIxCannotOpen;
    files.images = qwsys::fileOpenExisting(imagesPath, qwsys::kAccessRead, qwsys::kShareNone);
    if (files.images == nullptr) return kIxCannotOpen;

    uint8_t record[kIxHeaderRecord];
    ixStatus st = readAt(files.file, 0, record, kIxHeaderRecord);
    if (st != kIxOk) return st;
    ixHeader h;
    st = ixDecodeHeader(record, h);
    if (st != kIxOk) return st;
    std::vector<ixJournalItem> items;
    st = ixReadJournalChain(
        h, [&](int32_t n, uint8_t* block) { return readAt(files.file, nodeOffset(n), block, kIxBlockSize); }, &items,
        nullptr);
    if (st != kIxOk) return st;
    // The last update begun, unless an end of it follows.
    const ixJournalItem* begun = nullptr;
    // After begin 7, end 7, begin 8 this leaves begin 8. An end with a different counter clears
    // nothing.
    for (const ixJournalItem& item : items) {
        if (item.type == kIxItemBegun) begun = &item;
        if (item.type == kIxItemEnded && begun != nullptr && item.changeCounter == begun->changeCounter)
            begun = nullptr;
    }
    if (begun == nullptr) return kIxOk;
    const int32_t counter = begun->changeCounter;

    // The images of that update follow the header the update started from.
    st = readAt(files.images, 0, record, kIxHeaderRecord);
    if (st != kIxOk) return st;
    ixHeader before;
    st = ixDecodeHeader(record, before);
    if (st != kIxOk) return st;
    // The images must belong to this very update: a begin item with counter 8 needs a header
    // saying 7. The sum is unsigned because a signed one could overflow.
    if (int32_t(uint32_t(before.changeCounter) + 1) != counter || before.bigEndian != h.bigEndian) return kIxDamaged;
    const bool big = h.bigEndian;
    std::vector<std::vector<uint8_t>> images;
    for (int64_t at = kIxBlockSize;; at += kIxImageRecord) {
        std::vector<uint8_t> image(kIxImageRecord);
        if (readAt(files.images, at, image.data(), kIxImageRecord) != kIxOk) break;
        // Another counter marks what is left of an earlier, longer update: with two images of
        // update 8 written over five of update 7, the third record ends the loop.
        if (ixGet32(image.data() + 20, big) != counter) break;
        const int32_t n = ixGet32(image.data() + 8, big);
        // Keeps the writes below clear of the header block and of bytes past the last node.
        if (n < 0 || n >= h.nodeCount) return kIxDamaged;
        images.push_back(std::move(image));
    }
    // Last first: a node saved twice ends with its oldest image.
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        st = writeAt(files.file, nodeOffset(ixGet32(it->data() + 8, big)), it->data() + 24, kIxBlockSize);
        if (st != kIxOk) return st;
    }
    // The old header brings back the roots, free list and high-water mark that fit the restored
    // nodes.
    ixEncodeHeader(before, record);
    st = writeAt(files.file, 0, record, kIxHeaderRecord);
    uint8_t marker[2] = {};
    // The marker lies in block 0 beyond the 352 bytes of the header record, so it takes a write of
    // its own.
    if (st == kIxOk) st = writeAt(files.file, kIxMarkerOffset, marker, 2);
    if (st != kIxOk) return st;
    // Nodes the update added to the file go again.
    if (qwsys::fileSeek(files.file, nodeOffset(before.nodeCount), qwsys::kSeekBegin) < 0 ||
        !qwsys::fileSetEnd(files.file) || !qwsys::fileFlushData(files.file))
        return kIxWriteFailed;
    *restored = int(images.size());
    return kIxOk;
}
