#include "content/QWvalidationMessage.h"

#include "bank/QWbankLabels.h"
#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "resources/QWmessage.h"
#include "resources/QWstringTable.h"

namespace {

constexpr int kStrFirstTypeName = 333;
constexpr int kStrInEachColumn = 156;

}  // namespace

std::array<std::string, 4> QWvalidationParameters(const QWquestion& question, int16_t result) {
    std::array<std::string, 4> p;
    const int code = result >> 8;
    const int value = result & 0xFF;
    const int type = question.type();
    if (code == kInvalidAnswerChoice || code == kInvalidTrueFalse || code == kInvalidGap ||
        code == kInvalidTooFewChoices)
        p[0] = QWgetString(kStrFirstTypeName + type);
    if (code == kInvalidTooFewChoices && type == kTypeMatchingQuestion) p[1] = QWgetString(kStrInEachColumn);
    if (code == kInvalidAnswerChoice || code == kInvalidTrueFalse) p[1] = QWlabelText(question.answerText());
    if (code == kInvalidGap && question.bank() != nullptr) {
        const QWqBank& bank = *question.bank();
        int32_t label = 0;
        if (type == kTypeMatchingQuestion && value > 63)
            label = bank.rightColumnLabel(type, value - 64);
        else
            label = bank.answerLabel(type, value);
        p[1] = QWlabelText(label);
    }
    return p;
}

void QWshowValidationMessage(const QWquestion& question, int16_t result) {
    if (result == 0) return;
    const std::array<std::string, 4> p = QWvalidationParameters(question, result);
    QWshowMessage(QWquestion::validationMessage(result), {p[0], p[1], p[2], p[3]}, QWbuttons::Ok, QWicon::Stop);
}
