// The bank print settings of a print job: made zero with the job (start
// page 1), filled by the bank print dialog and kept between its runs.
#pragma once

#include <cstdint>

struct QWbankPrintSettings {
    static constexpr int kTextSize = 80;  // a header or footer of at most 79 characters

    int16_t rangeMode = 0;     // 0 all chapters, 1 a range
    int16_t fromChapter = 0;   // chapter list positions of the range
    int16_t toChapter = 0;
    uint8_t answerMode = 0;    // 0 answers after the questions, 1 no answers
    int16_t startPage = 1;     // 1-9000
    uint8_t figuresAtEnd = 0;  // 0 with their questions, 1 at the end of each chapter
    uint8_t headerFirstPageOnly = 0;
    uint8_t footerFirstPageOnly = 0;
    uint8_t printStatistics = 0;
    uint8_t printKeyWordInfo = 0;  // a line under every question
    uint8_t printFigureInfo = 0;   // a line under every figure
    char headerText[kTextSize] = {};
    char footerText[kTextSize] = {};
};
