#include <gtest/gtest.h>

#include "app/QWeditFigureView.h"
#include "bank/QWqBank.h"

namespace {

TEST(FigureLinks, LinkedQuestionsAreWrittenAsRuns) {
    QWqBank bank(nullptr);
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
        bank.questions.clear();
        for (int n = 1; n <= 12; ++n) bank.questions.push_back(QWquestionEntry{static_cast<int16_t>(n), 0, 0, 0, 0, 0, 0});
        for (int n : {399, 400}) bank.questions.push_back(QWquestionEntry{static_cast<int16_t>(n), 0, 0, 0, 0, 0, 0});
        for (QWquestionEntry& q : bank.questions)
            for (int n : c.linked)
                if (q.number == n) q.figure = 2;
        // A question linked to another figure breaks no run of its own.
        bank.questions[5].figure = bank.questions[5].figure == 2 ? 2 : 1;
        EXPECT_EQ(QWeditFigureView::linkedQuestionsText(bank, 2), c.text);
    }
}

}  // namespace
