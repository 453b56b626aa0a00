/*
 * Builds the bank, questions and test that the Test to Disk tests run on, and runs the writer into
 * a file. SetUp opens an empty bank; after that a chapter has to be added before questions are
 * stored, and a test created before questions are selected or header texts set. The bank belongs
 * to the application object and the test to the fixture, and the helpers share both. write() then
 * sends the test through a print job and returns the file's bytes, while damageBody and crlfLines
 * are free helpers for spoiling stored data and splitting output.
 */
#include "tests/print/QWtestToDiskFixture.h"

#include <gtest/gtest.h>

#include "bank/QWqBank.h"
#include "content/QWheaderQuestion.h"
#include "content/QWquestion.h"
#include "print/QWprintJob.h"
#include "print/QWtestToDisk.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlTextEdit.h"
#include "richtext/display/vlTextInsert.h"

namespace printtest {

namespace {

// The element's first item holds exactly the text.
void setElementText(QWquestion& q, int element, const std::string& text) {
    QWqElement* e = q.getElement(element);
    ASSERT_NE(e, nullptr);
    QWqItem* item = e->getItem(0);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->document(), nullptr);
    vlDocRef doc = item->document();
    const int32_t size = vlGetTextSize(doc);
    // A new element may have no text yet, and then there is nothing to delete.
    if (size > 0) {
        const vlSelectPair all{0, size};
        vlDeleteText(doc, &all, vlDrawNone);
    }
    {
        vlUsing<vlDoc> d(doc);
        vlInsertData(d.get(), reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), 0);
    }
    // The edit went straight to the document, so the question has to be told that this item
    // changed.
    q.markItemChanged(element, 0);
}

// Gives the first position of that kind, or -1, which lets store() pass over elements that a
// question type lacks.
int diskElementOfKind(const QWquestion& q, int kind) {
    for (int p = 0; p < q.elementCount(); ++p)
        if (q.getElement(p)->kind() == kind) return p;
    return -1;
}

// Indexed by the format value, so the order must follow the format constants.
const char* const kFormatNames[] = {"text", "tab", "tagged", "rtf"};

}  // namespace

void DiskTest::SetUp() {
    PrintTest::SetUp();
    QWqBank& bank = app.bank();
    std::string path = dir.file("bank.1");
    // A failed assertion from here on keeps the test body from running.
    bank.setDefaults();
    ASSERT_TRUE(bank.create(path));
    ASSERT_TRUE(bank.openAndCheck(path, QWbankOpen::Quiet));
}

int DiskTest::addChapter(int number, const std::string& suffix) {
    const int position = app.bank().addChapter(number, suffix, "Chapter " + std::to_string(number));
    EXPECT_GE(position, 0);
    app.bank().readChapter(position);
    return position;
}

// A new question takes its shape from the bank's layout, so the type and choice counts are put
// there just for the load. The saved layout is restored before the result is asserted, so that a
// failure does not leave it altered.
void DiskTest::store(const QuestionSpec& s) {
    QWqBank& bank = app.bank();
    const QWlayoutRecord saved = bank.header().layout;
    QWlayoutRecord layout = saved;
    layout.defaultQuestionType = static_cast<uint8_t>(s.type);
    if (s.type == kTypeMultipleChoice) layout.mcChoiceCount = static_cast<int16_t>(s.choices.size());
    // Both columns share one count: three left and two right items give 3, and the spare right
    // item gets an empty text below.
    if (s.type == kTypeMatchingQuestion)
        layout.maChoicesPerColumn = static_cast<uint16_t>(std::max(s.choices.size(), s.rights.size()));
    bank.setLayout(layout);
    QWquestion q(&bank);
    const bool loaded = q.loadQuestion(s.number);
    bank.setLayout(saved);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(q.type(), s.type);
    setElementText(q, 0, s.stem);
    for (int p = 1; p < q.elementCount(); ++p) {
        const int k = q.getElement(p)->kind();
        // Kinds 1 to 63 are choices or left items counted from 1, and 65 to 127 are right items:
        // kind 66 takes rights[1]. Kinds beyond the given list are emptied.
        if (k >= 1 && k <= 63) setElementText(q, p, k <= static_cast<int>(s.choices.size()) ? s.choices[k - 1] : "");
        if (k >= 65 && k <= 127)
            setElementText(q, p, k - 64 <= static_cast<int>(s.rights.size()) ? s.rights[k - 65] : "");
    }
    if (s.columns > 0) q.setLayoutOption(static_cast<uint8_t>(s.columns));
    if (const int a = diskElementOfKind(q, kElementAnswer); a >= 0) setElementText(q, a, s.answer);
    if (const int e = diskElementOfKind(q, kElementExplanation); e >= 0) setElementText(q, e, s.explanation);
    // The question must pass validation before it is stored, with the same scramble count in both
    // calls.
    ASSERT_EQ(q.validate(static_cast<int8_t>(s.scramble)), 0) << "question " << s.number;
    ASSERT_TRUE(q.storeQuestion(static_cast<int8_t>(s.keyWord), static_cast<int8_t>(s.difficulty),
                                static_cast<int8_t>(s.figure), static_cast<int8_t>(s.scramble)));
}

void DiskTest::storeFigure(int number, const std::string& text) {
    QWquestion f(&app.bank());
    ASSERT_TRUE(f.loadFigure(number));
    setElementText(f, 0, text);
    ASSERT_TRUE(f.storeFigure());
}

// The fixture owns the test, so the reference lasts only until the next call replaces it.
QWtest& DiskTest::newTest(bool pageHeader) {
    test = std::make_unique<QWtest>(app, dir.file("exam.tst"), nullptr, QWtest::kCreate);
    EXPECT_TRUE(test->isTestOpen());
    if (!pageHeader) test->header().blocks[kPageHeader1Block].elementCount = 0;
    return *test;
}

void DiskTest::setHeaderText(int block, const std::string& text) {
    QWheaderQuestion header(&app.bank(), test.get());
    ASSERT_TRUE(header.loadHeader(block));
    setElementText(header, 0, text);
    ASSERT_TRUE(header.storeHeader());
}

// addQuestion takes the place in the chapter's list, not the question's number, so the number is
// looked up first.
void DiskTest::select(int number) {
    const auto& questions = app.bank().currentQuestions();
    for (size_t p = 0; p < questions.size(); ++p) {
        if (questions[p].number != number) continue;
        ASSERT_TRUE(test->addQuestion(static_cast<int>(p)));
        test->markModified();
        return;
    }
    FAIL() << "no question " << number;
}

std::string DiskTest::outPath(int format) const {
    return dir.file(std::string("out.") + kFormatNames[format]);
}

std::string DiskTest::write(int format, bool answerKey, int orderKind,
                            const std::function<void(QWprintJob&)>& configure) {
    {
        // The job lives in an inner block so that it is gone before the file is read back.
        QWprintJob job(app);
        std::unique_ptr<QWdiskFile> file = QWdiskFile::create(outPath(format));
        EXPECT_NE(file, nullptr);
        if (file == nullptr) return {};
        if (configure) configure(job);
        const QWtestToDiskSettings settings{.answerKey = static_cast<uint8_t>(answerKey ? 1 : 0),
                                            .orderKind = static_cast<uint8_t>(orderKind),
                                            .format = static_cast<uint8_t>(format)};
        // This must hold for a run that configure has stopped early too, as the RTF tests send
        // their stopped runs through here.
        EXPECT_TRUE(job.writeTestToDisk(settings, std::move(file), outPath(format)));
    }
    return qwtest::readFile(outPath(format));
}

void damageBody(QWqBank& bank, int n, bool figure) {
    QWelementTable table;
    int32_t offset = 0;
    // The offset read here is that of the first piece, from which the table's start is counted
    // back: with offset 1000 and 4 entries it is 1000 - 8 - 56 = 936.
    ASSERT_TRUE(figure ? bank.readFigureTable(n, table, offset) : bank.readQuestionTable(n, table, offset));
    // The table (an 8-byte header and 14 bytes an entry) stands before the first piece.
    const int32_t start = offset - 8 - 14 * table.count;
    ASSERT_GE(start, 0);
    // Eight bytes cover just the table's header; the entries after it stay as they were.
    const std::string garbage(8, '\xFF');
    ASSERT_EQ(bank.dataFile().write(start, 8, garbage.data()), kBlockOk);
}

// A closing CR LF adds no empty last line, but a blank line in between is kept: "a\r\n\r\nb\r\n"
// gives "a", "" and "b". Text after the last CR LF still counts as a line.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

}  // namespace printtest
