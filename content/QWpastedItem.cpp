#include "content/QWpastedItem.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "bank/QWbankRecords.h"
#include "bank/QWelementTable.h"
#include "bank/QWqBank.h"
#include "resources/QWstringIds.h"

namespace {

constexpr int kItemTypeHeader = 10;
constexpr int kBlockBytes = 128;
constexpr uint8_t kNoAnswer = 0xFF;
// Element kinds 1-127: a choice, a left or a right item.
bool isChoiceKind(uint8_t kind) { return kind >= 1 && kind <= 127; }

QWtableOrder orderOfType(int type) {
    return type == kItemTypeHeader ? QWtableOrder::kLittleEndian : QWtableOrder::kBigEndian;
}

int16_t blocksFor(size_t bytes) { return static_cast<int16_t>((bytes + kBlockBytes - 1) / kBlockBytes); }

QWelementTable readTable(const std::string& body, QWtableOrder order) {
    return QWdecodeElementTable(reinterpret_cast<const uint8_t*>(body.data()), order);
}

void writeTable(std::string& body, const QWelementTable& table, QWtableOrder order) {
    QWencodeElementTable(table, reinterpret_cast<uint8_t*>(body.data()), order);
}

// Where entry i's piece starts in the body.
size_t pieceOffset(const QWelementTable& table, int entry) {
    size_t at = static_cast<size_t>(table.byteSize());
    for (int i = 0; i < entry; ++i) at += static_cast<size_t>(std::abs(table.entries[i].length));
    return at;
}

// An answer held only in the table's answer byte (a true or false, or a
// multiple-choice question's empty answer piece) is written into the answer
// piece as its label before a conversion clears the byte.
void keepAnswerLetter(std::string& body, QWelementTable& table, const QWqBank& bank) {
    if (table.answer == kNoAnswer || table.answer == 0) return;
    if (table.itemType != kTypeTrueFalse && table.itemType != kTypeMultipleChoice) return;
    int answerEntry = -1, answerItems = 0;
    for (int i = 0; i < table.entryCount(); ++i)
        if (table.entries[i].elementKind == kElementAnswer) {
            if (answerEntry < 0) answerEntry = i;
            ++answerItems;
        }
    if (answerEntry < 0 || answerItems != 1 || table.entries[answerEntry].length != 0) return;
    const char letter = static_cast<char>(bank.answerLabel(table.itemType, table.answer) & 0xFF);
    body.insert(pieceOffset(table, answerEntry), 1, letter);
    QWelementEntry& e = table.entries[answerEntry];
    e.pieceKind = kPiecePlainText;
    e.length = -1;  // stored raw
}

// Every piece into element 0 (the kind a figure's and a header's one
// element has).
void oneElement(QWelementTable& table) {
    for (int i = 0; i < table.entryCount(); ++i) {
        table.entries[i].sequence = 0;
        table.entries[i].elementKind = kElementStem;
    }
}

}  // namespace

bool QWpasteAsQuestion(QWpastedItem& item, int shownType, int16_t chapterId, const QWqBank& bank, int* message) {
    *message = 0;
    const int type = item.info[2];
    const QWtableOrder from = orderOfType(type);
    QWelementTable table = readTable(item.body, from);
    if (type < kTypeFigure) {
        // A question a multiple-choice or matching question cannot take
        // keeps its own type: refused, it would be lost after a Cut.
        if (type != shownType && shownType > kTypeTrueFalse) {
            *message = kMsgPasteIncompatible;
            shownType = type;
        }
        if (type != shownType) {
            keepAnswerLetter(item.body, table, bank);
            if (type > kTypeTrueFalse) {
                for (int i = 0; i < table.entryCount(); ++i) {
                    QWelementEntry& e = table.entries[i];
                    if (isChoiceKind(e.elementKind)) {
                        e.sequence = 0;
                        e.elementKind = kElementStem;
                        // Entry bytes 7 and 8: the alignment and the offset's
                        // first stored byte.
                        e.alignment = 0;
                        e.offsetX = static_cast<int16_t>(e.offsetX & 0xFF);
                    } else if (e.elementKind == kElementAnswer) {
                        e.sequence = 1;
                    } else if (e.elementKind == kElementExplanation) {
                        e.sequence = 2;
                    }
                }
            }
            table.layout = 0;
            table.scramble = 0;
            table.answer = shownType == kTypeTrueFalse ? kNoAnswer : 0;
        }
        item.layout = table.layout;
        item.scramble = table.scramble;
    } else {
        // A figure or a header item: its one element is the stem, and an
        // empty answer follows.
        if (table.entryCount() >= kMaxElementEntries) return false;
        int lastElement = 0;
        for (int i = 0; i < table.entryCount(); ++i) lastElement = std::max<int>(lastElement, table.entries[i].sequence);
        QWelementEntry answer{};
        answer.pieceKind = kPieceRichText;
        answer.elementKind = kElementAnswer;
        answer.sequence = static_cast<uint8_t>(lastElement + 1);
        answer.scaleX = answer.scaleY = 1000;
        const size_t oldTable = static_cast<size_t>(table.byteSize());
        table.entries[table.entryCount()] = answer;
        ++table.count;
        table.layout = table.scramble = table.answer = 0;
        item.body.insert(oldTable, kElementEntrySize, '\0');
        item.layout = item.scramble = 0;
        shownType = shownType == kTypeTrueFalse ? kTypeTrueFalse : kTypeEssay;
    }
    table.itemType = static_cast<uint8_t>(shownType);
    table.chapterId = chapterId;
    table.reserved5 = 0;
    writeTable(item.body, table, QWtableOrder::kBigEndian);
    item.type = static_cast<uint8_t>(shownType);
    item.entryCount = table.count;
    item.keyWord = type < kTypeFigure ? item.info[3] : 0;
    item.difficulty = type < kTypeFigure ? item.info[4] : 0;
    // A name the bank does not have is no name.
    if (item.keyWord > bank.keyWords().size()) item.keyWord = 0;
    if (item.difficulty > bank.difficultyNames().size()) item.difficulty = 0;
    item.blockCount = blocksFor(item.body.size());
    return true;
}

bool QWpasteAsFigure(QWpastedItem& item, int16_t chapterId) {
    const int type = item.info[2];
    QWelementTable table = readTable(item.body, orderOfType(type));
    // A figure is one element of text and pictures: a question's answer and
    // explanation become part of it too.
    oneElement(table);
    table.itemType = kTypeFigure;
    table.chapterId = chapterId;
    table.reserved5 = 0;
    table.layout = table.scramble = table.answer = 0;
    writeTable(item.body, table, QWtableOrder::kBigEndian);
    item.type = kTypeFigure;
    item.entryCount = table.count;
    item.blockCount = blocksFor(item.body.size());
    return true;
}

bool QWpasteAsHeader(QWpastedItem& item) {
    const int type = item.info[2];
    QWelementTable table = readTable(item.body, orderOfType(type));
    oneElement(table);
    table.layout = table.scramble = table.answer = 0;
    table.itemType = kItemTypeHeader;
    table.reserved5 = 0;
    writeTable(item.body, table, QWtableOrder::kLittleEndian);
    item.type = kItemTypeHeader;
    item.entryCount = table.count;
    item.blockCount = blocksFor(item.body.size());
    return true;
}
