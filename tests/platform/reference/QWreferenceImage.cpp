#include "tests/platform/reference/QWreferenceImage.h"

#include <QImage>

namespace qwtest {

ReferenceImage decodeBmpIndependently(const std::string& bmpFile) {
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bmpFile.data()), static_cast<int>(bmpFile.size()), "BMP"))
        return {};
    image = image.convertToFormat(QImage::Format_RGB32);
    ReferenceImage out;
    out.width = image.width();
    out.height = image.height();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out.pixels.push_back(static_cast<uint32_t>(qRed(line[x])) | static_cast<uint32_t>(qGreen(line[x])) << 8 |
                                 static_cast<uint32_t>(qBlue(line[x])) << 16);
    }
    return out;
}

}  // namespace qwtest
