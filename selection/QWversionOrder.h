// The printed order of one section of one version, in steps over the
// selection records: collect the section's records, order them (random from
// a seed, by chapter and number, or as selected), rotate to the starting
// question, then gather each figure's questions behind the first of them.
// A version's stored seeds replay its order only while every step stays
// exactly as it is here.  Orders are arrays of record indexes; nothing here
// allocates.
#pragma once

#include <cstdint>

#include "selection/QWtestHeader.h"

enum QWorderKind : int {
    kOrderRandom = 0,
    kOrderByChapter = 1,
    kOrderAsSelected = 2,  // and any other value
};

// The indexes of the records of `section`, in record order, stopping once
// `wanted` are found; how many.
int QWcollectSection(const QWselectionRecord* records, int inUse, int section, int wanted, int16_t* out);

// Shuffles out[0..n-1] from the random sequence as seeded by the caller.
void QWshuffleOrder(int16_t* out, int n);

// Ascending chapter position, then question number (both signed).
bool QWchapterOrderLess(const QWselectionRecord& a, const QWselectionRecord& b);
void QWsortByChapter(const QWselectionRecord* records, int16_t* out, int n);

// Begins the order at the 1-based `start`; a start past the end wraps as
// (start mod n) + 1.
void QWrotateOrder(int16_t* out, int n, int start);

// Moves the questions that share a chapter and a linked figure behind the
// first of them, keeping their order; a group whose figure keeps question
// order is sorted by chapter and number unless the whole order already is.
void QWgatherLinkGroups(const QWselectionRecord* records, int16_t* out, int n, int kind);

// Steps 2-4 on an order already collected: the shuffle for kind 0 draws from
// the sequence as the caller seeded it.
void QWorderCollected(const QWselectionRecord* records, int16_t* out, int n, int kind, int start);

// The seeds of choice scrambling through one printed version: the version's
// scramble seed is the first section's; the sequence is seeded with a
// section's seed before its questions are laid out (after its order was
// computed), and after the section the next seed is the next draw made odd.
// A version seed of 0 scrambles nothing and draws nothing.
class QWscrambleSeeds {
public:
    explicit QWscrambleSeeds(int16_t versionSeed) : seed_(versionSeed) {}
    bool scrambles() const { return seed_ != 0; }
    int16_t seed() const { return seed_; }
    void beginSection() const;
    void endSection();

private:
    int16_t seed_;
};
