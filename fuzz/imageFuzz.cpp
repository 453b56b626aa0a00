// Pictures and links from outside: a BMP file made a device bitmap, a
// shortcut file parsed and resolved.
#include <memory>

#include "app/QWshortcut.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "platform/draw/QWdrawObjects.h"
#include "platform/gui/GkBitmaps.h"
#include "resources/GkBitMap.h"

namespace qwfuzz {

int bmpFile(const uint8_t* data, size_t size) {
    startEngine();
    GkDib dib;
    if (!GkDib::fromBmpFile(std::string_view(reinterpret_cast<const char*>(data), size), dib)) return 0;
    // Pictures beyond what a page can show are refused by the drawing layer.
    GkBitMap bitmap;
    bitmap.setImage(std::move(dib));
    if (gk::deviceBitmap(bitmap)) {
        uint32_t colours[4] = {};
        (void)gk::getPixelRow(bitmap, 0, 0, 4, colours);
    }
    (void)gk::getDib(bitmap);
    return 0;
}

int shortcutFile(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    QWshellLinkTarget target;
    (void)QWparseShellLink(bytes, target);
    const std::string path = scratchFile("link.lnk");
    writeWhole(path, bytes);
    std::string resolved;
    (void)resolveShortcut(path, resolved);
    removeFile(path);
    return 0;
}

}  // namespace qwfuzz
