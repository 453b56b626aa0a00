// Batches of stores: one flush of the data file and one of the index per
// checkpoint instead of one of each per item.
#include "bank/QWbankBlocks.h"
#include "bank/QWqBank.h"

// A pass starts with a clear status; after that the batch never clears it:
// a failure of a store in the batch stays for the caller to report, and
// only a failed flush of the batch's own replaces it.
bool QWqBank::beginBatch(Batch kind) {
    if (batchDepth_++ > 0) return true;
    batchMovesBodies_ = kind == Batch::Items;
    dataDeferredBefore_ = dataFlushDeferred_;
    dataFlushDeferred_ = true;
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

bool QWqBank::checkpointBatch() {
    if (batchDepth_ == 0) return true;
    const QWstatusWord kept = status_;
    // The data first: the index that reaches the disk after it points only
    // at bytes already there.
    QWstatusWord failure = flushDataFile() ? kStatusOk : status_;
    const QWstatusWord released = releaseHeldFrees();
    if (!failure.failed()) failure = released;
    const ixStatus flushed = ixFlush(&index_);
    if (!failure.failed()) failure = indexStatusWord(flushed);
    setStatus(failure.failed() ? failure : kept);
    return !failure.failed();
}

bool QWqBank::endBatch() {
    if (batchDepth_ == 0) return true;
    if (--batchDepth_ > 0) return true;
    const QWstatusWord kept = status_;
    QWstatusWord failure = flushDataFile() ? kStatusOk : status_;
    const QWstatusWord released = releaseHeldFrees();
    if (!failure.failed()) failure = released;
    // Flushes the index and gives it back its own mode.
    const ixStatus finished = batchIndex_ ? batchIndex_->finish() : kIxOk;
    batchIndex_.reset();
    if (!failure.failed()) failure = indexStatusWord(finished);
    dataFlushDeferred_ = dataDeferredBefore_;
    setStatus(failure.failed() ? failure : kept);
    return !failure.failed();
}

std::optional<ixWriteBatch> QWqBank::operationBatch() {
    if (batchDepth_ > 0) return std::nullopt;
    return std::optional<ixWriteBatch>(std::in_place, &index_);
}
