// What the tests of test printing share: a bank of multiple-choice, true or
// false, essay and figure-linked questions whose every stem and choice
// carries a marker word of its own, a test on it, and a run of the print job
// over the selected versions with the pages it put out and their text.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "print/QWprintJob.h"
#include "tests/print/QWprintFixture.h"

namespace printtest {

// A printed run: the pages the job told of and the PDF's text per page.
struct PrintedRun {
    std::vector<QWoutputPage> pages;
    std::vector<std::string> text;  // pdftotext -raw, one entry per PDF page
    GkRectangle pageRect;           // the text area, printer pixels (600 dpi)
    std::string date;               // the date of the titles
};

class TestPrintTest : public PrintTest {
protected:
    // Chapters of the bank (list positions follow the numbers).
    static constexpr int kChoiceChapter = 1;  // MC 1-6, TF 7-8, essay 9 with a written answer
    static constexpr int kFigureChapter = 2;  // essays 1-8; figure 1 linked to 4-6, figure 2 to 8
    static constexpr int kLongChapter = 3;    // essays 1-12, several lines each

    // The bank described above at dir/bank.1 (keyWords names stored first).
    void makeQuizBank(const std::vector<std::string>& keyWords = {});
    // A test with the questions of (chapter, numbers) in order, in section
    // 0; open, version 1 only selected.
    QWtest& makeQuiz(const std::vector<std::pair<int, std::vector<int>>>& picks);
    // Adds the questions to the test's current section.
    void pick(int chapter, const std::vector<int>& numbers);
    // Version v (1-based) of the open test.
    QWversionRecord& version(int v) { return test->header().versions[v - 1]; }
    // Exactly these versions selected.
    void selectVersions(std::initializer_list<int> versions);
    // Prints the selected versions on the printer into out.pdf.
    PrintedRun print(int first = 1, int last = 9999);
    // The same run in the preview (every page answered Next); its pages.
    std::vector<QWoutputPage> preview();

    // Marker words: the stem of question n of chapter c, and its choice
    // letter l ('a'-'d').
    static std::string stem(int chapter, int n);
    static std::string choice(int chapter, int n, char l);
    // The bank's answer of multiple-choice question n: 'A' + (n - 1) % 4.
    static char storedAnswer(int n) { return static_cast<char>('A' + (n - 1) % 4); }

    // Stores essay n of the current chapter (answer: none when empty).
    void storeEssay(int n, const std::string& text, const std::string& answer = {}, int figure = 0);
    // Starts a new section of the open test, with a header item of that
    // text; later picks go into it.
    void newSectionWithHeader(const std::string& text);

private:
    void storeChoiceQuestion(int n);
    void storeTrueFalse(int n, const std::string& answer);
    void storeFigure(int n, const std::string& text);
};

// The pdftotext words of a page, in order.
std::vector<std::string> wordsOf(const std::string& text);

}  // namespace printtest
