#include "bank/QWbankMessages.h"

#include "bank/QWqBank.h"
#include "platform/system/QWsysFile.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

// The system's text for its error, without the closing full stop (the
// message has its own).
std::string systemReason(uint32_t error) {
    std::string why = qwsys::errorText(error);
    if (!why.empty() && why.back() == '.') why.pop_back();
    return why;
}

// Index statuses that say the file's contents are wrong, not that the
// disk failed or the file is in use.
bool indexDamage(ixStatus s) {
    for (ixStatus d : {kIxDamaged, kIxNotIndexFile, kIxAboveHighWater, kIxBeyondHighWater, kIxNegativeNode,
                       kIxBadSegments, kIxKeyTypeMismatch, kIxKeyInUse, kIxBadElements, kIxInProgress})
        if (s == d) return true;
    return false;
}

}  // namespace

QWbankMessage QWopenFailureMessage(const QWqBank& bank) {
    const QWstatusWord s = bank.statusWord();
    const QWopenRefusal& refusal = bank.openRefusal();
    const std::string& file = refusal.file;
    // The system could not open or read the file: its reason.
    const uint32_t system = s.layer == QWstatusLayer::System ? static_cast<uint32_t>(s.code)
                            : s.systemError != 0                ? s.systemError
                                                                : refusal.systemError;
    if (system != 0) return {kMsgBankOpenFailed, {file + "\n" + systemReason(system)}};
    if (s.layer == QWstatusLayer::Bank) {
        switch (s.code) {
            case kBankNotABank:
                return {kMsgNotABank, {file}};
            case kBankDamaged:
            case kBankIndexNotOpened:
                return {kMsgBankFileDamaged, {file}};
            case kBankTooManyChapters:
                return {kMsgBankTooManyChapters, {std::to_string(bank.header.chapterCount), std::to_string(kMaxChapters)}};
            case kBankTooManyQuestions:
                return {kMsgBankTooManyQuestions,
                        {std::to_string(refusal.count), std::to_string(kMaxQuestionNumber), refusal.chapterName}};
            case kBankTooManyFigures:
                return {kMsgBankTooManyFigures,
                        {std::to_string(refusal.count), std::to_string(kMaxFigureNumber), refusal.chapterName}};
            default:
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

std::string QWopenFailureText(const QWqBank& bank) {
    const QWbankMessage m = QWopenFailureMessage(bank);
    return QWfillPlaceholders(QWgetString(m.id), m.params);
}

void QWreportOpenFailure(const QWqBank& bank) {
    const QWbankMessage m = QWopenFailureMessage(bank);
    QWshowMessage(m.id, {m.params[0], m.params[1], m.params[2], m.params[3]});
}

bool QWreportCreateFailure(const QWqBank& bank) {
    const QWstatusWord s = bank.statusWord();
    if (!s.failed()) return false;
    // The error, then the file and the system's reason for it.
    const std::string reason =
        s.layer == QWstatusLayer::System ? qwsys::errorText(static_cast<uint32_t>(s.code)) : QWstatusNote(s);
    QWshowMessage(kMsgFileCreateFailed,
                  {std::to_string(static_cast<int16_t>(s.code)) + " (" + bank.dataPath() + ": " + reason + ")"},
                  QWbuttons::Ok, QWicon::Stop);
    return true;
}

bool QWaskReplaceFile(const std::string& path) {
    return QWshowMessage(kMsgReplaceFile, {path}, QWbuttons::OkCancel, QWicon::Question) == kAnswerOk;
}

bool QWaskConvertBank() {
    return QWshowMessage(kMsgConvertOldBank, {}, QWbuttons::YesNo, QWicon::Question) == kAnswerYes;
}
