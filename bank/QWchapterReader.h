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
        currentChapter_ = bank_->currentChapter;
        questions_ = bank_->questions;
        figures_ = bank_->figures;
        std::copy(std::begin(bank_->questionPosition), std::end(bank_->questionPosition),
                  std::begin(questionPosition_));
        std::copy(std::begin(bank_->figurePosition), std::end(bank_->figurePosition), std::begin(figurePosition_));
        newQuestion_ = bank_->newQuestion;
        newFigure_ = bank_->newFigure;
    }
    // The bank's own chapter back, as it was.
    ~QWchapterReader() {
        if (bank_ == nullptr) return;
        bank_->currentChapter = currentChapter_;
        bank_->questions.swap(questions_);
        bank_->figures.swap(figures_);
        std::copy(std::begin(questionPosition_), std::end(questionPosition_), std::begin(bank_->questionPosition));
        std::copy(std::begin(figurePosition_), std::end(figurePosition_), std::begin(bank_->figurePosition));
        bank_->newQuestion = newQuestion_;
        bank_->newFigure = newFigure_;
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
