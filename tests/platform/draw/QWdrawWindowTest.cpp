#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawWindow.h"
#include "system/QWsysInfo.h"

using namespace qwdraw;

namespace {

class Observer : public WindowObserver {
public:
    void pixelsChanged(const Rect& area) override { changed.push_back(area); }
    void updateRequested() override { ++requests; }
    void caretChanged() override { ++carets; }
    std::vector<Rect> changed;
    int requests = 0;
    int carets = 0;
};

class Window : public ::testing::Test {
protected:
    void SetUp() override { window.setObserver(&observer); }
    void TearDown() override { destroyCaret(); }

    // A row of distinct colours down the window: row y has colour y.
    void paintRows() {
        Context* dc = window.getContext();
        for (int y = 0; y < 50; ++y) dc->setPixel(0, y, rgb(y, y, y));
        window.releaseContext(dc);
        observer.changed.clear();
    }

    WindowSurface window{100, 50};
    Observer observer;
};

TEST_F(Window, DrawingThroughAFetchedContextIsShownWhenReleased) {
    Context* dc = window.getContext();
    EXPECT_EQ(dc->deviceCaps(Cap::HorzRes), 100);
    EXPECT_EQ(dc->deviceCaps(Cap::LogPixelsY), 96);
    dc->fillRect(Rect{10, 10, 20, 20}, stockBrush(StockBrush::Black));
    dc->fillRect(Rect{30, 5, 31, 6}, stockBrush(StockBrush::Black));
    EXPECT_TRUE(observer.changed.empty());
    EXPECT_EQ(window.pixel(15, 15), kBlack);
    EXPECT_TRUE(window.releaseContext(dc));
    EXPECT_EQ(observer.changed, (std::vector<Rect>{{10, 5, 31, 20}}));
    EXPECT_FALSE(window.releaseContext(dc));
    EXPECT_EQ(window.pixel(9, 9), kWhite);
    EXPECT_EQ(window.pixel(100, 0), kInvalidColor);
}

TEST_F(Window, ScrollDcMovesPixelsAndReturnsTheUncoveredStrip) {
    paintRows();
    Context* dc = window.getContext();
    RegionHandle update = createRectRegion(0, 0, 0, 0);
    Rect box;
    ASSERT_TRUE(dc->scrollDC(0, -10, nullptr, nullptr, update, &box));
    EXPECT_EQ(box, (Rect{0, 40, 100, 50}));
    EXPECT_EQ(regionRects(update), (std::vector<Rect>{{0, 40, 100, 50}}));
    EXPECT_EQ(window.pixel(0, 0), rgb(10, 10, 10));
    EXPECT_EQ(window.pixel(0, 39), rgb(49, 49, 49));
    EXPECT_EQ(window.pixel(0, 45), rgb(45, 45, 45));  // uncovered pixels are left as they were
    window.releaseContext(dc);
    EXPECT_EQ(observer.changed, (std::vector<Rect>{{0, 0, 100, 50}}));
    deleteObject(update);
}

TEST_F(Window, ScrollDcInsideAScrollRectangleAndAMapping) {
    paintRows();
    Context* dc = window.getContext();
    dc->setMapMode(kMapAnisotropic);
    dc->setWindowExt(1, 1);
    dc->setViewportExt(2, 2);  // one logical unit is two pixels
    Rect scroll{0, 5, 10, 20};   // pixels 0..19 x 10..39
    Rect box;
    ASSERT_TRUE(dc->scrollDC(0, 5, &scroll, nullptr, {}, &box));
    EXPECT_EQ(box, (Rect{0, 5, 10, 10}));  // pixels 10..19, logical
    EXPECT_EQ(window.pixel(0, 20), rgb(10, 10, 10));
    EXPECT_EQ(window.pixel(0, 39), rgb(29, 29, 29));
    EXPECT_EQ(window.pixel(0, 40), rgb(40, 40, 40));  // outside the rectangle: untouched
    window.releaseContext(dc);
}

TEST_F(Window, ScrollWindowMovesTheUpdateRegionAndInvalidatesTheUncoveredArea) {
    paintRows();
    Rect part{0, 0, 10, 10};
    window.invalidateRect(&part);
    EXPECT_EQ(observer.requests, 1);
    RegionHandle update = createRectRegion(0, 0, 0, 0);
    Rect scroll{0, 0, 100, 30};
    Rect box;
    EXPECT_EQ(window.scrollWindow(0, 15, &scroll, nullptr, update, &box, true), kSimpleRegion);
    EXPECT_EQ(box, (Rect{0, 0, 100, 15}));
    EXPECT_EQ(window.pixel(0, 29), rgb(14, 14, 14));
    EXPECT_EQ(window.pixel(0, 30), rgb(30, 30, 30));
    RegionHandle now = createRectRegion(0, 0, 0, 0);
    window.getUpdateRegion(now);
    EXPECT_EQ(regionRects(now), (std::vector<Rect>{{0, 0, 100, 15}, {0, 15, 10, 25}}));
    EXPECT_EQ(observer.changed, (std::vector<Rect>{{0, 0, 100, 30}}));
    deleteObject(update);
    deleteObject(now);
}

// Every pixel of the window its own colour, and what a scroll must leave:
// pixels of the band move, all else (the uncovered strip too) stays.
std::vector<ColorRef> paintDistinct(WindowSurface& window) {
    Context* dc = window.getContext();
    std::vector<ColorRef> model;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            ColorRef c = rgb(x, y, (x * 7 + y * 13) & 0xFF);
            dc->setPixel(x, y, c);
            model.push_back(c);
        }
    window.releaseContext(dc);
    return model;
}

void scrollModel(std::vector<ColorRef>& model, int top, int bottom, int dy) {
    std::vector<ColorRef> old = model;
    for (int y = top; y < bottom; ++y)
        if (y - dy >= top && y - dy < bottom)
            for (int x = 0; x < 100; ++x) model[size_t(y * 100 + x)] = old[size_t((y - dy) * 100 + x)];
}

void expectWindowIs(const WindowSurface& window, const std::vector<ColorRef>& model, const std::string& step) {
    int wrong = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            if (window.pixel(x, y) != model[size_t(y * 100 + x)] && ++wrong <= 3)
                ADD_FAILURE() << step << ": pixel " << x << "," << y;
}

TEST_F(Window, ScrollsOfEveryKindLeaveWhatMovingThePixelsLeaves) {
    struct Step {
        int top, bottom, dy;  // the band scrolled, the distance
        int repeat;
    };
    // Whole-window line scrolls both ways, many in one direction (past the
    // room kept above and below), bands near the whole height and bands far
    // from it, the longest and the shortest distances.
    const Step steps[] = {{0, 50, -10, 1}, {0, 50, 7, 1},  {0, 50, -3, 12}, {0, 50, 3, 30}, {0, 50, -25, 2},
                          {0, 50, 25, 3},  {0, 50, 49, 1}, {3, 48, 4, 5},   {3, 48, -4, 7}, {0, 30, 15, 1},
                          {20, 50, -6, 2}, {0, 50, -1, 60}};
    std::vector<ColorRef> model = paintDistinct(window);
    int n = 0;
    for (const Step& s : steps)
        for (int i = 0; i < s.repeat; ++i) {
            Context* dc = window.getContext();
            Rect band{0, s.top, 100, s.bottom};
            ASSERT_TRUE(dc->scrollDC(0, s.dy, &band, nullptr, {}, nullptr));
            window.releaseContext(dc);
            scrollModel(model, s.top, s.bottom, s.dy);
            expectWindowIs(window, model, "scroll " + std::to_string(++n));
            // Drawing after a scroll lands where the window shows it.
            dc = window.getContext();
            dc->setPixel(n % 100, n % 50, rgb(255, 0, n % 256));
            model[size_t((n % 50) * 100 + n % 100)] = rgb(255, 0, n % 256);
            window.releaseContext(dc);
        }
    window.scrollWindow(0, -5, nullptr, nullptr, {}, nullptr, false);
    scrollModel(model, 0, 50, -5);
    expectWindowIs(window, model, "scrollWindow");
    window.resize(100, 60);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; x += 33) ASSERT_EQ(window.pixel(x, y), model[size_t(y * 100 + x)]);
}

TEST_F(Window, BeginPaintClipsToTheUpdateRegionAndEmptiesIt) {
    Rect a{0, 0, 10, 10}, b{50, 20, 60, 30};
    window.invalidateRect(&a);
    window.invalidateRect(&b);
    EXPECT_EQ(observer.requests, 1);
    Rect paint;
    Context* dc = window.beginPaint(&paint);
    EXPECT_EQ(paint, (Rect{0, 0, 60, 30}));
    EXPECT_FALSE(window.getUpdateRect(nullptr));
    dc->fillRect(Rect{0, 0, 100, 50}, stockBrush(StockBrush::Black));
    // A clip of the program's own cannot reach outside the area to paint.
    RegionHandle all = createRectRegion(0, 0, 100, 50);
    dc->selectClipRegion(all);
    dc->fillRect(Rect{0, 0, 100, 50}, stockBrush(StockBrush::Black));
    deleteObject(all);
    EXPECT_TRUE(window.endPaint(dc));
    EXPECT_EQ(window.pixel(5, 5), kBlack);
    EXPECT_EQ(window.pixel(55, 25), kBlack);
    EXPECT_EQ(window.pixel(30, 5), kWhite);
    EXPECT_EQ(observer.changed, (std::vector<Rect>{{0, 0, 60, 30}}));
    window.invalidateRect(nullptr);
    Rect whole;
    EXPECT_TRUE(window.getUpdateRect(&whole));
    EXPECT_EQ(whole, (Rect{0, 0, 100, 50}));
    window.validateRect(&a);
    window.getUpdateRect(&whole);
    EXPECT_EQ(whole, (Rect{0, 0, 100, 50}));
    window.validateRect(nullptr);
    EXPECT_FALSE(window.getUpdateRect(&whole));
}

TEST_F(Window, ResizeKeepsPixelsAndAsksToPaintTheNewArea) {
    Context* dc = window.getContext();
    dc->setPixel(5, 5, kBlack);
    window.releaseContext(dc);
    window.setBackground(rgb(0, 128, 0));
    window.resize(120, 40);
    EXPECT_EQ(window.size(), (Size{120, 40}));
    EXPECT_EQ(window.pixel(5, 5), kBlack);
    EXPECT_EQ(window.pixel(110, 5), rgb(0, 128, 0));
    Rect box;
    ASSERT_TRUE(window.getUpdateRect(&box));
    EXPECT_EQ(box, (Rect{100, 0, 120, 40}));
}

// A surface makes its image only when something draws on or reads it:
// until then its rows read as the colour they were made in, through
// resizes and a change of background, and a context sees the same.
TEST_F(Window, RowsNeverDrawnOnKeepTheColourTheyWereMadeIn) {
    const ColorRef made = window.pixel(0, 0);
    window.validateRect(nullptr);
    window.setBackground(rgb(0, 128, 0));
    window.resize(120, 60);
    window.resize(130, 70);
    const struct {
        int x, y;
        ColorRef colour;
    } cases[] = {{50, 25, made}, {99, 49, made}, {110, 25, rgb(0, 128, 0)}, {50, 65, rgb(0, 128, 0)}};
    for (const auto& c : cases) EXPECT_EQ(window.pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
    Context* dc = window.getContext();
    for (const auto& c : cases) EXPECT_EQ(dc->getPixel(c.x, c.y), c.colour) << c.x << "," << c.y;
    EXPECT_TRUE(window.releaseContext(dc));
    Rect box;
    ASSERT_TRUE(window.getUpdateRect(&box));
    EXPECT_EQ(box, (Rect{0, 0, 130, 70})) << "the rows made by the resizes are to paint";
}

TEST_F(Window, CaretIsAnOverlayThatCountsShowsAndHides) {
    EXPECT_FALSE(setCaretPos(1, 1));
    EXPECT_FALSE(showCaret(&window));
    ASSERT_TRUE(createCaret(&window, 2, 16));
    CaretState c = caretState();
    EXPECT_EQ(c.owner, &window);
    EXPECT_EQ(c.size, (Size{2, 16}));
    EXPECT_FALSE(c.visible());  // a new caret is hidden
    EXPECT_TRUE(setCaretPos(10, 12));
    EXPECT_TRUE(showCaret(nullptr));
    EXPECT_TRUE(caretState().visible());
    EXPECT_EQ(caretState().position, (Point{10, 12}));
    hideCaret(&window);
    hideCaret(&window);
    showCaret(&window);
    EXPECT_FALSE(caretState().visible());
    showCaret(&window);
    EXPECT_TRUE(caretState().visible());
    EXPECT_EQ(window.pixel(10, 12), kWhite);  // never drawn into the image

    WindowSurface other(10, 10);
    EXPECT_FALSE(showCaret(&other));
    EXPECT_FALSE(hideCaret(&other));
    int before = observer.carets;
    EXPECT_TRUE(destroyCaret());
    EXPECT_GT(observer.carets, before);
    EXPECT_EQ(caretState().owner, nullptr);
    EXPECT_FALSE(destroyCaret());
}

TEST_F(Window, DestroyingTheOwnerEndsTheCaretAndTheFocus) {
    auto w = std::make_unique<WindowSurface>(10, 10);
    createCaret(w.get(), 1, 10);
    setFocusWindow(w.get());
    EXPECT_EQ(focusWindow(), w.get());
    w->getContext();  // never released: ends with the window
    w.reset();
    EXPECT_EQ(caretState().owner, nullptr);
    EXPECT_EQ(focusWindow(), nullptr);
}

}  // namespace

TEST_F(Window, ThePaintInProgressIsKnownUntilItEnds) {
    qwdraw::WindowSurface w(40, 30);
    EXPECT_EQ(w.paintContext(), nullptr);
    qwdraw::Rect part{5, 5, 10, 10};
    w.validateRect(nullptr);
    w.invalidateRect(&part);
    qwdraw::Rect box;
    qwdraw::Context* c = w.beginPaint(&box);
    EXPECT_EQ(w.paintContext(), c);
    EXPECT_TRUE(w.endPaint(c));
    EXPECT_EQ(w.paintContext(), nullptr);
}

TEST_F(Window, StartsInTheSystemWindowColour) {
    qwsys::SystemFacts f = qwsys::systemFacts();
    f.windowColor = qwdraw::rgb(0xEE, 0xDD, 0xCC);
    qwsys::setSystemFacts(f);
    qwdraw::WindowSurface w(10, 10);
    qwsys::resetSystemFacts();
    EXPECT_EQ(w.pixel(3, 3), qwdraw::rgb(0xEE, 0xDD, 0xCC));
    EXPECT_EQ(w.background(), qwdraw::rgb(0xEE, 0xDD, 0xCC));
}

TEST_F(Window, ASurfaceWithoutPixelsReadsAsItsBackgroundUntilItKeepsThemAgain) {
    paintRows();
    window.validateRect(nullptr);
    window.setBackground(rgb(0, 0, 200));
    ASSERT_TRUE(window.dropPixels());
    EXPECT_FALSE(window.keepsPixels());
    Rect box;
    ASSERT_TRUE(window.getUpdateRect(&box));
    EXPECT_EQ(box, (Rect{0, 0, 100, 50})) << "nothing kept: the whole window is to paint";
    EXPECT_EQ(window.pixel(0, 7), rgb(0, 0, 200));
    EXPECT_EQ(window.pixel(100, 0), kInvalidColor);
    window.resize(120, 40);
    EXPECT_EQ(window.size(), (Size{120, 40}));
    EXPECT_FALSE(window.keepsPixels()) << "a resize needs no pixels";
    // A context fetched outside a paint draws on pixels of the surface's own.
    Context* dc = window.getContext();
    EXPECT_TRUE(window.keepsPixels());
    EXPECT_FALSE(window.dropPixels()) << "not while a context is held";
    dc->setPixel(110, 30, kBlack);
    EXPECT_TRUE(window.releaseContext(dc));
    EXPECT_EQ(window.pixel(110, 30), kBlack);
    EXPECT_EQ(window.pixel(0, 7), rgb(0, 0, 200));
    ASSERT_TRUE(window.getUpdateRect(&box));
    EXPECT_EQ(box, (Rect{0, 0, 120, 40}));
}

// A window shown in part keeps the rows it shows and as many again above
// and below; drawing reaches them in client coordinates, rows it keeps anew
// are to paint, and the others read as the background.
TEST_F(Window, AWindowShownInPartKeepsOnlyTheRowsAroundWhatShows) {
    // A window that grows far taller than what shows of it.
    WindowSurface tall(100, 50);
    const Rect shown{0, 50000, 100, 50050};
    tall.setShownArea(&shown);
    tall.resize(100, 100000);
    EXPECT_EQ(tall.size(), (Size{100, 100000}));
    Rect box;
    ASSERT_TRUE(tall.getUpdateRect(&box));
    EXPECT_EQ(box, (Rect{0, 49950, 100, 50100})) << "the rows kept anew are to paint";
    tall.validateRect(nullptr);
    Context* dc = tall.getContext();
    dc->fillRect(Rect{10, 50010, 20, 50020}, stockBrush(StockBrush::Black));
    dc->fillRect(Rect{10, 10, 20, 20}, stockBrush(StockBrush::Black));  // not kept: lost
    EXPECT_TRUE(tall.releaseContext(dc));
    EXPECT_EQ(tall.pixel(15, 50015), kBlack);
    EXPECT_EQ(tall.pixel(15, 15), kWhite);
    EXPECT_FALSE(tall.getUpdateRect(&box)) << "drawing outside the kept rows asks for nothing";
    // Shown a little lower, the kept rows serve still; far lower, the rows
    // kept before and still wanted stay and the new ones are to paint.
    const Rect lower{0, 50040, 100, 50090};
    tall.setShownArea(&lower);
    EXPECT_EQ(tall.pixel(15, 50015), kBlack);
    EXPECT_FALSE(tall.getUpdateRect(&box));
    const Rect further{0, 50080, 100, 50130};
    tall.setShownArea(&further);
    EXPECT_EQ(tall.pixel(15, 50015), kWhite) << "that row is no longer kept";
    ASSERT_TRUE(tall.getUpdateRect(&box));
    EXPECT_EQ(box, (Rect{0, 50100, 100, 50180}));
    // Shown whole again, every row is kept and to paint.
    tall.resize(100, 300);
    tall.validateRect(nullptr);
    tall.setShownArea(nullptr);
    ASSERT_TRUE(tall.getUpdateRect(&box));
    EXPECT_EQ(box, (Rect{0, 0, 100, 300}));
}
