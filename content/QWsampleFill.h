// Generated sample content for the developers' tool, the benchmarks and the
// fuzz seeds: chapters of questions of all eight types and figures, made and
// stored through QWquestion as the editors make them: stems, choices,
// answers, matching columns, explanations, some words bold or italic,
// figures with a picture, and questions linked to figures.
#pragma once

#include <cstdint>
#include <random>
#include <string>

class QWqBank;
enum class QWnumberUse;

struct QWfillOptions {
    int chapters = 1;
    int questions = 10;  // per chapter, at most 400
    int figures = 0;     // per chapter, at most 52
    uint32_t seed = 1;
};

// Adds the chapters (numbered after the last one) with their figures and
// questions, in the index's batch mode.  Needs the rich-text engine started.
// False with the problem when a step fails; what was added stays.
bool QWfillBank(QWqBank& bank, const QWfillOptions& options, std::string* problem);

// Creates a new bank at the path (its data file's or its base name), opens
// it into `bank`, reads its chapter list and fills it; the bank is left
// open.  False with the problem when a step fails.
bool QWcreateSampleBank(QWqBank& bank, std::string path, const QWfillOptions& options, std::string* problem);

// Stores question n of the current chapter: a new one of the type, or the
// stored one with its texts written anew, with about `words` words in its
// stem.  figures: how many figures the chapter has to link to.
bool QWstoreSampleQuestion(QWqBank& bank, int number, int type, int words, std::mt19937& rng, QWnumberUse use,
                           int figures = 0);
bool QWstoreSampleFigure(QWqBank& bank, int number, int words, std::mt19937& rng, QWnumberUse use);
