/*
 * Loads a test header from its block in the test file and writes it back. loadHeader() reads the
 * element table, then the pieces, and builds the elements from them; storeHeader() gets a place
 * from blocks_, writes table and pieces there and has the directory entry recorded last. number_,
 * isNew_ and modified_ carry the block's state from the load to the store.
 */
#include "content/QWheaderQuestion.h"

#include <vector>

#include "bank/QWblockFile.h"
#include "bank/QWbankRecords.h"
#include "bank/QWbodyPieces.h"
#include "bank/QWlzwCodec.h"
#include "bank/QWqBank.h"

QWheaderQuestion::QWheaderQuestion(QWqBank* bank, QWheaderBlocks* blocks, const QWdrawTarget& target, GkWindow* owner,
                                   int16_t originX, int16_t originY)
    : QWquestion(bank, target, owner, originX, originY), blocks_(blocks) {
    type_ = kTypeTestHeader;
    itemFile_ = blocks_ != nullptr ? blocks_->blockFile() : nullptr;
}

bool QWheaderQuestion::loadHeader(int block, void* measuring) {
    clear();
    number_ = static_cast<int16_t>(block);
    if (blocks_ == nullptr) return false;
    itemFile_ = blocks_->blockFile();
    QWstoredBody body;
    int32_t offset = -1;
    if (!blocks_->readBlockTable(block, body.table, offset)) return false;
    body.stored = offset >= 0;
    // A block that does not exist yet is stored even when unmodified, and storeHeader() asks for
    // its place with -1 instead of its number.
    isNew_ = !body.stored;
    modified_ = false;
    type_ = body.table.itemType;
    layoutOption_ = scrambleCount_ = answer_ = 0;
    // The pieces are compressed as a bank's are, with the banks' codec.
    QWlzwCodec& codec = QWqBank::codec();
    // The tests run left to right, so itemFile_ is known to be set before it is dereferenced. A
    // failure leaves the object cleared, not half built.
    if (type_ != kTypeTestHeader || itemFile_ == nullptr || !QWreadBodyPieces(*itemFile_, codec, offset, body) ||
        !buildElements(body, itemFile_, true, measuring)) {
        clear();
        return false;
    }
    reportDamagedHeaderPictures();
    return true;
}

bool QWheaderQuestion::storeHeader() {
    if (blocks_ == nullptr || itemFile_ == nullptr) return storeFailed(QWstatusWord::index(kIxBadArgument));
    if (!modified_ && !isNew_) return true;
    if (totalItems() > kMaxElementEntries) return storeFailed(QWstatusWord::bank(kBankTooLarge));
    entryCount_ = totalItems();
    QWelementTable table;
    prepareTable(table, kTypeTestHeader);
    int64_t pieces = storedSize();
    if (pieces < 0) return storeFailed(pieceFailure());
    // The sum is made in 64 bits and checked against INT32_MAX before the casts below narrow it.
    const int64_t size = table.byteSize() + pieces;
    if (size > INT32_MAX) return storeFailed(QWstatusWord::bank(kBankTooLarge));
    int32_t location = blocks_->allocateBlock(isNew_ ? -1 : number_, static_cast<int32_t>(size));
    if (location < 0) return storeFailed(QWstatusWord::bank(kBankTooLarge));
    // The table first reserves its place; the items fill their entries as
    // they write their pieces behind it; then the table goes in again.
    std::vector<uint8_t> raw(static_cast<size_t>(table.byteSize()));
    QWencodeElementTable(table, raw.data(), QWtableOrder::kLittleEndian);
    if (itemFile_->write(location, static_cast<int32_t>(raw.size()), raw.data()) != kBlockOk)
        return storeFailed(fileFailure());
    // The pieces start right behind the table: at location 1000 with a table of 200 bytes, the
    // first goes to 1200.
    int32_t position = location + table.byteSize();
    int entry = 0;
    for (const auto& e : elements_)
        if (!e->storeItems(position, table, entry)) return storeFailed(fileFailure());
    QWencodeElementTable(table, raw.data(), QWtableOrder::kLittleEndian);
    if (itemFile_->write(location, static_cast<int32_t>(raw.size()), raw.data()) != kBlockOk)
        return storeFailed(fileFailure());
    if (!blocks_->recordBlock(number_, table.count, location, static_cast<int32_t>(size)))
        return storeFailed(fileFailure());
    // Cleared only after all writes succeeded, so a store that failed can be tried again.
    isNew_ = modified_ = false;
    return true;
}

QWstatusWord QWheaderQuestion::fileFailure() const {
    const QWblockStatus s = itemFile_->status();
    // The file's status can still be kBlockOk when the failed step was not its own, such as
    // recordBlock(); a system failure is then reported, so the result never reads as success.
    return QWstatusWord::block(s != kBlockOk ? s : kBlockSystemFailure, itemFile_->lastSystemError());
}
