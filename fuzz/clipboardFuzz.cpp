// What other programs put on the clipboard: a copied item (body and
// information record), rich text, plain text, a metafile picture, a DIB and
// a PICT picture, taken as the program's paste commands take them.
//
// The input is a list of formats: a byte choosing the format, a 2-byte
// little-endian length and that many bytes (as many as are there), again
// and again.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/QWbitMap.h"
#include "bank/QWelementTable.h"
#include "bank/QWqBank.h"
#include "content/QWclipboard.h"
#include "content/QWpastedItem.h"
#include "platform/draw/QWdrawMetafile.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "platform/gui/GkClipboard.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"

namespace qwfuzz {

namespace {

std::vector<std::pair<unsigned, std::string>> formatsOf(const uint8_t* data, size_t size, const QWclipboard& cb) {
    const unsigned formats[] = {cb.questionFormat(),         cb.informationFormat(), cb.vellumFormat(),
                                cb.pictFormat(),             GkClipboard::kText,     GkClipboard::kDib,
                                GkClipboard::kMetafilePicture, GkClipboard::kBitmap};
    std::vector<std::pair<unsigned, std::string>> out;
    size_t at = 0;
    while (at + 3 <= size) {
        const unsigned format = formats[data[at] % std::size(formats)];
        const size_t length = std::min<size_t>(size_t(data[at + 1]) | size_t(data[at + 2]) << 8, size - at - 3);
        out.emplace_back(format, std::string(reinterpret_cast<const char*>(data + at + 3), length));
        at += 3 + length;
    }
    return out;
}

// A fetched item made into each thing the editors paste it as: every
// result's table can be walked, and its pieces lie inside the body.
void pasteEveryWay(const std::string& bytes, const QWquestionInfo& info) {
    QWqBank bank(nullptr);
    auto sound = [](const QWpastedItem& item, QWtableOrder order) {
        require(item.body.size() >= static_cast<size_t>(kElementTableHeaderSize), "a pasted body lost its table");
        const QWelementTable t = QWdecodeElementTable(reinterpret_cast<const uint8_t*>(item.body.data()), order);
        require(QWvalidElementTable(t, t.itemType), "a pasted item's table cannot be walked");
        require(t.byteSize() + t.pieceBytes() <= static_cast<int64_t>(item.body.size()),
                "a pasted item's pieces run past its body");
        require(item.blockCount * 128 >= static_cast<int64_t>(item.body.size()), "a pasted body outgrows its blocks");
    };
    for (int type = 0; type < 8; ++type) {
        QWpastedItem item{bytes, info};
        int message = 0;
        if (QWpasteAsQuestion(item, type, 1, bank, &message)) {
            sound(item, QWtableOrder::kBigEndian);
            if (type == 0) useBody(item.body, false);
        }
    }
    QWpastedItem figure{bytes, info};
    if (QWpasteAsFigure(figure, 1)) sound(figure, QWtableOrder::kBigEndian);
    QWpastedItem header{bytes, info};
    if (QWpasteAsHeader(header)) sound(header, QWtableOrder::kLittleEndian);
}

}  // namespace

std::string clipboardInput(const std::vector<std::pair<int, std::string>>& formats) {
    std::string out;
    for (const auto& [which, bytes] : formats) {
        const size_t n = std::min<size_t>(bytes.size(), 0xFFFF);
        out += static_cast<char>(which);
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
        out.append(bytes, 0, n);
    }
    return out;
}

int clipboardContent(const uint8_t* data, size_t size) {
    startEngine();
    silenceMessages();
    QWclipboard& cb = QWclipboard::instance();
    cb.setEngine(&vlMainGlobals);
    GkClipboard::put(formatsOf(data, size, cb));
    if (cb.fetch(QWclipboard::kItem, 0)) {
        QWquestionInfo info{};
        vlMemRef body = cb.getQuestion(&info);
        if (body != nullptr) {
            // A header item (type 10) comes from a test file: no bank body.
            std::string bytes(static_cast<const char*>(vlUseMemory(body)), size_t(vlGetMemoryByteSize(body)));
            vlUnuseMemory(body);
            vlDisposeMemory(body);
            if (info[2] != 10) useBody(bytes, info[2] == 9);
            pasteEveryWay(bytes, info);
        }
    }
    if (cb.fetch(QWclipboard::kText, 0)) {
        vlDocRef doc = cb.takeDocument();
        if (doc != nullptr) vlDisposeDoc(doc);
    }
    for (int preferred : {3, 5}) {
        if (!cb.fetch(QWclipboard::kPicture, preferred)) continue;
        if (cb.pictureKind() == 5) {
            qwdraw::MetafileHandle again = qwdraw::createMetafile(qwdraw::metafileBytes(cb.metafilePicture().metafile));
            require(again.id != 0, "a pasted metafile's bytes are not taken in again");
            qwdraw::deleteObject(again);
        } else if (cb.pictureKind() == 3) {
            std::unique_ptr<QWbitMap> bitmap = cb.takeBitmap();
            require(bitmap != nullptr && bitmap->hasImage(), "a pasted bitmap has no image");
        }
    }
    cb.clear();
    GkClipboard::clear();
    return 0;
}

}  // namespace qwfuzz
