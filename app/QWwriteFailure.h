// A bank header or name list that could not be written: the user is told,
// with the cause, instead of the change passing as stored.
#pragma once

// The helper lives with the bank's other messages (bank/QWbankMessages.h),
// where the editors' building blocks below the application reach it too.
#include "bank/QWbankMessages.h"
