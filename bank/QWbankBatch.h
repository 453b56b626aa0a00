// QWbankBatch: a pass over many items of an open bank as one batch of
// stores (QWqBank::beginBatch), ended however the pass ends.
//
//   QWbankBatch batch(bank);
//   for (...) store an item;            // no flush per item
//   batch.checkpoint();                 // optional: the disk catches up
//   if (!batch.finish()) report bank.status();
#pragma once

#include "bank/QWqBank.h"

class QWbankBatch {
public:
    explicit QWbankBatch(QWqBank& bank, QWqBank::Batch kind = QWqBank::Batch::Items) : bank_(&bank) {
        static_cast<void>(bank.beginBatch(kind));  // a failure stays in the bank's status for finish() to return
    }
    ~QWbankBatch() {
        // A pass that already reports another failure drops this one.
        if (bank_ != nullptr) static_cast<void>(bank_->endBatch());
    }
    QWbankBatch(const QWbankBatch&) = delete;
    QWbankBatch& operator=(const QWbankBatch&) = delete;
    // Flushes the data file, then the index; false with the bank's status.
    [[nodiscard]] bool checkpoint() { return bank_ == nullptr || bank_->checkpointBatch(); }
    // Ends the batch with its last flushes; false with the bank's status.
    [[nodiscard]] bool finish() {
        QWqBank* bank = bank_;
        bank_ = nullptr;
        return bank == nullptr || bank->endBatch();
    }

private:
    QWqBank* bank_;
};
