/*
 * Keeps header blocks in a scratch file and fills questions with text for the question tests.
 * Block bytes go to the file, while counts, offsets and sizes stay in memory in entries and vanish
 * with the object. A block has a place once recordBlock has stored the offset that allocateBlock
 * gave; from then on readBlockTable can find it. The QuestionTest helpers write through setText,
 * which also marks the item changed, and read back through textAt and kinds.
 */
#include "tests/content/QWquestionFixture.h"

#include "bank/QWqBank.h"
#include "richtext/core/vlDoc.h"
#include "richtext/display/vlTextInsert.h"

FileHeaderBlocks::FileHeaderBlocks(const std::string& path) {
    QWblockFile::remove(path);
    EXPECT_EQ(file.create(path, "TEST", "QWRT"), kBlockOk);
    std::string zero(kFirstBlock, '\0');
    EXPECT_EQ(file.write(0, kFirstBlock, zero.data()), kBlockOk);
}

FileHeaderBlocks::~FileHeaderBlocks() {
    (void)file.close();
}

bool FileHeaderBlocks::readBlockTable(int block, QWelementTable& table, int32_t& offset) {
    const Entry& e = entries.at(static_cast<size_t>(block));
    // A block never recorded is not an error: the caller gets a fresh test header table and offset
    // -1, which says that nothing is on file yet.
    if (e.offset <= 0) {
        QWinitElementTable(table, kTypeTestHeader, 0, QWtableDefaults{});
        offset = -1;
        return true;
    }
    uint8_t raw[kElementTableHeaderSize + kElementEntrySize * kMaxElementEntries] = {};
    int32_t bytes = QWelementTableSize(static_cast<uint8_t>(e.count));
    if (file.read(e.offset, bytes, raw) != kBlockOk) return false;
    table = QWdecodeElementTable(raw, QWtableOrder::kLittleEndian);
    offset = e.offset + table.byteSize();
    return true;
}

// A block at 6590 with size 200 keeps its place for a request of 150, but a request of 300 goes
// behind the furthest recorded block. Nothing is reserved here, so two calls without recordBlock
// between them can return the same offset.
int32_t FileHeaderBlocks::allocateBlock(int block, int32_t size) {
    if (block >= 0 && block < 19 && entries[static_cast<size_t>(block)].offset > 0 &&
        entries[static_cast<size_t>(block)].size >= size)
        return entries[static_cast<size_t>(block)].offset;
    int32_t end = kFirstBlock;
    for (const Entry& e : entries)
        if (e.offset > 0) end = std::max(end, e.offset + e.size);
    return end;
}

bool FileHeaderBlocks::recordBlock(int block, int elementCount, int32_t offset, int32_t size) {
    // A forced failure leaves both the entry and the saves count as they were.
    if (failRecord) return false;
    entries.at(static_cast<size_t>(block)) = {elementCount, offset, size};
    ++saves;
    return true;
}

void QuestionTest::setText(QWquestion& q, int element, const std::string& text, int item) {
    QWqElement* e = q.getElement(element);
    ASSERT_NE(e, nullptr) << "element " << element;
    QWqItem* it = e->getItem(item);
    ASSERT_NE(it, nullptr);
    ASSERT_NE(it->document(), nullptr);
    vlUsing<vlDoc> doc(it->document());
    vlInsertData(doc.get(), reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()),
                 doc->textSize);
    q.markItemChanged(element, item);
}

std::string QuestionTest::textAt(const QWquestion& q, int element, int item) {
    QWqElement* e = q.getElement(element);
    if (e == nullptr || e->getItem(item) == nullptr || e->getItem(item)->document() == nullptr) return "<none>";
    return textOf(e->getItem(item)->document());
}

std::vector<int> QuestionTest::kinds(const QWquestion& q) {
    std::vector<int> k;
    for (int p = 0; p < q.elementCount(); ++p) k.push_back(q.getElement(p)->kind());
    return k;
}

void QuestionTest::newQuestion(QWquestion& q, int number, int type) {
    bank->setDefaultQuestionType(type);
    ASSERT_TRUE(q.loadQuestion(number));
    ASSERT_TRUE(q.isNew());
    ASSERT_EQ(q.type(), type);
}

void QuestionTest::fillChoices(QWquestion& q, const std::vector<std::string>& choices, const std::string& answer) {
    // Element 0 is the stem, so choices[i] belongs to element i + 1; an empty string leaves that
    // choice untouched.
    setText(q, 0, "Which part of the cell holds its genes?");
    for (size_t i = 0; i < choices.size(); ++i)
        if (!choices[i].empty()) setText(q, static_cast<int>(i) + 1, choices[i]);
    for (int p = 0; p < q.elementCount(); ++p)
        if (q.getElement(p)->kind() == kElementAnswer && !answer.empty()) setText(q, p, answer);
}
