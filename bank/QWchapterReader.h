// A print or export run reads the questions and figures of every chapter it
// needs without moving the bank's current chapter: while the reader lives,
// the bank's own chapter (its position and its items' arrays, all the
// windows read of it) is kept aside, the run reads chapters in its place,
// and when the reader ends the bank's chapter is given back exactly as it
// was.  Nothing is read again and no window needs to follow.
#pragma once

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "bank/QWqBank.h"

class QWchapterReader {
public:
    // bank may be null: nothing is kept.
    explicit QWchapterReader(QWqBank* bank) : bank_(bank) {
        std::fill(std::begin(questionPosition_), std::end(questionPosition_), int16_t{-1});
        std::fill(std::begin(figurePosition_), std::end(figurePosition_), int16_t{-1});
        // The entries kept for new items go on as they were.
        if (bank_ != nullptr) {
            newQuestion_ = bank_->newQuestion;
            newFigure_ = bank_->newFigure;
        }
        swapWithBank();
    }
    ~QWchapterReader() { swapWithBank(); }
    QWchapterReader(const QWchapterReader&) = delete;
    QWchapterReader& operator=(const QWchapterReader&) = delete;

private:
    // The bank's current chapter and the one kept here change places;
    // nothing is read or written.
    void swapWithBank() {
        if (bank_ == nullptr) return;
        std::swap(bank_->currentChapter, currentChapter_);
        bank_->questions.swap(questions_);
        bank_->figures.swap(figures_);
        std::swap_ranges(std::begin(bank_->questionPosition), std::end(bank_->questionPosition),
                         std::begin(questionPosition_));
        std::swap_ranges(std::begin(bank_->figurePosition), std::end(bank_->figurePosition),
                         std::begin(figurePosition_));
        std::swap(bank_->newQuestion, newQuestion_);
        std::swap(bank_->newFigure, newFigure_);
    }

    QWqBank* bank_;
    // A bank with no chapter current, then the bank's own chapter.
    int16_t currentChapter_ = -1;
    std::vector<QWquestionEntry> questions_;
    std::vector<QWfigureEntry> figures_;
    int16_t questionPosition_[kMaxQuestionNumber + 1];
    int16_t figurePosition_[kMaxFigureNumber + 1];
    QWquestionEntry newQuestion_;
    QWfigureEntry newFigure_;
};
