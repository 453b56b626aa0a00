// A print or export run reads the questions and figures of every chapter it
// needs without moving the bank's current chapter: while the reader lives,
// a copy of the bank's own chapter (its position and its items' arrays, all
// the windows read of it) is kept here, the run starts on that chapter and
// reads others in its place, and when the reader ends the bank's chapter is
// given back exactly as it was.  Nothing is read again and no window needs
// to follow.
#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

#include "bank/QWqBank.h"

class QWchapterReader {
public:
    // bank may be null: nothing is kept.
    explicit QWchapterReader(QWqBank* bank) : bank_(bank) {
        if (bank_ == nullptr) return;
        currentChapter_ = bank_->currentChapter_;
        questions_ = bank_->questions_;
        figures_ = bank_->figures_;
        std::copy(std::begin(bank_->questionPosition_), std::end(bank_->questionPosition_),
                  std::begin(questionPosition_));
        std::copy(std::begin(bank_->figurePosition_), std::end(bank_->figurePosition_), std::begin(figurePosition_));
        newQuestion_ = bank_->newQuestion_;
        newFigure_ = bank_->newFigure_;
    }
    // The bank's own chapter back, as it was.
    ~QWchapterReader() {
        if (bank_ == nullptr) return;
        bank_->currentChapter_ = currentChapter_;
        bank_->questions_.swap(questions_);
        bank_->figures_.swap(figures_);
        std::copy(std::begin(questionPosition_), std::end(questionPosition_), std::begin(bank_->questionPosition_));
        std::copy(std::begin(figurePosition_), std::end(figurePosition_), std::begin(bank_->figurePosition_));
        bank_->newQuestion_ = newQuestion_;
        bank_->newFigure_ = newFigure_;
    }
    QWchapterReader(const QWchapterReader&) = delete;
    QWchapterReader& operator=(const QWchapterReader&) = delete;

private:
    QWqBank* bank_;
    int16_t currentChapter_ = -1;
    std::vector<QWquestionEntry> questions_;
    std::vector<QWfigureEntry> figures_;
    int16_t questionPosition_[kMaxQuestionNumber + 1] = {};
    int16_t figurePosition_[kMaxFigureNumber + 1] = {};
    QWquestionEntry newQuestion_;
    QWfigureEntry newFigure_;
};
