/*
 * Counts nested read and update brackets in the file's core and does the costly work at the
 * outermost one: share locks, the change count and the journal when it opens, writing and flushing
 * when it closes. A begin that fails leaves no bracket counted, so only a successful begin is
 * paired with an end. Errors gathered in deferredError surface when the last bracket closes.
 */
#include "bank/index/ixBracket.h"

#include "bank/index/ixFormat.h"
#include "bank/index/ixJournal.h"
#include "bank/index/ixPool.h"
#include "bank/index/ixShare.h"

void ixSetTags(ixFile* f, char state) {
    f->tagV = 'V';
    f->tagA1 = 'A';
    f->tagL = 'L';
    f->core->tagI = 'I';
    f->core->tagD = 'D';
    f->core->tagA2 = 'A';
    f->core->tagT = 'T';
    f->core->tagE = 'E';
    f->state = state;
}

ixStatus ixBeginRead(ixFile* f) {
    ixStatus st = ixCreatePool();
    if (st != kIxOk) return st;
    // A read inside another bracket only counts: clearing deferredError here would lose an error
    // the outer bracket has yet to report.
    if (f->core->readDepth == 0 && f->core->updateDepth == 0) {
        f->deferredError = kIxOk;
        if (ixShared(f)) {
            st = ixShareBeginRead(f);
            if (st != kIxOk) return st;
        }
    }
    ++f->core->readDepth;
    return kIxOk;
}

ixStatus ixEndRead(ixFile* f) {
    if (f->core->readDepth > 0) --f->core->readDepth;
    // While an update is still open, the share lock stays and the deferred error waits for
    // ixEndUpdate.
    if (f->core->readDepth == 0 && f->core->updateDepth == 0) {
        if (ixShared(f)) ixShareEndRead(f);
        return f->deferredError;
    }
    return kIxOk;
}

ixStatus ixBeginUpdate(ixFile* f) {
    ixStatus st = ixCreatePool();
    if (st != kIxOk) return st;
    if (f->core->updateDepth == 0) {
        if (f->core->readDepth == 0) f->deferredError = kIxOk;
        // Another opener's change is taken in before this one is counted.
        if (ixShared(f)) {
            st = ixShareBeginUpdate(f);
            if (st != kIxOk) return st;
        }
        // A marker this process did not raise means an earlier update never ended.
        if (f->core->writeMode == kIxWriteMarked && !f->core->markerWritten) {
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
        // Adding as unsigned lets the counter wrap without signed overflow: 2147483647 becomes
        // -2147483648.
        f->core->header.changeCounter = int32_t(uint32_t(f->core->header.changeCounter) + 1);
        f->core->headerDirty = true;
        // Counted before the journal starts, so that on its failure ixEndUpdate finds depth 1 and
        // undoes the whole bracket.
        ++f->core->updateDepth;
        st = ixJournalBegin(f);
        if (st != kIxOk) {
            static_cast<void>(ixEndUpdate(f));  // the journal's failure is the news
            return st;
        }
        return kIxOk;
    }
    ++f->core->updateDepth;
    return kIxOk;
}

ixStatus ixEndUpdate(ixFile* f) {
    ixStatus st = kIxOk;
    // Depth stays 1 until the work is done. A failed step does not stop the later ones; st keeps
    // the first failure.
    if (f->core->updateDepth == 1) {
        if (ixShared(f) && f->core->writeMode != kIxWriteMarked) {
            // Other openers read the file itself: all of the change goes there.
            if (f->core->headerDirty) st = ixWriteHeader(f);
            ixStatus w = ixWriteDirtyNodes(f);
            if (st == kIxOk) st = w;
            const ixStatus flushed = ixFlushDisk(f);
            if (st == kIxOk) st = flushed;
            f->core->grown = false;
        } else if (f->core->writeMode == kIxWriteMarked) {
            if (f->core->headerDirty) st = ixWriteHeader(f);
            ixStatus w = ixWriteDirtyNodes(f);
            if (st == kIxOk) st = w;
            ixStatus flushed = ixFlushDisk(f);
            if (st == kIxOk) st = flushed;
            // The marker is cleared only after the nodes have reached the disk; otherwise a crash
            // could leave a half-written file that looks finished. After a failure markerWritten
            // stays set.
            if (st == kIxOk && f->core->markerWritten) {
                st = ixWriteMarker(f, 0);
                flushed = ixFlushDisk(f);
                if (st == kIxOk) st = flushed;
                if (st == kIxOk) f->core->markerWritten = false;
            }
        } else if (f->core->writeMode != kIxWriteDeferred) {
            if (f->core->holdFlush) {
                f->core->flushOwed = true;
            } else {
                const ixStatus flushed = ixFlushDisk(f);
                if (st == kIxOk) st = flushed;
                if (st == kIxOk) st = ixSettleIfWhole(f);
            }
        }
        // Under holdFlush grown stays set, so a later end without the hold still flushes.
        if (f->core->grown && f->core->writeMode != kIxWriteDeferred && !f->core->holdFlush) {
            const ixStatus flushed = ixFlushDisk(f);
            if (st == kIxOk) st = flushed;
            f->core->grown = false;
        }
        const ixStatus journalled = ixJournalEnd(f);
        if (st == kIxOk) st = journalled;
        // With a read bracket still open, the deferred error is left for ixEndRead to return.
        if (f->core->readDepth == 0 && f->deferredError != kIxOk) st = f->deferredError;
        if (ixShared(f)) {
            ixShareEndUpdate(f);
            // A read bracket around the update keeps its reader byte.
            if (f->core->readDepth > 0 && ixShareBeginRead(f) != kIxOk && st == kIxOk) st = kIxLockFailed;
        }
    }
    if (f->core->updateDepth > 0) --f->core->updateDepth;
    return st;
}
