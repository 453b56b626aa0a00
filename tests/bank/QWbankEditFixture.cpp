/*
 * Records what a bank asks of its host during bank-wide edits, and prepares, alters and reads
 * banks for the tests of those edits. The progress objects EditHost hands out write into the
 * host's own vectors, so a test can read the steps after the window is gone. The helpers that open
 * a bank point host.bank at the newest one. The index helpers work on the records directly, and
 * those that change a question's attribute reread the chapter so that the loaded entries agree
 * with the index.
 */
#include "tests/bank/QWbankEditFixture.h"

#include <cstring>

#include "bank/QWbankLabels.h"

namespace banktest {

namespace {

// Keeps a bare pointer, so the host must outlive the window. The count is back at its old value
// only when the bank has destroyed the window, which is how a leaked one shows.
class RecordingProgress : public QWbankProgress {
public:
    explicit RecordingProgress(EditHost* host) : host_(host) { ++host_->openWindows; }
    ~RecordingProgress() override { --host_->openWindows; }
    void setProgress(int16_t done, int16_t total) override { host_->steps.emplace_back(done, total); }
    // With stopAfter 2 this turns true once two steps are recorded; with 0 it is true before the
    // first. Steps add up across windows until reset(), so a second window starts with the first
    // one's steps counted.
    bool stopped() const override {
        return host_->stopAfter >= 0 && static_cast<int>(host_->steps.size()) >= host_->stopAfter;
    }

private:
    EditHost* host_;
};

}  // namespace

std::unique_ptr<QWbankProgress> EditHost::openProgress(std::string_view title, const char* buttonText) {
    progressTitles.emplace_back(title);
    progressButtons.emplace_back(buttonText != nullptr ? buttonText : "");
    return std::make_unique<RecordingProgress>(this);
}

// The proposed path is recorded before it can be overwritten; a cancelled chooser leaves it as it
// was.
bool EditHost::chooseSaveFile(std::string& path) {
    chooserStarts.push_back(path);
    if (chosenPath.empty()) return false;
    path = chosenPath;
    return true;
}

// A prefix set by a test marks text that was formatted through the host.
std::string EditHost::formatThousandths(int32_t value, int digits) {
    return thousandthsPrefix + QWformatThousandths(value, digits);
}

// Leaves openWindows alone, since a window still open will lower it later, and keeps chosenPath
// and thousandthsPrefix as settings of the test.
void EditHost::reset() {
    progressTitles.clear();
    progressButtons.clear();
    steps.clear();
    stopAfter = -1;
    waits.clear();
    chooserStarts.clear();
}

// host.bank is set before the open so that a call back during it finds the bank. The pointer is
// not owned and dangles once the returned bank is destroyed.
std::unique_ptr<QWqBank> EditTest::openWithHost(const std::string& dataPath) {
    auto bank = std::make_unique<QWqBank>(&host);
    host.bank = bank.get();
    EXPECT_TRUE(bank->open(dataPath, QWbankOpen::Quiet)) << bank->status();
    EXPECT_TRUE(bank->loadChapterList());
    return bank;
}

// Hides the base fixture's newBank, as host hides the base's host: createBank still uses the plain
// fake host, and only the bank opened here reports to the recording one.
std::unique_ptr<QWqBank> EditTest::newBank(std::initializer_list<std::pair<int, const char*>> chapters) {
    createBank();
    auto bank = openWithHost(path);
    for (auto [n, suffix] : chapters) EXPECT_GE(bank->addChapter(n, suffix, "Chapter"), 0) << bank->status();
    bank->readChapter(0);
    return bank;
}

// The path is copied first because reset() destroys the bank that supplies it, and the old bank
// must be gone before its files are opened again.
std::unique_ptr<QWqBank> EditTest::reopen(std::unique_ptr<QWqBank> bank) {
    std::string p = bank->dataPath();
    bank.reset();
    return openWithHost(p);
}

// A failed ASSERT leaves only this helper, so the calling test goes on with fewer questions.
void fillQuestions(QWqBank& bank, int count, const std::function<uint8_t(int)>& keyWord) {
    for (int n = 1; n <= count; ++n) {
        bank.resetQuestionIndex(n);
        QWquestionEntry e = bank.questionEntry(n);
        e.type = kTypeEssay;
        if (keyWord) e.keyWord = keyWord(n);
        bank.setQuestionAttributes(n, e);
        QWelementTable table;
        bank.initElementTable(kTypeEssay, table);
        table.entries[0].pieceKind = kPiecePlainText;
        std::vector<QWstoredPiece> pieces(static_cast<size_t>(table.entryCount()));
        pieces[0].bytes = "Q" + std::to_string(n);
        ASSERT_TRUE(bank.storeBody(QWitemKind::Question, n, table, pieces, QWnumberUse::New))
            << n << ": " << bank.status();
    }
}

namespace {
// Writes the index record behind the bank's back; without the reread the loaded entry would keep
// the old value.
void setAttribute(QWqBank& bank, int number, uint8_t QWquestionIndex::*field, uint8_t value) {
    QWquestionIndex r = questionRecord(bank, number);
    r.*field = value;
    putQuestionRecord(bank, number, r);
    bank.readChapter(kCurrentChapter);
}
}  // namespace

void setKeyWord(QWqBank& bank, int number, uint8_t keyWord) {
    setAttribute(bank, number, &QWquestionIndex::keyWord, keyWord);
}

void setDifficulty(QWqBank& bank, int number, uint8_t difficulty) {
    setAttribute(bank, number, &QWquestionIndex::difficulty, difficulty);
}

std::vector<std::pair<int, std::string>> storedNames(QWqBank& bank, int key) {
    std::vector<std::pair<int, std::string>> names;
    ixFile& ix = bank.indexFile();
    char buffer[256];
    // Any status but kIxOk ends the walk. The key is copied out of raw bytes, and dataLength
    // belongs to the record just read, so both are taken before the next call.
    for (ixStatus r = ixFirst(&ix, key, buffer, sizeof buffer); r == kIxOk; r = ixNext(&ix, key, buffer, sizeof buffer)) {
        int16_t k;
        std::memcpy(&k, ix.key, sizeof k);
        names.emplace_back(k, std::string(buffer, static_cast<size_t>(ix.dataLength)));
    }
    return names;
}

// ixNewRecordNumber must come first: it leaves in the index file the number that ixAdd is then
// given.
void addName(QWqBank& bank, int key, int16_t number, const std::string& name) {
    ixFile& ix = bank.indexFile();
    ASSERT_EQ(ixNewRecordNumber(&ix), kIxOk);
    ASSERT_EQ(ixAdd(&ix, key, &number, ix.recordNumber, name.data(), static_cast<int32_t>(name.size())), kIxOk);
}

int countRecords(QWqBank& bank, int key) {
    ixFile& ix = bank.indexFile();
    int n = 0;
    for (ixStatus r = ixFirst(&ix, key, nullptr, 0); r == kIxOk; r = ixNext(&ix, key, nullptr, 0)) ++n;
    return n;
}

std::vector<std::pair<int, std::string>> itemRecords(QWqBank& bank, int key, int chapterId) {
    std::vector<std::pair<int, std::string>> records;
    ixFile& ix = bank.indexFile();
    std::vector<char> buffer(4096);
    int32_t start = QWitemKey(chapterId, 0);
    // No record need have number 0: any status short of failure enters the loop, and the chapter
    // check decides. For chapter 3 the walk starts at (3, 0) and stops at the first key of another
    // chapter.
    for (ixStatus r = ixFind(&ix, key, &start, 0, buffer.data(), static_cast<int32_t>(buffer.size())); !ixFailed(r);
         r = ixNext(&ix, key, buffer.data(), static_cast<int32_t>(buffer.size()))) {
        int32_t k;
        std::memcpy(&k, ix.key, sizeof k);
        if (QWkeyHigh(k) != chapterId) break;
        records.emplace_back(QWkeyLow(k), std::string(buffer.data(), static_cast<size_t>(ix.dataLength)));
    }
    return records;
}

void addItemRecord(QWqBank& bank, int key, int chapterId, int number, const std::string& data) {
    ASSERT_EQ(bank.addRecord(key, chapterId, number, data.data(), static_cast<int>(data.size())), kIxOk);
}

}  // namespace banktest
