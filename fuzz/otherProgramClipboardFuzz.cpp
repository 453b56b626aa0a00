// What other programs put on the clipboard, in their own formats rather than
// the program's: text, an image and a placeable metafile (image/x-wmf, its
// size in HIMETRIC from the file's frame), taken as Edit > Paste takes them
// (text into a document; a picture as a metafile, else as a bitmap, over a
// picture item).
//
// The input is a list of parts as the clipboard target reads its formats
// (clipboardInput): 0 text, 1 image (a byte of width, a byte of height, then
// 4 bytes a pixel), 2 metafile file.
#include <algorithm>
#include <memory>
#include <string>

#include "bank/QWelementTable.h"
#include "content/QWbitMap.h"
#include "content/QWclipboard.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "platform/gui/GkClipboard.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlGlobals.h"

namespace qwfuzz {

namespace {

GkClipboard::OtherProgramContent contentOf(const uint8_t* data, size_t size) {
    GkClipboard::OtherProgramContent content;
    size_t at = 0;
    while (at + 3 <= size) {
        const size_t length = std::min<size_t>(size_t(data[at + 1]) | size_t(data[at + 2]) << 8, size - at - 3);
        const std::string bytes(reinterpret_cast<const char*>(data + at + 3), length);
        switch (data[at] % 3) {
            case 0:
                content.text = bytes;
                break;
            case 1:
                if (bytes.size() >= 2) {
                    content.imageWidth = static_cast<uint8_t>(bytes[0]);
                    content.imageHeight = static_cast<uint8_t>(bytes[1]);
                    content.imagePixels = bytes.substr(2);
                }
                break;
            default:
                content.metafileFile = bytes;
                break;
        }
        at += 3 + length;
    }
    return content;
}

}  // namespace

int otherProgramClipboard(const uint8_t* data, size_t size) {
    startEngine();
    silenceMessages();
    GkClipboard::putFromOtherProgram(contentOf(data, size));
    QWclipboard clipboard;
    clipboard.setEngine(&vlMainGlobals);
    if (clipboard.fetch(QWclipboard::kText, 0)) {
        vlDocRef doc = clipboard.takeDocument();
        if (doc != nullptr) vlDisposeDoc(doc);
    }
    for (int preferred : {kPieceMetafile, kPieceGraphic}) {
        if (!clipboard.fetch(QWclipboard::kPicture, preferred)) continue;
        if (clipboard.pictureKind() == kPieceMetafile) {
            pasteIntoPictureItem(clipboard);
        } else if (clipboard.pictureKind() == kPieceGraphic) {
            std::unique_ptr<QWbitMap> bitmap = clipboard.takeBitmap();
            require(bitmap != nullptr && bitmap->hasImage(), "a pasted image has no picture");
        }
        clipboard.clear();
    }
    GkClipboard::clear();
    return 0;
}

}  // namespace qwfuzz
