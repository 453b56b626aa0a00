/*
 * Draws a context's output with a QPainter, either into a PDF file or on a system printer supplied
 * by the support module. PrinterSurface::open() and qt::printerSurface() fill a PrinterData, and
 * finish() joins it to a surface and a context whose PrinterBackend draws with the data's painter.
 * The calls must run startDoc(), then startPage() and endPage() for each page, then endDoc() or
 * abortDoc(); out of order they return false. The backend cannot read the page, so mix modes and
 * raster operations are computed as if white lay beneath.
 */
#include "platform/draw/QWdrawPrinter.h"

#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

#include "platform/draw/QWdrawBackend.h"
#include "platform/draw/QWdrawPaper.h"
#include "platform/draw/QWdrawPrintSupport.h"
#include "platform/draw/QWdrawPrintedImages.h"
#include "platform/draw/QWdrawQt.h"

namespace qwdraw {

using namespace detail;

// The state shared by a surface and its backend. Either pdf or printer is set, never both. Members
// are destroyed in reverse order, so the painter goes before the device it paints on, and the PDF
// writer before the file it writes to; keep that order when adding members.
struct PrinterData {
    // A PDF printer writes through a file of its own, so that a write the
    // disk refuses fails the page or the document it belongs to.
    std::unique_ptr<QFile> pdfFile;
    std::unique_ptr<QPdfWriter> pdf;
    std::unique_ptr<printsupport::SystemPrinter> printer;
    QString pdfPath;
    QPainter painter;
    std::unique_ptr<Context> context;
    PageMetrics metrics;
    PrintedImages images;  // the run's pictures, each stored once
    bool docOpen = false;
    bool pageOpen = false;
    int pages = 0;

    QPagedPaintDevice* device() const {
        return pdf ? static_cast<QPagedPaintDevice*>(pdf.get()) : printer->device();
    }
    // Whether the PDF file took everything written so far.
    bool fileSound() const { return !pdfFile || pdfFile->error() == QFileDevice::NoError; }
};

namespace {

// Draws with a painter on the printer's page.
class PrinterBackend : public Backend {
public:
    explicit PrinterBackend(PrinterData* p) : p_(p) {}
    QRect bounds() const override { return toQRect(p_->metrics.printable); }
    int bitsPerPixel() const override { return 24; }
    bool hasPixels() const override { return false; }
    // Both are needed: the painter stays active between pages, when nothing may be drawn.
    bool drawing() const override { return p_->pageOpen && p_->painter.isActive(); }

    void fill(const QRegion& area, QRgb color, const QRegion& clip) override {
        QRegion a = area.intersected(clip).intersected(bounds());
        if (a.isEmpty()) return;
        // The rectangles are already cut to the clip, so the painter needs none.
        QPainter& g = begin(QRegion());
        for (const QRect& r : a) g.fillRect(r, QColor::fromRgb(color));
        g.restore();
    }

    // Patterns and mix modes as they come out on the white page.
    void paint(const QRegion& area, const DevicePaint& paint, const QRegion& clip) override {
        QRegion a = area.intersected(clip).intersected(bounds());
        if (a.isEmpty() || paint.mix == kR2Nop) return;
        // For example kR2XorPen with 0x00FF00 on white gives 0xFF00FF, and kR2Not gives black
        // whatever the pen.
        QBrush brush(QColor::fromRgb(mixColor(paint.mix, paint.color & 0xFFFFFF, 0xFFFFFF)));
        if (paint.pattern) {
            QImage tile = paint.pattern->convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < tile.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
                // Transparent pixels of the pattern, such as the gaps of a hatch, stay transparent
                // and leave the page alone.
                for (int x = 0; x < tile.width(); ++x)
                    if (qAlpha(row[x]) != 0) row[x] = 0xFF000000u | mixColor(paint.mix, row[x] & 0xFFFFFF, 0xFFFFFF);
            }
            brush = QBrush(tile);
        }
        QPainter& g = begin(QRegion());
        // Tiles are anchored at the device origin, so areas painted separately with one pattern
        // join without a seam.
        g.setBrushOrigin(0, 0);
        for (const QRect& r : a) g.fillRect(r, brush);
        g.restore();
    }

    // The page is white beneath: inverting it gives black.
    void invert(const QRegion& area, const QRegion& clip) override { fill(area, qRgb(0, 0, 0), clip); }

    void shape(const QPainterPath& path, const DevicePen* pen, std::optional<QRgb> brush,
               const QRegion& clip) override {
        QPainter& g = begin(clip);
        // The inside is filled first so that the outline lies on top of it.
        if (brush) g.fillPath(path, QColor::fromRgb(*brush));
        if (pen && pen->style != PenStyle::Null) {
            QPen qp(QColor::fromRgb(pen->color));
            // A width of 0 or less becomes one device unit.
            qp.setWidth(std::max(1, pen->width));
            qp.setCapStyle(Qt::RoundCap);
            qp.setJoinStyle(Qt::RoundJoin);
            g.strokePath(path, qp);
        }
        g.restore();
    }

    void text(const TextRun& run, const QRegion& clip) override {
        QPainter& g = begin(clip);
        // The angle counts anticlockwise while QPainter turns clockwise, hence the minus. The
        // three calls turn the page about the run's origin. The clip was set before them in
        // begin(), so it stays unturned.
        if (run.angle != 0) {
            g.translate(run.origin);
            g.rotate(-run.angle);
            g.translate(-run.origin);
        }
        // The bars need no font and are drawn even when the run has no glyphs.
        for (const QRect& b : run.bars) g.fillRect(b, QColor::fromRgb(run.color));
        if (!run.glyphs.empty() && run.font && run.font->rawFont().isValid()) {
            QGlyphRun glyphs;
            glyphs.setRawFont(run.font->rawFont());
            glyphs.setGlyphIndexes(QList<quint32>(run.glyphs.begin(), run.glyphs.end()));
            QList<QPointF> pos;
            for (const QPoint& q : run.positions) pos.append(QPointF(q));
            glyphs.setPositions(pos);
            g.setPen(QColor::fromRgb(run.color));
            // The positions are already device points, so the run itself is drawn from 0,0.
            g.drawGlyphRun(QPointF(0, 0), glyphs);
        }
        g.restore();
    }

    // A picture goes out at its own pixel size for the device to scale;
    // an operation without a source paints one colour.
    void blit(const BlitOp& op, const QRegion& clip) override {
        // An empty clip means the whole page here. It is replaced by the bounds because fill()
        // intersects with its clip and would paint nothing with an empty one.
        const QRegion visible = clip.isEmpty() ? QRegion(bounds()) : clip.intersected(bounds());
        if (visible.isEmpty()) return;
        if (op.source == nullptr) {
            const uint32_t pattern = op.hasPattern ? (op.pattern & 0xFFFFFF) : 0;
            // The source is passed as 0, since there is none. kDstInvert turns white into black,
            // so the area is filled black. An operation that keeps the destination gives white on
            // white and black on black, and returns without drawing.
            const uint32_t onWhite = rop3(op.rop, pattern, 0, 0xFFFFFF);
            if (onWhite == 0xFFFFFF && rop3(op.rop, pattern, 0, 0) == 0) return;
            bool mirrorX = false, mirrorY = false;
            fill(QRegion(coveredRect(op.target, &mirrorX, &mirrorY)), onWhite, visible);
            return;
        }
        const PrintedImage picture = p_->images.prepare(op);
        if (picture.image.isNull()) return;
        QPainter& g = begin(visible);
        // Pictures are mostly drawings: kept exact, deflated rather than
        // JPEG-coded.
        g.setRenderHint(QPainter::LosslessImageRendering);
        g.drawImage(picture.target, picture.image);
        g.restore();
    }

private:
    // Saves the shared painter's state and sets the clip; the caller must call restore() on the
    // painter it gets, or clip, pen and rotation would carry over into later drawing. An empty
    // clip sets no clip region.
    QPainter& begin(const QRegion& clip) {
        QPainter& g = p_->painter;
        g.save();
        if (!clip.isEmpty()) g.setClipRegion(clip.intersected(bounds()));
        return g;
    }

    PrinterData* p_;
};

// Puts the device origin at the top left of the printable area, so the paper's own corner is at
// negative coordinates when there are margins. Example: a sheet of 5100 x 6600 pixels whose
// printable area starts at 100,150 gives a paper rectangle from -100,-150 to 5000,6450. With
// fullPage the margins are ignored and both rectangles agree.
PageMetrics metricsOf(const QPageLayout& layout, int dpi, bool fullPage) {
    PageMetrics m;
    m.dpiX = dpi;
    m.dpiY = dpi;
    QRect full = layout.fullRectPixels(dpi);
    QRect paint = fullPage ? full : layout.paintRectPixels(dpi);
    m.printable = Rect{0, 0, paint.width(), paint.height()};
    QPoint off = paint.topLeft() - full.topLeft();
    m.paper = Rect{-off.x(), -off.y(), -off.x() + full.width(), -off.y() + full.height()};
    m.paperName = layout.pageSize().key().toStdString();
    return m;
}

// Keeps the resolution from 72 up to kMaxPrinterDpi, so a zero or negative setting gives 72.
int printerDpi(const PrinterSettings& settings) {
    return std::clamp(settings.dpi, 72, kMaxPrinterDpi);
}

QPageLayout::Orientation orientationOf(const PrinterSettings& settings) {
    return settings.landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The paper asked for; else a file's is the system's, and a printer keeps
// its own (an invalid size).
QPageSize pageSizeOf(const PrinterSettings& settings, bool file) {
    // Both measures must be positive; one alone counts as no paper asked for. The constructor
    // matches fuzzily by default, so a size very close to a standard one becomes that standard
    // size.
    if (settings.paperWidth > 0 && settings.paperHeight > 0)
        return QPageSize(QSizeF(settings.paperWidth / 1000.0, settings.paperHeight / 1000.0), QPageSize::Inch);
    if (!file) return {};
    const Paper paper = systemPaper();
    // A size found in Qt's table brings its key along, which metricsOf() reports as the paper's
    // name.
    const QPageSize named(QPageSize::id(QSizeF(paper.width / 1000.0, paper.height / 1000.0), QPageSize::Inch,
                                        QPageSize::ExactMatch));
    return named.isValid() ? named
                           : QPageSize(QSizeF(paper.width / 1000.0, paper.height / 1000.0), QPageSize::Inch);
}

QPageLayout fileLayout(const PrinterSettings& settings) {
    return QPageLayout(pageSizeOf(settings, true), orientationOf(settings), QMarginsF(0, 0, 0, 0));
}

// Expects the metrics to be filled in, as the context takes its resolution and offsets from them.
// The backend and the context's owner field hold plain pointers; they stay valid because data and
// surface live on the heap and do not move when their unique_ptrs do.
std::unique_ptr<PrinterSurface> finish(std::unique_ptr<PrinterData> data) {
    PrinterData* p = data.get();
    auto surface = std::make_unique<PrinterSurface>(std::move(data));
    p->context = makeContext(ContextKind::Printer, std::make_unique<PrinterBackend>(p), p->metrics.dpiX,
                             p->metrics.dpiY);
    ContextData& d = p->context->data();
    d.paper = QSize(p->metrics.paper.width(), p->metrics.paper.height());
    d.printableOffset = QPoint(-p->metrics.paper.left, -p->metrics.paper.top);
    d.owner = surface.get();
    return surface;
}

}  // namespace

// Returns null with the reason in error when the module or the printer is not to be had. For a
// file nothing is opened yet: an unwritable path shows only in startDoc().
std::unique_ptr<PrinterSurface> PrinterSurface::open(const PrinterSettings& settings, std::string* error) {
    qt::ensureApplication();
    const int dpi = printerDpi(settings);
    auto data = std::make_unique<PrinterData>();
    if (!settings.outputFile.empty()) {
        data->pdfPath = QString::fromStdString(settings.outputFile);
        data->pdfFile = std::make_unique<QFile>(data->pdfPath);
        data->pdf = std::make_unique<QPdfWriter>(data->pdfFile.get());
        data->pdf->setResolution(dpi);
        data->pdf->setPageLayout(fileLayout(settings));
        // Read back from the writer, so the metrics describe the layout it really uses.
        data->metrics = metricsOf(data->pdf->pageLayout(), dpi, true);
        return finish(std::move(data));
    }
    printsupport::Module* support = printsupport::module(error);
    if (support == nullptr) return nullptr;
    printsupport::PrinterRequest request;
    request.name = QString::fromStdString(settings.printerName);
    request.dpi = dpi;
    request.size = pageSizeOf(settings, false);
    request.orientation = orientationOf(settings);
    request.copies = std::max(1, settings.copies);
    return qt::printerSurface(support->openPrinter(request, kMaxPrinterDpi, error));
}

PrinterSurface::PrinterSurface(std::unique_ptr<PrinterData> data) : d_(std::move(data)) {}

// A document still open is abandoned, not finished, and its PDF file removed. The context goes
// next, while the data and the surface it points to still exist.
PrinterSurface::~PrinterSurface() {
    if (d_->docOpen) abortDoc();
    d_->context.reset();
}

Context* PrinterSurface::context() { return d_->context.get(); }
PageMetrics PrinterSurface::metrics() const { return d_->metrics; }

bool PrinterSurface::startDoc(const std::string& documentName) {
    if (d_->docOpen) return false;
    QString name = QString::fromStdString(documentName);
    if (d_->pdf)
        d_->pdf->setTitle(name);
    else
        d_->printer->setDocName(name);
    // Opened before the painter begins, because the writer starts its output then. Truncate
    // empties any file already at that path.
    if (d_->pdfFile && !d_->pdfFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    if (!d_->painter.begin(d_->device())) {
        if (d_->pdfFile) d_->pdfFile->close();
        return false;
    }
    d_->docOpen = true;
    d_->pageOpen = false;
    // The count starts again, so one surface can print several documents in turn.
    d_->pages = 0;
    return true;
}

bool PrinterSurface::startPage() {
    if (!d_->docOpen || d_->pageOpen) return false;
    // The painter's begin() already provides the first page, so newPage() is called only from the
    // second on: three pages take two calls. A PDF write that failed earlier is noticed here too.
    // On failure the document stays open, and the caller still has to end or abort it.
    if (d_->pages > 0 && (!d_->device()->newPage() || !d_->fileSound())) return false;
    d_->pageOpen = true;
    ++d_->pages;
    return true;
}

bool PrinterSurface::endPage() {
    if (!d_->pageOpen) return false;
    // Only stops the drawing; the sheet itself is finished by the next startPage() or by the end
    // of the document.
    d_->pageOpen = false;
    return true;
}

bool PrinterSurface::endDoc() {
    if (!d_->docOpen) return false;
    d_->pageOpen = false;
    d_->docOpen = false;
    // Ending the painter writes the rest of the PDF, so the file must still be open. The kept
    // pictures are dropped only afterwards.
    bool ended = d_->painter.end();
    d_->images.clear();
    if (d_->pdfFile) {
        // flush() stands first so that it runs even if the painter failed. The file's error is
        // looked at again after closing, and an earlier failure is never overwritten by a later
        // success.
        ended = d_->pdfFile->flush() && ended && d_->fileSound();
        d_->pdfFile->close();
        ended = ended && d_->fileSound();
    }
    return ended;
}

// Discards the document. An older file at the same path does not come back, since startDoc() had
// already emptied it. The page count is left as it was.
bool PrinterSurface::abortDoc() {
    if (!d_->docOpen) return false;
    d_->pageOpen = false;
    d_->docOpen = false;
    // The job is cancelled before the painter ends, since ending it first would complete the
    // document.
    if (d_->printer) d_->printer->abort();
    d_->painter.end();
    d_->images.clear();
    if (d_->pdfFile) d_->pdfFile->close();
    // Only a file the document made is removed: never a device it was
    // written to (/dev/null, /dev/full).
    if (d_->pdf && QFileInfo(d_->pdfPath).isFile()) QFile::remove(d_->pdfPath);
    return true;
}

int PrinterSurface::pagesStarted() const { return d_->pages; }

// Uses the same layout, resolution and full-page rule as open() does for a file, so a preview and
// the PDF agree, without creating a surface or loading the module.
PageMetrics fileMetrics(const PrinterSettings& settings) {
    return metricsOf(fileLayout(settings), printerDpi(settings), true);
}

// The list is empty when the module cannot be loaded, and the reason is not passed on.
std::vector<std::string> printerNames() {
    qt::ensureApplication();
    std::vector<std::string> out;
    printsupport::Module* support = printsupport::module(nullptr);
    if (support == nullptr) return out;
    for (const QString& n : support->printerNames()) out.push_back(n.toStdString());
    return out;
}

namespace qt {

// Takes over the printer; null in gives null out, which lets open() pass on a failed openPrinter()
// unchecked.
std::unique_ptr<PrinterSurface> printerSurface(std::unique_ptr<printsupport::SystemPrinter> printer) {
    if (!printer) return nullptr;
    auto data = std::make_unique<PrinterData>();
    // Taken from the printer rather than from the settings, as it may have its own margins and
    // resolution, and read before the pointer is moved away.
    data->metrics = metricsOf(printer->pageLayout(), printer->resolution(), false);
    data->printer = std::move(printer);
    return finish(std::move(data));
}

// Chooses the paper as fileLayout() does for default settings.
QPageSize filePageSize() {
    return pageSizeOf(PrinterSettings{}, true);
}

}  // namespace qt

}  // namespace qwdraw
