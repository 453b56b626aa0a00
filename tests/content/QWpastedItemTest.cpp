/*
 * Checks how a copied question or header is rewritten to fit the place it is pasted into. The
 * helpers build a body in memory, an element table followed by the pieces' bytes, and a paste
 * function changes that body together with the item's summary fields. The result is decoded again
 * to compare entries, piece bytes and validity. Byte order matters throughout: pasted questions
 * and figures are read back as big-endian, pasted headers as little-endian. The banks have no file
 * and serve only for their lists of key words and difficulties.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank/QWbankRecords.h"
#include "bank/QWelementTable.h"
#include "bank/QWqBank.h"
#include "content/QWpastedItem.h"
#include "resources/QWstringIds.h"

namespace {

// One piece of a body. The sequence is the number of the element it belongs to, so pieces with the
// same sequence form one element.
struct Piece {
    uint8_t elementKind;
    uint8_t sequence;
    std::string bytes;  // stored raw
};

// A body: the table in the order given, then the pieces.
std::string body(uint8_t type, uint8_t answer, const std::vector<Piece>& pieces, QWtableOrder order, uint8_t layout = 0,
                 uint8_t scramble = 0) {
    QWelementTable t;
    t.count = static_cast<uint8_t>(pieces.size());
    t.itemType = type;
    t.layout = layout;
    t.scramble = scramble;
    t.answer = answer;
    t.chapterId = 7;
    std::string tail;
    for (size_t i = 0; i < pieces.size(); ++i) {
        QWelementEntry& e = t.entries[i];
        // Raw pieces carry a negative length: "Stem" is stored as -4.
        e.length = -static_cast<int32_t>(pieces[i].bytes.size());
        e.pieceKind = kPiecePlainText;
        e.elementKind = pieces[i].elementKind;
        e.sequence = pieces[i].sequence;
        e.alignment = 1;
        // The two bytes differ, so a test can see which of them a paste clears.
        e.offsetX = 0x0102;
        e.scaleX = e.scaleY = 1000;
        tail += pieces[i].bytes;
    }
    // The pieces follow right after the table, so byteSize() is also the offset at which the tests
    // look for the first piece.
    std::string out(static_cast<size_t>(t.byteSize()), '\0');
    QWencodeElementTable(t, reinterpret_cast<uint8_t*>(out.data()), order);
    return out + tail;
}

QWquestionInfo info(uint8_t type, uint8_t count, uint8_t keyWord = 0, uint8_t difficulty = 0) {
    QWquestionInfo i{};
    // Entry count, type, key word and difficulty follow in this order. The count must match the
    // table that body() writes for the same item.
    i[0] = 1;
    i[1] = count;
    i[2] = type;
    i[3] = keyWord;
    i[4] = difficulty;
    return i;
}

// The order has to be the one the paste wrote. The default suits questions and figures; a header
// needs kLittleEndian.
QWelementTable tableOf(const QWpastedItem& item, QWtableOrder order = QWtableOrder::kBigEndian) {
    return QWdecodeElementTable(reinterpret_cast<const uint8_t*>(item.body.data()), order);
}

// A multiple-choice question: stem, choices A-C, an empty answer (the
// answer byte says B), an explanation.
std::vector<Piece> choiceQuestion() {
    return {{kElementStem, 0, "Stem"}, {1, 1, "One"}, {2, 2, "Two"}, {3, 3, "Three"}, {kElementAnswer, 4, ""},
            {kElementExplanation, 5, "Why"}};
}

TEST(PastedItem, AChoiceQuestionIntoAnEssayTakesItsChoicesIntoTheStemAndKeepsItsAnswer) {
    QWqBank bank(nullptr);
    QWpastedItem item{body(kTypeMultipleChoice, 2, choiceQuestion(), QWtableOrder::kBigEndian, 2, 3),
                      info(kTypeMultipleChoice, 6, 1, 1)};
    // Taken before the paste, which rewrites the body in place.
    const size_t before = item.body.size();
    int message = -1;
    ASSERT_TRUE(QWpasteAsQuestion(item, kTypeEssay, 12, bank, &message));
    EXPECT_EQ(message, 0);
    const QWelementTable t = tableOf(item);
    EXPECT_EQ(t.itemType, kTypeEssay);
    EXPECT_EQ(t.chapterId, 12);
    EXPECT_EQ(t.layout, 0);
    EXPECT_EQ(t.scramble, 0);
    EXPECT_EQ(t.answer, 0);
    // The three choices join the stem as element 0, and the numbers close up behind them: the
    // answer goes from 4 to 1 and the explanation from 5 to 2.
    const uint8_t sequences[] = {0, 0, 0, 0, 1, 2};
    const uint8_t kinds[] = {0, 0, 0, 0, kElementAnswer, kElementExplanation};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t.entries[i].sequence, sequences[i]) << i;
        EXPECT_EQ(t.entries[i].elementKind, kinds[i]) << i;
    }
    // The choices lose their alignment and the offset's first stored byte.
    EXPECT_EQ(t.entries[1].alignment, 0);
    // 0x0102 is stored as 01 02; clearing the first byte leaves 0x0002. The stem was in its
    // element already and keeps its alignment.
    EXPECT_EQ(t.entries[1].offsetX, 0x0002);
    EXPECT_EQ(t.entries[0].alignment, 1);
    // The answer letter (B) became the answer's piece, one raw byte.
    EXPECT_EQ(t.entries[4].pieceKind, kPiecePlainText);
    EXPECT_EQ(t.entries[4].length, -1);
    // The pieces grow from 18 to 19 bytes while the table keeps its six entries. The B goes in
    // before "Why", so the explanation moves along by one byte.
    EXPECT_EQ(item.body.size(), before + 1);
    EXPECT_EQ(item.body.substr(static_cast<size_t>(t.byteSize())), "StemOneTwoThreeBWhy");
    EXPECT_TRUE(QWvalidElementTable(t, kTypeEssay));
    EXPECT_EQ(item.type, kTypeEssay);
    EXPECT_EQ(item.entryCount, 6);
    // Rounded up to blocks of 128 bytes: 128 bytes take one block, 129 take two.
    EXPECT_EQ(item.blockCount, static_cast<int16_t>((item.body.size() + 127) / 128));
    // The target bank has no key words or difficulty names.
    EXPECT_EQ(item.keyWord, 0);
    EXPECT_EQ(item.difficulty, 0);
}

// A multiple-choice or matching question takes no question of another
// type: the question keeps its own type (refused, it would be lost after a
// Cut), and 160 tells the teacher.
TEST(PastedItem, TypesThatDoNotMixKeepTheirOwnTypeWith160) {
    QWqBank bank(nullptr);
    const std::vector<Piece> essay = {{kElementStem, 0, "Stem"}, {kElementAnswer, 1, "A"}, {kElementExplanation, 2, ""}};
    for (int shown : {kTypeMultipleChoice, kTypeMatchingQuestion}) {
        QWpastedItem item{body(kTypeEssay, 0, essay, QWtableOrder::kBigEndian), info(kTypeEssay, 3)};
        const std::string pieces = item.body.substr(static_cast<size_t>(tableOf(item).byteSize()));
        int message = 0;
        // The call succeeds although it sets a message, so a caller must not take a message for a
        // refusal.
        EXPECT_TRUE(QWpasteAsQuestion(item, shown, 1, bank, &message));
        EXPECT_EQ(message, kMsgPasteIncompatible);
        EXPECT_EQ(item.type, kTypeEssay);
        const QWelementTable t = tableOf(item);
        EXPECT_EQ(t.itemType, kTypeEssay);
        EXPECT_TRUE(QWvalidElementTable(t, kTypeEssay));
        EXPECT_EQ(item.body.substr(static_cast<size_t>(t.byteSize())), pieces);
    }
}

TEST(PastedItem, TheSameTypeKeepsItsChoicesAndNamesTheBankHas) {
    QWqBank bank(nullptr);
    // A closed bank keeps the lists it cannot write.
    static_cast<void>(bank.storeKeyWords({"one", "two"}));
    static_cast<void>(bank.storeDifficulties({"easy"}));
    struct Case {
        uint8_t keyWord, difficulty, keptKeyWord, keptDifficulty;
    };
    // Key words and difficulties count from 1, and 0 means none. With two key words and one
    // difficulty, 2 and 1 are the last valid numbers; 3 and 2 lie one past the end and become 0.
    for (const Case& c : {Case{2, 1, 2, 1}, Case{3, 2, 0, 0}}) {
        QWpastedItem item{body(kTypeMultipleChoice, 2, choiceQuestion(), QWtableOrder::kBigEndian, 2, 3),
                          info(kTypeMultipleChoice, 6, c.keyWord, c.difficulty)};
        int message = 0;
        ASSERT_TRUE(QWpasteAsQuestion(item, kTypeMultipleChoice, 1, bank, &message));
        const QWelementTable t = tableOf(item);
        // Choice B is still an element of its own, so the answer byte 2 still points at it and no
        // letter has to be written out.
        EXPECT_EQ(t.entries[2].elementKind, 2);
        EXPECT_EQ(t.answer, 2);
        EXPECT_EQ(item.layout, 2);
        EXPECT_EQ(item.scramble, 3);
        EXPECT_EQ(item.keyWord, c.keptKeyWord);
        EXPECT_EQ(item.difficulty, c.keptDifficulty);
    }
}

TEST(PastedItem, AHeaderIntoAQuestionGetsAnAnswerAndTheBanksByteOrder) {
    QWqBank bank(nullptr);
    for (int shown : {kTypeEssay, kTypeTrueFalse}) {
        // A header comes in little-endian and must leave as a big-endian question. tableOf decodes
        // with its big-endian default below, so a table left in its old order would fail these
        // checks.
        QWpastedItem item{body(10, 0, {{0, 0, "Name: ____"}}, QWtableOrder::kLittleEndian), info(10, 1)};
        int message = 0;
        ASSERT_TRUE(QWpasteAsQuestion(item, shown, 3, bank, &message));
        const QWelementTable t = tableOf(item);
        EXPECT_EQ(t.itemType, shown);
        ASSERT_EQ(t.count, 2);
        EXPECT_EQ(t.entries[1].elementKind, kElementAnswer);
        EXPECT_EQ(t.entries[1].sequence, 1);
        // The new answer is an entry of length 0: the table grows by one entry, but the piece
        // bytes stay the ten of the header's text.
        EXPECT_EQ(t.entries[1].length, 0);
        EXPECT_EQ(t.entries[0].length, -10);
        EXPECT_EQ(item.body.substr(static_cast<size_t>(t.byteSize())), "Name: ____");
        EXPECT_TRUE(QWvalidElementTable(t, shown));
    }
}

TEST(PastedItem, FiguresAndHeadersHoldEveryPieceInOneElement) {
    // Both pastes start from their own copy of this body, so neither sees what the other changed.
    const std::string question = body(kTypeMultipleChoice, 2, choiceQuestion(), QWtableOrder::kBigEndian, 2, 3);
    QWpastedItem figure{question, info(kTypeMultipleChoice, 6)};
    ASSERT_TRUE(QWpasteAsFigure(figure, 4));
    const QWelementTable f = tableOf(figure);
    EXPECT_EQ(f.itemType, kTypeFigure);
    EXPECT_EQ(f.chapterId, 4);
    EXPECT_TRUE(QWvalidElementTable(f, kTypeFigure));

    QWpastedItem header{question, info(kTypeMultipleChoice, 6)};
    ASSERT_TRUE(QWpasteAsHeader(header));
    // Read as little-endian, although the question it was made from was big-endian.
    const QWelementTable h = tableOf(header, QWtableOrder::kLittleEndian);
    EXPECT_EQ(h.itemType, 10);
    EXPECT_EQ(h.answer, 0);
    EXPECT_EQ(h.layout, 0);
    EXPECT_EQ(h.entries[0].length, -4);
    EXPECT_TRUE(QWvalidElementTable(h, 10));
    for (int i = 0; i < h.entryCount(); ++i) EXPECT_EQ(h.entries[i].elementKind, 0) << i;
    // The size is the body's: nothing is cut.
    EXPECT_EQ(header.body.size(), question.size());
}

}  // namespace
