// Generated sample content for the developers' tool and the benchmarks:
// chapters of questions of all eight types and figures, with plain-text
// pieces, stored the way the question code stores them.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "bank/QWqBank.h"

// Stores one text of a sample item: sets the entry's piece kind and the
// piece's bytes.  Without one, texts are stored as plain text; a caller that
// has the rich-text engine can store styled rich text instead.
using QWtextPieceMaker = std::function<void(const std::string& text, std::mt19937& rng, QWelementEntry& entry,
                                            QWstoredPiece& piece)>;

struct QWfillOptions {
    int chapters = 1;
    int questions = 10;  // per chapter, at most 400
    int figures = 0;     // per chapter, at most 52
    uint32_t seed = 1;
    QWtextPieceMaker textPiece;
};

// Adds the chapters (numbered after the last one) with their figures and
// questions, in the index's batch mode.  False with the problem when a step
// fails; what was added stays.
bool QWfillBank(QWqBank& bank, const QWfillOptions& options, std::string* problem);

// Stores question n of the current chapter: a body of the type with
// generated text of about `words` words in its stem.
bool QWstoreSampleQuestion(QWqBank& bank, int number, int type, int words, std::mt19937& rng, bool isNew,
                           const QWtextPieceMaker& textPiece = {});
bool QWstoreSampleFigure(QWqBank& bank, int number, int words, std::mt19937& rng, bool isNew,
                         const QWtextPieceMaker& textPiece = {});
