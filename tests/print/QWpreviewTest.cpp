#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/printing/PreviewWindow.h"
#include "platform/draw/QWdrawBitmap.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkPrinter.h"
#include "platform/gui/GkScreen.h"
#include "print/QWprintJob.h"
#include "tests/print/QWprintJobProbe.h"
#include "resources/GkBitMap.h"
#include "resources/GkButtons.h"
#include "resources/QWstringIds.h"
#include "tests/print/QWprintFixture.h"

namespace {

using printtest::PrintTest;

// Answers each page the preview shows with the next action of a script
// (Cancel when it has run out), and records what each page showed.
class PreviewScript {
public:
    struct Shown {
        bool last;
        int32_t page;
    };
    using Action = std::function<void(PreviewWindow&)>;

    PreviewScript(const QWprintJob* job, std::vector<Action> actions) : job_(job), actions_(std::move(actions)) {
        old_ = GkNotifier::notifier().setModalHook([this](GkWindow* w) {
            auto* preview = gkCast<PreviewWindow>(w);
            ASSERT_NE(preview, nullptr);
            shown.push_back({preview->onLastPage(), job_ ? job_->pageNumber() : 0});
            if (next_ < actions_.size()) actions_[next_++](*preview);
            if (GkNotifier::notifier().inModal(preview)) {
                // The script has run out, or its action did not end the wait.
                EXPECT_GE(next_, actions_.size()) << "page " << shown.size() << " still waits";
                gk::click(*preview->cancelButton());
            }
        });
    }
    ~PreviewScript() { GkNotifier::notifier().setModalHook(std::move(old_)); }

    std::vector<Shown> shown;

private:
    const QWprintJob* job_;
    std::vector<Action> actions_;
    size_t next_ = 0;
    GkNotifier::ModalHook old_;
};

// Next, or Cancel on the last page (where Next is disabled).
void next(PreviewWindow& p) {
    gk::click(p.onLastPage() ? *p.cancelButton() : *p.nextButton());
}

class PreviewTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        makeBank(20);
    }
    void TearDown() override {
        GkScreen::unpin();
        PrintTest::TearDown();
    }
    // A screen of that work area, with 16-pixel scroll bars.
    static void screen(int width, int height) {
        GkScreenFacts f;
        f.width = width;
        f.height = height;
        f.workWidth = width;
        f.workHeight = height;
        f.scrollBarSize = 16;
        GkScreen::pin(f);
    }
    // Prints the questions in a preview run answered by the actions; the
    // pages shown.
    std::vector<PreviewScript::Shown> preview(QWprintJob& job, std::vector<PreviewScript::Action> actions,
                                              bool& finished) {
        PreviewScript script(&job, std::move(actions));
        job.setRunMode(kPrintPreview);
        EXPECT_TRUE(job.beginOutput());
        QWprintJobProbe probe(job);
        probe.version.pageNumberPlace = kNumberBottom;
        probe.version.firstPage = 1;
        probe.version.firstQuestion = 1;
        finished = printQuestions(job, 20);
        if (finished && job.runState() == kRunNext) {
            job.preview()->showPage(true);
            probe.runResult = static_cast<uint8_t>(job.preview()->answer());
        }
        return script.shown;
    }
    // The questions the preview showed, printed as that version into the
    // print dialog's file.
    void printTheSameQuestions(const QWversionRecord& version) {
        answerPrintDialog();
        QWprintJob printed(app);
        printed.setRunMode(kPrintPrinter);
        ASSERT_TRUE(printed.beginOutput());
        printed.chooseVersion(0, version);
        ASSERT_TRUE(printQuestions(printed, 20));
        printed.endOutput();
    }
};

TEST_F(PreviewTest, PagesOfThePaperSizeOneAtATime) {
    QWprintJob job(app);
    bool finished = false;
    const auto shown = preview(job, std::vector<PreviewScript::Action>(40, next), finished);
    ASSERT_TRUE(finished);
    ASSERT_GE(shown.size(), 3u);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].page, static_cast<int32_t>(i + 1));
        EXPECT_EQ(shown[i].last, i + 1 == shown.size());
    }
    EXPECT_EQ(job.runState(), kRunStop);  // the last page was answered Cancel
    // The preview's page is Letter at 96 dpi, its text area inside the margins.
    EXPECT_EQ(job.textArea(), (GkRectangle{96, 96, 816 - 96, 1056 - 72}));
    EXPECT_NE(job.measuringReference(), nullptr);
    EXPECT_EQ(job.preview()->pageBitmap()->width(), 816);
    EXPECT_EQ(job.preview()->pageBitmap()->height(), 1056);
    EXPECT_EQ(job.printingWindow(), nullptr);
    job.endOutput();
    EXPECT_EQ(job.preview(), nullptr);

    // The printer lays the same questions out on as many pages.
    ASSERT_NO_FATAL_FAILURE(printTheSameQuestions(job.versionSettings()));
    EXPECT_EQ(pdfPages(), static_cast<int>(shown.size()));
}

// The rows of a page image that hold ink (darker than mid-grey), as bands
// of consecutive rows: one band to a line of text. A margin of the paper
// is left out, where the preview outlines the printable area.
using Bands = std::vector<std::pair<int, int>>;
constexpr int kOutline = 8;
Bands inkBands(int height, const std::function<bool(int)>& rowHasInk) {
    Bands bands;
    for (int y = kOutline; y < height - kOutline; ++y) {
        if (!rowHasInk(y)) continue;
        if (!bands.empty() && bands.back().second == y - 1)
            bands.back().second = y;
        else
            bands.push_back({y, y});
    }
    return bands;
}

Bands previewBands(GkBitMap& page) {
    gk::syncImage(page);
    const qwdraw::BitmapHandle h = gk::deviceBitmap(page);
    const int width = page.width();
    std::vector<qwdraw::ColorRef> row(static_cast<size_t>(width));
    return inkBands(page.height(), [&](int y) {
        if (!qwdraw::readBitmapRow(h, 0, y, width, row.data())) return false;
        return std::any_of(row.begin() + kOutline, row.end() - kOutline, [](qwdraw::ColorRef c) {
            return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 128;
        });
    });
}

// The bands of each page of the PDF rendered at 96 dpi in grey (binary PGM).
std::vector<Bands> pdfBands(const std::string& pdf, const std::string& prefix) {
    auto r = qwtest::runProcess({"/usr/bin/pdftoppm", "-r", "96", "-gray", pdf, prefix});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<Bands> pages;
    for (int k = 1;; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "-%02d.pgm", k);
        std::string image = qwtest::readFile(prefix + name);
        if (image.empty()) {
            std::snprintf(name, sizeof name, "-%d.pgm", k);
            image = qwtest::readFile(prefix + name);
        }
        if (image.empty()) break;
        int width = 0, height = 0, maxValue = 0, used = 0;
        if (std::sscanf(image.c_str(), "P5 %d %d %d%n", &width, &height, &maxValue, &used) != 3) break;
        const size_t start = static_cast<size_t>(used) + 1;
        if (image.size() < start + static_cast<size_t>(width) * static_cast<size_t>(height)) break;
        pages.push_back(inkBands(height, [&](int y) {
            const auto* p = reinterpret_cast<const uint8_t*>(image.data()) + start + static_cast<size_t>(y) * width;
            return std::any_of(p + kOutline, p + width - kOutline, [](uint8_t v) { return v < 128; });
        }));
    }
    return pages;
}

// The preview shows the pages the printer prints: as many, each with the
// same lines of text at the same heights (a pixel or two apart where the
// two draw a glyph's edge differently).
TEST_F(PreviewTest, PreviewPagesShowWhatThePrinterPrints) {
    std::vector<Bands> shownBands;
    auto capture = [&](PreviewWindow& p) {
        shownBands.push_back(previewBands(*p.pageBitmap()));
        next(p);
    };
    QWprintJob job(app);
    bool finished = false;
    const auto shown = preview(job, std::vector<PreviewScript::Action>(40, capture), finished);
    ASSERT_TRUE(finished);
    const QWversionRecord version = job.versionSettings();
    job.endOutput();
    ASSERT_GE(shown.size(), 3u);

    ASSERT_NO_FATAL_FAILURE(printTheSameQuestions(version));
    const std::vector<Bands> printedBands = pdfBands(pdf(), dir.file("printed"));
    ASSERT_EQ(printedBands.size(), shownBands.size());
    for (size_t k = 0; k < shownBands.size(); ++k) {
        SCOPED_TRACE("page " + std::to_string(k + 1));
        const Bands& a = shownBands[k];
        const Bands& b = printedBands[k];
        EXPECT_GE(a.size(), 10u);  // lines of text, not an empty page
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i].first, b[i].first, 2) << "line " << i;
            EXPECT_NEAR(a[i].second, b[i].second, 2) << "line " << i;
        }
    }
}

TEST_F(PreviewTest, CancelOnAnyPageStopsTheRun) {
    QWprintJob job(app);
    bool finished = true;
    const auto shown = preview(job, {next, [](PreviewWindow& p) { gk::click(*p.cancelButton()); }}, finished);
    EXPECT_FALSE(finished);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(job.runState(), kRunStop);
}

TEST_F(PreviewTest, PrintRunsTheSameSettingsOnThePrinter) {
    answerPrintDialog();
    QWprintJob job(app);
    bool finished = true;
    auto shown = preview(job, {[](PreviewWindow& p) { gk::click(*p.printButton()); }}, finished);
    EXPECT_FALSE(finished);
    EXPECT_EQ(job.runState(), kRunPrint);
    job.endOutput();
    // The next run goes to the printer from the first page.
    ASSERT_TRUE(job.beginOutput());
    EXPECT_EQ(job.runMode(), kPrintPrinter);
    EXPECT_EQ(job.runState(), kRunStop);
    EXPECT_EQ(job.preview(), nullptr);
    ASSERT_TRUE(printQuestions(job, 20));
    job.endOutput();
    EXPECT_GE(pdfPages(), 3);
    EXPECT_NE(pdfText().find("word01"), std::string::npos);
}

TEST_F(PreviewTest, DialogReturnsToTheDialog) {
    QWprintJob job(app);
    bool finished = true;
    preview(job, {next, [](PreviewWindow& p) { gk::click(*p.dialogButton()); }}, finished);
    EXPECT_FALSE(finished);
    EXPECT_EQ(job.runState(), kRunDialog);
}

TEST_F(PreviewTest, ReturnActsAsNextExceptOnTheLastPage) {
    QWprintJob job(app);
    bool finished = false;
    int notTaken = 0;
    auto returnKey = [&](PreviewWindow& p) {
        gk::pressKey(p, 13);
        if (!GkNotifier::notifier().inModal(&p)) return;
        ++notTaken;
        EXPECT_TRUE(p.onLastPage());
        gk::click(*p.cancelButton());
    };
    const auto shown = preview(job, std::vector<PreviewScript::Action>(40, returnKey), finished);
    ASSERT_TRUE(finished);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_TRUE(shown.back().last);
    EXPECT_EQ(notTaken, 1);
    EXPECT_EQ(job.runState(), kRunStop);
}

TEST_F(PreviewTest, ReturnOnTheLastPageIsNotHandled) {
    screen(1600, 1200);
    PreviewWindow preview(app.metrics);
    bool waited = false;
    GkNotifier::ModalHook old = GkNotifier::notifier().setModalHook([&](GkWindow*) {
        EXPECT_FALSE(preview.key(13, 13));
        gk::pressKey(preview, 13);
        waited = GkNotifier::notifier().inModal(&preview);
        EXPECT_TRUE(preview.key(27, 27));  // Escape presses Cancel
    });
    preview.showPage(true);
    GkNotifier::notifier().setModalHook(std::move(old));
    EXPECT_TRUE(waited);
    EXPECT_EQ(preview.answer(), PreviewWindow::kCancel);
    EXPECT_TRUE(preview.onLastPage());
    EXPECT_FALSE(preview.nextButton()->enabled());
}

TEST_F(PreviewTest, APageThatFitsShowsWithoutZoom) {
    screen(1600, 1200);
    PreviewWindow preview(app.metrics);
    ASSERT_NE(preview.pagePort(), nullptr);
    EXPECT_EQ(preview.fitRect().width(), 816);
    EXPECT_EQ(preview.fitRect().height(), 1056);
    EXPECT_EQ(preview.fitRect().top, 5);
    EXPECT_EQ(preview.zoomButton(), nullptr);
    EXPECT_EQ(preview.zoomView(), nullptr);
    EXPECT_EQ(gk::text(*preview.printButton()), "Print...");
    EXPECT_EQ(gk::text(*preview.dialogButton()), "Dialog...");
    EXPECT_EQ(gk::text(*preview.cancelButton()), "Cancel");
    EXPECT_EQ(gk::text(*preview.nextButton()), "Next");
    // Buttons of 66 x 28 in a centred row, 25 apart.
    const GkRectangle first = gk::frame(*preview.printButton()), last = gk::frame(*preview.nextButton());
    EXPECT_EQ(first.width(), 66);
    EXPECT_EQ(first.height(), 28);
    EXPECT_EQ(last.left - first.left, 3 * 91);
    EXPECT_NEAR(first.left + last.right, gk::clientWidth(preview), 1);
    const GkPoint middle{static_cast<int16_t>(preview.fitRect().left + 400), 500};
    EXPECT_FALSE(preview.mouseMove(middle, 0));
    EXPECT_FALSE(preview.mouseDown(middle, 0));
    EXPECT_EQ(preview.cursorId(), 0);
    EXPECT_FALSE(preview.zoomed());
}

TEST_F(PreviewTest, ALargerPageZoomsAroundTheClick) {
    screen(1024, 768);
    PreviewWindow preview(app.metrics);
    ASSERT_NE(preview.zoomButton(), nullptr);
    ASSERT_NE(preview.zoomView(), nullptr);
    EXPECT_EQ(gk::text(*preview.zoomButton()), "Zoom");
    const GkRectangle fit = preview.fitRect();
    // The fitted page keeps the paper's proportions.
    EXPECT_NEAR(fit.width() * 1056.0 / fit.height(), 816.0, 2.0);
    const GkPoint middle{static_cast<int16_t>((fit.left + fit.right) / 2),
                         static_cast<int16_t>((fit.top + fit.bottom) / 2)};
    EXPECT_TRUE(preview.mouseMove(middle, 0));
    EXPECT_EQ(preview.cursorId(), PreviewWindow::kZoomInCursor);
    EXPECT_TRUE(preview.mouseMove({1, 1}, 0));
    EXPECT_EQ(preview.cursorId(), 0);

    EXPECT_TRUE(preview.mouseDown(middle, 0));
    EXPECT_TRUE(preview.zoomed());
    EXPECT_EQ(gk::text(*preview.zoomButton()), "Normal");
    EXPECT_EQ(preview.currentRect(), preview.zoomRect());
    const gk::ScrollState v = gk::viewScroll(*preview.zoomView(), GkScrollAxis::Vertical);
    ASSERT_GT(v.maximum, 0);
    EXPECT_NEAR(v.position, v.maximum / 2, v.maximum / 50 + 2);
    EXPECT_TRUE(preview.mouseMove(middle, 0));
    EXPECT_EQ(preview.cursorId(), PreviewWindow::kZoomOutCursor);
    // Leaving the page right after zooming keeps the cursor once.
    EXPECT_TRUE(preview.mouseExit());
    EXPECT_EQ(preview.cursorId(), PreviewWindow::kZoomOutCursor);
    EXPECT_TRUE(preview.mouseExit());
    EXPECT_EQ(preview.cursorId(), 0);

    if (const char* shot = std::getenv("QW_PREVIEW_SHOT")) {
        EXPECT_TRUE(gk::saveScreenshot(preview, shot));
    }
    gk::click(*preview.zoomButton());
    EXPECT_FALSE(preview.zoomed());
    EXPECT_EQ(gk::text(*preview.zoomButton()), "Zoom");
    EXPECT_EQ(preview.currentRect(), fit);
}

// A page shrunk to fit the screen keeps every line of its text: each pixel
// shown is the average of the page's pixels it stands for, so that no row
// of the page drops out.
TEST_F(PreviewTest, APageShrunkToFitKeepsEveryRowOfItsText) {
    screen(1280, 1024);
    PreviewWindow preview(app.metrics);
    ASSERT_NE(preview.pagePort(), nullptr);
    ASSERT_LT(preview.fitRect().height(), 1056);
    // Rules one pixel high, three rows apart, across the page's middle.
    int rules = 0;
    for (int y = 200; y < 800; y += 3, ++rules)
        preview.pagePort()->fill(GkRectangle{100, y, 716, y + 1}, GkBrush{GkRgb(0, 0, 0), false});
    const std::string shot = dir.file("shot.png"), grey = dir.file("shot.pgm");
    GkNotifier::ModalHook old = GkNotifier::notifier().setModalHook([&](GkWindow*) {
        EXPECT_TRUE(gk::saveScreenshot(preview, shot));
        gk::click(*preview.cancelButton());
    });
    preview.showPage(true);
    GkNotifier::notifier().setModalHook(std::move(old));
    auto r = qwtest::runProcess({"/usr/bin/convert", shot, "-colorspace", "Gray", "-depth", "8", grey});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string image = qwtest::readFile(grey);
    int width = 0, height = 0, maxValue = 0, used = 0;
    ASSERT_EQ(std::sscanf(image.c_str(), "P5 %d %d %d%n", &width, &height, &maxValue, &used), 3);
    const auto* pixels = reinterpret_cast<const uint8_t*>(image.data()) + used + 1;
    // Down the middle of the page, between the caption and the buttons:
    // every rule (and the page's frame where it falls in).
    const int x = width / 2;
    int bands = 0;
    bool inBand = false;
    for (int y = 30; y < height - 50; ++y) {
        const bool ink = pixels[static_cast<size_t>(y) * width + x] < 200;
        if (ink && !inBand) ++bands;
        inBand = ink;
    }
    EXPECT_GE(bands, rules);
    EXPECT_LE(bands, rules + 2);
}

// The window system's caption and borders go round the preview: with them
// it stays inside the work area, its buttons within reach.
TEST_F(PreviewTest, TheWindowWithItsCaptionFitsTheWorkArea) {
    GkScreenFacts f;
    f.width = 1280;
    f.height = 1024;
    f.workTop = 24;  // a panel above
    f.workWidth = 1280;
    f.workHeight = 1000;
    f.scrollBarSize = 16;
    f.decorationLeft = f.decorationRight = 1;
    f.decorationTop = 20;
    f.decorationBottom = 5;
    GkScreen::pin(f);
    PreviewWindow preview(app.metrics);
    ASSERT_NE(preview.pagePort(), nullptr);
    // (Where it lands is the window system's to keep on the screen.)
    const GkRectangle inner = gk::frame(preview);
    EXPECT_LE(inner.width() + f.decorationLeft + f.decorationRight, f.workWidth);
    EXPECT_LE(inner.height() + f.decorationTop + f.decorationBottom, f.workHeight);
    EXPECT_LE(gk::frame(*preview.nextButton()).bottom, gk::clientHeight(preview));
}

TEST(PreviewScroll, TheClickedPointStaysInView) {
    struct {
        int p, low, high, maximum, expected;
    } cases[] = {
        {50, 0, 101, 1000, 500}, {0, 0, 101, 1000, 0}, {100, 0, 101, 1000, 1000},
        {33, 10, 61, 240, 110},  // 46% of 240
        {5, 5, 6, 80, 0},  // a page one pixel high
    };
    for (auto c : cases)
        EXPECT_EQ(PreviewWindow::scrollPositionFor(c.p, c.low, c.high, c.maximum), c.expected) << c.p;
}

// Without a printer of the system the print dialog prints into a file, on
// the system's paper: the preview shows that paper, and the file comes out
// on it with the pages the preview showed.
TEST_F(PreviewTest, WithoutAPrinterThePreviewShowsThePaperAFileIsPrintedOn) {
    GkPrinter::setPdfOutput({});
    if (GkPrinter().connected()) GTEST_SKIP() << "a printer is installed";
    struct {
        const char* papersize;
        const char* name;
        GkRectangle paper;  // at 96 dpi
        const char* pdfSize;
    } cases[] = {
        {"letter", "Letter", {0, 0, 816, 1056}, "612 x 792 pts (letter)"},
        {"a4", "A4", {0, 0, 793, 1122}, "595 x 842 pts (A4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.papersize);
        qwtest::ScopedEnv paper("PAPERSIZE", c.papersize);
        app.metrics.setScreenResolution(96);
        app.updatePrinterMetrics(nullptr);
        EXPECT_EQ(app.metrics.paperName(), c.name);
        EXPECT_EQ(app.metrics.printablePage(), app.metrics.paperPage());
        QWprintJob job(app);
        bool finished = false;
        const auto shown = preview(job, std::vector<PreviewScript::Action>(40, next), finished);
        ASSERT_TRUE(finished);
        EXPECT_EQ(job.measuringReference(), nullptr);
        EXPECT_EQ(job.preview()->paperRect(), c.paper);
        EXPECT_EQ(job.textArea(), (GkRectangle{96, 96, c.paper.right - 96, c.paper.bottom - 72}));
        job.endOutput();

        // The print dialog's file: the same paper, the same pages.
        ASSERT_NO_FATAL_FAILURE(printTheSameQuestions(job.versionSettings()));
        EXPECT_EQ(pdfPages(), static_cast<int>(shown.size()));
        const auto info = qwtest::runProcess({"/usr/bin/pdfinfo", pdf()});
        EXPECT_NE(info.out.find(c.pdfSize), std::string::npos) << info.out;
    }
}

TEST_F(PreviewTest, NoPaperSizeShowsMessage25AndStartsNoRun) {
    app.metrics = QWpageMetrics{};
    QWprintJob job(app);
    job.setRunMode(kPrintPreview);
    EXPECT_FALSE(job.beginOutput());
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgPreviewNoMemory});
    EXPECT_EQ(messages.messages()[0].icon, QWicon::Information);
    job.endOutput();
}

}  // namespace
