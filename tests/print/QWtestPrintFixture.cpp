/*
 * Builds a small question bank and a quiz from it, then prints or previews the quiz and collects
 * the pages for tests to compare. Each question's text encodes its chapter and number, so a word
 * found in the output identifies the question it came from. The bank has to exist before a quiz
 * can pick from it, and the quiz before sections are added or versions selected. The store helpers
 * take no chapter, so they rely on the caller having read the right one in the shared bank. Fatal
 * assertions leave only the helper they occur in, and its caller carries on.
 */
#include "tests/print/QWtestPrintFixture.h"

#include <cstdio>
#include <sstream>

#include "content/QWheaderQuestion.h"
#include "content/QWquestion.h"
#include "system/QWsysFile.h"
#include "richtext/core/vlDoc.h"
#include "richtext/display/vlTextInsert.h"
#include "selection/QWtest.h"
#include "tests/print/QWprintJobProbe.h"
#include "tools/qwtool/QWtoolPrint.h"
#include "tests/support/QWbankEdits.h"

namespace printtest {

namespace {

// Inserts at the document's current end, so existing text would stay in front of the new text. The
// inner scope releases the document before the item is marked changed.
void setText(QWquestion& q, int element, const std::string& text) {
    QWqElement* e = q.getElement(element);
    ASSERT_NE(e, nullptr) << "element " << element;
    QWqItem* item = e->getItem(0);
    ASSERT_NE(item, nullptr);
    {
        vlUsing<vlDoc> doc(item->document());
        vlInsertData(doc.get(), reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()),
                     doc->textSize);
    }
    q.markItemChanged(element, 0);
}

// Gives the index of the first element of that kind, or -1 if there is none; callers check for -1
// before using it as an index.
int elementOfKind(const QWquestion& q, int kind) {
    for (int p = 0; p < q.elementCount(); ++p)
        if (q.getElement(p)->kind() == kind) return p;
    return -1;
}

// Size of the key word list last passed to makeQuizBank, which sets it before any question is
// stored; storeChoiceQuestion reads it.
int gKeyWords = 0;

}  // namespace

// Pads the number to two digits: chapter 1, question 3 gives "s1q03".
std::string TestPrintTest::stem(int chapter, int n) {
    char s[16];
    std::snprintf(s, sizeof s, "s%dq%02d", chapter, n);
    return s;
}

// Appends the choice letter to the stem, as in "s1q03b".
std::string TestPrintTest::choice(int chapter, int n, char l) {
    return stem(chapter, n) + l;
}

void TestPrintTest::makeQuizBank(const std::vector<std::string>& keyWords) {
    QWqBank& bank = app.bank();
    std::string path = dir.file("bank.1");
    // A new bank each time: one left by an earlier call is not replaced
    // without a host to say so.
    bank.close();
    for (const char* file : {"bank.1", "bank.i"}) qwsys::fileDelete(dir.file(file));
    bank.setDefaults();
    ASSERT_TRUE(bank.create(path));
    ASSERT_TRUE(bank.openAndCheck(path, QWbankOpen::Quiet));
    gKeyWords = static_cast<int>(keyWords.size());
    if (!keyWords.empty()) {
        EXPECT_TRUE(bank.storeKeyWords(keyWords).ok());
    }
    // Set before any question is made, to match the four choices that storeChoiceQuestion fills
    // and validates.
    QWeditLayout(bank, [&](QWlayoutRecord& l) { l.mcChoiceCount = 4; });
    const char* titles[] = {"Cells", "Tissues", "Organs"};
    for (int c = 1; c <= 3; ++c) {
        const int position = bank.addChapter(c, "", titles[c - 1]);
        ASSERT_GE(position, 0);
        // Makes the new chapter current, since the store calls below pass only question numbers.
        bank.readChapter(position);
        if (c == kChoiceChapter) {
            for (int n = 1; n <= 6; ++n) storeChoiceQuestion(n);
            storeTrueFalse(7, "T");
            storeTrueFalse(8, "F");
            storeEssay(9, stem(c, 9), "ans1q09", 0);
        } else if (c == kFigureChapter) {
            storeFigure(1, "fig2f1");
            storeFigure(2, "fig2f2");
            // Questions 4 to 6 refer to figure 1, question 8 to figure 2, and the others pass 0.
            // The figures are stored first.
            for (int n = 1; n <= 8; ++n) storeEssay(n, stem(c, n), "", n >= 4 && n <= 6 ? 1 : n == 8 ? 2 : 0);
        } else {
            for (int n = 1; n <= 12; ++n) storeEssay(n, stem(c, n) + " " + questionWords(n), "", 0);
        }
    }
    bank.readChapter(0);
}

void TestPrintTest::storeChoiceQuestion(int n) {
    QWqBank& bank = app.bank();
    bank.setDefaultQuestionType(kTypeMultipleChoice);
    QWquestion q(&bank);
    ASSERT_TRUE(q.loadQuestion(n));
    // The stem at index 0 and the choices at 1 to 4 need at least five elements.
    ASSERT_GE(q.elementCount(), 5);
    setText(q, 0, stem(kChoiceChapter, n));
    for (int k = 1; k <= 4; ++k) setText(q, k, choice(kChoiceChapter, n, static_cast<char>('a' + k - 1)));
    const int answer = elementOfKind(q, kElementAnswer);
    ASSERT_GE(answer, 0);
    setText(q, answer, std::string(1, storedAnswer(n)));
    ASSERT_EQ(q.validate(4), 0);
    // With three key words, question 1 gets 3 and the others get 1; with an empty list all get 0.
    const int keyWord = gKeyWords == 0 ? 0 : n == 1 ? gKeyWords : 1;
    ASSERT_TRUE(q.storeQuestion(static_cast<int8_t>(keyWord), -1, -1, 4));
}

void TestPrintTest::storeTrueFalse(int n, const std::string& answer) {
    QWqBank& bank = app.bank();
    bank.setDefaultQuestionType(kTypeTrueFalse);
    QWquestion q(&bank);
    ASSERT_TRUE(q.loadQuestion(n));
    setText(q, 0, stem(kChoiceChapter, n));
    const int a = elementOfKind(q, kElementAnswer);
    ASSERT_GE(a, 0);
    setText(q, a, answer);
    ASSERT_EQ(q.validate(0), 0);
    ASSERT_TRUE(q.storeQuestion(-1, -1, -1, -1));
}

void TestPrintTest::storeEssay(int n, const std::string& text, const std::string& answer, int figure) {
    QWqBank& bank = app.bank();
    bank.setDefaultQuestionType(kTypeEssay);
    QWquestion q(&bank);
    ASSERT_TRUE(q.loadQuestion(n));
    setText(q, 0, text);
    if (!answer.empty()) {
        const int a = elementOfKind(q, kElementAnswer);
        ASSERT_GE(a, 0);
        setText(q, a, answer);
        // An explanation beside the answer: "exp" and the answer's marker.
        const int e = elementOfKind(q, kElementExplanation);
        ASSERT_GE(e, 0);
        // Drops the first three characters of the answer, so "ans1q09" gives "exp1q09". A
        // non-empty answer shorter than three characters would make substr throw.
        setText(q, e, "exp" + answer.substr(3));
    }
    ASSERT_EQ(q.validate(0), 0);
    ASSERT_TRUE(q.storeQuestion(-1, -1, static_cast<int8_t>(figure), -1));
}

void TestPrintTest::newSectionWithHeader(const std::string& text) {
    QWblockEntry next;
    test->getSectionInfo(next, QWtest::Section::New);
    test->storeSection(next, QWtest::Section::New);
    // Read after storeSection, so that the count includes the new section and the last index is
    // its own.
    const int section = test->header().sectionCount - 1;
    QWheaderQuestion header(&app.bank(), test.get());
    ASSERT_TRUE(header.loadHeader(section));
    setText(header, 0, text);
    ASSERT_TRUE(header.storeHeader());
    ASSERT_GT(test->header().blocks[section].elementCount, 0);
}

void TestPrintTest::storeFigure(int n, const std::string& text) {
    QWquestion f(&app.bank());
    ASSERT_TRUE(f.loadFigure(n));
    setText(f, 0, text);
    ASSERT_TRUE(f.storeFigure());
}

// Picks are added in the order given. The returned reference is to the fixture's own quiz and is
// valid only until the next call replaces it.
QWtest& TestPrintTest::makeQuiz(const std::vector<std::pair<int, std::vector<int>>>& picks) {
    test = std::make_unique<QWtest>(app, dir.file("exam.tst"), nullptr, QWtest::kCreate);
    EXPECT_TRUE(test->isTestOpen());
    for (const auto& [chapter, numbers] : picks) pick(chapter, numbers);
    return *test;
}

void TestPrintTest::pick(int chapter, const std::vector<int>& numbers) {
    QWqBank& bank = app.bank();
    // Chapters are looked up by their number written as text, and the chapter must be current
    // before its question numbers are turned into positions.
    bank.readChapter(bank.findChapterByName(std::to_string(chapter)));
    for (int n : numbers) EXPECT_TRUE(test->addQuestion(bank.questionPosition(n))) << chapter << "/" << n;
    test->markModified();
}

void TestPrintTest::selectVersions(std::initializer_list<int> versions) {
    QWtestHeader& h = test->header();
    for (QWversionRecord& v : h.versions) v.selected = 0;
    for (int v : versions) version(v).selected = 1;
    // The count is the length of the list, so the versions passed must be distinct: {1, 3} gives
    // 2.
    h.versionsSelected = static_cast<uint8_t>(versions.size());
}

PrintedRun TestPrintTest::print(int first, int last) {
    // The answer is set up before the job starts, so that it is ready when the job runs.
    answerPrintDialog(first, last);
    PrintedRun run;
    {
        QWprintJob job(app);
        job.setPageObserver([&run](const QWoutputPage& p) { run.pages.push_back(p); });
        job.setRunMode(kPrintPrinter);
        job.printSelectedVersions();
        run.pageRect = job.textArea();
        // Taken while the job still exists; the scope then ends the job before the PDF is read.
        run.date = QWprintJobProbe(job).dateText;
    }
    // A run that printed nothing made no file.
    std::string all = qwsys::fileExists(pdf()) ? pdfText() : std::string();
    std::string page;
    // A form feed ends each page, so "a\fb\f" gives two pages, "a" and "b". Text after the last
    // form feed is not kept.
    for (char c : all) {
        if (c == '\f') {
            run.text.push_back(page);
            page.clear();
        } else {
            page += c;
        }
    }
    return run;
}

std::vector<QWoutputPage> TestPrintTest::preview() {
    std::vector<QWoutputPage> pages;
    // Declared outside the job's scope so that it outlives the job and can be asked about failures
    // once the job has ended.
    QWtoolPreviewPages shown(dir.path());
    {
        QWprintJob job(app);
        job.setPageObserver([&pages](const QWoutputPage& p) { pages.push_back(p); });
        job.setRunMode(kPrintPreview);
        job.printSelectedVersions();
    }
    EXPECT_FALSE(shown.failed());
    return pages;
}

// Splits on any run of whitespace, line breaks included, so differences in spacing or wrapping
// between words don't matter. Empty or blank text gives an empty list.
std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

}  // namespace printtest
