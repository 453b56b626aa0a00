/*
 * Converts element tables between stored bytes and QWelementTable, and builds, checks and tidies
 * them. A table read from storage is decoded, matched against its record by QWcheckElementTable,
 * and then reduced by QWusedElementTable to entries that can be walked in order. The functions
 * share no state beyond the table they are given. Piece positions are not stored but follow from
 * the lengths in table order, so dropping or moving entries matters to whoever reads the pieces.
 */
#include "bank/QWelementTable.h"

#include <algorithm>
#include <cstdlib>

#include "bank/QWbankRecords.h"
#include "bank/QWbigEndian.h"

int64_t QWelementTable::pieceBytes() const {
    int64_t total = 0;
    // Lengths of 200 and -300 take 500 bytes: the sign marks the storage form, not the size.
    for (int i = 0; i < entryCount(); ++i) total += std::llabs(static_cast<int64_t>(entries[i].length));
    return total;
}

namespace {

bool big(QWtableOrder order) {
    return order == QWtableOrder::kBigEndian;
}
void put16(uint8_t* p, int16_t v, QWtableOrder order) {
    if (big(order)) return qwbe::put16(p, v);
    p[0] = static_cast<uint8_t>(v);
    // Through uint16_t the shift works on the plain bit pattern: -2 is 0xFFFE and is stored as FE
    // FF.
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
void put32(uint8_t* p, int32_t v, QWtableOrder order) {
    if (big(order)) return qwbe::put32(p, v);
    qwbe::putLE32(p, v);
}
int16_t get16(const uint8_t* p, QWtableOrder order) {
    // The bytes are joined as an int and the cast brings the sign back: FE FF gives 65534, then
    // -2.
    return big(order) ? qwbe::get16(p) : static_cast<int16_t>(p[0] | p[1] << 8);
}
int32_t get32(const uint8_t* p, QWtableOrder order) {
    return big(order) ? qwbe::get32(p) : qwbe::getLE32(p);
}

// The element kinds an item type has.
bool kindFits(int kind, int itemType) {
    if (kind == kElementStem) return true;
    // These types have a stem and nothing else, so they must be turned away before the answer and
    // explanation test that the remaining types pass.
    if (itemType == kTypeFigure || itemType == 8 || itemType == kTypeTestHeader) return false;
    if (kind == kElementAnswer || kind == kElementExplanation) return true;
    if (itemType == kTypeMultipleChoice) return QWisChoiceKind(kind);
    // Right items fit here alone; kind 64 lies between the two ranges and fits no type.
    if (itemType == kTypeMatchingQuestion) return QWisPairKind(kind);
    return false;
}

}  // namespace

void QWencodeElementTableHeader(const QWelementTable& t, uint8_t* out, QWtableOrder order) {
    out[0] = t.count;
    out[1] = t.itemType;
    out[2] = t.layout;
    out[3] = t.scramble;
    out[4] = t.answer;
    out[5] = t.reserved5;
    put16(out + 6, t.chapterId, order);
}

void QWencodeElementTable(const QWelementTable& t, uint8_t* out, QWtableOrder order) {
    // The count byte is written as it stands while the entries stop at 59, so a count of 200 keeps
    // its value but is followed by 59 entries.
    QWencodeElementTableHeader(t, out, order);
    for (int i = 0; i < t.entryCount(); ++i) {
        const QWelementEntry& e = t.entries[i];
        // Entry 2 starts at 8 + 14 * 2 = 36.
        uint8_t* p = out + kElementTableHeaderSize + kElementEntrySize * i;
        put32(p, e.length, order);
        p[4] = e.pieceKind;
        p[5] = e.sequence;
        p[6] = e.elementKind;
        p[7] = e.alignment;
        put16(p + 8, e.offsetX, order);
        put16(p + 10, e.scaleX, order);
        put16(p + 12, e.scaleY, order);
    }
}

QWelementTable QWdecodeElementTableHeader(const uint8_t* in, QWtableOrder order) {
    QWelementTable t;
    t.count = in[0];
    t.itemType = in[1];
    t.layout = in[2];
    t.scramble = in[3];
    t.answer = in[4];
    t.reserved5 = in[5];
    t.chapterId = get16(in + 6, order);
    return t;
}

QWelementTable QWdecodeElementTable(const uint8_t* in, QWtableOrder order) {
    // The caller must supply the whole table. The count in the first 8 bytes, passed to
    // QWelementTableSize, gives the number of bytes needed; entries past the count stay zero.
    QWelementTable t = QWdecodeElementTableHeader(in, order);
    for (int i = 0; i < t.entryCount(); ++i) {
        QWelementEntry& e = t.entries[i];
        const uint8_t* p = in + kElementTableHeaderSize + kElementEntrySize * i;
        e.length = get32(p, order);
        e.pieceKind = p[4];
        e.sequence = p[5];
        e.elementKind = p[6];
        e.alignment = p[7];
        e.offsetX = get16(p + 8, order);
        e.scaleX = get16(p + 10, order);
        e.scaleY = get16(p + 12, order);
    }
    return t;
}

bool QWvalidElementTable(const QWelementTable& t, int itemType) {
    // Must come before the loop, which runs to the raw count and would otherwise leave the array.
    if (t.count > kMaxElementEntries) return false;
    for (int i = 0; i < t.count; ++i) {
        const QWelementEntry& e = t.entries[i];
        if (!kindFits(e.elementKind, itemType)) return false;
        if (i == 0) {
            if (e.sequence != 0) return false;
            continue;
        }
        const QWelementEntry& before = t.entries[i - 1];
        // Sequences 0, 0, 1, 2 pass if the first two share a kind; 0, 2 and 1, 0 fail. The sum is
        // an int, so 255 followed by 0 does not pass as a step of one.
        if (e.sequence == before.sequence) {
            if (e.elementKind != before.elementKind) return false;
        } else if (e.sequence != before.sequence + 1) {
            return false;
        }
    }
    return true;
}

void QWinitElementTable(QWelementTable& t, int itemType, int16_t chapterId, const QWtableDefaults& d) {
    t = QWelementTable{};
    int count = 3;
    uint8_t layout = 0;
    // Settings from a damaged header must still give a table that can be stored.
    if (itemType == kTypeMultipleChoice) {
        // The 3 stands for stem, answer and explanation: 6 choices give 9 entries, and at most 56
        // choices fill the table's 59.
        count = std::clamp(d.choiceCount, 0, kMaxElementEntries - 3) + 3;
        layout = static_cast<uint8_t>(d.choiceColumns);
    } else if (itemType == kTypeMatchingQuestion) {
        // Each pair takes two entries: 10 pairs give 23, and the limit of 28 pairs gives 59.
        count = std::clamp(d.pairCount, 0, (kMaxElementEntries - 3) / 2) * 2 + 3;
        layout = static_cast<uint8_t>(d.matchingLayout);
    } else if (itemType == kTypeFigure || itemType == kTypeTestHeader) {
        count = 1;
    }
    t.count = static_cast<uint8_t>(count);
    t.itemType = static_cast<uint8_t>(itemType);
    t.layout = layout;
    t.chapterId = chapterId;
    for (int i = 0; i < count; ++i) {
        QWelementEntry& e = t.entries[i];
        e.length = 0;
        e.pieceKind = kPieceRichText;
        e.sequence = static_cast<uint8_t>(i);
        e.alignment = 0;
        e.offsetX = 0;
        e.scaleX = 1000;
        e.scaleY = 1000;
        // The stem is tested first because a one-entry table's only entry is also its last.
        // Matching pairs alternate left and right: entries 1 and 2 get kinds 1 and 65, entries 3
        // and 4 get 2 and 66.
        if (i == 0)
            e.elementKind = kElementStem;
        else if (i == count - 1)
            e.elementKind = kElementExplanation;
        else if (i == count - 2)
            e.elementKind = kElementAnswer;
        else if (itemType == kTypeMultipleChoice)
            e.elementKind = static_cast<uint8_t>(i);
        else if (itemType == kTypeMatchingQuestion)
            e.elementKind = static_cast<uint8_t>(i % 2 == 1 ? (i - 1) / 2 + 1 : (i - 1) / 2 + kElementRightFirst);
        else
            e.elementKind = kElementStem;
    }
}

bool QWcheckElementTable(QWelementTable& t, int elementCount, int16_t chapterId, int itemType) {
    // All the refusals come before the first change, so a table that fails is left as it was.
    if (t.count != elementCount || t.reserved5 != 0 || t.chapterId != chapterId) return false;
    bool typeMatches = t.itemType == itemType || (itemType == kTypeFigure && t.itemType == 8);
    if (!typeMatches) return false;
    int n = t.entryCount();
    for (int i = 0; i < n; ++i) {
        QWelementEntry& e = t.entries[i];
        // Done before the empty pictures are looked for: an empty piece of an unknown kind becomes
        // plain text here and is therefore kept.
        if (e.pieceKind > kPieceQuickTime) e.pieceKind = kPiecePlainText;
        if (itemType == kTypeMultipleChoice && e.elementKind < kElementAnswer) e.elementKind = e.sequence;
    }
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const QWelementEntry e = t.entries[i];
        // An answer entry stays even when it is an empty picture. Dropping the others moves no
        // piece, since their length is 0.
        bool emptyPicture = e.length == 0 && e.elementKind != kElementAnswer && e.pieceKind != kPieceRichText &&
                            e.pieceKind != kPiecePlainText;
        if (emptyPicture) continue;
        // kept never runs ahead of i, so closing the gaps in place overwrites no entry still to be
        // read. Sequences are not renumbered and may now have gaps.
        t.entries[kept++] = e;
    }
    for (int i = kept; i < n; ++i) t.entries[i] = QWelementEntry{};
    t.count = static_cast<uint8_t>(kept);
    return true;
}

QWelementTable QWusedElementTable(const QWelementTable& t, int itemType, std::vector<int>* kept) {
    QWelementTable out = t;
    out.count = 0;
    if (kept != nullptr) kept->clear();
    int element = -1;
    const QWelementEntry* before = nullptr;
    for (int i = 0; i < t.entryCount(); ++i) {
        const QWelementEntry& e = t.entries[i];
        if (!kindFits(e.elementKind, itemType)) continue;
        // Compared with the last entry taken, by its stored number and not the new one. Sequences
        // 0, 2, 2, 5 with kinds 0, 1, 1, 2 become 0, 1, 1, 2.
        if (before == nullptr || e.sequence != before->sequence || e.elementKind != before->elementKind) ++element;
        before = &e;
        QWelementEntry& taken = out.entries[out.count++];
        taken = e;
        taken.sequence = static_cast<uint8_t>(element);
        // An entry left out may still own piece bytes, so the new table's lengths alone no longer
        // locate the pieces; this index leads back to the original entry.
        if (kept != nullptr) kept->push_back(i);
    }
    // out began as a copy of t, so the slots behind the new count still hold old entries.
    for (int i = out.count; i < kMaxElementEntries; ++i) out.entries[i] = QWelementEntry{};
    return out;
}

bool QWrepairElementTable(QWelementTable& t, uint8_t layout) {
    int n = t.entryCount();
    // n is also the slot to be filled, so a full table has to be refused.
    if (n >= kMaxElementEntries) return false;
    if (n > 0 && t.entries[n - 1].elementKind == kElementExplanation) return false;
    QWelementEntry& e = t.entries[n];
    e = QWelementEntry{};
    // With no length, pieceBytes() is unchanged, but byteSize() grows by 14. An offset to pieces
    // stored behind the old table must be worked out before this call.
    e.length = 0;
    e.pieceKind = kPieceRichText;
    // One past the last sequence makes this an element of its own: after 4 comes 5.
    e.sequence = n > 0 ? static_cast<uint8_t>(t.entries[n - 1].sequence + 1) : 0;
    e.elementKind = kElementExplanation;
    e.scaleX = 1000;
    e.scaleY = 1000;
    t.count = static_cast<uint8_t>(n + 1);
    t.layout = layout;
    return true;
}
