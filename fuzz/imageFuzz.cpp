// Pictures and links from outside: a BMP file made a device bitmap, a
// metafile from the clipboard pasted into a picture item and drawn, a
// shortcut file parsed and resolved.
#include <memory>

#include "app/QWshortcut.h"
#include "bank/QWelementTable.h"
#include "content/QWbitMap.h"
#include "content/QWclipboard.h"
#include "content/QWqItem.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "platform/draw/QWdrawObjects.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkClipboard.h"
#include "platform/gui/GkPort.h"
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

void pasteIntoPictureItem(QWclipboard& clipboard) {
    require(clipboard.content() == QWclipboard::kPicture, "a fetch that took nothing said it took a picture");
    // Pasted over a picture item, as the editor's picture view pastes.
    QWqItem item(nullptr, 0, 0, nullptr, kElementStem);
    item.setElementBox(0, 0, 600);
    const int32_t height = item.setPicture(nullptr, QWqItem::PictureKind::Picture, clipboard);
    require(height >= 0, "a negative picture height");
    int32_t width = 0, shown = 0;
    item.getDisplaySize(&width, &shown);
    require(width <= 600, "a picture wider than its element");
    // Drawn as the view draws it, and rendered as the web export renders it.
    if (width > 0 && height > 0) {
        QWbitMap page(width, height, GkBitDepth::Screen);
        qwdraw::MetafilePicture picture = item.metafilePicture();
        GkPort port;
        if (page.hasImage() && picture.metafile && port.openOn(page)) {
            (void)port.playMetafile(picture, GkRectangle::fromSize(0, 0, width, height));
            port.close();
        }
        if (picture.metafile) qwdraw::deleteObject(picture.metafile);
    }
    (void)item.renderBitMap();
    (void)item.prepareStore(nullptr);
}

int pastedMetafile(const uint8_t* data, size_t size) {
    startEngine();
    silenceMessages();
    GkClipboard::put({{GkClipboard::kMetafilePicture, std::string(reinterpret_cast<const char*>(data), size)}});
    QWclipboard clipboard;
    const bool fetched = clipboard.fetch(QWclipboard::kPicture, kPieceMetafile);
    GkClipboard::clear();
    if (!fetched) return 0;
    pasteIntoPictureItem(clipboard);
    clipboard.clear();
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
