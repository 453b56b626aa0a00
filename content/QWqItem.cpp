/*
 * Holds one stored piece of an element, a text document or a picture, and carries it from its
 * stored bytes to the page and back. load decodes the piece by its kind; a bitmap or metafile that
 * cannot be drawn keeps its stored bytes and goes back unchanged. Storing has two steps sharing
 * prepared_ and preparedSize_: prepareStore builds the bytes and picks kind and compression, then
 * store fills the table entry, writes and frees them. layout works in screen pixels and converts
 * to printer units at its end. With a page set, the item also has a view, which the page makes and
 * disposes of.
 */
#include "content/QWqItem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bank/QWblockFile.h"
#include "bank/QWqBank.h"
#include "content/QWclipboard.h"
#include "content/QWitemView.h"
#include "content/QWtextFormat.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkPort.h"
#include "system/QWsysInfo.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlTextInsert.h"

GK_DEFINE_CLASS(QWqItem, GkObject)

namespace {

// getNativeSize reads four 16-bit frame values from offset 2, so 2 + 8 = 10 bytes must be there.
constexpr size_t kPictFrameBytes = 10;
// Mapping mode and two extents take 6 bytes; the last 2 are skipped by load and written as zero by
// prepareStore.
constexpr size_t kMetafileHeaderBytes = 8;
constexpr uint32_t kAttrShowInvisibles = 0x80;
constexpr uint32_t kNoAnswer = 0xFF;
// Text is laid out on a page this tall first; the page then ends with the text.
constexpr int32_t kFirstPageHeight = 425;

std::string bytesOf(vlMemRef ref) {
    if (ref == nullptr) return {};
    std::string s(static_cast<const char*>(vlUseMemory(ref)), static_cast<size_t>(vlGetMemoryCount(ref)));
    vlUnuseMemory(ref);
    return s;
}

// The count is set before the address is taken, since it makes the room for the copy.
void putBytes(vlMemRef ref, std::string_view bytes) {
    vlSetMemoryCount(ref, static_cast<int32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(vlUseMemory(ref), bytes.data(), bytes.size());
    vlUnuseMemory(ref);
}

// Bytes 34 12 (hex) give 0x1234, and FE FF give -2. Without the unsigned casts a low byte from
// 0x80 up would fill the high byte with ones.
int16_t le16(const char* p) {
    return static_cast<int16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}
int16_t be16(const char* p) {
    return static_cast<int16_t>(static_cast<uint8_t>(p[0]) << 8 | static_cast<uint8_t>(p[1]));
}

// Whether a one-character answer is the label that loading rebuilds from the
// table's answer byte (then nothing needs storing).  Answer 0 is none: a new
// question's answer starts empty rather than as the label of no choice.
bool answerRebuilt(QWqBank* bank, const QWelementTable& table, int elementKind, int items) {
    // loadText and prepareText both ask this, so the letter left out on storing is the one put
    // back on loading. A condition changed here changes both sides, and bodies already stored with
    // an empty answer would load differently.
    return bank != nullptr && elementKind == kElementAnswer && items == 1 && table.answer != kNoAnswer &&
           table.answer != 0 &&
           (table.itemType == kTypeTrueFalse || table.itemType == kTypeMultipleChoice);
}

// A picture piece that cannot be drawn is shown as an empty frame this
// size when it gives none of its own.
constexpr int32_t kDamagedPictureSide = 32;

// Items of the table that belong to the element at this position.
int itemsOfElement(const QWelementTable& table, int element) {
    int n = 0;
    for (int i = 0; i < table.entryCount(); ++i)
        if (table.entries[i].sequence == element) ++n;
    return n;
}

}  // namespace

// why is written only on refusal. An empty piece passes, as a picture not filled in yet; kinds
// other than bitmaps and metafiles pass unexamined.
bool QWpictureDrawable(int pieceKind, std::string_view bytes, std::string* why) {
    auto refuse = [&](const char* text) {
        if (why) *why = text;
        return false;
    };
    switch (pieceKind) {
        case kPieceGraphic: {
            if (bytes.empty()) return true;
            GkDib image;
            std::string problem;
            if (!GkDib::fromBmpFile(bytes, image, &problem)) {
                if (why) *why = "bitmap: " + problem;
                return false;
            }
            GkBitMap probe;
            probe.setImage(std::move(image));
            return gk::deviceBitmap(probe) ? true : refuse("bitmap: pixels do not make an image");
        }
        case kPieceMetafile: {
            if (bytes.empty()) return true;
            if (bytes.size() < kMetafileHeaderBytes) return refuse("metafile: shorter than its picture header");
            std::string problem;
            qwdraw::MetafileHandle h = qwdraw::createMetafile(bytes.substr(kMetafileHeaderBytes), &problem);
            // Two tests share problem: the bytes must make a metafile, and the metafile must play.
            // The handle is deleted after both, whatever the outcome.
            const bool plays = h && qwdraw::metafilePlaysSoundly(h, &problem);
            qwdraw::deleteObject(h);
            if (!plays && why) *why = "metafile: " + problem;
            return plays;
        }
        default:
            return true;
    }
}

QWqItem::QWqItem(QWblockFile* file, int elementIndex, int indexInElement, QWqBank* bank, uint8_t elementKind)
    : elementKind_(elementKind),
      elementIndex_(elementIndex),
      indexInElement_(indexInElement),
      file_(file),
      bank_(bank),
      engine_(&vlMainGlobals) {}

QWqItem::~QWqItem() {
    freePrepared();
    freePiece();
}

void QWqItem::setElementBox(int32_t x, int32_t y, int32_t width) {
    elementX_ = x;
    elementY_ = y;
    elementWidth_ = width;
}

// The bank's memory comes first, then the engine's, then the main one. load and prepareStore catch
// errors on the same globals their buffers come from.
vlMemGlobals* QWqItem::memory() const {
    if (bank_ != nullptr) return bank_->getMemoryGlobals();
    return engine_ != nullptr && engine_->mem != nullptr ? engine_->mem : &vlMainMemGlobals;
}

void QWqItem::freePrepared() {
    vlDisposeMemoryIfAny(prepared_);
    prepared_ = nullptr;
    preparedSize_ = 0;
}

void QWqItem::disposeView() {
    // view_ is cleared before the page is asked, so code reached during the disposal finds no view
    // in the item.
    QWitemView* view = view_;
    view_ = nullptr;
    if (view != nullptr && page_ != nullptr) page_->disposeItemView(view);
}

// With a page, the document comes out of a new view; without one, the engine makes a bare
// document. Either way the item keeps it in document_ and disposes of it in freePiece.
vlDocRef QWqItem::newDocument() {
    if (page_ == nullptr) return vlNewDefaultDoc(engine_);
    view_ = page_->makeItemView(*this);
    return view_ != nullptr ? view_->document() : nullptr;
}

void QWqItem::makePictureView() {
    if (page_ != nullptr && view_ == nullptr) view_ = page_->makeItemView(*this);
}

void QWqItem::freePiece() {
    // The view first: it shows the document.
    disposeView();
    if (document_ != nullptr) vlDisposeDoc(document_);
    document_ = nullptr;
    bitmap_.reset();
    pict_.clear();
    metafile_ = QWmetafilePicture{};
    keptBytes_.clear();
    damaged_ = false;
}

bool QWqItem::load(const QWbodyPiece& piece, const QWelementTable& table, int entry, void* measuring) {
    if (entry < 0 || entry >= table.entryCount()) return false;
    const QWelementEntry& e = table.entries[entry];
    // The old contents go first, so an item can be loaded again; a failed load leaves it without a
    // document or picture.
    freePrepared();
    freePiece();
    storedLength_ = e.length;
    // loadText later turns pieceKind_ into rich text, while storedKind_ keeps the kind from the
    // table until the next prepareStore.
    pieceKind_ = storedKind_ = e.pieceKind;
    elementKind_ = e.elementKind;
    elementIndex_ = e.sequence;
    alignment_ = e.alignment;
    offsetX_ = e.offsetX;
    scaleX_ = e.scaleX;
    scaleY_ = e.scaleY;
    changed_ = false;
    width_ = height_ = 0;

    const std::string& all = piece.bytes();
    bool sound = false;
    uint16_t failed = vlCatchErrors(memory(), [&] {
        switch (e.pieceKind) {
            case kPieceRichText:
            case kPiecePlainText:
                sound = loadText(all, table, entry);
                break;
            case kPiecePict:
                pict_ = all;
                // No bytes at all is a picture not yet set; a piece too short for the frame fails
                // the load.
                sound = pict_.empty() || pict_.size() >= kPictFrameBytes;
                if (!sound) pict_.clear();
                break;
            case kPieceGraphic:
                sound = true;
                if (piece.stored.empty()) break;
                bitmap_ = std::make_unique<QWbitMap>();
                if (!bitmap_->readBmp(all)) {
                    // Kept as stored and shown as an empty frame.
                    bitmap_.reset();
                    damaged_ = true;
                    // The stored form is kept, not the decoded one, because prepareStore writes
                    // keptBytes_ back without compressing it and takes the sign of the old length.
                    keptBytes_ = piece.stored;
                }
                break;
            case kPieceMetafile: {
                sound = true;
                if (piece.stored.empty()) break;
                if (all.size() < kMetafileHeaderBytes || !QWpictureDrawable(kPieceMetafile, all)) {
                    // Kept as stored and shown as an empty frame of the
                    // size its picture record gives.
                    damaged_ = true;
                    keptBytes_ = piece.stored;
                    if (all.size() < kMetafileHeaderBytes) break;
                }
                metafile_.mappingMode = le16(all.data());
                metafile_.xExtent = le16(all.data() + 2);
                metafile_.yExtent = le16(all.data() + 4);
                if (!damaged_) metafile_.bits = all.substr(kMetafileHeaderBytes);
                break;
            }
            default:
                // Kept as stored, to be written back unchanged.
                keptBytes_ = piece.stored;
                sound = true;
                break;
        }
    });
    // An engine error leaves the block early, perhaps with half the work done, so both results are
    // tested and whatever was made is freed.
    if (failed != 0 || !sound) {
        freePiece();
        return false;
    }
    if (QWpieceIsPicture(pieceKind_)) {
        sizeGraphic();
        makePictureView();
    }
    if (document_ != nullptr && target_.isBitmap() && measuring != nullptr) vlSetMeasuringDevice(document_, measuring);
    return true;
}

bool QWqItem::loadText(const std::string& bytes, const QWelementTable& table, int entry) {
    const QWelementEntry& e = table.entries[entry];
    if (engine_ == nullptr || engine_->mem == nullptr) return false;
    document_ = newDocument();
    if (document_ == nullptr) return false;
    if (e.length == 0) {
        // A zero length can mean an answer letter that was left out. One character of its label is
        // made again from the table's answer, matching prepareText, which leaves out an answer
        // only when it is one character long.
        if (answerRebuilt(bank_, table, e.elementKind, itemsOfElement(table, e.sequence))) {
            auto label = static_cast<uint8_t>(bank_->answerLabel(table.itemType, table.answer) & 0xFF);
            vlUsing<vlDoc> doc(document_);
            vlInsertData(doc.get(), &label, 1, 0);
        }
    } else if (e.pieceKind == kPiecePlainText) {
        vlUsing<vlDoc> doc(document_);
        vlInsertData(doc.get(), reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), 0);
    } else {
        // The stored document is read from a memory reference, freed even
        // when the reader raises an error.
        std::unique_ptr<vlMemHandle, void (*)(vlMemRef)> source(vlNewMemory(memory(), 1, 0, 512, 0),
                                                               vlDisposeMemoryIfAny);
        putBytes(source.get(), bytes);
        int32_t position = 0;
        if (vlReadDoc(document_, &position, nullptr, 0, vlMemoryReadProc, source.get()) != 0) return false;
    }
    // Plain text also lives on as a rich text document; prepareText decides anew how it is stored.
    pieceKind_ = kPieceRichText;
    uint32_t attributes = vlGetDocAttributes(document_) | vlAttrQuestionText;
    bool invisibles = bank_ != nullptr && bank_->header().layout.showInvisibles != 0;
    // Cleared as well as set, because a stored document may bring the flag from a time when the
    // setting was different.
    attributes = invisibles ? attributes | kAttrShowInvisibles : attributes & ~kAttrShowInvisibles;
    vlSetDocAttributes(document_, attributes);
    {
        // A page flag only: the pages need no measuring for it.
        vlUsing<vlDoc> doc(document_);
        doc->info.pageFlags |= vlPageNeverClip;
    }
    placeCaret(document_, 0, vlDrawNone);
    return true;
}

void QWqItem::sizeGraphic() {
    int32_t w = 0, h = 0;
    getNativeSize(&w, &h);
    // Scales are thousandths: 300 native pixels at 500 give 150. The product is taken in 64 bits
    // so that large pictures do not overflow.
    height_ = static_cast<int32_t>(int64_t(scaleY_) * h / 1000);
    width_ = static_cast<int32_t>(int64_t(scaleX_) * w / 1000);
}

// Without a bank there is no codec, so pieces that need compressing cannot be prepared.
bool QWqItem::compressPrepared() {
    // Through the codec's own output buffer: the piece is not copied first.
    return bank_ != nullptr && bank_->codec().compressOver(prepared_) == 0;
}

bool QWqItem::prepareText(const QWelementTable* table) {
    // No document leaves prepared_ null and the size 0, which is an empty piece rather than a
    // failure.
    if (document_ == nullptr) return true;
    std::string text;
    {
        vlUsing<vlDoc> doc(document_);
        text.resize(static_cast<size_t>(doc->textSize));
        text.resize(
            static_cast<size_t>(vlCopyTextBytes(doc.get(), 0, doc->textSize, reinterpret_cast<uint8_t*>(text.data()))));
    }
    if (text.size() == 1 && bank_ != nullptr && elementKind_ == kElementAnswer) {
        // The answer letter is rebuilt at load only when it is the label of
        // the table's answer; any other character is stored.
        if (table != nullptr && answerRebuilt(bank_, *table, elementKind_, itemsOfElement(*table, elementIndex_)) &&
            static_cast<uint8_t>(text[0]) == (bank_->answerLabel(table->itemType, table->answer) & 0xFF)) {
            // Stored as an empty text piece, as an empty answer is.
            storedKind_ = kPiecePlainText;
            compressed_ = false;
            // prepared_ stays null, so the entry gets length 0, the sign loadText looks for.
            return true;
        }
    }
    int16_t keys[kMaxStoredTextKeys];
    int k = getStoredTextKinds(document_, keys);
    prepared_ = vlNewMemory(memory(), 1, 0, 512, 0);
    // With four keys or more the document is written whole with them and compressed; with fewer,
    // the bare characters go out uncompressed, and the entry's length becomes negative.
    if (k >= 4) {
        int32_t position = 0;
        if (vlWriteDoc(document_, &position, keys, static_cast<uint16_t>(k), vlMemoryWriteProc, prepared_, 0) != 0)
            return false;
        storedKind_ = kPieceRichText;
        return compressPrepared();
    }
    putBytes(prepared_, text);
    compressed_ = false;
    storedKind_ = kPiecePlainText;
    return true;
}

// Returns the byte count, 0 for a piece with nothing to store and -1 on failure, so callers must
// test for below zero.
int32_t QWqItem::prepareStore(const QWelementTable* table) {
    freePrepared();
    // The starting assumption; branches that keep their bytes plain switch it off.
    compressed_ = true;
    storedKind_ = pieceKind_;
    bool made = false;
    uint16_t failed = vlCatchErrors(memory(), [&] {
        // A damaged piece takes the default branch by way of 0, while storedKind_ still names its
        // real kind.
        switch (damaged_ ? 0 : pieceKind_) {
            case kPieceRichText:
            case kPiecePlainText:
                made = prepareText(table);
                break;
            case kPiecePict:
                prepared_ = vlNewMemory(memory(), 1, 0, 512, 0);
                putBytes(prepared_, pict_);
                compressed_ = false;
                made = true;
                break;
            case kPieceGraphic:
                if (!bitmap_ || !bitmap_->hasImage()) {
                    made = true;
                    break;
                }
                prepared_ = vlNewMemory(memory(), 1, 0, 512, 0);
                made = bitmap_->writeBmp(nullptr, prepared_) > 0 && compressPrepared();
                break;
            case kPieceMetafile: {
                if (metafile_.bits.empty()) {
                    made = true;
                    break;
                }
                // Little-endian, as load reads it: an extent of 1000 (0x03E8) becomes E8 03. Bytes
                // 6 and 7 stay zero.
                std::string header(kMetafileHeaderBytes, '\0');
                for (int i = 0; i < 3; ++i) {
                    int16_t v = i == 0 ? metafile_.mappingMode : i == 1 ? metafile_.xExtent : metafile_.yExtent;
                    header[static_cast<size_t>(2 * i)] = static_cast<char>(v & 0xFF);
                    header[static_cast<size_t>(2 * i + 1)] = static_cast<char>((v >> 8) & 0xFF);
                }
                prepared_ = vlNewMemory(memory(), 1, 0, 512, 0);
                putBytes(prepared_, header + metafile_.bits);
                made = compressPrepared();
                break;
            }
            default:
                // Written back exactly as stored, with the sign of its length.
                prepared_ = vlNewMemory(memory(), 1, 0, 512, 0);
                putBytes(prepared_, keptBytes_);
                compressed_ = storedLength_ > 0;
                made = true;
                break;
        }
    });
    if (failed != 0 || !made) {
        freePrepared();
        return -1;
    }
    preparedSize_ = prepared_ != nullptr ? vlGetMemoryCount(prepared_) : 0;
    return preparedSize_;
}

QWelementEntry QWqItem::preparedEntry() const {
    QWelementEntry e;
    // The sign tells how the piece was stored: 120 compressed bytes give 120, 120 plain bytes give
    // -120. Meaningful between prepareStore and store, since a successful store resets the size.
    e.length = compressed_ ? preparedSize_ : -preparedSize_;
    e.pieceKind = storedKind_;
    e.sequence = static_cast<uint8_t>(elementIndex_);
    e.elementKind = elementKind_;
    e.alignment = alignment_;
    e.offsetX = offsetX_;
    e.scaleX = scaleX_;
    e.scaleY = scaleY_;
    return e;
}

std::string QWqItem::preparedBytes() const {
    return preparedSize_ > 0 ? bytesOf(prepared_) : std::string();
}

// An empty piece fills its entry and needs no file. position moves on after a good write; when the
// write fails, the prepared bytes are kept and changed_ is left as it was.
bool QWqItem::store(int32_t& position, QWelementTable& table, int entry) {
    if (entry < 0 || entry >= kMaxElementEntries) return false;
    table.entries[entry] = preparedEntry();
    if (preparedSize_ > 0) {
        if (file_ == nullptr) return false;
        const QWblockStatus status = file_->write(position, preparedSize_, vlUseMemory(prepared_));
        vlUnuseMemory(prepared_);
        if (status != kBlockOk) return false;
        position += preparedSize_;
    }
    freePrepared();
    changed_ = false;
    return true;
}

int32_t QWqItem::layout(int32_t x, int32_t y, int32_t width) {
    x_ = x;
    y_ = y;
    elementX_ = x;
    elementWidth_ = width;
    if (QWpieceIsPicture(pieceKind_)) {
        // The width must be current before the alignment, which works from the space left over.
        sizeGraphic();
        setAlignment(alignment_, 0);
    } else if (document_ != nullptr) {
        int32_t measured = width;
        if (target_.isBitmap()) {
            int32_t dpi = target_.metrics().screenResolution();
            // Text is measured at kTextResolution: on a screen of twice that resolution a width of
            // 800 is laid out as 400, while width_ keeps the 800.
            if (dpi > 0) measured = static_cast<int32_t>(int64_t(width) * QWdrawTarget::kTextResolution / dpi);
        }
        vlRect page{0, 0, kFirstPageHeight, measured};
        vlSetAreas(document_, &page, nullptr);
        height_ = vlGetDocHeight(document_, 1);
        page.bottom = height_;
        vlSetAreas(document_, &page, nullptr);
        width_ = width;
    } else {
        height_ = 0;
        width_ = 0;
    }
    if (target_.isPrinter()) {
        // Converted last, since the document and the picture alignment above work in screen
        // pixels.
        height_ = target_.toTarget(height_);
        width_ = target_.toTarget(width_);
    }
    if (view_ != nullptr) view_->place();
    return height_;
}

// Tries another place and width. Mode 2 or no document refuses at once, mode 1 accepts whatever
// height results, and other modes accept it only when the height stays the same: 40 before and 52
// now puts the old areas back and returns false.
bool QWqItem::layoutAt(int32_t x, int32_t width, int mode) {
    if (mode == 2 || document_ == nullptr) return false;
    if (target_.isPrinter()) {
        x = target_.toScreen(x + target_.printableLeft());
        width = target_.toScreen(width);
    }
    vlRect saved{}, page{};
    vlGetAreaBounds(document_, &saved, nullptr);
    page = saved;
    page.left = x;
    page.right = x + width;
    vlSetAreas(document_, &page, nullptr);
    // Lines built for the old width must go before the height is asked for.
    vlInvalidateDocument(document_, {.page = true, .text = true});
    int32_t height = target_.toTarget(vlGetDocHeight(document_, 1));
    if (mode == 1 || height == height_) {
        page.bottom = y_ + height;
        vlSetAreas(document_, &page, nullptr);
        height_ = height;
        x_ = x;
        return true;
    }
    // Laid out again at the old place, as it was.
    vlSetAreas(document_, &saved, nullptr);
    vlInvalidateDocument(document_, {.page = true, .text = true});
    return false;
}

int32_t QWqItem::baselineOffset(GkPort& port) const {
    if (document_ == nullptr) return -1;
    vlRect line{};
    int32_t descent = vlGetCharRect(document_, 0, {}, &line);
    // A first line from 12 to 28 with a descent of 4 has its baseline 16 - 4 = 12 below its top;
    // on screen, a port ascent of 11 then gives 12 - 11 - 1 = 0.
    int32_t baseline = line.bottom - line.top - descent;
    if (target_.isPrinter()) {
        qwdraw::TextMetrics metrics;
        int32_t leading =
            port.context() != nullptr && port.context()->getTextMetrics(&metrics) ? metrics.internalLeading : 0;
        baseline = target_.toTarget(baseline) - leading - 2;
    }
    return baseline - port.fontAscent() - 1;
}

void QWqItem::shift(int changedElement, int changedItem, int32_t delta) {
    // The changed item keeps its top and grows; any other moves by the full delta. The text is not
    // laid out again.
    if (changedElement == elementIndex_ && changedItem == indexInElement_)
        height_ += delta;
    else
        y_ += delta;
    if (view_ != nullptr) view_->place();
}

// In an element 400 wide a picture 300 wide gets offset 50 for kind 1 and 100 for kind 2. Other
// kinds are free positions: delta moves them, and the delta of 0 from layout leaves them where
// they are.
void QWqItem::setAlignment(int kind, int delta) {
    alignment_ = static_cast<uint8_t>(kind);
    switch (kind) {
        case 0:
            offsetX_ = 0;
            break;
        case 1:
            offsetX_ = static_cast<int16_t>((elementWidth_ - width_) / 2);
            break;
        case 2:
            offsetX_ = static_cast<int16_t>(elementWidth_ - width_);
            break;
        default:
            offsetX_ = static_cast<int16_t>(offsetX_ + delta);
            break;
    }
}

void QWqItem::getNativeSize(int32_t* width, int32_t* height) const {
    *width = 0;
    *height = 0;
    if (damaged_) {
        // The size its picture record gives, else a small frame.
        getMetafileSize(width, height);
        if (*width <= 0 || *height <= 0) *width = *height = kDamagedPictureSide;
        return;
    }
    switch (pieceKind_) {
        // A frame of top 10, left 20, bottom 110, right 220 gives 200 by 100; a piece too short
        // for it leaves 0 by 0.
        case kPiecePict:
            if (pict_.size() >= kPictFrameBytes) {
                // The frame: top, left, bottom, right, big-endian.
                const char* f = pict_.data() + 2;
                *width = be16(f + 6) - be16(f + 2);
                *height = be16(f + 4) - be16(f);
            }
            break;
        // A bitmap stored top row first can have a negative height, hence the absolute value.
        case kPieceGraphic:
            if (bitmap_ && bitmap_->hasImage()) {
                *width = bitmap_->width();
                *height = std::abs(bitmap_->height());
            }
            break;
        case kPieceMetafile:
            getMetafileSize(width, height);
            break;
        default:
            break;
    }
}

// Leaves both outputs untouched when there is no size, so callers set them to 0 first.
void QWqItem::getMetafileSize(int32_t* width, int32_t* height) const {
    // Extents of 0 or below give no size (negative ones only suggest a shape).
    if ((metafile_.mappingMode != 7 && metafile_.mappingMode != 8) || metafile_.xExtent <= 0 ||
        metafile_.yExtent <= 0)
        return;
    // 2540 extent units make an inch: an extent of 1270 at 96 dots per inch gives 48 pixels.
    const qwsys::SystemFacts& facts = qwsys::systemFacts();
    *width = facts.dpiX * metafile_.xExtent / 2540;
    *height = facts.dpiY * metafile_.yExtent / 2540;
}

// Returns the item's height. A movie wins over a given pict, and that over the clipboard's own
// picture.
int32_t QWqItem::setPicture(const std::string* pict, PictureKind pictureKind, QWclipboard& clipboard) {
    bitmap_.reset();
    if (damaged_) {
        // The new picture replaces the damaged one and its stored bytes.
        damaged_ = false;
        keptBytes_.clear();
        metafile_ = QWmetafilePicture{};
    }
    int kind = pictureKind == PictureKind::QuickTimeMovie     ? kPieceQuickTime
               : pict != nullptr                              ? kPiecePict
               : clipboard.content() == QWclipboard::kPicture ? clipboard.pictureKind()
                                                              : 0;
    switch (kind) {
        case kPiecePict:
            pict_ = pict != nullptr ? *pict : clipboard.pict();
            break;
        case kPieceGraphic:
            bitmap_ = clipboard.takeBitmap();
            break;
        case kPieceMetafile: {
            const qwdraw::MetafilePicture& picture = clipboard.metafilePicture();
            metafile_.mappingMode = static_cast<int16_t>(picture.mapMode);
            // The record has 16 bits for each extent; clamping turns 40000 into 32767, where a
            // plain cast would make it negative.
            metafile_.xExtent = static_cast<int16_t>(std::clamp<int32_t>(picture.xExt, INT16_MIN, INT16_MAX));
            metafile_.yExtent = static_cast<int16_t>(std::clamp<int32_t>(picture.yExt, INT16_MIN, INT16_MAX));
            metafile_.bits = qwdraw::metafileBytes(picture.metafile);
            if (bank_ != nullptr && bank_->header().layout.storeAsDIB != 0) {
                // Kept as a bitmap of its size, one bit deep when two colours do.
                bitmap_ = renderMetafile();
                metafile_ = QWmetafilePicture{};
                if (!bitmap_) return height_;
                kind = kPieceGraphic;
            }
            break;
        }
        case kPieceQuickTime:
            keptBytes_.clear();
            break;
        default:
            return height_;
    }
    pieceKind_ = storedKind_ = static_cast<uint8_t>(kind);
    changed_ = true;
    int32_t w = 0, h = 0;
    getNativeSize(&w, &h);
    // Too wide a picture is shrunk to the element: 400 pixels in 300 gives scale 750 for both
    // directions, so the shape is kept. Narrower ones keep the scales they have.
    if (w > 0 && elementWidth_ < w) {
        scaleX_ = scaleY_ = static_cast<int16_t>(int64_t(elementWidth_) * 1000 / w);
    }
    width_ = static_cast<int32_t>(int64_t(scaleX_) * w / 1000);
    setAlignment(alignment_, 0);
    height_ = static_cast<int32_t>(int64_t(scaleY_) * h / 1000);
    return height_;
}

// Makes a new handle on each call when there are bits, and the caller has to delete it, as
// renderMetafile does.
qwdraw::MetafilePicture QWqItem::metafilePicture() const {
    qwdraw::MetafilePicture picture;
    picture.mapMode = metafile_.mappingMode;
    picture.xExt = metafile_.xExtent;
    picture.yExt = metafile_.yExtent;
    if (!metafile_.bits.empty()) picture.metafile = qwdraw::createMetafile(metafile_.bits);
    return picture;
}

std::unique_ptr<QWbitMap> QWqItem::renderMetafile() const {
    int32_t w = 0, h = 0;
    getMetafileSize(&w, &h);
    qwdraw::MetafilePicture picture = metafilePicture();
    if (!picture.metafile || w <= 0 || h <= 0) {
        if (picture.metafile) qwdraw::deleteObject(picture.metafile);
        return nullptr;
    }
    auto out = std::make_unique<QWbitMap>(w, h, GkBitDepth::Screen, picture);
    qwdraw::deleteObject(picture.metafile);
    if (!out->hasImage()) return nullptr;
    out->reduceToOneBit();
    return out;
}

std::unique_ptr<QWbitMap> QWqItem::renderBitMap() const {
    std::unique_ptr<QWbitMap> rendered;
    if (pieceKind_ == kPieceMetafile) rendered = renderMetafile();
    // source may point into rendered, which therefore has to live until the copy is done.
    const QWbitMap* source = pieceKind_ == kPieceMetafile ? rendered.get() : bitmap_.get();
    if ((pieceKind_ != kPieceGraphic && pieceKind_ != kPieceMetafile) || source == nullptr || !source->hasImage() ||
        width_ <= 0 || height_ <= 0)
        return nullptr;
    bool oneBit = source->depth() == 1;
    auto out = std::make_unique<QWbitMap>(width_, height_, GkBitDepth::Screen);
    if (!out->hasImage() || !GkBitBltr::stretchCopy(*source, *out)) return nullptr;
    gk::syncImage(*out);
    // A one-bit picture stays one bit deep, in its own two colours.
    if (oneBit) out->reduceToOneBit();
    return out;
}

void QWqItem::createEmpty(int kind, const QWqItem* previous) {
    freePrepared();
    freePiece();
    pieceKind_ = storedKind_ = static_cast<uint8_t>(kind);
    // Starts right below the previous item, or at the top of the element when there is none.
    y_ = previous != nullptr ? previous->y_ + previous->height_ : elementY_;
    x_ = elementX_;
    width_ = elementWidth_;
    height_ = 0;
    if (QWpieceIsText(kind) && engine_ != nullptr && engine_->mem != nullptr) {
        pieceKind_ = storedKind_ = kPieceRichText;
        document_ = newDocument();
        if (document_ == nullptr) return;
        uint32_t attributes = vlGetDocAttributes(document_) | vlAttrQuestionText;
        if (bank_ != nullptr && bank_->header().layout.showInvisibles != 0) attributes |= kAttrShowInvisibles;
        vlSetDocAttributes(document_, attributes);
    } else if (QWpieceIsPicture(kind)) {
        makePictureView();
    }
    // Laid out in place; it takes no height until something is typed or pasted.
    layout(x_, y_, elementWidth_);
    height_ = 0;
    if (view_ != nullptr) {
        // Placed again, because layout placed the view with the height it measured, and that has
        // just become 0.
        view_->place();
        view_->makeCurrent();
    }
}
