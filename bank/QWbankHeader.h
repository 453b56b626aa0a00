// The bank header: the first 870 bytes of a bank's data file, held whole in
// memory by the bank store while the bank is open.  Coded field by field,
// big-endian, except the QuickTime count, which stays in the machine's own
// order.  Every byte of the stored header has a field here, so a header that
// is read and written again comes back byte for byte.
#pragma once

#include <cstdint>

#include "bank/QWfixedText.h"

constexpr int kBankHeaderSize = 870;
constexpr int16_t kBankVersion = 15;

struct QWwindowRecord {
    int16_t top = 0;
    int16_t left = 0;
    int16_t height = 0;
    int16_t width = 0;
    uint8_t shown = 0;
    uint8_t extra = 0;
    bool operator==(const QWwindowRecord&) const = default;
};
constexpr int kWindowRecords = 8;
// No screen the program opens on is wider or taller: a stored window beyond
// it comes from damage (the frame cuts any window to its client area).
constexpr int kLargestWindowSide = 16384;
inline bool QWlargerThanAnyScreen(const QWwindowRecord& w) {
    return w.width > kLargestWindowSide || w.height > kLargestWindowSide;
}

// Header bytes 436-773: page layout, fonts and the options of the question
// types.  Lengths are thousandths of an inch.
struct QWlayoutRecord {
    int16_t leftMargin = 0;    // 436
    int16_t topMargin = 0;     // 438
    int16_t rightMargin = 0;   // 440
    int16_t bottomMargin = 0;  // 442
    int16_t questionGap = 0;   // 444
    int16_t numberGap = 0;     // 446: space after a question number or a label
    int16_t defaultTab = 0;    // 448
    uint8_t defaultQuestionType = 0;  // 450
    uint8_t startAtLastQuestion = 0;  // 451
    QWfixedText<64> questionFont;     // 452
    int16_t questionFontSize = 0;     // 516
    uint8_t questionFontStyle = 0;    // 518: 1 bold, 2 italic, 4 underline
    uint8_t reserved519 = 0;
    QWfixedText<64> numberFont;  // 520
    int16_t numberFontSize = 0;  // 584
    uint8_t numberFontStyle = 0;  // 586
    uint8_t reserved587 = 0;
    uint8_t option588 = 0;
    uint8_t option589 = 0;
    QWfixedText<10> numberPrefix;  // 590
    QWfixedText<10> numberSuffix;  // 600
    uint8_t storeAsDIB = 0;        // 610
    uint8_t showLeftMargin = 0;    // 611
    uint8_t answerRequired = 0;    // 612
    uint8_t showInvisibles = 0;    // 613
    uint8_t tfPrefixKind = 0;      // 614: the true/false prompt follows the number
    uint8_t option615 = 0;
    QWfixedText<10> tfPrefix;      // 616
    uint8_t trueLetter = 0;        // 626
    uint8_t falseLetter = 0;       // 627
    uint8_t mcNumberLabels = 0;    // 628: 0 letters, non-zero numbers
    uint8_t reserved629 = 0;
    int16_t mcChoiceCount = 0;        // 630: choices of a new multiple-choice question
    int16_t mcGapToChoices = 0;       // 632
    int16_t mcGapBetweenChoices = 0;  // 634
    int16_t mcLeftMargin = 0;         // 636
    int16_t mcRightMargin = 0;        // 638
    int16_t mcChoiceColumns = 0;      // 640: choice columns of a new multiple-choice question
    QWfixedText<10> mcNumberPrefix;   // 642
    QWfixedText<10> mcChoicePrefix;   // 652
    QWfixedText<10> mcChoiceSuffix;   // 662
    uint8_t maArrangement = 0;        // 672
    uint8_t maNumberLabels = 0;       // 673: 1 left items numbered, right lettered
    uint16_t maChoicesPerColumn = 0;  // 674: also the pairs of a new matching question
    int16_t maGapToMatches = 0;       // 676
    int16_t maGapBetweenMatches = 0;  // 678
    int16_t defaultMatchingLayout = 0;       // 680
    int16_t customMatchingLayouts[15] = {};  // 682: five layouts of three widths
    QWfixedText<10> maColumnOnePrefix;  // 712
    QWfixedText<10> maChoicePrefix;     // 722
    QWfixedText<10> maChoiceSuffix;     // 732
    uint8_t option742 = 0;
    uint8_t twoColumns = 0;             // 743
    int16_t columnGap = 0;              // 744
    QWfixedText<10> maidNumberPrefix;   // 746: before the number of a type 3 or 4 question
    uint8_t bytes756[18] = {};

    bool operator==(const QWlayoutRecord&) const = default;
};

struct QWtoolBarSlot {
    uint8_t button = 0;  // 1-11, 0 none
    uint8_t gap = 0;     // non-zero: a wider space after the button
    bool operator==(const QWtoolBarSlot&) const = default;
};
constexpr int kToolBarSlots = 20;

struct QWbankHeader {
    int16_t version = 0;         // 0
    int32_t created = 0;         // 2: seconds, the bank's identity
    int16_t currentChapter = 0;  // 6: list position when last written, -1 none
    int16_t nextChapterId = 0;   // 8
    int16_t chapterCount = 0;    // 10
    QWfixedText<184> bankPublisher;  // 12: lines end with a single CR
    QWfixedText<80> bankAuthor;      // 196
    QWfixedText<80> bankTitle;       // 276
    QWwindowRecord windows[kWindowRecords];  // 356
    QWlayoutRecord layout;                   // 436
    int32_t highlightColor = 0;              // 774: red in the low byte
    uint8_t showToolBar = 0;                 // 778
    uint8_t showStatusBar = 0;               // 779
    QWtoolBarSlot toolBar[kToolBarSlots];    // 780
    QWfixedText<24> publisherURL;            // 820
    QWfixedText<16> publisherCode;           // 844
    uint8_t answerLocation = 0;              // 860
    uint8_t reserved861 = 0;
    int32_t quickTimeCount = 0;              // 862, machine order
    uint8_t bytes866[4] = {};

    bool operator==(const QWbankHeader&) const = default;
};

void QWencodeBankHeader(const QWbankHeader& header, uint8_t* out /* kBankHeaderSize */);
QWbankHeader QWdecodeBankHeader(const uint8_t* in /* kBankHeaderSize */);

// A new bank's header: everything zero but the defaults, created at the time given.
void QWsetBankDefaults(QWbankHeader& header, int32_t createdAt);
// Whether the tool and status bars are shown.
enum class QWbars { Hidden, Shown };
// Highlight colour, both bar flags as bars says, and the ten default tool-bar slots.
void QWsetDisplayDefaults(QWbankHeader& header, QWbars bars);
// Puts a button into the first empty tool-bar slot; false when all are taken.
bool QWaddToolBarSlot(QWbankHeader& header, uint8_t button, uint8_t gap);
