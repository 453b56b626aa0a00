// qwtool doc render FILE OUT.png [--width PX] | doc print FILE OUT.pdf [--page WxH] [--margin M]: a stored
// document drawn as the display draws it, or printed as the program prints a text.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawObjects.h"
#include "platform/draw/QWdrawPrinter.h"
#include "system/QWsysInfo.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlPagePrint.h"
#include "richtext/display/vlShape.h"
#include "tools/qwtool/docSupport.h"

namespace {

// Rows drawn at a time: coordinates of one band stay well inside what the
// engine's 16-bit drawing calls take.
constexpr int32_t kBandRows = 4096;
// The largest image rendered, in pixels.
constexpr int64_t kMostPixels = int64_t(400) * 1000 * 1000;

// An image of width x rows in a memory context of its own.
struct Image {
    // A failed bitmap doesn't stop construction: the object then exists with a null bitmap, so
    // docRender tests both images before drawing on either.
    Image(const qwdraw::Context& reference, int width, int rows)
        : context(qwdraw::createMemoryContext(&reference)),
          bitmap(qwdraw::createCompatibleBitmap(reference, width, rows)) {
        // The context draws into whichever bitmap is selected, so this must come before any fill,
        // text or copy through it.
        if (bitmap) context->selectBitmap(bitmap);
    }
    ~Image() {
        // A bitmap still selected into a context cannot be deleted.
        context.reset();
        qwdraw::deleteObject(bitmap);
    }
    // Two copies would each delete the same bitmap handle, so an Image can't be copied or
    // assigned.
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    std::unique_ptr<qwdraw::Context> context;
    qwdraw::BitmapHandle bitmap;
};

// The brush lives only for this call. qwdraw::Rect takes left, top, right, bottom, so the width
// comes before the rows here, while vlRect puts the vertical value first.
void fillWhite(qwdraw::Context* c, int width, int rows) {
    qwdraw::BrushHandle white = qwdraw::createSolidBrush(qwdraw::rgb(255, 255, 255));
    c->fillRect(qwdraw::Rect{0, 0, width, rows}, white);
    qwdraw::deleteObject(white);
}

}  // namespace

// Lays the document out as one column of the given width, draws it band by band into a small
// bitmap, and copies each band into an image of the full height, which is then saved as PNG. The
// output file isn't touched until every band is drawn.
int docRender(const QWtoolArgs& args, const QWtoolCommand& command) {
    std::string path, out;
    int32_t width = 624;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--width" && i + 1 < args.size()) {
            long w = parsePositive(args[++i], 16000);
            if (w < 0) return QWtoolFail("--width takes a number of pixels from 1 to 16000");
            width = static_cast<int32_t>(w);
        } else if (path.empty()) {
            path = args[i];
        } else if (out.empty()) {
            out = args[i];
        } else {
            return QWtoolUsage(command);
        }
    }
    // The first free argument fills path and the second fills out, so an empty out covers both a
    // missing input and a missing output.
    if (out.empty()) return QWtoolUsage(command);
    std::string bytes, error;
    if (!readWhole(path, &bytes, &error)) return QWtoolFail(error);
    return withStoredDoc(path, bytes, "; nothing written", "the document could not be drawn",
                         [&](vlMemGlobals* mem, vlDocRef ref) {
        int32_t height = 1;
        {
            // The document pointer is used only inside this block. The drawing calls further down
            // work from ref.
            vlUsing<vlDoc> doc(ref);
            layOutColumn(doc.get(), width);
            // Matches the white that fillWhite puts under each band.
            doc->background = vlColor{0xFFFF, 0xFFFF, 0xFFFF, 0};
            // The height is known only after layout. A document with no depth still gives one row,
            // so the bitmaps never have a zero side.
            height = std::max(1, doc->bounds.bottom);
        }
        // The product is taken in 64 bits because 16000 x 200000 would overflow 32. At the full
        // width of 16000 the limit allows 25000 rows; at the default 624 it allows 641025.
        if (int64_t(height) * width > kMostPixels)
            return QWtoolFail(path + ": the text is too long to render (" + std::to_string(height) +
                              " pixels); nothing written");
        auto display = qwdraw::createDisplayContext();
        Image whole(*display, width, height);
        // A document shorter than one band gets a band bitmap of just its own height.
        Image band(*display, width, std::min(height, kBandRows));
        if (!whole.bitmap || !band.bitmap) return QWtoolFail("no memory for an image of that size; nothing written");
        vlGlobals* g = vlGetDocGlobals(ref);
        vlDevice device;
        // The device draws on the band, not on the whole image; the finished rows reach the whole
        // image only through bitBlt.
        vlOpenDevice(g, nullptr, band.context.get(), &device);
        // With a height of 10000 the bands start at 0, 4096 and 8192, and the last one has 1808
        // rows.
        for (int32_t top = 0; top < height; top += kBandRows) {
            int32_t rows = std::min(kBandRows, height - top);
            // The same band bitmap serves each pass, so without this fill the previous band's text
            // would show through.
            fillWhite(band.context.get(), width, rows);
            vlRect area{0, 0, rows, width};
            vlShape visible = vlNewShape(mem, &area);
            // Moves document row top to band row 0. In the second band, document row 5000 is drawn
            // at row 904.
            vlPoint offset{-top, 0};
            vlDisplay(ref, &device, visible, nullptr, &offset, vlDrawPlain);
            vlDisposeShape(visible);
            // Only the destination carries the real row number; the source is read from the band's
            // own origin.
            whole.context->bitBlt(0, top, width, rows, band.context.get(), 0, 0, qwdraw::rop::kSrcCopy);
        }
        vlCloseDevice(g, &device);
        if (!qwdraw::writeBitmapPng(whole.bitmap, out)) return QWtoolFail(out + ": the image could not be written");
        return 0;
    });
}

// Lays the text out to the width between the margins, then lets vlPrintPage fill one page after
// another, passing on the offset where the last page stopped. The page count is printed only when
// the whole file was finished.
int docPrint(const QWtoolArgs& args, const QWtoolCommand& command) {
    std::string path, out;
    // Points, 72 to the inch: a page of 8.5 x 11 inches with margins of one inch.
    long pageWidth = 612, pageHeight = 792, margin = 72;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--page" && i + 1 < args.size()) {
            const std::string& size = args[++i];
            size_t x = size.find('x');
            // A size without an x becomes -1, so it gets the same message as a number out of
            // range.
            pageWidth = x == std::string::npos ? -1 : parsePositive(size.substr(0, x), 14400);
            pageHeight = x == std::string::npos ? -1 : parsePositive(size.substr(x + 1), 14400);
            if (pageWidth < 0 || pageHeight < 0)
                return QWtoolFail("--page takes WxH in points, each from 1 to 14400 (for example 612x792)");
        } else if (args[i] == "--margin" && i + 1 < args.size()) {
            const std::string& m = args[++i];
            // Zero is a valid margin but lies outside the range parsePositive accepts, so it is
            // recognised by its text.
            margin = m == "0" ? 0 : parsePositive(m, 7200);
            if (margin < 0) return QWtoolFail("--margin takes a number of points from 0 to 7200");
        } else if (path.empty()) {
            path = args[i];
        } else if (out.empty()) {
            out = args[i];
        } else {
            return QWtoolUsage(command);
        }
    }
    if (out.empty()) return QWtoolUsage(command);
    // Equality is refused too, since it would leave a column of no width: on a 612-point page a
    // margin of 306 fails and 305 leaves 2 points.
    if (2 * margin >= pageWidth || 2 * margin >= pageHeight)
        return QWtoolFail("the margins leave no room on a page of " + std::to_string(pageWidth) + "x" +
                          std::to_string(pageHeight) + " points");
    std::string bytes, error;
    if (!readWhole(path, &bytes, &error)) return QWtoolFail(error);
    int pages = 0;
    int exitCode = withStoredDoc(path, bytes, "; nothing written", "the document could not be printed",
                                 [&](vlMemGlobals*, vlDocRef ref) {
        int32_t dpi = 96;
        {
            vlUsing<vlDoc> doc(ref);
            // The resolution is read as a signed 16-bit number, and zero or a negative value falls
            // back to 96.
            dpi = int16_t(doc->resolution) > 0 ? int16_t(doc->resolution) : 96;
            // Points become document units. By default 612 - 144 = 468 points, which at 96 dpi is
            // 624 units, the same width docRender uses by default.
            layOutColumn(doc.get(), qwsys::mulDiv(int32_t(pageWidth - 2 * margin), dpi, 72));
        }
        qwdraw::PrinterSettings settings;
        settings.outputFile = out;
        settings.dpi = 600;
        // Paper sizes are given in thousandths of an inch: 612 points become 8500 and 792 become
        // 11000.
        settings.paperWidth = qwsys::mulDiv(int32_t(pageWidth), 1000, 72);
        settings.paperHeight = qwsys::mulDiv(int32_t(pageHeight), 1000, 72);
        std::unique_ptr<qwdraw::PrinterSurface> printer = qwdraw::PrinterSurface::open(settings, &error);
        if (!printer) return QWtoolFail(out + ": " + error);
        if (!printer->startDoc(path)) return QWtoolFail(out + ": the file could not be started");
        // The page rectangle in the document's units from the printable
        // area's origin, which the engine maps to the printer's pixels.
        qwdraw::PageMetrics metrics = printer->metrics();
        auto units = [&](long points) { return qwsys::mulDiv(int32_t(points), dpi, 72); };
        // The paper's edge comes in printer pixels and is scaled to document units; at 600 dpi an
        // edge at -150 becomes -24 for a 96 dpi document.
        int32_t paperTop = qwsys::mulDiv(metrics.paper.top, dpi, metrics.dpiY);
        int32_t paperLeft = qwsys::mulDiv(metrics.paper.left, dpi, metrics.dpiX);
        // Order is top, left, bottom, right. With the defaults, left is 96 and right 720 units
        // from the paper's edge, so the page is 624 wide, exactly the column laid out above.
        // Changing one calculation means changing the other.
        vlRect page{paperTop + units(margin), paperLeft + units(margin), paperTop + units(pageHeight - margin),
                    paperLeft + units(pageWidth - margin)};
        vlGlobals* g = vlGetDocGlobals(ref);
        vlDevice device;
        vlOpenDevice(g, nullptr, printer->context(), &device);
        int32_t offset = 0;
        bool ok = true;
        // The test comes last, so even an empty document prints one page. An offset of 0 from
        // vlPrintPage means no text is left.
        do {
            ok = printer->startPage();
            if (!ok) break;
            offset = vlPrintPage(ref, &device, offset, &page, vlDrawTyping);
            // Puts the context back to plain pixels before the page is closed.
            printer->context()->setMapMode(qwdraw::kMapText);
            ok = printer->endPage();
            ++pages;
        } while (ok && offset != 0);
        // The device is closed on success and failure alike, before the printer job is aborted or
        // ended.
        vlCloseDevice(g, &device);
        if (!ok) {
            printer->abortDoc();
            return QWtoolFail(out + ": a page could not be written");
        }
        if (!printer->endDoc()) return QWtoolFail(out + ": the file could not be finished");
        return 0;
    });
    if (exitCode != 0) return exitCode;
    std::printf("pages %d\n", pages);
    return 0;
}
