#include "bank/index/ixBracket.h"

#include "bank/index/ixFormat.h"
#include "bank/index/ixJournal.h"
#include "bank/index/ixPool.h"
#include "bank/index/ixShare.h"

bool ixUsable(const ixFile* f) {
    return f != nullptr && f->tagV == 'V' && f->tagA1 == 'A' && f->tagL == 'L' && f->tagI == 'I' && f->tagD == 'D' &&
           f->tagA2 == 'A' && f->tagT == 'T' && f->tagE == 'E' && f->state == 'O' && f->open && f->handle != nullptr;
}

void ixSetTags(ixFile* f, char state) {
    f->tagV = 'V';
    f->tagA1 = 'A';
    f->tagL = 'L';
    f->tagI = 'I';
    f->tagD = 'D';
    f->tagA2 = 'A';
    f->tagT = 'T';
    f->tagE = 'E';
    f->state = state;
}

int ixBeginRead(ixFile* f) {
    int st = ixCreatePool();
    if (st != kIxOk) return st;
    if (f->readDepth == 0 && f->updateDepth == 0) {
        f->deferredError = 0;
        if (ixShared(f)) {
            st = ixShareBeginRead(f);
            if (st != kIxOk) return st;
        }
    }
    ++f->readDepth;
    return kIxOk;
}

int ixEndRead(ixFile* f) {
    if (f->readDepth > 0) --f->readDepth;
    if (f->readDepth == 0 && f->updateDepth == 0) {
        if (ixShared(f)) ixShareEndRead(f);
        return f->deferredError;
    }
    return kIxOk;
}

int ixBeginUpdate(ixFile* f) {
    int st = ixCreatePool();
    if (st != kIxOk) return st;
    if (f->updateDepth == 0) {
        if (f->readDepth == 0) f->deferredError = 0;
        // Another opener's change is taken in before this one is counted.
        if (ixShared(f)) {
            st = ixShareBeginUpdate(f);
            if (st != kIxOk) return st;
        }
        // A marker this process did not raise means an earlier update never ended.
        if (f->writeMode == kIxWriteMarked && !f->markerWritten) {
            int16_t marker = 0;
            st = ixReadMarker(f, &marker);
            if (st != kIxOk) return st;
            if (marker == kIxMarkerValue) return kIxInProgress;
        }
        st = ixBeforeImagesRefresh(f);
        if (st != kIxOk) {
            if (ixShared(f)) ixShareEndUpdate(f);
            return st;
        }
        f->header.changeCounter = int32_t(uint32_t(f->header.changeCounter) + 1);
        f->headerDirty = true;
        ++f->updateDepth;
        st = ixJournalBegin(f);
        if (st != kIxOk) {
            static_cast<void>(ixEndUpdate(f));  // the journal's failure is the news
            return st;
        }
        return kIxOk;
    }
    ++f->updateDepth;
    return kIxOk;
}

int ixEndUpdate(ixFile* f) {
    int st = kIxOk;
    if (f->updateDepth == 1) {
        if (ixShared(f) && f->writeMode != kIxWriteMarked) {
            // Other openers read the file itself: all of the change goes there.
            if (f->headerDirty) st = ixWriteHeader(f);
            int w = ixWriteDirtyNodes(f);
            if (st == kIxOk) st = w;
            static_cast<void>(ixFlushDisk(f));
            f->grown = false;
        } else if (f->writeMode == kIxWriteMarked) {
            if (f->headerDirty) st = ixWriteHeader(f);
            int w = ixWriteDirtyNodes(f);
            if (st == kIxOk) st = w;
            int flushed = ixFlushDisk(f);
            if (st == kIxOk) st = flushed;
            if (st == kIxOk && f->markerWritten) {
                st = ixWriteMarker(f, 0);
                flushed = ixFlushDisk(f);
                if (st == kIxOk) st = flushed;
                if (st == kIxOk) f->markerWritten = false;
            }
        } else if (f->writeMode != kIxWriteDeferred) {
            if (f->holdFlush)
                f->flushOwed = true;
            else
                static_cast<void>(ixFlushDisk(f));
        }
        if (f->grown && f->writeMode != kIxWriteDeferred && !f->holdFlush) {
            static_cast<void>(ixFlushDisk(f));
            f->grown = false;
        }
        const int journalled = ixJournalEnd(f);
        if (st == kIxOk) st = journalled;
        if (f->readDepth == 0 && f->deferredError != 0) st = f->deferredError;
        if (ixShared(f)) {
            ixShareEndUpdate(f);
            // A read bracket around the update keeps its reader byte.
            if (f->readDepth > 0 && ixShareBeginRead(f) != kIxOk && st == kIxOk) st = kIxLockFailed;
        }
    }
    if (f->updateDepth > 0) --f->updateDepth;
    return st;
}
