/*
 * Turns the status a bank or converter holds into numbered messages with their parameters, and
 * shows them or asks the user a question. The failure builders read the bank's status word, choose
 * a message id and fill in file names, counts and reasons. The report functions then pass the
 * result to QWshowMessage, while QWopenFailureText makes plain text from the same message. Nothing
 * is stored here: each call works from the status the bank holds at that moment.
 */
#include "bank/QWbankMessages.h"

#include <cstring>

#include "bank/QWbankConverter.h"
#include "bank/QWqBank.h"
#include "system/QWsysFile.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "system/QWsysText.h"

// Drops one closing full stop only, and copes with an empty text, where back() would be undefined.
std::string QWsystemReason(uint32_t error) {
    std::string why = qwsys::errorText(error);
    if (!why.empty() && why.back() == '.') why.pop_back();
    return why;
}

namespace {

// Index statuses that say the file's contents are wrong, not that the
// disk failed or the file is in use.
bool indexDamage(ixStatus s) {
    // kIxShortRead is left out of this list because QWopenFailureMessage gives it a wording of its
    // own.
    for (ixStatus d : {kIxDamaged, kIxNotIndexFile, kIxAboveHighWater, kIxBeyondHighWater, kIxNegativeNode,
                       kIxBadSegments, kIxKeyTypeMismatch, kIxKeyInUse, kIxBadElements, kIxInProgress})
        if (s == d) return true;
    return false;
}

}  // namespace

// Picks the message from the most specific cause down: a system error, then the bank's own
// refusals, then index statuses, and last the bare status. Each case returns, so the order decides
// which wording wins.
QWbankMessage QWopenFailureMessage(const QWqBank& bank) {
    const QWstatusWord s = bank.statusWord();
    const QWopenRefusal& refusal = bank.openRefusal();
    const std::string file = qwsys::pathToText(refusal.file);
    // The system could not open or read the file: its reason.
    const uint32_t system = s.layer == QWstatusLayer::System ? static_cast<uint32_t>(s.code)
                            : s.systemError != 0                ? s.systemError
                                                                : refusal.systemError;
    // This test comes before the layers because a bank or index status can carry a system error as
    // well. An index status with systemError 32 is thus reported with the system's reason, not as
    // damage.
    if (system != 0) return {kMsgBankOpenFailed, {file + "\n" + QWsystemReason(system)}};
    if (s.layer == QWstatusLayer::Bank) {
        switch (s.code) {
            case kBankNotABank:
                return {kMsgNotABank, {file}};
            case kBankDamaged:
            case kBankIndexNotOpened:
                return {kMsgBankFileDamaged, {file}};
            case kBankTooManyChapters:
                // The chapter count comes from the bank's header, while the two cases below take
                // theirs from the refusal, which also names the chapter. A header count of 260
                // gives "260" and "250".
                return {kMsgBankTooManyChapters, {std::to_string(bank.header().chapterCount), std::to_string(kMaxChapters)}};
            case kBankTooManyQuestions:
                return {kMsgBankTooManyQuestions,
                        {std::to_string(refusal.count), std::to_string(kMaxQuestionNumber), refusal.chapterName}};
            case kBankTooManyFigures:
                return {kMsgBankTooManyFigures,
                        {std::to_string(refusal.count), std::to_string(kMaxFigureNumber), refusal.chapterName}};
            default:
                // Here the status code is itself the version number, so it goes into the text as
                // it stands. A code that is no version leaves the switch and ends at the general
                // message.
                if (QWisBankVersion(s.code))
                    return {kMsgBankOtherVersion,
                            {"\n\"" + file + "\" is a Question Bank of version " + std::to_string(s.code) + "."}};
        }
    }
    if (s.layer == QWstatusLayer::Index) {
        const ixStatus ix{s.code};
        if (indexDamage(ix)) return {kMsgBankFileDamaged, {file}};
        // The system gave less than was asked for: the file ends early.
        if (ix == kIxShortRead) return {kMsgBankOpenFailed, {file + "\nThe file ended where more was expected"}};
    }
    // Anything else: the file and the status as it is.
    return {kMsgBankOpenFailed, {file + "\nerror " + QWstatusCause(s)}};
}

std::string QWopenFailureText(const QWqBank& bank) { return QWbankMessageText(QWopenFailureMessage(bank)); }

// The notes come first, so the user reads what happened on the way before the refusal itself.
void QWreportOpenFailure(const QWqBank& bank) {
    QWshowBankMessages(bank.openNotes());
    const QWbankMessage m = QWopenFailureMessage(bank);
    QWshowMessage(m.id, {m.params[0], m.params[1], m.params[2], m.params[3]});
}

void QWreportOpened(const QWqBank& bank) { QWshowBankMessages(bank.openNotes()); }

QWbankMessage QWcreateFailureMessage(const QWqBank& bank) {
    const QWstatusWord s = bank.statusWord();
    // The error, then the file and the system's reason for it.
    const std::string reason =
        s.layer == QWstatusLayer::System ? qwsys::errorText(static_cast<uint32_t>(s.code)) : QWstatusNote(s);
    // The code is shown as a signed 16-bit number, so 80 stays "80" but 65535 would read "-1". The
    // reason keeps its full stop here, since the closing bracket follows it.
    return {kMsgFileCreateFailed,
            {std::to_string(static_cast<int16_t>(s.code)) + " (" + qwsys::pathToText(bank.dataPath()) + ": " + reason +
             ")"}};
}

void QWreportChapterUnreadable(const QWqBank& bank, int position) {
    // Silent unless the move really failed: the bank must be open with no current chapter. The
    // range test also makes the index into chapters() below valid.
    if (!bank.isOpen() || bank.currentChapterPosition() >= 0 || position < 0 ||
        position >= static_cast<int>(bank.chapters().size()))
        return;
    const char* name = bank.chapters()[static_cast<size_t>(position)].displayName;
    // The length is bounded by the array's size, so a name that fills it without a NUL is not read
    // past its end.
    const size_t length = strnlen(name, sizeof bank.chapters()[0].displayName);
    QWshowBankMessage({kMsgChapterUnreadable, {std::string(name, length), QWstatusCause(bank.statusWord())}});
}

bool QWreportCreateFailure(const QWqBank& bank) {
    if (!bank.statusWord().failed()) return false;
    QWshowBankMessage(QWcreateFailureMessage(bank));
    return true;
}

// Takes the status itself instead of a bank, so a caller can pass the result of one write and
// branch on the answer.
bool QWreportWriteFailure(QWstatusWord status) {
    if (!status.failed()) return false;
    QWshowMessage(kMsgBankWriteFailed, {QWstatusCause(status)}, QWbuttons::Ok, QWicon::Stop);
    return true;
}

void QWreportConversion(const QWbankConverter& converter) { QWshowBankMessages(converter.messages()); }

std::string QWbankMessageText(const QWbankMessage& message) {
    return QWfillPlaceholders(QWgetString(message.id), message.params);
}

void QWshowBankMessage(const QWbankMessage& m) {
    // The QuickTime notice is information and does not mean that something failed; other ids get
    // the stop icon.
    const QWicon icon = m.id == kMsgQuickTimeNotSupported ? QWicon::Information : QWicon::Stop;
    QWshowMessage(m.id, {m.params[0], m.params[1], m.params[2], m.params[3]}, QWbuttons::Ok, icon);
}

void QWshowBankMessages(const std::vector<QWbankMessage>& messages) {
    for (const QWbankMessage& m : messages) QWshowBankMessage(m);
}

bool QWaskReplaceFile(const std::string& path) {
    // An answer other than OK counts as a refusal, so the existing file is kept.
    return QWshowMessage(kMsgReplaceFile, {qwsys::pathToText(path)}, QWbuttons::OkCancel, QWicon::Question) ==
           kAnswerOk;
}

bool QWaskConvertBank() {
    return QWshowMessage(kMsgConvertOldBank, {}, QWbuttons::YesNo, QWicon::Question) == kAnswerYes;
}

std::string QWwindowlessBankHost::formatThousandths(int32_t value, int digits) {
    return QWformatThousandths(value, digits);
}
