/*
 * Turns the bytes of a BMP or PNG picture into plain packed pixels through Qt's image reader; both
 * public functions share one decoder and differ only in the format they name.
 */
#include "tests/platform/reference/QWreferenceImage.h"

#include <QImage>

namespace qwtest {

namespace {

ReferenceImage decode(const std::string& file, const char* format) {
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()), format))
        return {};
    // Makes each scan line an array of QRgb, whatever depth the picture had.
    image = image.convertToFormat(QImage::Format_RGB32);
    ReferenceImage out;
    out.width = image.width();
    out.height = image.height();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Red moves to the low byte: red 0x12, green 0x34, blue 0x56 gives 0x00563412.
        for (int x = 0; x < image.width(); ++x)
            out.pixels.push_back(static_cast<uint32_t>(qRed(line[x])) | static_cast<uint32_t>(qGreen(line[x])) << 8 |
                                 static_cast<uint32_t>(qBlue(line[x])) << 16);
    }
    return out;
}

}  // namespace

ReferenceImage decodeBmpIndependently(const std::string& bmpFile) { return decode(bmpFile, "BMP"); }

ReferenceImage decodePngIndependently(const std::string& pngFile) { return decode(pngFile, "PNG"); }

}  // namespace qwtest
