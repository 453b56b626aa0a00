// A bank of the previous program generation opened as the source of a
// conversion.  It is only ever read: its index is opened for reading, its
// free lists are not tidied, and a damaged item is reported and passed over,
// never deleted, so that the old bank stays exactly as it was.
#include "bank/QWbankBlocks.h"
#include "bank/QWbankMessages.h"
#include "bank/QWoldBankFormat.h"
#include "bank/QWqBank.h"
#include "resources/QWstringIds.h"

bool QWqBank::openOldBank(std::string_view path) {
    if (open_) close();
    dataPath_ = std::string(path);
    indexPath_ = QWbankFilePath(path, "i");
    const QWblockStatus opened = dataFile_.open(dataPath_, QWblockFile::Access::ReadShared);
    if (opened != kBlockOk) return setStatus(dataOpenFailure(opened)), false;

    uint8_t raw[kBankHeaderSize];
    if (dataFile_.size() < kBankHeaderSize) return failOpen(QWstatusWord::bank(kBankDamaged));
    if (dataFile_.read(0, kBankHeaderSize, raw) != kBlockOk) return failOpen(QWstatusWord::block(dataFile_.status()));
    int16_t version = static_cast<int16_t>(raw[0] << 8 | raw[1]);
    if (!QWupgradeOldHeader(raw)) return failOpen(QWstatusWord::bank(version));
    header_ = QWdecodeBankHeader(raw);
    for (int i = 0; i < kWindowRecords; ++i) windows_[i] = header_.windows[i];
    if (header_.chapterCount > kMaxChapters) return failOpen(QWstatusWord::bank(kBankTooManyChapters));

    if (!openIndex(kIxAccessRead))
        return failOpen(QWstatusWord::bank(status_ == QWstatusWord::bank(kBankDamaged) ? kBankDamaged : kBankIndexNotOpened));
    clearLists();
    if (!readNameList(kKeyKeyWord, keyWords_) || !readNameList(kKeyDifficulty, difficultyNames_)) {
        const QWstatusWord unread = status_;
        static_cast<void>(ixClose(&index_));  // the failed read is the news
        clearLists();
        return failOpen(unread);
    }
    open_ = true;
    oldSource_ = true;
    readOnly_ = true;
    if (!loadChapterList()) {
        const QWstatusWord failure = status_;
        close();
        return failOpen(failure);
    }
    clearStatus();
    return true;
}

void QWqBank::readOldChapter(int position) {
    readChapter(position);
}

void QWqBank::noteNotConverted(int kind, int number, const char* chapterName) {
    notConverted_.push_back(itemMessage(kMsgConvertItemUnreadable, kind, number, chapterName));
}
