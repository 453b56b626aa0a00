// Free space of the data file: extents of whole blocks kept twice in the
// index, by place (key 8, to merge neighbours) and by size (key 7, best fit).
// Every change removes or adds both twins; the data file never shrinks.
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "bank/QWbankBlocks.h"
#include "bank/QWbigEndian.h"
#include "bank/QWqBank.h"

namespace {

// A free extent worth keeping: after the header, starting inside the file,
// with a count an extent can have.
bool soundFree(const QWfreeExtent& e, int64_t fileBlocks) {
    return e.first >= kFirstBodyBlock && e.first < fileBlocks && e.count >= 1 && e.count <= kMaxBodyBlocks;
}

}  // namespace

int64_t QWqBank::fileBlocks() { return QWfileBlocks(dataFile_.size()); }

bool QWqBank::findFreeTwin(const QWfreeExtent& e) {
    uint8_t key[kFreeBySizeKeyLength];
    QWencodeFreeBySizeKey(e, key);
    return ixFound(ixFindBytes(kKeyFreeBySize, key, nullptr, 0));
}

bool QWqBank::deleteFreeExtent(const QWfreeExtent& e) {
    if (findFreeTwin(e) && ixDelete(kKeyFreeBySize) != kIxOk) return false;
    if (ixFound(ixFind32(kKeyFreeByPlace, e.first, nullptr, 0)) && ixDelete(kKeyFreeByPlace) != kIxOk) return false;
    return true;
}

int32_t QWqBank::allocateBlocks(QWitemKind kind, int number, int32_t size, QWstatusWord* lostFreeSpace) {
    const bool figure = kind == QWitemKind::Figure;
    // A body of more than 16384 blocks cannot be described by its record.
    if (size <= 0 || QWblocksFor(size) > kMaxBodyBlocks) return setStatus(kBankTooLarge), -1;
    const int32_t needed = static_cast<int32_t>(QWblocksFor(size));
    const int64_t blocks = fileBlocks();
    int64_t result = -1;
    bool released = false;
    // Free space that could not be recorded is lost to the bank, not handed
    // out twice: the allocation goes on and the caller hears of it.
    QWstatusWord upkeep;
    auto keep = [&](bool ok) {
        if (!ok && !upkeep.failed()) upkeep = failureOrWriteFailed();
        return ok;
    };
    // Drops the by-size record the search stands on, and its twin by place.
    auto dropFreeRecords = [&](const QWfreeExtent& e, auto& noted) {
        if (!noted(ixDelete(kKeyFreeBySize) == kIxOk)) return false;
        return !ixFound(ixFind32(kKeyFreeByPlace, e.first, nullptr, 0)) || noted(ixDelete(kKeyFreeByPlace) == kIxOk);
    };

    // 1. The item's own extent, when it is large enough.
    const int id = currentChapterId();
    if (number > 0 && id >= 0) {
        uint8_t buf[QWfigureIndex::kBufferSize] = {};
        int64_t b = 0, c = 0;
        bool have;
        if (figure) {
            ixStatus r = ixFind32(kKeyFigure, QWitemKey(id, number), buf, sizeof buf);
            have = ixFound(r) || r == kIxBadSegments;
            QWfigureIndex rec = QWfigureIndex::decode(buf, currentDataLength());
            b = rec.firstBlock, c = rec.blockCount;
        } else {
            have = ixFound(ixFind32(kKeyQuestion, QWitemKey(id, number), buf, QWquestionIndex::kSize));
            QWquestionIndex rec = QWquestionIndex::decode(buf);
            b = rec.firstBlock, c = rec.blockCount;
        }
        // An extent outside the file (or in the header) is not the item's to give back.
        if (have && c > 0 && QWextentInFile(b, c, blocks)) {
            released = true;
            // In a batch the old body stays where the index on the disk
            // finds it until the next checkpoint.
            if (c < needed || inBatch()) {
                keep(freeBlocks(static_cast<int32_t>(b), static_cast<int32_t>(c)));
            } else {
                result = b;
                if (c > needed) keep(freeBlocks(static_cast<int32_t>(b + needed), static_cast<int32_t>(c - needed)));
            }
        }
    }

    // 2. Best fit: the smallest free extent of at least the size, the lowest
    // placed among equals.  Damaged entries met on the way are dropped.
    for (int tries = 0; result < 0 && tries < 64; ++tries) {
        uint8_t key[kFreeBySizeKeyLength];
        QWencodeFreeBySizeKey({0, static_cast<int16_t>(needed)}, key);
        ixStatus r = ixFindBytes(kKeyFreeBySize, key, nullptr, 0);
        if (ixFailed(r)) break;
        QWfreeExtent e = QWdecodeFreeBySizeKey(currentKeyBytes());
        // A record that cannot be dropped ends the search: the body goes to
        // the end of the file and the caller hears of the failure.
        if (!soundFree(e, blocks) || e.count < needed) {
            if (!dropFreeRecords(e, keep)) break;
            continue;
        }
        // The twin by place must go too, or the extent would be handed out again.
        if (!dropFreeRecords(e, keep)) break;
        result = e.first;
        if (e.count > needed) keep(freeBlocks(e.first + needed, e.count - needed));
    }

    // 3. Append, starting in a free tail that reaches the end of the file.
    if (result < 0) {
        result = blocks;
        uint8_t data[kFreeByPlaceDataLength] = {};
        if (ixStepTo(kKeyFreeByPlace, kIxStepLast, data, sizeof data) == kIxOk) {
            QWfreeExtent last = QWdecodeFreeByPlace(currentKey32(), data);
            // Only a tail whose records are gone may be built on.
            if (soundFree(last, blocks) && last.first + last.count >= blocks && findFreeTwin(last) &&
                keep(deleteFreeExtent(last)))
                result = last.first;
        }
    }

    // 4. Position the file there.
    int64_t offset = result * kBlockSize;
    if (offset + static_cast<int64_t>(needed) * kBlockSize > INT32_MAX || dataFile_.seek(static_cast<int32_t>(offset)) != kBlockOk) {
        const QWstatusWord failure = offset > INT32_MAX - static_cast<int64_t>(needed) * kBlockSize
                                         ? QWstatusWord::bank(kBankTooLarge)
                                         : dataStatus();
        // The item's old blocks may have gone back already: its record must not keep them.
        if (released && removeItem(kind, number, Blocks::keep, Counts::adjust)) readChapter(kCurrentChapter);
        return setStatus(failure), -1;
    }
    if (lostFreeSpace != nullptr) *lostFreeSpace = upkeep;
    clearStatus();
    return static_cast<int32_t>(offset);
}

bool QWqBank::freeBlocks(int32_t first, int32_t count) {
    if (inBatch()) {
        if (first >= kFirstBodyBlock && count > 0) heldFrees_.push_back({first, static_cast<int16_t>(std::min<int32_t>(count, kMaxBodyBlocks))});
        return clearStatus(), true;
    }
    return releaseBlocks(first, count);
}

bool QWqBank::releaseBlocks(int32_t first, int32_t count) {
    const int64_t blocks = fileBlocks();
    // Nothing in the header, nothing beyond the end; an extent crossing the end is cut.
    if (first < kFirstBodyBlock || count <= 0 || first >= blocks) return true;
    int64_t b = first;
    int64_t c = std::min<int64_t>(count, blocks - b);
    c = std::min<int64_t>(c, kMaxBodyBlocks);

    uint8_t data[kFreeByPlaceDataLength] = {};
    QWfreeExtent next{}, prev{};
    bool hasNext = false, hasPrev = false;
    ixStatus r = ixFind32(kKeyFreeByPlace, static_cast<int32_t>(b), data, sizeof data);
    if (ixFound(r)) return keepIndexStatus(kIxNotFound), false;  // already free there
    if (r == kIxGreaterKey) {
        next = QWdecodeFreeByPlace(currentKey32(), data);
        hasNext = true;
        r = ixStepTo(kKeyFreeByPlace, kIxStepPrevious, data, sizeof data);
    } else {
        r = ixStepTo(kKeyFreeByPlace, kIxStepLast, data, sizeof data);
    }
    if (r == kIxOk) {
        prev = QWdecodeFreeByPlace(currentKey32(), data);
        hasPrev = prev.first < b;
    }
    // An extent that overlaps a free one would hand the same blocks out twice.
    if ((hasNext && next.first < b + c) || (hasPrev && prev.first + static_cast<int64_t>(prev.count) > b))
        return keepIndexStatus(kIxNotFound), false;

    // Neighbours merge when they touch, their twin is there, and the sum
    // still fits an extent's count.
    if (hasNext && next.first == b + c && c + next.count <= kMaxBodyBlocks && findFreeTwin(next)) {
        if (!deleteFreeExtent(next)) return false;
        c += next.count;
    }
    if (hasPrev && prev.first + prev.count == b && c + prev.count <= kMaxBodyBlocks && findFreeTwin(prev)) {
        if (!deleteFreeExtent(prev)) return false;
        b = prev.first;
        c += prev.count;
    }
    QWfreeExtent e{static_cast<int32_t>(b), static_cast<int16_t>(c)};
    uint8_t countData[kFreeByPlaceDataLength];
    QWencodeFreeByPlaceData(e, countData);
    int32_t placeKey = e.first;
    if (ixAddNew(kKeyFreeByPlace, &placeKey, countData, sizeof countData) != kIxOk) return false;
    uint8_t sizeKey[kFreeBySizeKeyLength];
    QWencodeFreeBySizeKey(e, sizeKey);
    if (ixAddNew(kKeyFreeBySize, sizeKey, nullptr, 0) == kIxOk) return true;
    // A place record without its twin is unsound: it goes again (the blocks
    // stay unlisted, which loses space but never hands it out twice).
    const QWstatusWord failure = status_;
    if (ixFound(ixFind32(kKeyFreeByPlace, placeKey, nullptr, 0)))
        static_cast<void>(ixDelete(kKeyFreeByPlace));  // the add's failure is the news
    return setStatus(failure), false;
}

bool QWqBank::checkFreeLists() {
    const int64_t blocks = fileBlocks();
    // A record that could not be dropped stays; the next check tries again.
    QWstatusWord failure;
    auto note = [&](ixStatus r) {
        if (r != kIxOk && !failure.failed()) failure = indexStatusWord(r);
    };
    std::vector<QWfreeExtent> byPlace;
    std::vector<QWfreeExtent> bySize;
    uint8_t data[kFreeByPlaceDataLength];
    for (ixStatus r = ixStepTo(kKeyFreeByPlace, kIxStepFirst, data, sizeof data); r == kIxOk;
         r = ixStepTo(kKeyFreeByPlace, kIxStepNext, data, sizeof data))
        byPlace.push_back(currentDataLength() >= kFreeByPlaceDataLength ? QWdecodeFreeByPlace(currentKey32(), data)
                                                                        : QWfreeExtent{currentKey32(), -1});
    for (ixStatus r = ixStepTo(kKeyFreeBySize, kIxStepFirst, nullptr, 0); r == kIxOk;
         r = ixStepTo(kKeyFreeBySize, kIxStepNext, nullptr, 0))
        bySize.push_back(QWdecodeFreeBySizeKey(currentKeyBytes()));

    std::set<std::pair<int32_t, int16_t>> sizeSet;
    for (const QWfreeExtent& e : bySize) sizeSet.insert({e.first, e.count});

    // By place: damaged entries, entries without their twin and entries that
    // overlap the one before them go, with their twin when there is one.
    std::map<int32_t, int16_t> kept;
    int64_t end = 0;
    for (const QWfreeExtent& e : byPlace) {
        bool twin = sizeSet.count({e.first, e.count}) != 0;
        if (soundFree(e, blocks) && twin && e.first >= end) {
            kept[e.first] = e.count;
            end = static_cast<int64_t>(e.first) + e.count;
            continue;
        }
        if (twin && findFreeTwin(e)) note(ixDelete(kKeyFreeBySize));
        if (ixFound(ixFind32(kKeyFreeByPlace, e.first, nullptr, 0))) note(ixDelete(kKeyFreeByPlace));
    }
    // By size: whatever has no kept twin goes.
    for (const QWfreeExtent& e : bySize) {
        auto k = kept.find(e.first);
        if (k != kept.end() && k->second == e.count) continue;
        if (findFreeTwin(e)) note(ixDelete(kKeyFreeBySize));
    }
    return !setStatus(failure).failed();
}
