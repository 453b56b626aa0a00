// What the question tests share: questions filled with text, and header
// blocks kept in a file of their own.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "bank/QWblockFile.h"
#include "content/QWheaderBlocks.h"
#include "content/QWquestion.h"
#include "tests/content/QWcontentFixture.h"

// Header blocks in a file: the blocks start at 6590 and grow at the end.
class FileHeaderBlocks : public QWheaderBlocks {
public:
    struct Entry {
        int count = 0;
        int32_t offset = 0;
        int32_t size = 0;
    };
    static constexpr int32_t kFirstBlock = 6590;

    explicit FileHeaderBlocks(const std::string& path);
    ~FileHeaderBlocks() override;

    QWblockFile* blockFile() override { return &file; }
    bool readBlockTable(int block, QWelementTable& table, int32_t& offset) override;
    int32_t allocateBlock(int block, int32_t size) override;
    bool recordBlock(int block, int elementCount, int32_t offset, int32_t size) override;

    QWblockFile file;
    std::array<Entry, 19> entries{};
    int saves = 0;
    bool failRecord = false;
};

class QuestionTest : public ContentTest {
protected:
    // Item 0 of element e gets the text (appended to what it holds).
    static void setText(QWquestion& q, int element, const std::string& text, int item = 0);
    static std::string textAt(const QWquestion& q, int element, int item = 0);
    static std::vector<int> kinds(const QWquestion& q);
    // A new question of the type, loaded as number n.
    void newQuestion(QWquestion& q, int number, int type);
    // A multiple-choice question with the stem and choices filled and the
    // answer text.
    void fillChoices(QWquestion& q, const std::vector<std::string>& choices, const std::string& answer);
};
