// A bank header or name list that could not be written: the user is told,
// with the cause, instead of the change passing as stored.
#pragma once

#include "bank/QWstatusWord.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"

// Shows the message when status is a failure; true when it was one.
inline bool QWreportWriteFailure(QWstatusWord status) {
    if (!status.failed()) return false;
    QWshowMessage(kMsgBankWriteFailed, {QWstatusCause(status)}, QWbuttons::Ok, QWicon::Stop);
    return true;
}
