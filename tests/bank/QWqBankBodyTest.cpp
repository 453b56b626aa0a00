// Question and figure bodies: tables, index records, copies between banks.
#include <cstring>

#include "bank/QWbankBlocks.h"
#include "bank/QWbankImage.h"
#include "bank/QWbigEndian.h"
#include "bank/QWbodyPieces.h"
#include "bank/QWlzwCodec.h"
#include "bank/QWpieceCheck.h"
#include "tests/bank/QWbankFixture.h"
#include "tests/support/QWbankEdits.h"

using namespace banktest;

namespace {

// Exercises how question and figure bodies are written to a bank file, indexed and read back,
// including damaged and oversized ones. A body is an element table followed directly by its
// pieces, and an index record holds its first block, block count and attributes. Storing a new
// item with attributes takes a fixed order: reset the pending entry, edit it, then store it under
// QWnumberUse::New. The tests look at the result from several sides: the bank's own readers, the
// raw index records and the bytes of the file. Several finish by closing the bank and running
// QWverifyBank over it.
class BankBodies : public BankTest {};

// Compressed bytes of a text.
std::string compressed(QWqBank& bank, const std::string& text) {
    // The memory is made at exactly the text's size, because the codec is given no separate length
    // and takes the extent from the memory itself.
    vlMemRef in = vlNewMemory(&vlMainMemGlobals, 1, static_cast<int32_t>(text.size()), 0, 0);
    std::memcpy(vlUseMemory(in), text.data(), text.size());
    vlUnuseMemory(in);
    vlMemRef out = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
    // A fatal assertion cannot stand in a function that returns a value, so a failed compression
    // is only recorded here and the function still returns whatever bytes out holds.
    EXPECT_EQ(bank.codec().compress(in, out), 0);
    std::string bytes(static_cast<size_t>(vlGetMemoryByteSize(out)), '\0');
    std::memcpy(bytes.data(), vlUseMemory(out), bytes.size());
    vlUnuseMemory(out);
    vlDisposeMemory(in);
    vlDisposeMemory(out);
    return bytes;
}

}  // namespace

// Blocks are 128 bytes, so block 7 is byte 7 x 128 = 896. The table of an essay's three elements
// takes 8 + 3 x 14 = 50 bytes, which leaves 78 bytes of the block for the text. One block is
// therefore enough, and the file ends after block 7, at 8 x 128 = 1024 bytes.
TEST_F(BankBodies, TheFirstBodyOfANewBankStartsAtBlockSeven) {
    auto bank = newBank();
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "What is a cell?"));
    QWquestionIndex r = questionRecord(*bank, 1);
    EXPECT_EQ(r.firstBlock, 7);
    EXPECT_EQ(r.blockCount, 1);
    EXPECT_EQ(r.elementCount, 3);
    EXPECT_EQ(bank->questionOffset(1), 896);
    EXPECT_EQ(bank->fileBlocks(), 8);
    EXPECT_EQ(qwtest::readFile(path).size(), 1024u);
    EXPECT_EQ(questionText(*bank, 1), "What is a cell?");
}

// Checks the stored bytes one by one. The table has an 8-byte header (count at 0, type at 1,
// chapter id at 6) and 14-byte entries, each opening with its piece's length. The three lengths
// thus stand at 8, 22 and 36, and the first piece at 50.
TEST_F(BankBodies, BodiesAreLaidOutAsTableThenPieces) {
    auto bank = newBank();
    QWelementTable table;
    bank->initElementTable(kTypeTrueFalse, table);
    std::string packed = compressed(*bank, "The sun is a star.");
    // The flag beside each piece says whether its bytes are compressed, and it ends up as the sign
    // of the stored length: positive for the packed text, -1 for the one raw byte "T", and 0 for
    // the empty piece.
    std::vector<QWstoredPiece> pieces = {{packed, true}, {"T", false}, {"", false}};
    table.entries[1].pieceKind = kPiecePlainText;
    // The reset comes before the edit, since it starts the pending entry afresh for number 5 and
    // would undo a type set earlier.
    bank->resetQuestionIndex(5);
    QWeditNewQuestionEntry(*bank, [&](QWquestionEntry& e) { e.type = kTypeTrueFalse; });
    ASSERT_TRUE(bank->storeBody(QWitemKind::Question, 5, table, pieces, QWnumberUse::New));
    std::string file = qwtest::readFile(path);
    const auto* p = reinterpret_cast<const uint8_t*>(file.data()) + 896;
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[1], kTypeTrueFalse);
    // The body carries the id of its chapter, not the chapter's number or position. A reader uses
    // it to tell that the table belongs here; the damage test below spoils its low byte, byte 7.
    EXPECT_EQ(qwbe::get16(p + 6), bank->currentChapterId());
    EXPECT_EQ(qwbe::get32(p + 8), static_cast<int32_t>(packed.size()));
    EXPECT_EQ(qwbe::get32(p + 22), -1);
    EXPECT_EQ(qwbe::get32(p + 36), 0);
    // The pieces follow the table without padding or separators, so a piece is found only by
    // adding up the lengths before it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p) + 50, packed.size()), packed);
    EXPECT_EQ(p[50 + packed.size()], 'T');
    // The rest of the block is zero.
    for (size_t i = 51 + packed.size(); i < 128; ++i) ASSERT_EQ(p[i], 0) << i;

    // The offset handed back is that of the first piece, just past the table: 896 + 50 = 946.
    // Subtract the table's byteSize() to get back to its start.
    QWelementTable back;
    int32_t offset = 0;
    ASSERT_TRUE(bank->readQuestionTable(5, back, offset));
    EXPECT_EQ(offset, 896 + 50);
    EXPECT_EQ(back.entries[0].length, static_cast<int32_t>(packed.size()));
    bank->close();
    EXPECT_TRUE(QWverifyBank(path).empty());
}

// A number that has no record is not an error: the read succeeds, and only the offset of -1 tells
// the caller that nothing is stored. The call also prepares the pending entry for that number, so
// the item can be filled in and stored next. No message is shown.
TEST_F(BankBodies, ANewOrMissingItemReadsAsAnEmptyTableOfTheDefaultType) {
    auto bank = newBank();
    QWelementTable table;
    int32_t offset = 0;
    ASSERT_TRUE(bank->readQuestionTable(9, table, offset));
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(table.itemType, kTypeMultipleChoice);
    EXPECT_EQ(table.count, 9);
    EXPECT_EQ(bank->newQuestionEntry().number, 9);
    EXPECT_EQ(bank->newQuestionEntry().layout, 1);
    offset = 0;
    ASSERT_TRUE(bank->readFigureTable(3, table, offset));
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(table.itemType, kTypeFigure);
    EXPECT_EQ(table.count, 1);
    EXPECT_TRUE(messages.ids().empty());
}

// The offset is an input as well as a result: 0 asks for the table as stored, 1 for repair mode.
// This table is stored with a stem and an answer only, so the plain read returns two entries and
// the repairing read adds an explanation in third place, with sequence 2.
TEST_F(BankBodies, RepairModeAppendsAMissingExplanation) {
    auto bank = newBank();
    QWelementTable table;
    table.count = 2;
    table.itemType = kTypeEssay;
    table.entries[0].pieceKind = kPiecePlainText;
    table.entries[1].elementKind = kElementAnswer;
    table.entries[1].pieceKind = kPieceRichText;
    table.entries[1].sequence = 1;
    bank->resetQuestionIndex(1);
    QWeditNewQuestionEntry(*bank, [&](QWquestionEntry& e) { e.type = kTypeEssay; });
    // The layout is set on the index entry and nowhere in the table, yet the table read back has
    // 4: the reader takes it from the question's record.
    QWeditNewQuestionEntry(*bank, [&](QWquestionEntry& e) { e.layout = 4; });
    ASSERT_TRUE(bank->storeBody(QWitemKind::Question, 1, table, {{"stem", false}, {"", false}}, QWnumberUse::New));
    QWelementTable back;
    int32_t offset = 0;
    ASSERT_TRUE(bank->readQuestionTable(1, back, offset));
    EXPECT_EQ(back.count, 2);
    offset = 1;
    ASSERT_TRUE(bank->readQuestionTable(1, back, offset));
    EXPECT_EQ(back.count, 3);
    EXPECT_EQ(back.entries[2].elementKind, kElementExplanation);
    EXPECT_EQ(back.entries[2].sequence, 2);
    EXPECT_EQ(back.layout, 4);
    EXPECT_GT(offset, 0);
}

// Each round builds a new bank, spoils the table of question 2 in the closed file and opens it
// again. Reading that table must report the damage once, drop the question from the index and
// answer as for a missing item, while its neighbours stay readable.
TEST_F(BankBodies, ADamagedTableIsReportedAndTheQuestionDroppedKeepingItsBlocks) {
    struct Case {
        const char* what;
        // Here at is the byte offset of question 2's table within the whole file, so at + 7 is the
        // low byte of the chapter id and at + 8 the first entry's length.
        void (*spoil)(QWqBank&, std::string& file, int32_t at);
        // Whether the QuickTime piece can still be read from the spoiled table. If so, dropping
        // the question takes it off the header's count, from 1 to 0; a table cut off after 10
        // bytes does not reach its second entry, and the count stays at 1.
        bool quickTime;
    } cases[] = {
        {"wrong chapter id", [](QWqBank&, std::string& f, int32_t at) { f[at + 7] ^= 0x55; }, true},
        {"byte 5 set", [](QWqBank&, std::string& f, int32_t at) { f[at + 5] = 1; }, true},
        {"piece longer than the extent",
         [](QWqBank&, std::string& f, int32_t at) {
             qwbe::put32(reinterpret_cast<uint8_t*>(f.data()) + at + 8, 0x7FFFFFFF);
         },
         true},
        {"negative length past the extent",
         [](QWqBank&, std::string& f, int32_t at) {
             // INT32_MIN has no positive counterpart in 32 bits, so a check that merely negates
             // the length to get its size would overflow.
             qwbe::put32(reinterpret_cast<uint8_t*>(f.data()) + at + 8, INT32_MIN);
         },
         true},
        {"table cut off by the end of the file",
         [](QWqBank&, std::string& f, int32_t at) { f.resize(static_cast<size_t>(at) + 10); }, false},
    };
    for (const Case& c : cases) {
        auto bank = newBank();
        host.deletions.clear();
        ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "one"));
        ASSERT_TRUE(storeQuestion(*bank, 2, kTypeEssay, "two"));
        ASSERT_TRUE(storeQuestion(*bank, 3, kTypeEssay, "three"));
        // Question 2 lists a QuickTime piece the header counts.
        QWelementTable table;
        int32_t offset = 0;
        ASSERT_TRUE(bank->readQuestionTable(2, table, offset));
        // The piece gets length 0, so the table changes its kind without moving any other piece.
        // The header's count is raised to match; otherwise the bank would already disagree with
        // itself before the damage.
        table.entries[1].pieceKind = kPieceQuickTime;
        table.entries[1].length = 0;
        ASSERT_TRUE(bank->writeElementTable(table, bank->questionOffset(2)));
        ASSERT_TRUE(bank->addQuickTimeCount(1));
        int32_t at = bank->questionOffset(2);
        // Cutting the file shortly after the start of question 2 would also remove a body stored
        // behind it, and the case would then damage two questions instead of one.
        if (std::string(c.what).find("cut off") != std::string::npos) {
            // Make question 2 the last body of the file.
            ASSERT_TRUE(bank->deleteQuestion(3));
            bank->readChapter(kCurrentChapter);
        }
        // The file is edited from outside, so the bank is closed first and opened anew afterwards;
        // an open bank could still hold or write the old state.
        bank->close();
        std::string file = qwtest::readFile(path);
        c.spoil(*bank, file, at);
        qwtest::writeFile(path, file);

        messages.clear();
        bank = openBank(path);
        // Cleared again after the open, so that the message found below can come only from reading
        // the table.
        messages.clear();
        // Taken after the open but before the read, to compare with the lists once the question
        // has been dropped.
        FreeLists before = freeLists(*bank);
        QWelementTable back;
        offset = 0;
        ASSERT_TRUE(bank->readQuestionTable(2, back, offset)) << c.what;
        EXPECT_EQ(offset, -1) << c.what;
        EXPECT_EQ(back.count, 9) << c.what << ": an empty table of the default type";
        showTold();
        ASSERT_EQ(messages.ids(), std::vector<int>{190}) << c.what;
        EXPECT_EQ(messages.messages()[0].params[1], "2");
        EXPECT_EQ(host.deletions, (std::vector<std::pair<int, int>>{{12, 2}})) << c.what;
        EXPECT_EQ(bank->questionPosition(2), -1) << c.what;
        // Three questions were stored. Dropping question 2 leaves two, or one in the cut-off case,
        // where question 3 was deleted beforehand.
        EXPECT_EQ(bank->questionTotal(), std::string(c.what).find("cut off") != std::string::npos ? 1 : 2) << c.what;
        EXPECT_EQ(bank->header().quickTimeCount, c.quickTime ? 0 : 1) << c.what;
        // A damaged table gives no assurance about which blocks are really its own, and freeing
        // them could hand out space that another body uses. They stay out of the free lists, and
        // the verification below accepts that.
        EXPECT_EQ(freeLists(*bank).byPlace, before.byPlace) << c.what << ": its blocks are not freed";
        EXPECT_EQ(questionText(*bank, 1), "one") << c.what;
        bank->close();
        EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(BankBodies, AFigureTableThatSaysEightIsAccepted) {
    auto bank = newBank();
    ASSERT_TRUE(storeFigure(*bank, 1, "Leaf", "green"));
    QWelementTable table;
    int32_t offset = 0;
    ASSERT_TRUE(bank->readFigureTable(1, table, offset));
    table.itemType = 8;
    // The offset points at the first piece, so going back by the table's size gives the place of
    // its header. Only the header is rewritten; the entries and pieces stay.
    ASSERT_TRUE(bank->writeElementTableHeader(table, offset - table.byteSize()));
    offset = 0;
    ASSERT_TRUE(bank->readFigureTable(1, table, offset));
    EXPECT_GT(offset, 0);
    EXPECT_TRUE(messages.ids().empty());
    EXPECT_EQ(bank->currentFigures()[0].title.str(), "Leaf");
}

// The first seven blocks, bytes 0 to 895, precede every body. An unknown question has offset 0, as
// number 77 shows, so a caller that passes such an offset on unchecked would overwrite the header
// if the writers did not refuse it.
TEST_F(BankBodies, TablesNeverGoIntoTheHeader) {
    auto bank = newBank();
    QWelementTable table;
    bank->initElementTable(kTypeEssay, table);
    std::string before = qwtest::readFile(path);
    EXPECT_FALSE(bank->writeElementTable(table, 0));
    EXPECT_FALSE(bank->writeElementTableHeader(table, 128));
    EXPECT_EQ(bank->questionOffset(77), 0);
    EXPECT_EQ(qwtest::readFile(path).substr(0, 896), before.substr(0, 896));
}

// The limit is 16384 x 128 = 2097152 bytes for the table and pieces together. The first piece
// alone has that size, so the table pushes the body over it. Each of the refused calls must leave
// the file, the free lists and the old body as they were.
TEST_F(BankBodies, ABodyOfMoreThan16384BlocksIsRefusedBeforeAnythingIsWritten) {
    auto bank = newBank();
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "one"));
    std::string file = qwtest::readFile(path);
    FreeLists lists = freeLists(*bank);
    QWelementTable table;
    bank->initElementTable(kTypeEssay, table);
    std::vector<QWstoredPiece> pieces(3);
    pieces[0].bytes.assign(16384 * 128, 'x');
    EXPECT_FALSE(bank->storeBody(QWitemKind::Question, 1, table, pieces, QWnumberUse::Existing));
    EXPECT_EQ(bank->status(), kBankTooLarge);
    // One byte over the limit would need a 16385th block. A size of 0 is refused as well, since
    // there is no extent to describe.
    EXPECT_EQ(bank->allocateBlocks(QWitemKind::Question, 1, 16384 * 128 + 1), -1);
    EXPECT_EQ(bank->allocateBlocks(QWitemKind::Question, 1, 0), -1);
    EXPECT_FALSE(bank->writeQuestionIndex(896, 16384 * 128 + 1, 3, 1, QWnumberUse::Existing));
    EXPECT_EQ(qwtest::readFile(path), file);
    EXPECT_EQ(freeLists(*bank).byPlace, lists.byPlace);
    EXPECT_EQ(questionText(*bank, 1), "one");
    // The largest body that can be described still goes in.
    pieces[0].bytes.assign(16384 * 128 - table.byteSize(), 'y');
    // With the table's 50 bytes taken off, the piece has 2097102 bytes and the body fills exactly
    // 16384 blocks.
    EXPECT_TRUE(bank->storeBody(QWitemKind::Question, 1, table, pieces, QWnumberUse::Existing));
    EXPECT_EQ(questionRecord(*bank, 1).blockCount, 16384);
}

// An existing record can be updated without touching its body: a size of -1 or 0 leaves firstBlock
// and blockCount as they are and writes only the attributes. The index engine is deliberately left
// standing on another question, so a write that trusted the current position would change question
// 2.
TEST_F(BankBodies, AttributeOnlyWritesFindTheRecordByKey) {
    auto bank = newBank();
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "one"));
    ASSERT_TRUE(storeQuestion(*bank, 2, kTypeEssay, "two"));
    QWquestionIndex before = questionRecord(*bank, 1);
    ASSERT_NE(bank->questionOffset(1), 0);   // positions the engine on question 1
    (void)questionRecord(*bank, 2);          // and then elsewhere
    QWeditQuestionEntry(*bank, 1, [&](QWquestionEntry& e) { e.keyWord = 3; });
    QWeditQuestionEntry(*bank, 1, [&](QWquestionEntry& e) { e.figure = 2; });
    ASSERT_TRUE(bank->writeQuestionIndex(0, -1, 3, 1, QWnumberUse::Existing));
    QWquestionIndex after = questionRecord(*bank, 1);
    EXPECT_EQ(after.keyWord, 3);
    EXPECT_EQ(after.figure, 2);
    EXPECT_EQ(after.firstBlock, before.firstBlock);
    EXPECT_EQ(after.blockCount, before.blockCount);
    EXPECT_EQ(questionRecord(*bank, 2).keyWord, 0);
    EXPECT_TRUE(bank->writeQuestionIndex(0, 0, 3, 2, QWnumberUse::Existing));
    // Question 7 has no record, and an update under Existing must not create one.
    EXPECT_FALSE(bank->writeQuestionIndex(0, 0, 3, 7, QWnumberUse::Existing));
}

// The chapter keeps a count per question type beside its total. Changing the type takes one from
// the old type and adds one to the new, while the total stays at 1.
TEST_F(BankBodies, ATypeChangeMovesThePerTypeCount) {
    auto bank = newBank();
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "one"));
    QWeditQuestionEntry(*bank, 1, [&](QWquestionEntry& e) { e.type = kTypeShortAnswer; });
    ASSERT_TRUE(bank->writeQuestionIndex(0, -1, 3, 1, QWnumberUse::Existing));
    EXPECT_EQ(chapterRecord(*bank, 1).typeCounts[kTypeEssay], 0);
    EXPECT_EQ(chapterRecord(*bank, 1).typeCounts[kTypeShortAnswer], 1);
    EXPECT_EQ(chapterRecord(*bank, 1).questionCount, 1);
}

TEST_F(BankBodies, ANewQuestionCountsOnlyOnceItsRecordIsAdded) {
    auto bank = newBank();
    ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "one"));
    FreeLists lists = freeLists(*bank);
    bank->resetQuestionIndex(1);
    // The number is already in use, so the record cannot be added. Had the counts been raised
    // before that was known, the chapter would claim a question it does not have.
    EXPECT_FALSE(bank->writeQuestionIndex(1024, 100, 3, 1, QWnumberUse::New));  // number taken
    EXPECT_EQ(bank->questionTotal(), 1);
    EXPECT_EQ(chapterRecord(*bank, 1).questionCount, 1);
    // A whole new body on a taken number leaves the bank as it was.
    EXPECT_FALSE(storeQuestion(*bank, 1, kTypeEssay, "again"));
    EXPECT_EQ(bank->questionTotal(), 1);
    EXPECT_EQ(questionText(*bank, 1), "one");
    bank->close();
    EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
}

// Statistics and extra records are stored under the chapter id and question number, and deleting
// the question leaves them behind. They have to go when the number is used again, or the new
// question would inherit the figures of the old one.
TEST_F(BankBodies, ANewQuestionTakesNoStatisticsOfADeletedOne) {
    auto bank = newBank();
    ASSERT_TRUE(storeQuestion(*bank, 4, kTypeEssay, "old"));
    int id = bank->currentChapterId();
    uint8_t stats[16] = {0, 50};
    uint8_t extra[64] = {1};
    ASSERT_EQ(bank->addRecord(kKeyItemStats, id, 4, stats, 16), kIxOk);
    ASSERT_EQ(bank->addRecord(kKeyQuestionExtra, id, 4, extra, 64), kIxOk);
    ASSERT_EQ(bank->addRecord(kKeyQuestionExtra2, id, 4, extra, 64), kIxOk);
    ASSERT_EQ(bank->addRecord(kKeyItemStats, id, 5, stats, 16), kIxOk);
    ASSERT_TRUE(bank->deleteQuestion(4));
    // Deleting leaves them.
    EXPECT_EQ(bank->findRecord(kKeyItemStats, id, 4, nullptr, 0), kIxOtherRecord);
    ASSERT_TRUE(storeQuestion(*bank, 4, kTypeEssay, "new"));
    for (int key : {kKeyItemStats, kKeyQuestionExtra, kKeyQuestionExtra2}) {
        ixStatus r = bank->findRecord(key, id, 4, nullptr, 0);
        EXPECT_TRUE(!ixFound(r)) << key;
    }
    // Question 5's statistics remain, so the clearing is limited to the number being stored.
    // kIxOtherRecord is what this lookup without a buffer gives for a record that is present, as
    // it did for question 4 after its deletion.
    EXPECT_EQ(bank->findRecord(kKeyItemStats, id, 5, nullptr, 0), kIxOtherRecord);
}

// Follows a figure's title and attributes from the pending entry into its 34-byte record and back
// into the chapter's list. The title of 23 characters must return in full.
TEST_F(BankBodies, FiguresCarryTitleAndAttributes) {
    auto bank = newBank();
    bank->resetFigureIndex(2);
    QWeditNewFigureEntry(*bank, [&](QWfigureEntry& e) { e.strongLink = 1; });
    QWeditNewFigureEntry(*bank, [&](QWfigureEntry& e) { e.notPrintBefore = 1; });
    ASSERT_TRUE(storeFigure(*bank, 2, std::string(23, 't'), "picture"));
    ASSERT_EQ(bank->currentFigures().size(), 1u);
    EXPECT_EQ(bank->currentFigures()[0].title.str(), std::string(23, 't'));
    EXPECT_EQ(bank->currentFigures()[0].strongLink, 1);
    EXPECT_EQ(bank->figureTotal(), 1);
    EXPECT_EQ(chapterRecord(*bank, 1).figureCount, 1);
    uint8_t buf[34];
    int len = 0;
    // This lookup also makes the figure's record the current one, which the ixUpdateCurrent call
    // below relies on; another lookup in between would make it overwrite a different record.
    const ixStatus found = bank->findRecord(kKeyFigure, bank->currentChapterId(), 2, buf, 34, &len);
    EXPECT_TRUE(ixFound(found)) << ixCode(found);
    EXPECT_EQ(len, 34);
    // A third attribute above 1 reads as 0.
    buf[3] = 7;
    ASSERT_EQ(ixUpdateCurrent(&bank->indexFile(), kKeyFigure, buf, len), kIxOk);
    // The record was changed directly in the index, past the bank's own list, so the chapter has
    // to be read again before the change shows.
    bank->readChapter(kCurrentChapter);
    EXPECT_EQ(bank->currentFigures()[0].notPrintBefore, 0);
    // Attributes alone.
    QWeditFigureEntry(*bank, 2, [&](QWfigureEntry& e) { e.title.set("Renamed"); });
    ASSERT_TRUE(bank->writeFigureIndex(0, 0, 1, 2, QWnumberUse::Existing));
    bank->readChapter(kCurrentChapter);
    EXPECT_EQ(bank->currentFigures()[0].title.str(), "Renamed");
}

// Questions 1 and 3 refer to figure 3 and question 2 to figure 4. Deleting figure 3 must set the
// first two links to 0 and leave the third alone; a link left behind would point at a figure that
// no longer exists.
TEST_F(BankBodies, DeletingAFigureClearsTheLinksToIt) {
    auto bank = newBank();
    ASSERT_TRUE(storeFigure(*bank, 3, "c", "f"));
    ASSERT_TRUE(storeFigure(*bank, 4, "d", "f"));
    for (int n = 1; n <= 3; ++n) {
        bank->resetQuestionIndex(n);
        QWeditNewQuestionEntry(*bank, [&](QWquestionEntry& e) { e.figure = static_cast<uint8_t>(n == 2 ? 4 : 3); });
        ASSERT_TRUE(storeQuestion(*bank, n, kTypeEssay, "q"));
    }
    ASSERT_TRUE(bank->deleteFigure(3));
    EXPECT_FALSE(bank->deleteFigure(3));
    // Reads the chapter anew, so the links checked are the stored ones and not just the entries in
    // memory.
    bank->readChapter(kCurrentChapter);
    EXPECT_EQ(bank->questionEntry(1).figure, 0);
    EXPECT_EQ(bank->questionEntry(2).figure, 4);
    EXPECT_EQ(bank->questionEntry(3).figure, 0);
    EXPECT_EQ(bank->figureTotal(), 1);
    bank->close();
    EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{});
}

// Copies a question and a figure as whole blocks, without taking them apart into pieces. Both
// banks are open at once, and each has its second chapter current, since readChapter counts from
// 0.
TEST_F(BankBodies, BodiesCopyBetweenTwoOpenBanks) {
    auto source = newBank({{1, ""}, {2, ""}});
    source->readChapter(1);
    ASSERT_TRUE(storeQuestion(*source, 6, kTypeTrueFalse, std::string(300, 'q')));
    ASSERT_TRUE(storeFigure(*source, 2, "Map", "figure body"));

    qwtest::TempDir other;
    QWqBank target(&host);
    target.setDefaults();
    std::string p = other.file("target");
    ASSERT_TRUE(target.create(p));
    ASSERT_TRUE(target.open(p, QWbankOpen::Quiet));
    ASSERT_TRUE(target.loadChapterList());
    ASSERT_GE(target.addChapter(3, "", "Copy"), 0);
    ASSERT_GE(target.addChapter(4, "", "Copy"), 0);
    target.readChapter(1);

    vlMemRef data = nullptr;
    QWquestionIndex q;
    ASSERT_TRUE(source->readQuestionData(6, data, q));
    // The data is the full extent, including the zero bytes that fill the last block, so its size
    // is a multiple of 128 and can exceed the table and pieces together.
    EXPECT_EQ(vlGetMemoryByteSize(data), q.blockCount * 128);
    ASSERT_TRUE(target.addQuestionData(6, data, q));
    QWfigureIndex f;
    ASSERT_TRUE(source->readFigureData(2, data, f));
    ASSERT_TRUE(target.addFigureData(2, data, f));
    vlDisposeMemory(data);
    EXPECT_FALSE(source->readQuestionData(7, data, q));

    EXPECT_EQ(target.questionTotal(), 1);
    EXPECT_EQ(target.figureTotal(), 1);
    EXPECT_EQ(target.chapters()[1].record.typeCounts[kTypeTrueFalse], 1);
    ASSERT_TRUE(target.adjustChapterCounts(0, 0));
    // The target's chapter is read again before its question and figure are looked at, so what is
    // compared is what the copy stored.
    target.readChapter(kCurrentChapter);
    EXPECT_EQ(questionText(target, 6), std::string(300, 'q'));
    ASSERT_EQ(target.currentFigures().size(), 1u);
    EXPECT_EQ(target.currentFigures()[0].title.str(), "Map");
    target.close();
    EXPECT_EQ(QWverifyBank(other.file("target.1")), std::vector<std::string>{});
}

// The sign of a stored length says "compressed" only for kinds that are ever
// compressed: plain text and kinds kept as they are stay raw however stored,
// and the check of a bank, of a copied body and the reader agree on it.
TEST_F(BankBodies, OnlyRichTextAndPicturesAreCompressedWhateverTheSign) {
    struct Case {
        uint8_t kind;
        bool sound;
    } cases[] = {{kPiecePlainText, true}, {kPieceQuickTime, true}, {kPieceRichText, false}, {kPieceMetafile, false}};
    auto bank = newBank();
    std::vector<std::string> damaged;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        ++number;
        QWelementTable table;
        bank->initElementTable(kTypeEssay, table);
        table.entries[0].pieceKind = c.kind;
        std::vector<QWstoredPiece> pieces(static_cast<size_t>(table.entryCount()));
        // The flag makes the stored length positive for every kind, so only the kind can tell the
        // readers whether these bytes are to be expanded.
        pieces[0] = {"stored as it is", true};  // a positive length, but not compressed bytes
        bank->resetQuestionIndex(number);
        QWeditNewQuestionEntry(*bank, [&](QWquestionEntry& e) { e.type = kTypeEssay; });
        ASSERT_TRUE(bank->storeBody(QWitemKind::Question, number, table, pieces, QWnumberUse::New));
        // Questions 1 and 2 hold plain text and QuickTime and are sound; 3 and 4 hold rich text
        // and a metafile and cannot be expanded. The list is built in question order because the
        // final comparison with QWverifyBank's result depends on order.
        if (!c.sound) damaged.push_back("question " + std::to_string(number) + " of chapter id 1: piece 0 does not expand");

        QWstoredBody body;
        EXPECT_EQ(bank->readQuestionBody(number, body, false), c.sound);
        if (c.sound) {
            ASSERT_EQ(body.pieces.size(), static_cast<size_t>(table.entryCount()));
            // The piece was handed over as compressed but comes back as raw: the reader goes by
            // the kind, not by the sign.
            EXPECT_FALSE(body.pieces[0].compressed);
            EXPECT_EQ(body.pieces[0].bytes(), "stored as it is");
        }
        vlMemRef data = nullptr;
        QWquestionIndex record;
        // Reading the raw blocks succeeds even for the unsound kinds, because the pieces are not
        // expanded on the way. The fault shows only in the separate check of the copied body.
        ASSERT_TRUE(bank->readQuestionData(number, data, record));
        EXPECT_EQ(QWbodyIsSound(bank->codec(), data, record.elementCount, bank->currentChapterId(), kTypeEssay),
                  c.sound);
        vlDisposeMemory(data);
    }
    bank->close();
    EXPECT_EQ(QWverifyBank(path), damaged);
}
