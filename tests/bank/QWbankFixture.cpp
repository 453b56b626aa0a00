/*
 * Builds small banks for the store's tests and gives them raw access to the index and data files.
 * The usual path is createBank, which leaves a closed bank and sets path, then openBank, which
 * ties the bank to the fake host, then the store helpers, which fill the current chapter. The
 * record helpers find a record by key and decode or overwrite it in place, so a change made
 * through them stays unknown to the entries the bank has loaded until the chapter is read again.
 */
#include "tests/bank/QWbankFixture.h"

#include <cstring>

#include "bank/QWbankBlocks.h"
#include "bank/QWbigEndian.h"
#include "richtext/core/vlMemory.h"
#include "tests/support/QWbankEdits.h"

namespace banktest {

// Rewrites the whole file from the copy just read, so call it while no bank has the file open. An
// offset at or past the end fails the test and writes nothing.
void patchByte(const std::string& path, int offset, uint8_t value) {
    std::string s = qwtest::readFile(path);
    ASSERT_LT(offset, static_cast<int>(s.size()));
    s[static_cast<size_t>(offset)] = static_cast<char>(value);
    qwtest::writeFile(path, s);
}

// The request is recorded even when no bank is attached or the deletion fails. After a successful
// one the chapter is reread so that the loaded entries match the index.
void FakeHost::deleteQuestionOrFigure(int kind, int number, int move) {
    deletions.push_back({kind, number});
    (void)move;
    if (bank == nullptr) return;
    bool deleted = kind == kTypeFigure ? bank->deleteFigure(number) : bank->deleteQuestion(number);
    if (deleted) bank->readChapter(kCurrentChapter);
}

// Shows the arguments as they came: 1500 with 3 digits gives "1500/3".
std::string FakeHost::formatThousandths(int32_t value, int digits) {
    return std::to_string(value) + "/" + std::to_string(digits);
}

// Runs once for a whole suite, so the memory is up before the first test's bank and goes down
// after the last.
void BankTest::SetUpTestSuite() { vlMemoryStartup(&vlMainMemGlobals, 0); }
void BankTest::TearDownTestSuite() { vlMemoryShutdown(&vlMainMemGlobals); }

// The title is set before create() so that the new file is written with it. create() takes the
// name by reference and turns "bank" into the data path, which is why p is stored only afterwards.
std::string BankTest::createBank(const char* title) {
    QWqBank bank(&host);
    bank.setDefaults();
    QWeditHeader(bank, [&](QWbankHeader& h) { h.bankTitle.set(title); });
    std::string p = dir.file("bank");
    EXPECT_TRUE(bank.create(p)) << bank.status();
    path = p;
    return p;
}

// The report is made from the bank that refused, while it still holds the status of the failure.
bool BankTest::openAndReport(QWqBank& bank, const std::string& p) {
    if (bank.openAndCheck(p, QWbankOpen::Quiet)) return true;
    QWreportOpenFailure(bank);
    return false;
}

// Each call redirects host.bank to the newest bank, even if an earlier one is still open. A failed
// open is reported, but the bank is returned all the same.
std::unique_ptr<QWqBank> BankTest::openBank(const std::string& p, QWbankOpen how) {
    auto bank = std::make_unique<QWqBank>(&host);
    host.bank = bank.get();
    EXPECT_TRUE(bank->open(p, how)) << bank->status();
    EXPECT_TRUE(bank->loadChapterList());
    return bank;
}

// The 0 given to readChapter is a place in the chapter list, not a chapter number.
std::unique_ptr<QWqBank> BankTest::newBank(std::initializer_list<std::pair<int, const char*>> chapters) {
    createBank();
    auto bank = openBank(path);
    for (auto [n, suffix] : chapters) EXPECT_GE(bank->addChapter(n, suffix, "Chapter"), 0) << bank->status();
    bank->readChapter(0);
    return bank;
}

namespace {
// The table for the type decides how many pieces there must be; all but the first stay empty.
// Failure is returned, not asserted, so that a test can also expect a refusal.
bool store(QWqBank& bank, QWitemKind kind, int number, int type, const std::string& text, QWnumberUse use) {
    QWelementTable table;
    bank.initElementTable(type, table);
    table.entries[0].pieceKind = kPiecePlainText;
    std::vector<QWstoredPiece> pieces(static_cast<size_t>(table.entryCount()));
    pieces[0].bytes = text;
    return bank.storeBody(kind, number, table, pieces, use);
}
}  // namespace

// The entry is reset only if it is not already the new one for this number, so attributes a test
// has set on it beforehand survive. The type goes into the entry before the body is stored, and
// the same type shapes the body.
bool storeQuestion(QWqBank& bank, int number, int type, const std::string& text, QWnumberUse use) {
    if (use == QWnumberUse::New && bank.newQuestionEntry().number != number) bank.resetQuestionIndex(number);
    QWeditQuestionEntry(bank, number, [&](QWquestionEntry& e) { e.type = static_cast<uint8_t>(type); });
    return store(bank, QWitemKind::Question, number, type, text, use);
}

bool storeFigure(QWqBank& bank, int number, const std::string& title, const std::string& text, QWnumberUse use) {
    if (use == QWnumberUse::New && bank.newFigureEntry().number != number) bank.resetFigureIndex(number);
    QWeditFigureEntry(bank, number, [&](QWfigureEntry& e) { e.title.set(title); });
    return store(bank, QWitemKind::Figure, number, kTypeFigure, text, use);
}

// The two lists keep an extent differently: by size, the key alone holds both first block and
// count; by place, the key is the first block and the count is two big-endian bytes of data.
FreeLists freeLists(QWqBank& bank) {
    FreeLists lists;
    ixFile& ix = bank.indexFile();
    for (ixStatus r = ixFirst(&ix, kKeyFreeBySize, nullptr, 0); r == kIxOk; r = ixNext(&ix, kKeyFreeBySize, nullptr, 0))
        lists.bySize.push_back(QWdecodeFreeBySizeKey(ix.key));
    uint8_t data[2];
    for (ixStatus r = ixFirst(&ix, kKeyFreeByPlace, data, 2); r == kIxOk; r = ixNext(&ix, kKeyFreeByPlace, data, 2)) {
        int32_t first;
        std::memcpy(&first, ix.key, 4);
        lists.byPlace.push_back({first, qwbe::get16(data)});
    }
    return lists;
}

// Clearing one flag makes the two lists disagree, as in a damaged bank. Each record needs its own
// new number, taken just before it is added.
void addFree(QWqBank& bank, int32_t first, int16_t count, bool bySize, bool byPlace) {
    ixFile& ix = bank.indexFile();
    if (byPlace) {
        uint8_t data[2];
        qwbe::put16(data, count);
        ASSERT_EQ(ixNewRecordNumber(&ix), kIxOk);
        ASSERT_EQ(ixAdd(&ix, kKeyFreeByPlace, &first, ix.recordNumber, data, 2), kIxOk);
    }
    if (bySize) {
        uint8_t key[6];
        QWencodeFreeBySizeKey({first, count}, key);
        ASSERT_EQ(ixNewRecordNumber(&ix), kIxOk);
        ASSERT_EQ(ixAdd(&ix, kKeyFreeBySize, key, ix.recordNumber, nullptr, 0), kIxOk);
    }
}

// Appends zero blocks: from 10 to 12 it writes blocks 10 and 11. A file already long enough is
// left alone, never cut.
void growFile(QWqBank& bank, int64_t blocks) {
    std::vector<uint8_t> zeros(kBlockSize, 0);
    int64_t have = bank.fileBlocks();
    for (int64_t b = have; b < blocks; ++b)
        ASSERT_EQ(bank.dataFile().write(static_cast<int32_t>(b * kBlockSize), kBlockSize, zeros.data()), kBlockOk);
}

// A negative offset means there is no body. The stored length may be negative, so its magnitude is
// the byte count; the stem is the first entry and starts at the offset itself.
std::string questionText(QWqBank& bank, int number) {
    QWelementTable table;
    int32_t offset = 0;
    EXPECT_TRUE(bank.readQuestionTable(number, table, offset));
    if (offset < 0) return {};
    std::string text(static_cast<size_t>(std::llabs(table.entries[0].length)), '\0');
    if (!text.empty()) {
        EXPECT_EQ(bank.dataFile().read(offset, static_cast<int32_t>(text.size()), text.data()), kBlockOk);
    }
    return text;
}

// The buffer starts as zeros, so a missing record is reported and then decoded from zeros, not
// from garbage.
QWquestionIndex questionRecord(QWqBank& bank, int number) {
    uint8_t buf[QWquestionIndex::kSize] = {};
    ixStatus r = bank.findRecord(kKeyQuestion, bank.currentChapterId(), number, buf, sizeof buf);
    EXPECT_TRUE(ixFound(r)) << "question " << number;
    return QWquestionIndex::decode(buf);
}

// The find also places the index on the record, and ixUpdateCurrent overwrites whatever is
// current, so no other index call may come between them. A missing record is added.
void putQuestionRecord(QWqBank& bank, int number, const QWquestionIndex& record) {
    uint8_t buf[QWquestionIndex::kSize];
    record.encode(buf);
    ixStatus r = bank.findRecord(kKeyQuestion, bank.currentChapterId(), number, nullptr, 0);
    if (ixFound(r))
        ASSERT_EQ(ixUpdateCurrent(&bank.indexFile(), kKeyQuestion, buf, sizeof buf), kIxOk);
    else
        ASSERT_EQ(bank.addRecord(kKeyQuestion, bank.currentChapterId(), number, buf, sizeof buf), kIxOk);
}

// The record's length varies, so decode needs dataLength as this find left it.
QWchapterRecord chapterRecord(QWqBank& bank, int number, const char* suffix) {
    std::string key = QWchapterKey(number, suffix);
    uint8_t buf[QWchapterRecord::kSize] = {};
    ixFile& ix = bank.indexFile();
    ixStatus r = ixFind(&ix, kKeyChapter, key.c_str(), 0, buf, sizeof buf);
    EXPECT_TRUE(ixFound(r)) << "chapter " << number;
    return QWchapterRecord::decode(buf, ix.dataLength);
}

// A length of 0 or more stores just that many bytes, which lets a test write a shortened record; a
// negative one takes the record's own length. Unlike putQuestionRecord, a chapter not found fails
// the test and is not added.
void putChapterRecord(QWqBank& bank, int number, const char* suffix, const QWchapterRecord& record, int length) {
    std::string key = QWchapterKey(number, suffix);
    uint8_t buf[QWchapterRecord::kSize];
    record.encode(buf);
    ixFile& ix = bank.indexFile();
    ixStatus r = ixFind(&ix, kKeyChapter, key.c_str(), 0, nullptr, 0);
    ASSERT_TRUE(ixFound(r));
    ASSERT_EQ(ixUpdateCurrent(&ix, kKeyChapter, buf, length < 0 ? record.storedLength() : length), kIxOk);
}

}  // namespace banktest
