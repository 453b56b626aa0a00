// What the Test to Disk tests share: a bank whose questions are made from
// plain descriptions (type, texts, key word, difficulty, scramble count,
// linked figure), a test selecting them, and a run of the writer into a
// file in any format.
#pragma once

#include <string>
#include <vector>

#include "tests/print/QWprintFixture.h"

class QWprintJob;
class QWqBank;

namespace printtest {

// One question as the tests describe it.
struct QuestionSpec {
    int number = 1;
    int type = 0;  // QWquestionType
    std::string stem;
    // Multiple Choice: the choices; Matching Question: the left items.
    std::vector<std::string> choices = {};
    std::vector<std::string> rights = {};  // Matching Question
    // The answer element's text (a label such as "B", or written words).
    std::string answer = {};
    std::string explanation = {};
    int keyWord = 0;
    int difficulty = 0;
    int scramble = 0;
    int figure = 0;
    int columns = 0;  // Multiple Choice: choice columns (0 as the bank makes it)
};

class DiskTest : public PrintTest {
protected:
    // An empty bank at dir/bank.1 (no chapters).
    void SetUp() override;

    // Adds chapter number.suffix and makes it current; its list position.
    int addChapter(int number, const std::string& suffix = "");
    // Stores the question in the current chapter.
    void store(const QuestionSpec& q);
    // Stores a figure with one line of text in the current chapter.
    void storeFigure(int number, const std::string& text);
    // A new open test (exam.tst) on the bank; without its page header
    // (name, date and period) unless asked, for texts to compare whole (a
    // test without it is not saved).
    QWtest& newTest(bool pageHeader = false);
    // Gives a header block (a section's or a page header) its text.
    void setHeaderText(int block, const std::string& text);
    // Selects question `number` of the current chapter into the current section.
    void select(int number);
    // Writes the test's first selected version into dir/out.FORMAT in the
    // format as Test to Disk does after its dialog and chooser; the bytes.
    // configure runs on the job before it writes.
    std::string write(int format, bool answerKey = true, int orderKind = 2,
                      const std::function<void(QWprintJob&)>& configure = {});
    std::string outPath(int format) const;
};

// Damages the element table of question (or figure) n of the bank's
// current chapter, as a damaged disk would.
void damageBody(QWqBank& bank, int n, bool figure);

// The lines of a text, each without its CR LF.
std::vector<std::string> crlfLines(const std::string& text);

}  // namespace printtest
