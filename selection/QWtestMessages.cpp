/*
 * Puts each of the test's questions in a message box and turns the button pressed into the
 * caller's answer, with paths converted to display text first.
 */
#include "selection/QWtestMessages.h"

#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "system/QWsysText.h"

bool QWaskConvertMacintoshTest() {
    return QWshowMessage(kMsgConvertMacintoshTest, {}, QWbuttons::YesNo, QWicon::Question) == kAnswerYes;
}

bool QWaskDropMissingQuestions(const std::string& bankPath) {
    return QWshowMessage(kMsgTestDropMissingQuestions, {qwsys::pathToText(bankPath)}, QWbuttons::OkCancel,
                         QWicon::Warning) == kAnswerOk;
}

QWsaveChoice QWaskSaveTestChanges(const std::string& path) {
    switch (QWshowMessage(kMsgSaveTestChanges, {qwsys::pathToText(path)}, QWbuttons::YesNoCancel, QWicon::Question)) {
        case kAnswerYes:
            return QWsaveChoice::kSave;
        case kAnswerNo:
            return QWsaveChoice::kDiscard;
        // Any answer other than Yes or No counts as Cancel, so changes are discarded only on an
        // explicit No.
        default:
            return QWsaveChoice::kCancel;
    }
}
