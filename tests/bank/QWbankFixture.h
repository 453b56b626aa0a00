// What the bank store's tests share: a fake application, a fresh folder with
// a new bank in it, and readers of the index that bypass the store.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bank/QWbankMessages.h"
#include "bank/QWqBank.h"
#include "system/QWsysFile.h"
#include "tests/support/QWstatusPrinters.h"
#include "tests/support/QWtestSupport.h"

namespace banktest {

// The application as the bank sees it; deletes as the program's routine does.
class FakeHost : public QWbankHost {
public:
    bool quickStartRunning() const override { return quickStart; }
    void applyBarSettings(int flag) override { barCalls.push_back(flag); }
    void deleteQuestionOrFigure(int kind, int number, int move) override;
    std::string formatThousandths(int32_t value, int digits) override;
    std::unique_ptr<QWbankProgress> openProgress(std::string_view, const char*) override { return nullptr; }
    // Asked as the program asks: the tests answer the messages.
    bool confirmReplace(const std::string& path) override { return QWaskReplaceFile(path); }
    bool confirmConversion() override { return QWaskConvertBank(); }
    // Kept, not shown: a test shows it as the program does (QWshowBankMessages)
    // and so sees that the store itself showed nothing.
    void tell(const QWbankMessage& message) override { told.push_back(message); }

    bool quickStart = false;
    QWqBank* bank = nullptr;
    std::vector<int> barCalls;
    std::vector<std::pair<int, int>> deletions;  // kind, number
    std::vector<QWbankMessage> told;
};

class BankTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void TearDown() override { qwsys::fileFaults::reset(); }

    // A new bank (closed) at dir/bank.1; returns its data path.
    std::string createBank(const char* title = "Biology");
    // The application's open: openAndCheck, and a refusal shown as the
    // program shows it.
    static bool openAndReport(QWqBank& bank, const std::string& path);
    // Opens the bank at the data path with the fake host.
    std::unique_ptr<QWqBank> openBank(const std::string& path, QWbankOpen how = QWbankOpen::Quiet);
    // Creates and opens, with the given chapters (number, suffix).
    std::unique_ptr<QWqBank> newBank(std::initializer_list<std::pair<int, const char*>> chapters = {{1, ""}});

    // Shows what the store told its host as the program does, after
    // checking that the store showed nothing itself since messages were
    // last cleared.
    void showTold() {
        EXPECT_TRUE(messages.ids().empty()) << "the store showed a message itself";
        QWshowBankMessages(std::exchange(host.told, {}));
    }

    qwtest::TempDir dir;
    qwtest::MessageRecorder messages;
    FakeHost host;
    std::string path;
};

// A body of plain-text pieces (raw) for a new item of the type; the stem
// carries the text.
bool storeQuestion(QWqBank& bank, int number, int type, const std::string& text, QWnumberUse use = QWnumberUse::New);
bool storeFigure(QWqBank& bank, int number, const std::string& title, const std::string& text,
                 QWnumberUse use = QWnumberUse::New);

// The free lists as the index holds them.
struct FreeLists {
    std::vector<QWfreeExtent> bySize;
    std::vector<QWfreeExtent> byPlace;
};
FreeLists freeLists(QWqBank& bank);
// Adds one free extent to both lists, as a file that has it would.
void addFree(QWqBank& bank, int32_t first, int16_t count, bool bySize = true, bool byPlace = true);
// Makes the data file the given number of blocks long.
void growFile(QWqBank& bank, int64_t blocks);

// The stem text of question n of the current chapter (empty when none).
std::string questionText(QWqBank& bank, int number);

// Raw access to records.
QWquestionIndex questionRecord(QWqBank& bank, int number);
void putQuestionRecord(QWqBank& bank, int number, const QWquestionIndex& record);
QWchapterRecord chapterRecord(QWqBank& bank, int number, const char* suffix = "");
void putChapterRecord(QWqBank& bank, int number, const char* suffix, const QWchapterRecord& record, int length = -1);

// Index header: the type byte of key k stands at 192 + k.
constexpr int kIndexKeyTypesAt = 192;
// Overwrites one byte of a file.
void patchByte(const std::string& path, int offset, uint8_t value);
// A key number and a type the bank does not give it.
struct Retyped {
    int key;
    uint8_t type;
};

}  // namespace banktest
