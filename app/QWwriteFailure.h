// A bank header or name list that could not be written: the user is told,
// with the error, instead of the change passing as stored.
#pragma once

#include <cstdint>
#include <string>

#include "resources/QWmessage.h"

constexpr int kMsgBankWriteFailed = 455;

// Shows the message when status is a failure; true when it was one.
inline bool QWreportWriteFailure(int32_t status) {
    if (status == 0) return false;
    QWshowMessage(kMsgBankWriteFailed, {std::to_string(status)}, QWbuttons::Ok, QWicon::Stop);
    return true;
}
