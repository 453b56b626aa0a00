// The message of a failed validation (QWquestion::validate), with its
// parameters filled as the question editor fills them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class QWquestion;

// ^0-^3 of the message for the validation result.
std::array<std::string, 4> QWvalidationParameters(const QWquestion& question, int16_t result);
// Shows message 144 + code (OK, stop icon); nothing for a result of 0.
void QWshowValidationMessage(const QWquestion& question, int16_t result);
