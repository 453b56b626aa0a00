// Batches of stores: one flush of the data file and one of the index per
// checkpoint instead of one of each per item.
#include "bank/QWbankBlocks.h"
#include "bank/QWqBank.h"

bool QWqBank::beginBatch(Batch kind) {
    if (batchDepth_++ > 0) return setStatus(0), true;
    batchMovesBodies_ = kind == Batch::Items;
    dataDeferredBefore_ = dataFlushDeferred_;
    dataFlushDeferred_ = true;
    heldFrees_.clear();
    // The index keeps its nodes until the checkpoint asks for them.
    batchIndex_ = std::make_unique<ixWriteBatch>(&index_, kIxWriteDeferred);
    return setStatus(0), true;
}

int32_t QWqBank::releaseHeldFrees() {
    std::vector<QWfreeExtent> held;
    held.swap(heldFrees_);
    int32_t failure = 0;
    for (const QWfreeExtent& e : held)
        if (!releaseBlocks(e.first, e.count) && failure == 0) failure = status_ != 0 ? status_ : ixCode(kIxWriteFailed);
    return failure;
}

bool QWqBank::checkpointBatch() {
    if (batchDepth_ == 0) return setStatus(0), true;
    // The data first: the index that reaches the disk after it points only
    // at bytes already there.
    int32_t failure = flushDataFile() ? 0 : status_;
    const int32_t released = releaseHeldFrees();
    if (failure == 0) failure = released;
    const ixStatus flushed = ixFlush(&index_);
    if (failure == 0) failure = ixCode(flushed);
    setStatus(failure);
    return failure == 0;
}

bool QWqBank::endBatch() {
    if (batchDepth_ == 0) return setStatus(0), true;
    if (--batchDepth_ > 0) return setStatus(0), true;
    int32_t failure = flushDataFile() ? 0 : status_;
    const int32_t released = releaseHeldFrees();
    if (failure == 0) failure = released;
    // Flushes the index and gives it back its own mode.
    const ixStatus finished = batchIndex_ ? batchIndex_->finish() : kIxOk;
    batchIndex_.reset();
    if (failure == 0) failure = ixCode(finished);
    dataFlushDeferred_ = dataDeferredBefore_;
    setStatus(failure);
    return failure == 0;
}

std::optional<ixWriteBatch> QWqBank::operationBatch() {
    if (batchDepth_ > 0) return std::nullopt;
    return std::optional<ixWriteBatch>(std::in_place, &index_);
}
