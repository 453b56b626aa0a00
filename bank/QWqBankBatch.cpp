// Batches of stores: one flush of the data file and one of the index per
// checkpoint instead of one of each per item.
#include "bank/QWbankBlocks.h"
#include "bank/QWqBank.h"
#include "bank/index/ixUndoLog.h"

// A pass starts with a clear status; after that the batch never clears it:
// a failure of a store in the batch stays for the caller to report, and
// only a failed flush of the batch's own replaces it.
bool QWqBank::beginBatch(Batch kind) {
    if (batchDepth_++ > 0) return true;
    // Every body stored goes to new blocks: the blocks the index on the
    // disk points at are never written over before it lets them go.
    static_cast<void>(kind);  // both kinds move bodies; the kind stays for the callers' intent
    headerOwed_ = false;
    heldFrees_.clear();
    // The index keeps its nodes until the checkpoint asks for them.
    batchIndex_ = std::make_unique<ixWriteBatch>(&index_, kIxWriteDeferred);
    return clearStatus(), true;
}

QWstatusWord QWqBank::releaseHeldFrees() {
    std::vector<QWfreeExtent> held;
    held.swap(heldFrees_);
    QWstatusWord failure;
    for (const QWfreeExtent& e : held)
        if (!releaseBlocks(e.first, e.count) && !failure.failed()) failure = failureOrWriteFailed();
    return failure;
}

namespace {

// The index flushed by flushIndex, the data file's flush (flushData) made
// before the log's segment that commits the change is written: the log and
// the index that reach the disk point only at bytes already there.  Data
// that did not get there keeps the change from committing, and its failure
// is the one reported.
template <class FlushData, class FlushIndex>
QWstatusWord flushAfterData(ixFile* index, FlushData flushData, FlushIndex flushIndex) {
    bool dataRan = false;
    QWstatusWord dataFailure;
    ixUndoFlushAlong(index, [&] {
        dataRan = true;
        dataFailure = flushData();
        return !dataFailure.failed();
    });
    const ixStatus flushed = flushIndex();
    // An index that stopped before it ran fails anyway: its failure is the news.
    ixUndoFlushAlong(index, nullptr);
    if (!dataRan && flushed == kIxOk) dataFailure = flushData();
    return dataFailure;
}

}  // namespace

bool QWqBank::checkpointBatch() {
    if (batchDepth_ == 0) return true;
    const QWstatusWord kept = status_;
    QWstatusWord failure = releaseHeldFrees();
    if (!failure.failed()) {
        ixStatus flushed = kIxOk;
        failure = flushAfterData(
            &index_, [&] { return flushDataFile() ? kStatusOk : status_; },
            [&] { return flushed = ixFlush(&index_); });
        if (!failure.failed()) failure = indexStatusWord(flushed);
    }
    // The header follows the index it counts; when it fails, the change the
    // index committed is taken back too.
    if (!failure.failed() && !writeOwedHeader()) failure = status_, headerFailed_ = true;
    // The end of the batch takes back what did not reach the disk whole.
    if (failure.failed()) batchAbandoned_ = true;
    setStatus(failure.failed() ? failure : kept);
    return !failure.failed();
}

bool QWqBank::endBatch() {
    if (batchDepth_ == 0) return true;
    if (--batchDepth_ > 0) return true;
    if (batchAbandoned_) return takeBackBatch(), false;
    const QWstatusWord kept = status_;
    QWstatusWord failure = releaseHeldFrees();
    // Flushes the index and gives it back its own mode; the change's end
    // is on the disk when it returns.  As at a checkpoint, a data file that
    // did not reach the disk takes the change back before the index could
    // point at what it lost.
    ixStatus finished = kIxOk;
    const QWstatusWord dataFailure = flushAfterData(
        &index_, [&] { return flushDataFile() ? kStatusOk : status_; },
        [&] { return finished = batchIndex_ ? batchIndex_->finish() : kIxOk; });
    batchIndex_.reset();
    if (dataFailure.failed()) failure = dataFailure;
    if (!failure.failed()) failure = indexStatusWord(finished);
    // The header follows the index it counts: a power cut between them
    // leaves it behind, and the next open matches it to the chapters.
    if (!failure.failed() && !writeOwedHeader()) failure = status_, headerFailed_ = true;
    setStatus(failure.failed() ? failure : kept);
    // What did not reach the disk whole is taken back.
    if (failure.failed()) takeBackBatch();
    return !failure.failed();
}

bool QWqBank::writeOwedHeader() {
    if (!headerOwed_) return true;
    headerOwed_ = false;
    return writeHeaderNow();
}

std::optional<ixWriteBatch> QWqBank::operationBatch() {
    if (batchDepth_ > 0) return std::nullopt;
    // The nodes wait for the end: one write of the undo log and one flush
    // of it and of the index for the whole operation.
    return std::optional<ixWriteBatch>(std::in_place, &index_, kIxWriteDeferred);
}

bool QWqBank::abandonBatch() {
    if (batchDepth_ == 0) return false;
    batchAbandoned_ = true;
    static_cast<void>(endBatch());  // always false here: the command's failure is the news
    return false;
}

void QWqBank::takeBackBatch() {
    const QWstatusWord kept = status_;
    const int position = currentChapter_;
    batchAbandoned_ = false;
    // The header in memory is matched to the index below.
    headerOwed_ = false;
    // Blocks held for freeing still belong to the items the index keeps.
    heldFrees_.clear();
    // The index as the batch (or its last checkpoint) found it: a change
    // its log committed before the header failed goes too.  Where the disk
    // refuses even that, its writes stay stopped and the next open brings
    // the index to what the log holds.
    const ixStatus undone = headerFailed_ ? ixUndoLastCommit(&index_) : ixUndoChange(&index_);
    headerFailed_ = false;
    static_cast<void>(undone);  // the command's failure is the news
    batchIndex_.reset();        // nothing of the change is left to flush (a finished batch is gone already)
    static_cast<void>(flushDataFile());  // the command's failure is the news
    // The lists and the header follow the index again.
    if (loadChapterList()) static_cast<void>(matchHeaderToChapters());  // best effort: the next open matches them again
    currentChapter_ = -1;
    clearCurrentArrays();
    // The chapter the command worked in is current again, as the index now
    // holds it: the teacher may store again once the disk is back.
    if (position >= 0 && position < chapterCount_) readChapter(position);
    setStatus(kept);
}

bool QWqBank::asOneChange(const std::function<bool()>& command) {
    // Inside a batch of its caller the caller's batch decides.
    if (batchDepth_ > 0) return command();
    static_cast<void>(beginBatch(Batch::OneSave));  // a failure stays in the status for the command to meet
    // A command the disk failed is taken back; one that refused (a damaged
    // item, a number in use) keeps what it did and says so.
    const bool done = command();
    if (!done && status_.systemError != 0) return abandonBatch();
    return endBatch() && done;
}

void QWqBank::setIndexLogCheckpoint(int64_t bytes) { ixSetLogCheckpoint(&index_, bytes); }
