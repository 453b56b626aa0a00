/*
 * Turns a question's packed validation result into a message for the user. The high byte of the
 * result decides the message's parameters, the low byte gives the place of a gap, and the question
 * supplies its type, labels and answer. Showing a message uses the same conversion, so both routes
 * fill the parameters alike.
 */
#include "content/QWvalidationMessage.h"

#include "bank/QWbankLabels.h"
#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

// Left items and right items of a matching question share the value: a
// right item's is 64 above its position.
constexpr int kRightItemBase = 64;

}  // namespace

std::string QWvalidationMessage::text() const { return QWfillPlaceholders(QWgetString(stringId), params); }

QWvalidationMessage QWvalidationMessageOf(const QWquestion& question, int16_t result) {
    QWvalidationMessage m;
    m.stringId = QWquestion::validationMessage(result);
    const int code = result >> 8;
    const int value = result & 0xFF;
    const int type = question.type();
    // Type names are looked up at kStrFirstTypeName + type, so the string table must keep them in
    // the order of the type numbers.
    if (code == kInvalidAnswerChoice || code == kInvalidTrueFalse || code == kInvalidGap ||
        code == kInvalidTooFewChoices)
        m.params[0] = std::string(QWgetString(kStrFirstTypeName + type));
    if (code == kInvalidTooFewChoices && type == kTypeMatchingQuestion)
        m.params[1] = std::string(QWgetString(kStrInEachColumn));
    // In a matching question 66 means right item 66 - 64 = 2, while 3 means left item 3. Without a
    // bank to give the label, the parameter stays empty.
    if (code == kInvalidGap && question.bank() != nullptr) {
        const QWqBank& bank = *question.bank();
        const int label = type == kTypeMatchingQuestion && value >= kRightItemBase
                              ? bank.rightColumnLabel(type, value - kRightItemBase)
                              : bank.answerLabel(type, value);
        m.params[1] = QWlabelText(label);
    }
    if (code == kInvalidAnswerChoice || code == kInvalidTrueFalse) m.params[1] = QWlabelText(question.answerText());
    return m;
}

void QWshowValidationMessage(const QWquestion& question, int16_t result) {
    if (result == 0) return;
    const QWvalidationMessage m = QWvalidationMessageOf(question, result);
    QWshowMessage(m.stringId, {m.params[0], m.params[1], m.params[2], m.params[3]}, QWbuttons::Ok, QWicon::Stop);
}
