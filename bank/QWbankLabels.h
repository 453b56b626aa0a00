// Labels of answers, choices, matching items and figures, and the item
// statistics' discrimination index.  A label is up to four characters packed
// in an int, the first character in the lowest byte and NUL-padded, so that
// callers can keep it as a short string.
#pragma once

#include <cstdint>
#include <string>

#include "resources/QWfieldText.h"  // QWformatThousandths

// The bank options labels depend on (header bytes 626, 627, 628, 673).
struct QWlabelOptions {
    uint8_t trueLetter = 'T';
    uint8_t falseLetter = 'F';
    bool choiceNumbers = false;  // multiple-choice choices numbered, not lettered
    // Matching labels: 1 left items numbered and right items lettered, 0 the
    // reverse; any other value numbers both.
    uint8_t matchingLabels = 1;
};

// Packs up to four characters, first in the lowest byte.
int32_t QWpackLabel(const char* text);
// The characters of a packed label.
std::string QWlabelText(int32_t label);

// Answer or left item n of a question of the type: the true or false letter,
// a choice's letter or number, a matching left item's letter or number; '?'
// for n outside 1-26 or any other type.
int32_t QWanswerLabel(const QWlabelOptions& options, int type, int n);
// Right-column item n of a matching question; '?' otherwise.
int32_t QWrightColumnLabel(const QWlabelOptions& options, int type, int n);

// Discrimination index in thousandths: (upper - lower) / students, scaled by
// 50 (each group is a fifth of the students) and rounded half away from zero.
// 0 when there are no students.
int32_t QWdiscriminationIndex(int students, int upperCorrect, int lowerCorrect);

