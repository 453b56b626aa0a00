// qwtool wmf dump IN.wmf: one line per record, "OFFSET SIZE FUNCTION NAME"
// (offset and size in bytes from the start of the standard bytes, the
// function number in hexadecimal).
// qwtool wmf render IN.wmf OUT.png [--width PX]: plays the metafile into a
// white picture of its frame's size at 96 dots per inch (or PX wide, the
// height in proportion).
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawMetafile.h"
#include "system/QWsysFile.h"
#include "system/QWsysText.h"
#include "tools/qwtool/QWtoolCommand.h"

using namespace qwdraw;

namespace {

constexpr int kMaxSide = 8192;

int runWmf(const QWtoolArgs& args);
QWtoolCommand wmf{"wmf", "wmf dump IN.wmf | wmf render IN.wmf OUT.png [--width PX]",
                  "list a metafile's records, or play it into a PNG", runWmf};

bool readAll(const std::string& path, std::string* out) {
    return qwsys::readWholeFile(path, *out, INT32_MAX) == qwsys::ReadWhole::kOk;
}

// The metafile of a file, checked record by record; 0 with a message.
MetafileHandle open(const std::string& path, std::string* error) {
    std::string bytes;
    if (!readAll(path, &bytes)) {
        *error = "cannot read " + path;
        return {};
    }
    MetafileHandle h = createMetafile(bytes, error);
    if (!h) {
        *error = path + ": " + *error;
        return {};
    }
    if (!walkMetafile(metafileBytes(h), [](const MetafileRecord&) { return true; }, error)) {
        *error = path + ": " + *error;
        deleteObject(h);
        return {};
    }
    return h;
}

int dump(const std::string& path) {
    std::string error;
    MetafileHandle h = open(path, &error);
    if (!h) return QWtoolFail(error);
    const bool walked = walkMetafile(
        metafileBytes(h),
        [](const MetafileRecord& r) {
            std::printf("%u %u 0x%04X %s\n", r.offset, r.size, r.function, metafileFunctionName(r.function));
            return true;
        },
        &error);
    deleteObject(h);
    return walked ? 0 : QWtoolFail(path + ": " + error);
}

int render(const std::string& in, const std::string& out, int width) {
    std::string error;
    MetafileHandle h = open(in, &error);
    if (!h) return QWtoolFail(error);
    MetafileInfo info;
    if (!getMetafileInfo(h, &info)) {
        deleteObject(h);
        return QWtoolFail(in + ": the metafile's size cannot be read");
    }
    Rect frame = info.frame;
    int units = info.unitsPerInch > 0 ? info.unitsPerInch : 96;
    int64_t fw = std::abs(int64_t{frame.width()}), fh = std::abs(int64_t{frame.height()});
    if (fw == 0 || fh == 0) {
        frame = Rect{0, 0, 200, 200};
        fw = fh = 200;
        units = 96;
    }
    int64_t w = width > 0 ? width : (fw * 96 + units / 2) / units;
    int64_t ht = width > 0 ? (fh * width + fw / 2) / fw : (fh * 96 + units / 2) / units;
    w = std::clamp<int64_t>(w, 1, kMaxSide);
    ht = std::clamp<int64_t>(ht, 1, kMaxSide);
    auto display = createDisplayContext();
    auto dc = createMemoryContext(display.get());
    BitmapHandle bitmap = createCompatibleBitmap(*display, static_cast<int>(w), static_cast<int>(ht));
    BitmapHandle old = dc->selectBitmap(bitmap);
    dc->fillRect(Rect{0, 0, static_cast<int>(w), static_cast<int>(ht)}, stockBrush(StockBrush::White));
    // The frame is mapped onto the picture; the metafile's own window records may change that.
    dc->setMapMode(kMapAnisotropic);
    dc->setWindowOrg(frame.left, frame.top);
    dc->setWindowExt(frame.width(), frame.height());
    dc->setViewportExt(static_cast<int>(w), static_cast<int>(ht));
    bool played = playMetafile(*dc, h);
    dc->selectBitmap(old);
    deleteObject(h);
    // A refused file leaves no picture behind, not even a part of one.
    bool written = played && writeBitmapPng(bitmap, out);
    deleteObject(bitmap);
    if (!played) return QWtoolFail(in + ": damaged metafile; nothing written");
    if (!written) {
        std::remove(out.c_str());
        return QWtoolFail("cannot write " + out);
    }
    return 0;
}

int runWmf(const QWtoolArgs& args) {
    if (args.size() == 2 && args[0] == "dump") return dump(args[1]);
    if (args.size() == 3 && args[0] == "render") return render(args[1], args[2], 0);
    if (args.size() == 5 && args[0] == "render" && args[3] == "--width") {
        int width = 0;
        try {
            width = std::stoi(args[4]);
        } catch (...) {
            width = 0;
        }
        if (width < 1 || width > kMaxSide) return QWtoolUsage(wmf);
        return render(args[1], args[2], width);
    }
    return QWtoolUsage(wmf);
}

}  // namespace
