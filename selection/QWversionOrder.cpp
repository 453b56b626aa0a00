/*
 * Turns a section's selection records into printed order, working in place on one caller-owned
 * array of record indexes. QWtest::sectionOrderSettings supplies the kind and starting question
 * that orderSection takes; orderSection collects the indexes, seeds QWrandom when the order is
 * random, and hands the array to QWorderCollected. Shuffling and choice scrambling draw from the
 * same QWrandom sequence, so seeding has to come right before the draws that depend on it.
 */
#include "selection/QWversionOrder.h"

#include <algorithm>
#include <array>
#include <utility>

#include "content/QWrandom.h"
#include "system/QWsysInfo.h"
#include "selection/QWtest.h"

namespace {
using Order = std::array<int16_t, kMaxSelections>;
}

// The caller's array needs room for the smaller of wanted and kMaxSelections; fewer matches simply
// give a smaller count.
int QWcollectSection(const QWselectionRecord* records, int inUse, int section, int wanted, int16_t* out) {
    int n = 0;
    for (int i = 0; i < inUse && n < wanted && n < kMaxSelections; ++i)
        if (records[i].section == section) out[n++] = static_cast<int16_t>(i);
    return n;
}

void QWshuffleOrder(int16_t* out, int n) {
    // Five entries take exactly four draws, for k = 4 down to 1. A draw that leaves an entry where
    // it is still counts, so the sequence advances equally for equal n.
    for (int k = n - 1; k >= 1; --k) {
        int j = QWrandom::next() * (k + 1) / QWrandom::kRange;
        if (j < k) std::swap(out[j], out[k]);
    }
}

bool QWchapterOrderLess(const QWselectionRecord& a, const QWselectionRecord& b) {
    if (a.chapterPosition != b.chapterPosition) return a.chapterPosition < b.chapterPosition;
    return a.number < b.number;
}

void QWsortByChapter(const QWselectionRecord* records, int16_t* out, int n) {
    std::sort(out, out + n, [records](int16_t a, int16_t b) { return QWchapterOrderLess(records[a], records[b]); });
}

void QWrotateOrder(int16_t* out, int n, int start) {
    if (start <= 1 || n <= 1) return;
    // With 5 questions a start of 7 becomes 7 % 5 + 1 = 3, so the third question leads.
    if (start > n) start = start % n + 1;
    std::rotate(out, out + (start - 1), out + n);
}

void QWgatherLinkGroups(const QWselectionRecord* records, int16_t* out, int n, int kind) {
    // Reading from a copy lets out be refilled from the front; n must not exceed kMaxSelections.
    Order old;
    std::copy(out, out + n, old.begin());
    int made = 0;
    for (int j = 0; j < n; ++j) {
        if (old[j] < 0) continue;
        const QWselectionRecord& first = records[old[j]];
        if (first.figure == 0) {
            out[made++] = old[j];
            continue;
        }
        int groupAt = made;
        // Starting at j takes the first member too and marks it used. If A, C and D share a
        // chapter and figure and B has none, A B C D becomes A C D B.
        for (int k = j; k < n; ++k) {
            if (old[k] < 0) continue;
            const QWselectionRecord& r = records[old[k]];
            if (r.chapterPosition != first.chapterPosition || r.figure != first.figure) continue;
            out[made++] = old[k];
            old[k] = -1;
        }
        if (first.keepOrder != 0 && made - groupAt > 1 && kind != kOrderByChapter)
            QWsortByChapter(records, out + groupAt, made - groupAt);
    }
}

void QWorderCollected(const QWselectionRecord* records, int16_t* out, int n, int kind, int start) {
    if (kind == kOrderRandom)
        QWshuffleOrder(out, n);
    else if (kind == kOrderByChapter)
        QWsortByChapter(records, out, n);
    // Rotation precedes gathering, so a group forms behind whichever member comes first after the
    // rotation.
    QWrotateOrder(out, n, start);
    QWgatherLinkGroups(records, out, n, kind);
}

void QWscrambleSeeds::beginSection() const {
    if (seed_ != 0) QWrandom::seedStored(seed_);
}

void QWscrambleSeeds::endSection() {
    // The low bit keeps the next seed from being 0, which would switch scrambling off for the
    // remaining sections.
    if (seed_ != 0) seed_ = static_cast<int16_t>(QWrandom::next() | 1);
}

// ---- the open test's versions ------------------------------------------------------------------

void QWtest::sectionOrderSettings(int version, int section, int& kind, int& start) const {
    kind = kOrderAsSelected;
    start = 1;
    if (version < 0 || version >= kTestVersionCount || section < 0 || section >= kMaxSections) return;
    // A section marked to print in order overrides the version's kind and start.
    if (header_.blocks[section].printInOrder != 0) return;
    kind = header_.versions[version].orderKind;
    start = header_.versions[version].startQuestion;
}

int QWtest::orderSection(int version, int section, int16_t* out, int kind, int start) {
    if (version < 0 || version >= kTestVersionCount || section < 0 || section >= header_.sectionCount) return 0;
    int n = QWcollectSection(header_.selections, std::clamp<int>(header_.numberInUse, 0, kMaxSelections), section,
                             header_.blocks[section].questionCount, out);
    if (kind == kOrderRandom) {
        int16_t& seed = header_.versions[version].orderSeed;
        if (seed == 0) {
            // 0 means none drawn yet, so a drawn 0 is taken as 1; the seed
            // must reach the file for the order to be printed again.
            seed = static_cast<int16_t>(qwsys::tickCount() & 0xFFFF);
            if (seed == 0) seed = 1;
            markModified();
        }
        // Reseeding on every call makes a repeated call give the same order for unchanged records.
        QWrandom::seedStored(seed);
    }
    QWorderCollected(header_.selections, out, n, kind, start);
    return n;
}
