// Drawing questions on pages: labels, pictures and text land on the page,
// measuring gives the heights drawing gives, and a question longer than a
// page goes on over the next pages with nothing lost.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "bank/QWqBank.h"
#include "content/QWbitMap.h"
#include "content/QWplainPage.h"
#include "content/QWquestion.h"
#include "platform/gui/GkPort.h"
#include "resources/QWpageMetrics.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlDevice.h"
#include "platform/gui/GkBitmaps.h"
#include "tests/content/QWquestionFixture.h"

namespace {

class QuestionDrawTest : public QuestionTest {
protected:
    void SetUp() override {
        QuestionTest::SetUp();
        metrics.setScreenResolution(96);
        metrics.setPrinterPage(0, 0, {}, 0);
    }
    // Draws the question on a Letter page bitmap; the height used.
    int32_t drawOnBitmap(QWquestion& q, QWbitMap& page, bool draw, int32_t top, int32_t bottom, int* pages = nullptr) {
        GkPort port;
        EXPECT_TRUE(port.openOn(page));
        port.clear();
        vlDevice device{};
        vlOpenDevice(&vlMainGlobals, nullptr, port.context(), &device);
        QWplainPage state(top, bottom);
        q.setDrawEnabled(draw);
        int32_t used = q.drawElements(kPartAll, port, &device, state, 0, 0);
        vlCloseDevice(&vlMainGlobals, &device);
        port.close();
        if (pages) *pages = state.pages();
        return used;
    }
    static int inkRows(const QWbitMap& page) {
        int rows = 0;
        std::vector<uint32_t> row(static_cast<size_t>(page.width()));
        for (int y = 0; y < std::abs(page.height()); ++y) {
            gk::getPixelRow(page, 0, y, page.width(), row.data());
            for (uint32_t c : row)
                if ((c & 0xFFFFFF) != 0xFFFFFF) {
                    ++rows;
                    break;
                }
        }
        return rows;
    }
    QWpageMetrics metrics;
};

TEST_F(QuestionDrawTest, MeasuringGivesTheHeightDrawingGives) {
    newBank();
    QWbitMap page(816, 1056, GkBitDepth::Screen);
    QWquestion q(bank.get(), QWdrawTarget(page, metrics));
    newQuestion(q, 1, kTypeMultipleChoice);
    fillChoices(q, {"Nucleus", "Membrane", "Ribosome", "Wall"}, "A");
    ASSERT_EQ(q.validate(0), 0);
    q.setLayoutOption(2);
    q.layoutQuestion(3, 0, nullptr);
    const int32_t measured = drawOnBitmap(q, page, false, 96, 960);
    EXPECT_EQ(inkRows(page), 0) << "measuring draws nothing";
    const int32_t drawn = drawOnBitmap(q, page, true, 96, 960);
    EXPECT_EQ(drawn, measured);
    EXPECT_EQ(drawn, q.height());
    EXPECT_GT(inkRows(page), 20);
}

TEST_F(QuestionDrawTest, ALongQuestionGoesOnOverTheNextPages) {
    newBank();
    std::string stem;
    for (int i = 0; i < 900; ++i) stem += "word" + std::to_string(i) + " ";
    {
        QWquestion q(bank.get());
        newQuestion(q, 1, kTypeEssay);
        setText(q, 0, stem);
        setText(q, 1, "The answer.");
        ASSERT_TRUE(q.storeQuestion(-1, -1, -1, -1));
    }
    bank->close();
    const std::string pdf = dir.file("long.pdf");
    auto r = qwtest::runQwtool({"question", "show", path, "1", "1", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int pages = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "pages %d", &pages), 1) << r.out;
    EXPECT_GE(pages, 2);
    auto text = qwtest::runProcess({"/usr/bin/pdftotext", pdf, "-"});
    ASSERT_EQ(text.exitCode, 0);
    std::istringstream words(text.out);
    std::set<std::string> seen;
    for (std::string w; words >> w;) seen.insert(w);
    for (int i = 0; i < 900; ++i) EXPECT_TRUE(seen.count("word" + std::to_string(i))) << i;
    EXPECT_TRUE(seen.count("answer."));
    EXPECT_TRUE(seen.count("1."));

    const std::string png = dir.file("long.png");
    EXPECT_EQ(qwtest::runQwtool({"question", "show", path, "1", "1", png}).exitCode, 0);
    EXPECT_FALSE(qwtest::readFile(png).empty());
}

}  // namespace
