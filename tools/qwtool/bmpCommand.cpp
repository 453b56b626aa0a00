// qwtool bmp check FILE | bmp convert IN OUT.bmp: BMP images read and
// written by the program's bitmap.
#include <cstdio>
#include <string>

#include "bank/QWblockFile.h"
#include "content/QWbitMap.h"
#include "system/QWsysFile.h"
#include "system/QWsysText.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

int runBmp(const QWtoolArgs& args);

QWtoolCommand bmpCommand{"bmp", "bmp check FILE | bmp convert IN OUT.bmp",
                         "reads a BMP image (size, depth, colours) or writes it back", runBmp};

std::string systemError(const std::string& path) {
    return path + ": " + qwsys::ansiToUtf8(qwsys::lastErrorText());
}

// Reads the image; false with a message.
bool readImage(const std::string& path, QWbitMap& bitmap, std::string* error) {
    qwsys::FileHandle h = qwsys::fileOpenExisting(path, qwsys::kAccessRead, qwsys::kShareRead);
    if (h == nullptr) {
        *error = systemError(path);
        return false;
    }
    QWblockFile file;
    (void)file.attach(h);  // a handle that cannot be attached fails the read below
    std::string why;
    bool ok = bitmap.readBmp(&file, nullptr, &why);
    (void)file.close();  // only read: the read's result is the news
    if (!ok) *error = path + ": refused: " + why;
    return ok;
}

// Colour-table entries, the bit-field masks of an information header left out.
int colourCount(const GkDib& d) {
    size_t masks = d.compression() == 3 && d.header.size() == 40 ? 12 : 0;
    return d.colours.size() > masks ? static_cast<int>((d.colours.size() - masks) / 4) : 0;
}

int runBmp(const QWtoolArgs& args) {
    bool check = args.size() == 2 && args[0] == "check";
    bool convert = args.size() == 3 && args[0] == "convert";
    if (!check && !convert) return QWtoolUsage(bmpCommand);
    QWbitMap bitmap;
    std::string error;
    if (!readImage(args[1], bitmap, &error)) return QWtoolFail(error);
    if (check) {
        const GkDib& d = bitmap.image();
        std::printf("%d %d %d %d\n", d.width(), d.height() < 0 ? -d.height() : d.height(), d.bitCount(),
                    colourCount(d));
        return 0;
    }
    qwsys::FileHandle h = qwsys::fileCreateAlways(args[2], qwsys::kAccessWrite);
    if (h == nullptr) return QWtoolFail(systemError(args[2]));
    QWblockFile file;
    (void)file.attach(h);  // a handle that cannot be attached fails the write below
    int32_t written = bitmap.writeBmp(&file, nullptr);
    if (written == 0) {
        error = systemError(args[2]);
        (void)file.close();  // the write's failure is the news
        return QWtoolFail(error);
    }
    if (file.flush() != kBlockOk || file.close() != kBlockOk) return QWtoolFail(systemError(args[2]));
    return 0;
}

}  // namespace
