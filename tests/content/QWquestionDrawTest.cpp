// Drawing questions on pages: labels, pictures and text land on the page,
// measuring gives the heights drawing gives, and a question longer than a
// page goes on over the next pages with nothing lost.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "bank/QWbankImage.h"
#include "bank/QWqBank.h"
#include "content/QWbitMap.h"
#include "content/QWplainPage.h"
#include "content/QWqItem.h"
#include "content/QWquestion.h"
#include "platform/draw/QWdrawMetafile.h"
#include "platform/draw/QWdrawObjects.h"
#include "platform/gui/GkPort.h"
#include "resources/QWpageMetrics.h"
#include "resources/QWstringIds.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlDevice.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkPrinter.h"
#include "tests/content/QWquestionFixture.h"
#include "tests/support/QWtestSupport.h"

namespace {

// Fixture that draws a question into an in-memory bitmap and reads the pixels back. SetUp fixes
// the screen at 96 pixels an inch, so the pixel counts do not depend on the machine. A test lays
// the question out, calls drawOnBitmap, then counts inked rows with inkRows. Tests that need whole
// pages or damaged files close the bank and run the tool on it.
class QuestionDrawTest : public QuestionTest {
protected:
    void SetUp() override {
        QuestionTest::SetUp();
        metrics.setScreenResolution(96);
        metrics.setPrinterPage(0, 0, {}, 0);
    }
    // Draws the question on a Letter page bitmap; the height used.
    int32_t drawOnBitmap(QWquestion& q, QWbitMap& page, bool draw, int32_t top, int32_t bottom, int* pages = nullptr) {
        // Clearing the port wipes what an earlier pass left, so inkRows sees the latest pass
        // alone. The device is opened on the port's context and is therefore closed before the
        // port.
        GkPort port;
        EXPECT_TRUE(port.openOn(page));
        port.clear();
        vlDevice device{};
        vlOpenDevice(&vlMainGlobals, nullptr, port.context(), &device);
        QWplainPage state(top, bottom);
        // With draw false the same call is a measuring pass. The flag stays on the question after
        // the return, so it is set again at each call.
        q.setDrawEnabled(draw);
        int32_t used = q.drawElements(kPartAll, port, &device, state, 0, 0);
        vlCloseDevice(&vlMainGlobals, &device);
        port.close();
        if (pages) *pages = state.pages();
        return used;
    }
    // Counts rows holding at least one pixel that is not white. The mask drops the top byte, so
    // 0x00FFFFFF and 0xFFFFFFFF are both blank.
    static int inkRows(const QWbitMap& page) {
        int rows = 0;
        std::vector<uint32_t> row(static_cast<size_t>(page.width()));
        for (int y = 0; y < std::abs(page.height()); ++y) {
            EXPECT_TRUE(gk::getPixelRow(page, 0, y, page.width(), row.data()));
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

// The page is 8.5 by 11 inches at 96 an inch, and 96 to 960 leaves an inch at either end. Both
// passes use the one layout made before them, so their heights must agree.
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
    // Two passes that draw nothing would also give equal heights, so some ink is required.
    EXPECT_GT(inkRows(page), 20);
}

// A page's rectangle reaches the laid-out text in the text's own units, every
// edge converted alike: a printer's pixels become screen pixels, a bitmap's
// become pixels at 96 per inch.
TEST_F(QuestionDrawTest, APageRectangleReachesTheTextInItsOwnUnits) {
    // At the fixture's 96, screen and bitmap units would be equal and a missing conversion would
    // not show.
    metrics.setScreenResolution(120);
    metrics.setPrinterPage(4800, 6300, QWpageRect{-60, -60, 5040, 6540}, 600);
    QWbitMap bitmap(16, 16, GkBitDepth::Screen);
    qwtest::TempDir dir;
    // The output path is set by a static call, not on one printer, so it is put in place just
    // before the printer is made and changed again right after.
    GkPrinter::setPdfOutput(dir.file("units.pdf"));
    GkPrinter printer("Units");
    GkPrinter::setPdfOutput("");
    // Printer edges are divided by 5 (600 / 120), so 3600 becomes 720. Bitmap edges are multiplied
    // by 96 / 120, so 720 becomes 576. A default target changes nothing.
    const struct {
        QWdrawTarget target;
        GkRectangle device, text;
    } cases[] = {
        // 600 printer pixels to 120 screen pixels an inch.
        {QWdrawTarget(printer, metrics), {600, 1200, 600 + 3000, 6000}, {120, 240, 120 + 600, 1200}},
        {QWdrawTarget(bitmap, metrics), {120, 240, 120 + 600, 1200}, {96, 192, 96 + 480, 960}},
        {QWdrawTarget(), {120, 240, 720, 1200}, {120, 240, 720, 1200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.target.kind()));
        EXPECT_EQ(c.target.toDocument(c.device), c.text);
    }
}

TEST_F(QuestionDrawTest, ALongQuestionGoesOnOverTheNextPages) {
    newBank();
    std::string stem;
    // Each word is unique, so one lost at a page break is named by the failure below.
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
    // Whole words are compared, so word10 does not stand in for word1.
    for (std::string w; words >> w;) seen.insert(w);
    for (int i = 0; i < 900; ++i) EXPECT_TRUE(seen.count("word" + std::to_string(i))) << i;
    EXPECT_TRUE(seen.count("answer."));
    // Neither stem nor answer holds this text, so it comes from the question's label.
    EXPECT_TRUE(seen.count("1."));

    const std::string png = dir.file("long.png");
    EXPECT_EQ(qwtest::runQwtool({"question", "show", path, "1", "1", png}).exitCode, 0);
    EXPECT_FALSE(qwtest::readFile(png).empty());
}

// A figure whose metafile's records do not play: it loads with the user
// told, shows an empty frame, stores its bytes back as they were, and the
// bank check finds it when it checks pictures.
TEST_F(QuestionDrawTest, APictureThatCannotBeDrawnShowsAsAFrameAndIsKept) {
    newBank();
    std::string bits;
    {
        auto rec = qwdraw::createMetafileContext();
        rec->rectangle(0, 0, 40, 20);
        qwdraw::MetafileHandle h = qwdraw::closeMetafile(std::move(rec));
        bits = qwdraw::metafileBytes(h);
        qwdraw::deleteObject(h);
    }
    // The metafile header takes 18 bytes and a record opens with a 4-byte size in words, so the
    // function code sits at 18 + 4. A rectangle record has 7 words: 3 of size and function, 4 of
    // corners.
    ASSERT_EQ(uint8_t(bits[18 + 4]), 0x1B) << "the rectangle comes first";
    bits[18] = 4;  // room for one corner value only
    // Of the record's 14 bytes 8 remain, the 4 words its size now claims; three corner values are
    // gone.
    bits.erase(18 + 8, 6);
    // 2540 x 1270 HIMETRIC: 96 x 48 pixels.
    const std::string piece = compressed(std::string("\x08\0\xEC\x09\xF6\x04\0\0", 8) + bits);
    QWelementTable table;
    table.count = 1;
    table.itemType = kTypeFigure;
    QWelementEntry& e = table.entries[0];
    e.pieceKind = kPieceMetafile;
    e.length = int32_t(piece.size());
    // A scale of 1000 keeps the natural size: 1270 HIMETRIC is half an inch, the 48 rows expected
    // below.
    e.scaleX = e.scaleY = 1000;
    std::vector<QWstoredPiece> pieces = {{piece, true}};
    bank->resetFigureIndex(1);
    ASSERT_TRUE(bank->storeBody(QWitemKind::Figure, 1, table, pieces, QWnumberUse::New)) << bank->status();

    QWbitMap page(816, 1056, GkBitDepth::Screen);
    QWquestion q(bank.get(), QWdrawTarget(page, metrics));
    // Drops messages from the steps above, so the list holds just what loading raises.
    messages.clear();
    ASSERT_TRUE(q.loadFigure(1));
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgDamagedPicture});
    EXPECT_TRUE(q.hasDamagedPicture());
    q.layoutFigureOrHeader(nullptr);
    EXPECT_EQ(drawOnBitmap(q, page, true, 0, 1056), 48);
    // The frame's side lines ink each row they cross, so the inked rows give its height.
    EXPECT_EQ(inkRows(page), 48) << "a frame as tall as the picture";

    q.setModified(true);
    ASSERT_TRUE(q.storeFigure());
    vlMemRef body = nullptr;
    QWfigureIndex record;
    ASSERT_TRUE(bank->readFigureData(1, body, record));
    // The caller must dispose of the block readFigureData hands over, so its bytes are copied out
    // first.
    const std::string stored = contents(body);
    vlDisposeMemory(body);
    EXPECT_NE(stored.find(piece), std::string::npos) << "the picture's bytes are kept";

    bank->close();
    EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{}) << "the layout of the bank is sound";
    // The check above looks at structure and passes. This callback adds the picture test, and the
    // reason it returns ends up in the problem listed.
    std::vector<std::string> problems = QWverifyBank(path, nullptr, [](int kind, std::string_view bytes) {
        std::string why;
        return QWpictureDrawable(kind, bytes, &why) ? std::string() : why;
    });
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("piece 0: metafile"), std::string::npos) << problems[0];
    auto r = qwtest::runQwtool({"bank", "verify", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("piece 0: metafile"), std::string::npos) << r.err;
}

// A question the bank cannot read is deleted as it is read: the tool says so
// and fails rather than show an empty question.
TEST_F(QuestionDrawTest, TheToolReportsAnUnreadableQuestionAndLeavesItInTheBank) {
    newBank();
    {
        QWquestion q(bank.get());
        newQuestion(q, 1, kTypeEssay);
        setText(q, 0, "Name the parts of a cell.");
        ASSERT_TRUE(q.storeQuestion(-1, -1, -1, -1));
    }
    const int32_t table = bank->questionOffset(1);
    ASSERT_GT(table, 0);
    bank->close();
    std::string data = qwtest::readFile(path);
    data[size_t(table) + 5] = 1;  // the table's reserved byte: no longer its record's
    const std::string indexPath = QWbankFilePath(path, "i"), index = qwtest::readFile(indexPath);
    for (const char* command : {"text", "show"}) {
        SCOPED_TRACE(command);
        // Both files are put back before each command, so the second meets the same damage
        // whatever the first did.
        qwtest::writeFile(path, data);
        qwtest::writeFile(indexPath, index);
        std::vector<std::string> args = {"question", command, path, "1", "1"};
        if (std::string(command) == "show") args.push_back(dir.file("q.png"));
        auto r = qwtest::runQwtool(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("question 1 cannot be read; it stays in the bank as it is"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("deleted"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Name the parts"), std::string::npos);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole binary files.
        EXPECT_TRUE(qwtest::readFile(indexPath) == index) << "the question stays in the bank";
        EXPECT_TRUE(qwtest::readFile(path) == data);
    }
}

}  // namespace
