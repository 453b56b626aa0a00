// Converts a bank of the previous program generation (header versions 12-14)
// into a new bank of the current format, chapter by chapter, behind a
// progress window whose Stop button abandons the conversion.  The old bank is
// only read: an item it cannot give (a body outside its file or not its own,
// an unknown question type) is passed over and named in messages().  The
// converter shows nothing: its caller shows messages() (QWreportConversion).  Each question's
// statistics and other records come along.  A failure to write the new bank
// ends the conversion, and the new bank's files are deleted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bank/QWbankRecords.h"
#include "bank/QWqBank.h"
#include "bank/QWstatusWord.h"

class QWqBank;
class QWbankBusy;
class QWbankHost;

class QWbankConverter {
public:
    // The target is the application's bank store (closed); the source is a
    // bank store of the converter's own.
    explicit QWbankConverter(QWqBank& target);
    ~QWbankConverter();
    QWbankConverter(const QWbankConverter&) = delete;
    QWbankConverter& operator=(const QWbankConverter&) = delete;

    // path: the old bank's data file.  Asks for the new bank's name, creates
    // and fills it; true when the conversion finished, with path naming the
    // new bank's data file (closed; the caller opens it).  Stopped or failed
    // after the new bank was made: both its files are deleted again.
    bool convert(std::string& path);

    // Why the last conversion did not finish: the status of the bank (old
    // or new) that failed, with its layer; 0 when it was cancelled or
    // stopped.
    int32_t status() const { return status_.code; }
    QWstatusWord statusWord() const { return status_; }
    // What the last conversion has to tell the user, in the order it was
    // met: items (194) and chapters (195) passed over, then why it failed
    // (186, 196).
    const std::vector<QWbankMessage>& messages() const { return messages_; }

    // For the bank store's conversion offer.
    static bool convertBank(QWqBank& target, std::string& path, std::vector<QWbankMessage>& notes);

private:
    bool copyChapter(int position, QWbankBusy& busy, int64_t& done, int64_t total);
    bool copyFigure(int number, int chapterPosition);
    bool copyQuestion(int number, int chapterPosition);
    bool copyCarriedRecords(int number);
    bool finish();
    void abandon();
    // The name the new bank is made under, beside the chosen one.
    static std::string buildingName(const std::string& chosen);
    // The new bank made under `made` takes the chosen data and index names.
    bool takeChosenName(const std::string& made, const std::string& data, const std::string& index);
    void reportSkipped(int kind, int number);
    // Takes the items the source's chapter read passed over.
    void noteNotConverted();
    void reportWriteFailure();

    QWqBank* target_;
    std::unique_ptr<QWqBank> source_;
    QWbankHost* host_;
    bool writeFailed_ = false;
    bool figureCopied_[kMaxFigureNumber + 1] = {};  // of the chapter being copied, by number
    QWstatusWord status_;
    std::vector<QWbankMessage> messages_;
};
