// The message a question that failed validation shows: message 144 + the
// result's code, with its parameters filled as the question editor and the
// text import fill them (the type's name, " in each column", the label of
// the first empty place, the answer as typed).
#pragma once

#include <array>
#include <cstdint>
#include <string>

class QWquestion;

struct QWvalidationMessage {
    int stringId = 0;
    std::array<std::string, 4> params;
    // The message's text with its parameters filled.
    std::string text() const;
};

// result: what QWquestion::validate gave (not 0).
QWvalidationMessage QWvalidationMessageOf(const QWquestion& question, int16_t result);
// Shows the message (OK, stop icon); nothing for a result of 0.
void QWshowValidationMessage(const QWquestion& question, int16_t result);
