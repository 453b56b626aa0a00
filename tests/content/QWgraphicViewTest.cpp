// Picture items on an editing page: the caret zones, dragging sideways to a
// free offset, removing, copying and replacing the picture, its alignment.
#include <gtest/gtest.h>

#include <vector>

#include "bank/QWqBank.h"
#include "content/QWVellumView.h"
#include "content/QWbitMap.h"
#include "content/QWclipboard.h"
#include "content/QWgraphicView.h"
#include "content/QWquestion.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawMetafile.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkKeys.h"
#include "platform/gui/GkLive.h"
#include "resources/GkMenus.h"
#include "resources/QWmenuCommands.h"
#include "resources/QWprogramResources.h"
#include "richtext/display/vlSelection.h"
#include "tests/content/QWeditPageFixture.h"

namespace {

// The sample figures hold a text and a bitmap in their one element.
constexpr int kText = 0;
// Position within the element, not a lasting name: once the text item in front is removed, the
// picture moves down to index 0 and picture() no longer finds it.
constexpr int kPicture = 1;

// Builds on the shared editing-page fixture. The helpers look the picture up by index on each call
// instead of keeping a pointer, so they still hold after openFigure() runs again or a paste
// replaces the content.
class GraphicViewTest : public EditPageTest {
public:
    // May be called repeatedly in one test: the bank is filled the first time and question 1 is
    // then opened again from it. The assertion ends just this helper, so a test goes on even if
    // the picture was not found.
    void openFigure() {
        if (!bank) fillBank(2, 1);
        open(1, QWeditPage::ItemKind::Figure);
        ASSERT_NE(picture(), nullptr);
    }
    QWgraphicView* picture() const { return pictureView(0, kPicture); }
    // Needs a picture at index 1; the result of picture() is dereferenced unchecked, so don't call
    // it after the picture or the text before it was removed.
    const QWqItem& item() const { return *picture()->item(); }
    // A point on the picture, in its view.
    GkPoint onPicture() const {
        // The middle of the frame, well away from both edges, so that a click here falls in the
        // selected zone and not in one of the caret zones beside it.
        const GkRectangle r = picture()->pictureFrame();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A mouse drag on the picture through the points (x offsets from the
    // start), then a release at the last.
    void drag(const std::vector<int>& offsets) {
        // Taken once, before the picture starts moving. The offsets count from this point and are
        // not added up: {10, 25} moves to start + 10, then start + 25.
        const GkPoint start = onPicture();
        gk::postMouse(*picture(), gk::MouseAction::Down, start);
        settle();
        for (int dx : offsets) {
            gk::postMouse(*picture(), gk::MouseAction::Move, GkPoint{start.x + dx, start.y});
            settle();
        }
        // With no moves the release falls where the button went down, which makes a plain click.
        const int last = offsets.empty() ? 0 : offsets.back();
        gk::postMouse(*picture(), gk::MouseAction::Up, GkPoint{start.x + last, start.y});
        settle();
    }
    // A bitmap of the size on the clipboard, fetched as the page fetches.
    static void putBitmap(int width, int height) {
        QWbitMap b(width, height, GkBitDepth::Screen);
        QWclipboard::instance().putBitmap(b);
    }
};

TEST_F(GraphicViewTest, AClickSetsTheZoneByWhereItFalls) {
    openFigure();
    picture()->setAlignment(1, false);
    // Read after centring, which moves the frame. Centring leaves room on both sides; the
    // assertion below makes sure that a click 5 pixels left of the picture still falls inside the
    // view.
    const GkRectangle r = picture()->pictureFrame();
    ASSERT_GT(r.left, 10) << "centred in its element";
    struct Case {
        const char* what;
        int x;
        int zone;
    };
    const Case cases[] = {
        {"left of the picture", r.left - 5, QWgraphicView::kBefore},
        {"on it", r.left + 2, QWgraphicView::kSelected},
        {"on its far side", r.right - 1, QWgraphicView::kSelected},
        {"right of it", r.right + 5, QWgraphicView::kAfter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        click(*picture(), c.x, r.top + 3);
        EXPECT_EQ(picture()->zone(), c.zone);
        EXPECT_EQ(page->currentItemView(), picture());
        EXPECT_TRUE(picture()->hasSelection());
        EXPECT_TRUE(picture()->canPaste());
    }
    // A double click does nothing more.
    page->question()->setModified(false);
    // The modified flag was cleared just before, so the check below sees the double click alone
    // and not the alignment set at the start.
    doubleClick(*picture(), r.left + 2, r.top + 3);
    EXPECT_EQ(picture()->zone(), QWgraphicView::kSelected);
    EXPECT_FALSE(page->question()->modified());
    // Away from the picture the zone goes.
    textView(0, kText)->takeFocus();
    settle();
    EXPECT_EQ(picture()->zone(), QWgraphicView::kNoZone);
    EXPECT_FALSE(picture()->hasSelection());
}

TEST_F(GraphicViewTest, ActivatedByTabThePictureShowsTheMarkBeforeIt) {
    openFigure();
    // With the text gone the picture leads its element.
    textView(0, kText)->takeFocus();
    settle();
    page->removeItem(0, kText);
    // Looked up at index 0, since the removal has shifted the picture down.
    QWgraphicView* p = pictureView(0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(page->currentItemView(), p);
    // The zone is checked before the key as well, which shows that the key moves the mark from
    // behind the picture to in front of it.
    EXPECT_EQ(p->zone(), QWgraphicView::kAfter) << "the caret after the picture";
    press(kVkTab | kKeyControl, "\t");
    EXPECT_EQ(p->zone(), QWgraphicView::kBefore);
}

TEST_F(GraphicViewTest, ADragStopsWhereLessThanFourPixelsWouldStayInside) {
    struct Case {
        const char* what;
        std::vector<int> moves;
        bool leftwards;  // the limit: right edge 4 pixels right of the element's left edge
        int beyond;      // pixels tried past the limit at the end
    };
    const Case cases[] = {
        {"to the left limit exactly", {}, true, 0},
        {"past the left limit", {}, true, 7},
        {"to the right limit", {}, false, 0},
        {"past the right limit", {}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openFigure();
        // Read before the drag changes it; the limit is relative to this offset, so the case holds
        // wherever the picture starts.
        const int16_t start = item().offsetX();
        int32_t w = 0, h = 0;
        item().getDisplaySize(&w, &h);
        const int32_t elementWidth = item().elementWidth();
        // The largest allowed move. With a margin of 4, start 0, width 100 and an element 500
        // wide, leftwards gives 4 - 100 = -96, leaving the right edge at 4; rightwards gives 500 -
        // 4 = 496, leaving 4 pixels of the picture inside.
        const int limit = c.leftwards ? QWgraphicView::kDragMargin - (start + w)
                                      : elementWidth - QWgraphicView::kDragMargin - start;
        std::vector<int> moves = {limit / 2, limit};
        // The limit itself must come before the overshoot, because a refused move leaves the
        // picture at the last accepted place. A limit of -96 with 7 beyond gives the moves -48,
        // -96, -103 and should end at -96.
        if (c.beyond != 0) moves.push_back(limit + (c.leftwards ? -c.beyond : c.beyond));
        drag(moves);
        EXPECT_EQ(item().alignment(), 3) << "a free offset";
        EXPECT_EQ(item().offsetX(), start + limit) << "the last accepted place";
        EXPECT_TRUE(page->question()->modified());
    }
}

TEST_F(GraphicViewTest, DeleteOrBackspaceOnASelectedPictureTakesTheItemAway) {
    for (int key : {kVkDelete, kVkBack}) {
        SCOPED_TRACE(key);
        // Opened again for each key, since the previous round removed the picture.
        openFigure();
        const int32_t height = page->question()->height();
        const int32_t pictureHeight = item().height();
        click(*picture(), onPicture().x, onPicture().y);
        ASSERT_EQ(picture()->zone(), QWgraphicView::kSelected);
        press(key);
        QWqElement* element = page->question()->getElement(0);
        EXPECT_EQ(element->itemCount(), 1);
        EXPECT_EQ(page->question()->height(), height - pictureHeight) << "the page closed up";
        ASSERT_EQ(page->currentItemView(), textView(0, kText));
        // The caret lands at the end of the text before the removed picture, as an empty place
        // where typing can go on.
        EXPECT_EQ(selection().first, static_cast<int32_t>(text(0, kText).size()));
    }
    // Beside the picture the keys take nothing away.
    openFigure();
    const GkRectangle r = picture()->pictureFrame();
    click(*picture(), r.right + 5, r.top + 2);
    press(kVkDelete);
    EXPECT_EQ(page->question()->getElement(0)->itemCount(), 2);
}

TEST_F(GraphicViewTest, CopyCutAndPasteOverThePicture) {
    openFigure();
    click(*picture(), onPicture().x, onPicture().y);
    ASSERT_TRUE(picture()->copy());
    QWclipboard& clipboard = QWclipboard::instance();
    // The fetch comes before the kind and the bitmap are read, as those describe what was fetched.
    ASSERT_TRUE(clipboard.fetch(QWclipboard::kPicture, kPieceGraphic));
    EXPECT_EQ(clipboard.pictureKind(), kPieceGraphic);
    int32_t w = 0, h = 0;
    item().getDisplaySize(&w, &h);
    EXPECT_EQ(clipboard.bitmap()->width(), w);

    // A taller picture replaces it; what follows moves down.
    const int32_t pageHeight = page->question()->height();
    const int32_t before = item().height();
    // Sized from the present height, so that the item and the page must both grow by exactly 25
    // pixels.
    putBitmap(60, before + 25);
    ASSERT_TRUE(page->paste());
    EXPECT_EQ(item().height(), before + 25);
    EXPECT_EQ(page->question()->height(), pageHeight + 25);
    EXPECT_EQ(picture()->zone(), QWgraphicView::kAfter);
    EXPECT_EQ(gk::frame(*picture()).height(), item().height());

    // Cut: the clipboard holds it, the page does not.
    click(*picture(), onPicture().x, onPicture().y);
    ASSERT_TRUE(picture()->cut());
    EXPECT_EQ(page->question()->getElement(0)->itemCount(), 1);
    ASSERT_TRUE(clipboard.fetch(QWclipboard::kPicture, kPieceGraphic));
    EXPECT_EQ(clipboard.bitmap()->width(), 60);
}

TEST_F(GraphicViewTest, AMetafilePasteIsKeptAsAMetafile) {
    openFigure();
    auto rec = qwdraw::createMetafileContext();
    rec->setMapMode(qwdraw::kMapAnisotropic);
    // The window extent just sets the drawing's own coordinates, here 2 to 1 like the picture. The
    // size on the page comes from xExt and yExt.
    rec->setWindowExt(100, 50);
    rec->patBlt(10, 10, 50, 20, qwdraw::rop::kBlackness);
    qwdraw::MetafilePicture p;
    p.mapMode = qwdraw::kMapAnisotropic;
    p.xExt = 2540;
    p.yExt = 1270;
    p.metafile = qwdraw::closeMetafile(std::move(rec));
    QWclipboard::instance().putMetafile(p);
    // The handle is deleted before the paste, so the clipboard must hold the picture independently
    // of it.
    qwdraw::deleteObject(p.metafile);
    click(*picture(), onPicture().x, onPicture().y);
    ASSERT_TRUE(page->paste());
    EXPECT_EQ(item().pieceKind(), kPieceMetafile);
    // HIMETRIC units are hundredths of a millimetre: 1270 is 12.7 mm, half an inch, hence 48
    // pixels.
    EXPECT_EQ(item().height(), 48) << "1270 HIMETRIC units at 96 dots per inch";
    // Repaints the view so that the pasted metafile is played once; no pixels are compared.
    gk::invalidate(*picture());
    settle();
    // The copy goes out as a metafile again.
    ASSERT_TRUE(picture()->copy());
    ASSERT_TRUE(QWclipboard::instance().fetch(QWclipboard::kPicture, kPieceMetafile));
    EXPECT_EQ(QWclipboard::instance().pictureKind(), kPieceMetafile);
}

TEST_F(GraphicViewTest, AlignmentAndItsCheckMark) {
    openFigure();
    GkMenu& bar = useMenuBar();
    GkPopupMenu* aligns = bar.popup(kMenuQuestion)->popup(14);
    int32_t w = 0, h = 0;
    item().getDisplaySize(&w, &h);
    const int32_t elementWidth = item().elementWidth();
    // Pairs of alignment and expected offset: flush right, centred, flush left. For an element 500
    // wide and a picture of 100 these are 400, 200 and 0.
    const std::pair<int, int32_t> cases[] = {{2, elementWidth - w}, {1, (elementWidth - w) / 2}, {0, 0}};
    for (const auto& [kind, offset] : cases) {
        SCOPED_TRACE(kind);
        picture()->setAlignment(kind, false);
        EXPECT_EQ(item().offsetX(), offset);
        picture()->updateMenus(bar);
        // The alignment doubles as the index of its menu item. The fourth, 3, is the free offset a
        // drag leaves, and must stay unchecked here.
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(aligns->item(i)->checked(), static_cast<int>(i) == kind);
    }
    page->selectAll();
    EXPECT_TRUE(picture()->wholeSelected());
    EXPECT_EQ(picture()->zone(), QWgraphicView::kNoZone);
    // The marks change when updateMenus runs. Item 0 is still checked from the last case, so this
    // call has to clear it.
    picture()->updateMenus(bar);
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(aligns->item(i)->checked()) << "nothing in whole-item selection";
}

TEST_F(GraphicViewTest, AFocusedPictureServesCutCopyAndClearButNotUndo) {
    openFigure();
    GkMenu& bar = useMenuBar();
    // Focus starts on the text, so the click below has to bring it, and the menu commands with it,
    // over to the picture.
    textView(0, kText)->takeFocus();
    settle();
    click(*picture(), onPicture().x, onPicture().y);
    EXPECT_EQ(bar.findItem(kCmdEditCut)->client(), picture());
    EXPECT_NE(bar.findItem(kCmdEditCantUndo)->client(), picture());
    // Clear takes the picture away.
    EXPECT_TRUE(bar.findItem(kCmdEditClear)->fire());
    EXPECT_EQ(page->question()->getElement(0)->itemCount(), 1);
    // With the picture gone the text becomes current and takes the command over, so the menu no
    // longer points to the removed view.
    EXPECT_EQ(bar.findItem(kCmdEditClear)->client(), textView(0, kText));
}

}  // namespace
