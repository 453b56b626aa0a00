// What the layout and question-type dialogs share: finding a control by the
// name the string table holds, showing a length in inches, and reading a
// short text field of the bank's layout record.
#pragma once

#include <cstdint>
#include <string>

#include "bank/QWfixedText.h"
#include "dialogs/QWDialog.h"

// The texts of the layout record hold at most this many characters.
constexpr int kLayoutTextLimit = 9;

// The control named by string id, null when the layout has none.
GkWindow* QWfindNamedControl(QWDialog& dialog, int id);
// The length (thousandths of an inch) in inches with three decimals.
void QWshowInches(GkWindow* control, int32_t thousandths);
// The control's text into the field when it has at most 9 characters
// (else message 259 and the dialog stays); a text that did not change
// leaves the field's bytes as they were.
bool QWreadLayoutText(QWDialog& dialog, GkWindow* control, QWfixedText<10>& field);
