/*
 * Checks the sentence that lists a figure's linked questions: neighbouring numbers join into a
 * run, a lone number stands by itself, and no link gives a fixed text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/QWeditFigureView.h"
#include "bank/QWbankRecords.h"

namespace {

TEST(FigureLinks, LinkedQuestionsAreWrittenAsRuns) {
    struct Case {
        std::vector<int> linked;  // questions linked to figure 2 (the others to none)
        const char* text;
    };
    const Case cases[] = {
        {{1, 2, 3, 5, 7, 8, 9}, "Linked to Questions: 1-3,5,7-9."},
        {{4}, "Linked to Questions: 4."},
        {{399, 400}, "Linked to Questions: 399-400."},
        {{}, "Not Linked."},
    };
    for (const Case& c : cases) {
        std::vector<QWquestionEntry> questions;
        for (int n = 1; n <= 12; ++n) questions.push_back(QWquestionEntry{static_cast<int16_t>(n), 0, 0, 0, 0, 0, 0});
        for (int n : {399, 400}) questions.push_back(QWquestionEntry{static_cast<int16_t>(n), 0, 0, 0, 0, 0, 0});
        // Entries start with figure 0, so a question outside the case's list stays unlinked.
        for (QWquestionEntry& q : questions)
            for (int n : c.linked)
                if (q.number == n) q.figure = 2;
        // A question linked to another figure breaks no run of its own.
        questions[5].figure = questions[5].figure == 2 ? 2 : 1;
        // Question 6 (index 5) is in no list, so it links to figure 1 each time; the empty case
        // must still read "Not Linked."
        EXPECT_EQ(QWeditFigureView::linkedQuestionsText(questions, 2), c.text);
    }
}

}  // namespace
