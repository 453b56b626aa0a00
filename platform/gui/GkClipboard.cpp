/*
 * Reads and writes the clipboard through a QMimeData object that can hold a format twice: its
 * exact bytes under a private type made by mimeOf, and for text and pictures also a form other
 * programs understand. put fills both; isAvailable and get look for the exact bytes first and then
 * fall back on the common form. Named formats take their numbers from their positions in one list
 * shared by the process.
 */
#include "platform/gui/GkClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <cstdlib>
#include <map>
#include <memory>

#include "platform/gui/GkDib_p.h"
#include "platform/gui/GkQt_p.h"
#include "system/QWsysText.h"

namespace {

// A name's place in the list is its number less 0xC000, so entries must not be removed or
// reordered: the first name gets 0xC000, the second 0xC001.
std::vector<std::string>& names() {
    static std::vector<std::string> list;
    return list;
}

constexpr unsigned kFirstNamed = 0xC000;

// The exact bytes of a format travel under a type of their own.
QString mimeOf(unsigned format) {
    // The type is built from the name, not the number, because the number depends on the order in
    // which this process registered its names. Characters other than ASCII letters and digits
    // become _ and two hex digits: My Format gives application/x-qw-My_20Format. The underscore is
    // escaped too, so two names cannot share a type.
    if (format >= kFirstNamed) {
        std::string name = GkClipboard::formatName(format);
        QString m = "application/x-qw-";
        static const char hex[] = "0123456789ABCDEF";
        for (unsigned char c : name) {
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                m += QChar(c);
            else
                m += QString("_") + hex[c >> 4] + hex[c & 15];
        }
        return m;
    }
    return QString("application/x-qw-standard-%1").arg(format);
}

// Other programs exchange metafiles as placeable files.
const QString kWmfMime = "image/x-wmf";

const QMimeData* current() {
    qwgui::ensureApplication();
    return QApplication::clipboard()->mimeData();
}

bool hasPicture(const QMimeData* m) {
    return m && (m->hasImage() || m->hasFormat(mimeOf(GkClipboard::kDib)));
}

// Text from elsewhere: line ends become CR LF and a 0 byte ends it.
std::string textFrom(const QMimeData* m) {
    std::string a = qwsys::utf8ToAnsi(m->text().toStdString());
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == '\0') break;
        // A line feed gets a carriage return unless one stands before it, so a, LF, b becomes a,
        // CR, LF, b, and text that already has CR LF stays as it is.
        if (a[i] == '\n' && (i == 0 || a[i - 1] != '\r')) out += '\r';
        out += a[i];
    }
    out += '\0';
    return out;
}

// Text for elsewhere: up to the 0 byte, line ends as LF.
QString textFor(const std::string& bytes) {
    std::string a(bytes.c_str());
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) {
        // CR LF and a lone CR both become one LF; the index skips the LF of a pair.
        if (a[i] == '\r') {
            out += '\n';
            if (i + 1 < a.size() && a[i + 1] == '\n') ++i;
        } else {
            out += a[i];
        }
    }
    return qwgui::toQt(out);
}

}  // namespace

unsigned GkClipboard::registerFormat(std::string_view name) {
    if (name.empty()) return 0;
    auto& list = names();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return kFirstNamed + static_cast<unsigned>(i);
    list.emplace_back(name);
    return kFirstNamed + static_cast<unsigned>(list.size() - 1);
}

std::string GkClipboard::formatName(unsigned format) {
    if (format < kFirstNamed || format - kFirstNamed >= names().size()) return {};
    return names()[format - kFirstNamed];
}

bool GkClipboard::isAvailable(unsigned format) {
    const QMimeData* m = current();
    if (m == nullptr || format == 0) return false;
    if (m->hasFormat(mimeOf(format))) return true;
    switch (format) {
        case kText:
            return m->hasText();
        case kDib:
        case kBitmap:
            return hasPicture(m);
        // A placeable file from elsewhere counts as a metafile picture; getMetafile converts it,
        // while get returns just the exact bytes.
        case kMetafilePicture:
            return m->hasFormat(kWmfMime);
        default:
            return false;
    }
}

std::optional<std::string> GkClipboard::get(unsigned format) {
    const QMimeData* m = current();
    if (m == nullptr || format == 0) return std::nullopt;
    QString type = mimeOf(format);
    if (m->hasFormat(type)) {
        QByteArray b = m->data(type);
        return std::string(b.constData(), static_cast<size_t>(b.size()));
    }
    switch (format) {
        case kText:
            if (m->hasText()) return textFrom(m);
            break;
        case kBitmap:
            // A stored DIB is preferred to the image, since its bytes come back exactly as they
            // were put.
            if (m->hasFormat(mimeOf(kDib))) return get(kDib);
            [[fallthrough]];
        case kDib:
            if (m->hasImage()) {
                std::string dib = qwgui::dibFromImage(qvariant_cast<QImage>(m->imageData()));
                if (!dib.empty()) return dib;
            }
            break;
        default:
            break;
    }
    return std::nullopt;
}

void GkClipboard::put(const std::vector<std::pair<unsigned, std::string>>& content) {
    qwgui::ensureApplication();
    auto m = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : content) {
        if (format == 0) continue;
        // The exact bytes go in even when the conversions below fail, so the program can still
        // read back what it put.
        m->setData(mimeOf(format), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (format == kText) m->setText(textFor(bytes));
        if (format == kMetafilePicture) {
            qwdraw::MetafilePicture picture;
            if (qwdraw::metafilePictureFromBytes(bytes, &picture)) {
                std::string file = qwdraw::placeableMetafileBytes(picture.metafile);
                m->setData(kWmfMime, QByteArray(file.data(), static_cast<qsizetype>(file.size())));
                qwdraw::deleteObject(picture.metafile);
            }
        }
        if (format == kDib || format == kBitmap) {
            QImage image = qwgui::imageFromDib(bytes);
            if (!image.isNull()) m->setImageData(image);
        }
    }
    QApplication::clipboard()->setMimeData(m.release());  // the clipboard owns it now
}

void GkClipboard::putFromOtherProgram(const OtherProgramContent& content) {
    qwgui::ensureApplication();
    auto m = std::make_unique<QMimeData>();
    if (content.text) m->setText(QString::fromUtf8(content.text->data(), static_cast<qsizetype>(content.text->size())));
    // Computed in 64 bits so that a large width and height cannot overflow. The buffer must hold 4
    // bytes a pixel: 2 by 3 needs 24; otherwise no image is set.
    const int64_t pixels = int64_t{content.imageWidth} * content.imageHeight;
    if (content.imageWidth > 0 && content.imageHeight > 0 && pixels * 4 <= static_cast<int64_t>(content.imagePixels.size())) {
        QImage image(reinterpret_cast<const uchar*>(content.imagePixels.data()), content.imageWidth, content.imageHeight,
                     content.imageWidth * 4, QImage::Format_ARGB32);
        // The QImage merely points into content's bytes; copy gives the clipboard pixels of its
        // own that outlive the call.
        m->setImageData(image.copy());
    }
    if (content.metafileFile)
        m->setData(kWmfMime, QByteArray(content.metafileFile->data(), static_cast<qsizetype>(content.metafileFile->size())));
    QApplication::clipboard()->setMimeData(m.release());  // the clipboard owns it now
}

void GkClipboard::clear() {
    qwgui::ensureApplication();
    QApplication::clipboard()->clear();
}

std::optional<qwdraw::MetafilePicture> GkClipboard::getMetafile() {
    qwdraw::MetafilePicture picture;
    // When the exact bytes are there they decide: damaged ones give none, without trying the
    // placeable file.
    if (auto bytes = get(kMetafilePicture))
        return qwdraw::metafilePictureFromBytes(*bytes, &picture) ? std::optional(picture) : std::nullopt;
    const QMimeData* m = current();
    if (!m || !m->hasFormat(kWmfMime)) return std::nullopt;
    QByteArray b = m->data(kWmfMime);
    picture.metafile = qwdraw::createMetafile(std::string_view(b.constData(), static_cast<size_t>(b.size())));
    if (!picture.metafile) return std::nullopt;
    // A placeable file's frame gives the picture's size in HIMETRIC units.
    qwdraw::MetafileInfo info;
    if (!qwdraw::getMetafileInfo(picture.metafile, &info)) {
        qwdraw::deleteObject(picture.metafile);
        return std::nullopt;
    }
    int units = info.unitsPerInch > 0 ? info.unitsPerInch : 96;
    picture.mapMode = qwdraw::kMapAnisotropic;
    // There are 2540 HIMETRIC units to an inch: a frame 2880 wide at 1440 units an inch gives
    // 5080. The product is taken in 64 bits, and abs allows for a frame with swapped edges.
    picture.xExt = static_cast<int32_t>(int64_t{std::abs(info.frame.width())} * 2540 / units);
    picture.yExt = static_cast<int32_t>(int64_t{std::abs(info.frame.height())} * 2540 / units);
    return picture;
}
