// Pictures on paper: a question's pictures print where the preview shows
// them, at the size it shows them, and go into the PDF file at their own
// pixel size, a picture printed again stored once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/printing/PreviewWindow.h"
#include "content/QWbitMap.h"
#include "content/QWclipboard.h"
#include "content/QWqItem.h"
#include "content/QWquestion.h"
#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawMetafile.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkPort.h"
#include "print/QWprintJob.h"
#include "tests/print/QWprintJobProbe.h"
#include "resources/GkButtons.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlTextInsert.h"
#include "tests/print/QWprintFixture.h"

namespace {

using printtest::PrintTest;

// The colours of the pictures: each one's pixels are found by colour.
struct Colour {
    const char* name;
    uint8_t r, g, b;
};
// In any two of these colours some channel differs by at least 130, more than twice the tolerance
// of 50 used below, so no pixel can match two of them. White paper and black text match none.
constexpr Colour kRed{"red", 200, 30, 30};
constexpr Colour kBlue{"blue", 30, 30, 200};
constexpr Colour kGreen{"green", 30, 160, 30};

bool near(int a, int b) { return std::abs(a - b) < 50; }
bool isColour(const Colour& c, int r, int g, int b) { return near(c.r, r) && near(c.g, g) && near(c.b, b); }

// The box a colour's pixels cover (empty when none has it).
struct Box {
    // Starts inside out, so the first pixel added sets all four edges. Right and bottom lie one
    // past the last pixel: a single pixel at (5, 7) gives (5,7)-(6,8).
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
    void add(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
    }
};
// Lets the failed comparisons below print both boxes.
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// A page as pixels, read from either side.
struct Page {
    int width = 0, height = 0;
    // Three bytes for each pixel in the order red, green, blue, row after row from the top without
    // padding.
    std::vector<uint8_t> rgb;
    // In the columns from..to-1.
    Box boxOf(const Colour& c, int from, int to) const {
        Box box;
        for (int y = 0; y < height; ++y)
            for (int x = from; x < std::min(to, width); ++x) {
                // In a page 816 wide, the pixel at x 10, y 2 begins at byte (2 * 816 + 10) * 3 =
                // 4926.
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                if (isColour(c, p[0], p[1], p[2])) box.add(x, y);
            }
        return box;
    }
};

Page pageOf(GkBitMap& bitmap) {
    gk::syncImage(bitmap);
    const qwdraw::BitmapHandle h = gk::deviceBitmap(bitmap);
    // The height is taken without its sign, since a bitmap's height may be negative.
    Page page{bitmap.width(), std::abs(bitmap.height()), {}};
    std::vector<qwdraw::ColorRef> row(static_cast<size_t>(page.width));
    for (int y = 0; y < page.height; ++y) {
        EXPECT_TRUE(qwdraw::readBitmapRow(h, 0, y, page.width, row.data()));
        // The lowest byte of a colour is red, then green, then blue, so shifting by 0, 8 and 16
        // yields the order Page uses.
        for (qwdraw::ColorRef c : row)
            for (int shift : {0, 8, 16}) page.rgb.push_back(static_cast<uint8_t>(c >> shift));
    }
    return page;
}

// The PDF's first page rasterised at the screen's 96 dots per inch.
Page renderedPdf(const std::string& pdf, const std::string& prefix) {
    // With -singlefile the image is written to the prefix plus ".ppm" without a page number. At 96
    // dots per inch its pixels can be compared with the preview's directly.
    auto r = qwtest::runProcess({"/usr/bin/pdftoppm", "-r", "96", "-singlefile", "-f", "1", "-l", "1", pdf, prefix});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string image = qwtest::readFile(prefix + ".ppm");
    Page page;
    int maxValue = 0, used = 0;
    // %n stores how many characters the header took and is not counted in the result, so 3 means
    // that width, height and maximum were all read. With an unreadable header the page comes back
    // without pixels.
    if (std::sscanf(image.c_str(), "P6 %d %d %d%n", &page.width, &page.height, &maxValue, &used) != 3) return page;
    // Exactly one white-space byte separates the header from the pixels.
    const size_t start = static_cast<size_t>(used) + 1;
    page.rgb.assign(image.begin() + static_cast<std::ptrdiff_t>(start), image.end());
    // Cuts or pads the data to the size the header promises, so boxOf cannot read past its end.
    page.rgb.resize(static_cast<size_t>(page.width) * page.height * 3);
    return page;
}

// pdfimages -list: each image drawn, with its pixel size and the object
// that holds it.
struct PdfImage {
    int width = 0, height = 0, object = 0;
};
std::vector<PdfImage> pdfImages(const std::string& pdf) {
    auto r = qwtest::runProcess({"/usr/bin/pdfimages", "-list", pdf});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<PdfImage> images;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int page = 0, number = 0;
        std::string type;
        PdfImage image;
        // The column titles and the dashed rule do not start with a number, so they fail here and
        // are skipped.
        if (!(fields >> page >> number >> type >> image.width >> image.height)) continue;
        // A soft mask is listed as an image of its own but belongs to another picture, so counting
        // it would spoil the totals.
        if (type == "smask") continue;
        std::string skip;
        for (int i = 0; i < 5; ++i) fields >> skip;  // color comp bpc enc interp
        fields >> image.object;
        images.push_back(image);
    }
    return images;
}

class PrintPicturesTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        QWqBank& bank = app.bank();
        bank.setDefaults();
        std::string path = dir.file("bank.1");
        ASSERT_TRUE(bank.create(path));
        ASSERT_TRUE(bank.openAndCheck(path, QWbankOpen::Quiet));
        const int chapter = bank.addChapter(1, "", "Pictures");
        ASSERT_GE(chapter, 0);
        bank.readChapter(chapter);
        bank.setDefaultQuestionType(kTypeEssay);
        // A bitmap below a line of text; a metafile of a blue bar with a
        // green bitmap inside; the first bitmap again, right of the text
        // area below a longer text.
        storeQuestion(1, "Bitmap below.", [&](QWquestion& q) { addBitmap(q, 96, 48, kRed, 0); });
        storeQuestion(2, "Metafile below.", [&](QWquestion& q) { addMetafile(q); });
        storeQuestion(3, "A picture beside the text, at the right of the question's area.",
                      [&](QWquestion& q) { addBitmap(q, 96, 48, kRed, 2); });
        bank.readChapter(chapter);
    }

    // A bitmap of one colour after the stem's text; alignment 0 left, 2 right.
    static void addBitmap(QWquestion& q, int w, int h, const Colour& c, int alignment) {
        // The stem's item count is the index after its last item, so the picture follows the text.
        printtest::insertPicture(q, 0, q.getElement(0)->itemCount(), w, h, GkRgb(c.r, c.g, c.b), alignment);
    }

    // 2540 x 1270 HIMETRIC (96 x 48 pixels): a blue bar filled by a brush,
    // a green bitmap blitted into its middle.
    static void addMetafile(QWquestion& q) {
        auto rec = qwdraw::createMetafileContext();
        rec->setMapMode(qwdraw::kMapAnisotropic);
        // The window is 96 by 48 units, so one unit of the recording is one screen pixel at the
        // picture's nominal size: 2540 HIMETRIC are 25.4 mm, an inch, or 96 pixels.
        rec->setWindowExt(96, 48);
        qwdraw::BrushHandle blue = qwdraw::createSolidBrush(qwdraw::rgb(kBlue.r, kBlue.g, kBlue.b));
        qwdraw::BrushHandle old = rec->selectBrush(blue);
        rec->patBlt(0, 0, 96, 48, qwdraw::rop::kPatCopy);
        // The former brush goes back before the blue one is deleted, because a drawing object must
        // not be deleted while a context has it selected; the bitmap below is handled likewise.
        rec->selectBrush(old);
        qwdraw::deleteObject(blue);
        auto memory = qwdraw::createMemoryContext(nullptr);
        auto display = qwdraw::createDisplayContext();
        qwdraw::BitmapHandle bm = qwdraw::createCompatibleBitmap(*display, 8, 4);
        qwdraw::BitmapHandle oldBitmap = memory->selectBitmap(bm);
        qwdraw::BrushHandle green = qwdraw::createSolidBrush(qwdraw::rgb(kGreen.r, kGreen.g, kGreen.b));
        memory->fillRect(qwdraw::Rect{0, 0, 8, 4}, green);
        qwdraw::deleteObject(green);
        // The 8 by 4 bitmap is enlarged to 48 by 24 at (24, 12), which leaves blue 24 wide at
        // either side and 12 high above and below. Its green box can thus be found apart from the
        // bar's edges.
        rec->stretchBlt(24, 12, 48, 24, memory.get(), 0, 0, 8, 4, qwdraw::rop::kSrcCopy);
        memory->selectBitmap(oldBitmap);
        qwdraw::deleteObject(bm);
        qwdraw::MetafilePicture picture;
        picture.mapMode = qwdraw::kMapAnisotropic;
        picture.xExt = 2540;
        picture.yExt = 1270;
        // The recording context is moved away here and must not be used afterwards.
        picture.metafile = qwdraw::closeMetafile(std::move(rec));
        QWclipboard clipboard;
        clipboard.putMetafile(picture);
        qwdraw::deleteObject(picture.metafile);
        ASSERT_TRUE(clipboard.fetch(QWclipboard::kPicture, 0));
        ASSERT_EQ(clipboard.pictureKind(), kPieceMetafile);
        insert(q, clipboard, kPieceMetafile, 0);
    }

    // Adds a picture item at the end of the stem and fills it from the clipboard. A failed ASSERT
    // leaves just this function, so the caller carries on with the question.
    static void insert(QWquestion& q, QWclipboard& clipboard, int kind, int alignment) {
        QWqElement* stem = q.getElement(0);
        ASSERT_NE(stem, nullptr);
        QWqItem* item = q.insertNewItem(0, stem->itemCount(), kind);
        ASSERT_NE(item, nullptr);
        item->setPicture(nullptr, QWqItem::PictureKind::Picture, clipboard);
        item->setAlignment(alignment, 0);
        clipboard.clear();
        q.setModified(true);
    }

    // Text first, then pictures: these are added at the end of the stem's items and so follow the
    // text. The question is validated and stored last, when everything is in it.
    void storeQuestion(int n, const std::string& text, const std::function<void(QWquestion&)>& addPictures) {
        QWquestion q(&app.bank());
        ASSERT_TRUE(q.loadQuestion(n));
        {
            vlUsing<vlDoc> doc(q.getElement(0)->getItem(0)->document());
            vlInsertData(doc.get(), reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()),
                         0);
        }
        // The text was written straight into the item's document, so the question has to be told
        // of the change before it is laid out.
        q.markItemChanged(0, 0);
        q.layoutQuestion(n, 0, nullptr);
        addPictures(q);
        ASSERT_EQ(q.validate(0), 0);
        ASSERT_TRUE(q.storeQuestion(-1, -1, -1, -1));
    }

    // The first page as the preview shows it.
    Page previewPage() {
        Page shown;
        // The preview runs as a modal window, and the hook plays the user: it copies the page and
        // clicks Cancel so that the run can go on. Keeping the image only while the width is 0
        // holds on to the first page if the window comes up again.
        GkNotifier::ModalHook old = GkNotifier::notifier().setModalHook([&](GkWindow* w) {
            auto* preview = gkCast<PreviewWindow>(w);
            ASSERT_NE(preview, nullptr);
            if (shown.width == 0) shown = pageOf(*preview->pageBitmap());
            gk::click(*preview->cancelButton());
        });
        QWprintJob job(app);
        job.setRunMode(kPrintPreview);
        EXPECT_TRUE(job.beginOutput());
        QWprintJobProbe probe(job);
        probe.version.firstPage = 1;
        probe.version.firstQuestion = 1;
        // A page not yet filled has not been shown by a break, so it is shown here, but only if
        // the run was not stopped on the way.
        if (printQuestions(job, 3) && job.runState() == kRunNext) job.preview()->showPage(true);
        job.endOutput();
        // The hook refers to the local image, so it must be taken out before this function
        // returns.
        GkNotifier::notifier().setModalHook(std::move(old));
        return shown;
    }

    // The same questions printed into out.pdf.
    void printPdf() {
        answerPrintDialog();
        QWprintJob job(app);
        job.setRunMode(kPrintPrinter);
        ASSERT_TRUE(job.beginOutput());
        QWprintJobProbe probe(job);
        // The same first page and first question as in previewPage, so that the two layouts can be
        // compared.
        probe.version.firstPage = 1;
        probe.version.firstQuestion = 1;
        ASSERT_TRUE(printQuestions(job, 3));
        job.endOutput();
    }
};

TEST_F(PrintPicturesTest, PicturesPrintWhereAndAsLargeAsThePreviewShowsThem) {
    const Page shown = previewPage();
    ASSERT_GT(shown.width, 0);
    printPdf();
    const Page printed = renderedPdf(pdf(), dir.file("printed"));
    // Equal page sizes come first; without them the pixel positions below would not be comparable.
    ASSERT_EQ(printed.width, shown.width);
    ASSERT_EQ(printed.height, shown.height);
    // The second red bitmap stands in the right half of the page.
    const int half = shown.width / 2;
    // The red bitmap is printed twice, so its two copies are looked for in separate halves; over
    // the whole width they would merge into one box.
    struct Case {
        Colour colour;
        int from, to;
    } cases[] = {{kRed, 0, half}, {kRed, half, shown.width}, {kBlue, 0, shown.width}, {kGreen, 0, shown.width}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.colour.name) + " from " + std::to_string(c.from));
        const Box a = shown.boxOf(c.colour, c.from, c.to), b = printed.boxOf(c.colour, c.from, c.to);
        // Without this a colour missing on both pages would compare as two equal empty boxes and
        // pass.
        ASSERT_FALSE(a.empty());
        // Three pixels at 96 dpi are a thirty-second of an inch, room for the rounding of two
        // different renderers.
        EXPECT_NEAR(a.left, b.left, 3) << a << " " << b;
        EXPECT_NEAR(a.top, b.top, 3) << a << " " << b;
        EXPECT_NEAR(a.right, b.right, 3) << a << " " << b;
        EXPECT_NEAR(a.bottom, b.bottom, 3) << a << " " << b;
    }
}

TEST_F(PrintPicturesTest, APdfHoldsEachPictureOnceAtItsOwnPixelSize) {
    printPdf();
    const std::vector<PdfImage> images = pdfImages(pdf());
    // The red bitmap twice, the metafile's green bitmap once.
    ASSERT_EQ(images.size(), 3u);
    std::set<int> objects;
    for (const PdfImage& image : images) {
        // A picture scaled up to the printer before being stored would fail here: 96 by 48 screen
        // pixels are 600 by 300 at 600 dpi.
        EXPECT_LE(image.width, 96);
        EXPECT_LE(image.height, 48);
        objects.insert(image.object);
    }
    // Three images drawn from two objects: both red ones refer to the same stored picture.
    EXPECT_EQ(objects.size(), 2u);
}

}  // namespace
