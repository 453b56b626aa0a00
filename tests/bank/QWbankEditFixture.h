// What the tests of the bank-wide edits share: an application that records
// progress windows, wait cursors and file choosers, and readers of the
// index that bypass the store.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/bank/QWbankFixture.h"

namespace banktest {

class EditHost : public FakeHost {
public:
    std::unique_ptr<QWbankProgress> openProgress(std::string_view title, const char* buttonText) override;
    void showWaitCursor(bool on) override { waits.push_back(on); }
    bool chooseSaveFile(std::string& path) override;
    std::string formatThousandths(int32_t value, int digits) override;
    void reset();

    std::vector<std::string> progressTitles;
    std::vector<std::string> progressButtons;  // "" for none
    std::vector<std::pair<int, int>> steps;    // as the bar received them
    int stopAfter = -1;                        // steps before Stop is pressed; -1 never
    int openWindows = 0;
    std::vector<bool> waits;
    std::string chosenPath;  // empty: the chooser is cancelled
    std::vector<std::string> chooserStarts;
    std::string thousandthsPrefix;
};

class EditTest : public BankTest {
protected:
    // A new bank opened with the recording host, with chapters (number, suffix).
    std::unique_ptr<QWqBank> newBank(std::initializer_list<std::pair<int, const char*>> chapters = {{1, ""}});
    std::unique_ptr<QWqBank> openWithHost(const std::string& dataPath);
    // Closes and opens the bank again, the first chapter current.
    std::unique_ptr<QWqBank> reopen(std::unique_ptr<QWqBank> bank);

    EditHost host;
};

// Questions 1-count of the current chapter (essays), key word from the function.
void fillQuestions(QWqBank& bank, int count, const std::function<uint8_t(int)>& keyWord = nullptr);
void setKeyWord(QWqBank& bank, int number, uint8_t keyWord);
void setDifficulty(QWqBank& bank, int number, uint8_t difficulty);

// The records of key 5 or 6 in key order: key and text.
std::vector<std::pair<int, std::string>> storedNames(QWqBank& bank, int key);
void addName(QWqBank& bank, int key, int16_t number, const std::string& name);
int countRecords(QWqBank& bank, int key);
// The records of a question-keyed key (2, 3, 9, 10) of a chapter: number and data.
std::vector<std::pair<int, std::string>> itemRecords(QWqBank& bank, int key, int chapterId);
void addItemRecord(QWqBank& bank, int key, int chapterId, int number, const std::string& data);

}  // namespace banktest
