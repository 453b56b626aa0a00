/*
 * Carries a question body with its record, a text document or a picture between the program and
 * the system clipboard, one at a time, with content_ telling which kind is current. The public put
 * methods first clear what is held, store the new content and call the private put, which turns it
 * into a list of formats and hands that over. In the other direction fetch clears, reads into the
 * same members and clears again when nothing usable came. A body read from the clipboard must pass
 * QWcheckClipboardItem before engine memory is allocated for it. What is held belongs to this
 * object until a get or take method hands it over or clear frees it.
 */
#include "content/QWclipboard.h"

#include <cstring>
#include <vector>

#include "bank/QWelementTable.h"
#include "content/QWbitMap.h"
#include "content/QWtextClipboard.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkClipboard.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlText.h"
#include "richtext/core/vlVellumText.h"
#include "richtext/display/vlTextInsert.h"

namespace {

constexpr int kItemTypeFigure = 9;
constexpr int kItemTypeHeader = 10;
constexpr int64_t kBlockBytes = 128;
// A PICT picture starts with its size word and its frame rectangle.
constexpr size_t kPictFrameBytes = 10;

std::string bytesOf(vlMemRef ref) {
    if (ref == nullptr) return {};
    std::string s(static_cast<const char*>(vlUseMemory(ref)), static_cast<size_t>(vlGetMemoryByteSize(ref)));
    vlUnuseMemory(ref);
    return s;
}

// A new byte reference holding the bytes; null when memory ran out.
vlMemRef newBytes(vlMemGlobals* mem, std::string_view bytes) {
    vlMemRef ref = nullptr;
    // The length is tested while still a size_t, before the cast to int32_t below could cut it
    // short, and room is left for the memory record in front of the data.
    if (bytes.size() > static_cast<size_t>(vlMaxBlockBytes) - vlMemRecordOffset) return nullptr;
    // An engine error during allocation comes back here as a nonzero code, so callers see null
    // instead of an error passing through them.
    uint16_t failed =
        vlCatchErrors(mem, [&] { ref = vlNewMemory(mem, 1, static_cast<int32_t>(bytes.size()), 512, 0); });
    if (failed != 0) return nullptr;
    if (!bytes.empty()) std::memcpy(vlUseMemory(ref), bytes.data(), bytes.size());
    vlUnuseMemory(ref);
    return ref;
}

// Building the value from single bytes works at any alignment and on any host byte order. The
// bytes are widened to uint32_t first, because shifting a set top bit into a signed int's sign is
// best avoided.
int32_t le32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
int32_t be32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

bool refuse(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

}  // namespace

std::string QWmemoryBytes(vlMemRef ref) { return bytesOf(ref); }

// Size and stamp are stored lowest byte first, as QWcheckClipboardItem reads the size back with
// le32: a size of 300 gives 44, 1, 0, 0 in bytes 16 to 19. Bytes 3 to 15 stay zero for the caller
// to fill.
QWquestionInfo QWnewItemInfo(uint8_t entryCount, uint8_t type, int32_t size, int32_t bankStamp) {
    QWquestionInfo info{};
    info[0] = 1;
    info[1] = entryCount;
    info[2] = type;
    for (int i = 0; i < 4; ++i) {
        info[static_cast<size_t>(16 + i)] = static_cast<uint8_t>(static_cast<uint32_t>(size) >> (8 * i));
        info[static_cast<size_t>(20 + i)] = static_cast<uint8_t>(static_cast<uint32_t>(bankStamp) >> (8 * i));
    }
    return info;
}

vlMemRef QWnewMemoryBytes(std::string_view bytes) { return newBytes(&vlMainMemGlobals, bytes); }

bool QWcheckClipboardItem(const QWquestionInfo& info, std::string_view body, std::string* why) {
    if (info[0] != 1) return refuse(why, "not an item's information record");
    int type = info[2];
    // Type 8 is refused along with everything above 10.
    if (type > 7 && type != kItemTypeFigure && type != kItemTypeHeader) return refuse(why, "unknown item type");
    int count = info[1];
    if (count > kMaxElementEntries) return refuse(why, "too many element entries");
    auto size = static_cast<int64_t>(body.size());
    // Must come before the body is read: the count byte and the entry loop below rely on the whole
    // table being there.
    if (size < QWelementTableSize(static_cast<uint8_t>(count))) return refuse(why, "body shorter than its table");
    const auto* b = reinterpret_cast<const uint8_t*>(body.data());
    if (b[0] != count) return refuse(why, "entry count differs from the record");
    // Header items come from a test file (little-endian), the others from a
    // bank (big-endian).
    bool little = type == kItemTypeHeader;
    // The sum is kept in 64 bits, so that even the lowest 32-bit length can be negated and many
    // large lengths cannot wrap round to a small total. A negative length counts by its magnitude.
    int64_t pieces = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = b + kElementTableHeaderSize + kElementEntrySize * i;
        int64_t length = little ? le32(e) : be32(e);
        pieces += length < 0 ? -length : length;
    }
    if (pieces > size - QWelementTableSize(static_cast<uint8_t>(count))) return refuse(why, "pieces beyond the body");
    const QWelementTable table =
        QWdecodeElementTable(b, little ? QWtableOrder::kLittleEndian : QWtableOrder::kBigEndian);
    if (!QWvalidElementTable(table, type)) return refuse(why, "element table that cannot be walked");
    // For types other than the header item the extent counts blocks: 3 means 384 bytes, so a body
    // of 384 passes and one of 385 is refused. A negative extent fails the same comparison.
    int64_t extent = le32(info.data() + 16);
    if (type != kItemTypeHeader) extent *= kBlockBytes;
    if (extent < size) return refuse(why, "body beyond its extent");
    return true;
}

QWclipboard& QWclipboard::instance() {
    static QWclipboard manager;
    return manager;
}

QWclipboard::QWclipboard() : engine_(&vlMainGlobals) {
    questionFormat_ = GkClipboard::registerFormat(kQuestionFormat);
    informationFormat_ = GkClipboard::registerFormat(kInformationFormat);
    vellumFormat_ = GkClipboard::registerFormat(vlVellumTextFormat);
    pictFormat_ = GkClipboard::registerFormat(kPictFormat);
    quickTimeFormat_ = GkClipboard::registerFormat(kQuickTimeFormat);
}

QWclipboard::~QWclipboard() {
    clear();
}

// Handles are reset after they are freed, so a second call, or the destructor after it, frees
// nothing twice. Pointers obtained earlier from document() or bitmap() must not be used after
// this.
void QWclipboard::clear() {
    vlDisposeMemoryIfAny(questionData_);
    questionData_ = nullptr;
    questionInfo_.fill(0);
    if (document_ != nullptr) vlDisposeDoc(document_);
    document_ = nullptr;
    bitmap_.reset();
    pict_.clear();
    packedDib_.clear();
    if (metafile_.metafile) qwdraw::deleteObject(metafile_.metafile);
    metafile_ = qwdraw::MetafilePicture{};
    content_ = kNothing;
    pictureKind_ = 0;
}

// The body must not be the one already held, since clear disposes of that before the new one is
// stored. The same goes for the document given to putText and for pictures obtained from this
// object.
void QWclipboard::putQuestion(vlMemRef body, const QWquestionInfo& info) {
    clear();
    questionData_ = body;
    questionInfo_ = info;
    content_ = kItem;
    put();
}

// Ownership passes to the caller, so the member is nulled to keep clear from disposing of the
// body. content_ stays kItem: a second call returns null but still copies the record.
vlMemRef QWclipboard::getQuestion(QWquestionInfo* info) {
    if (content_ != kItem) return nullptr;
    if (info) *info = questionInfo_;
    vlMemRef body = questionData_;
    questionData_ = nullptr;
    return body;
}

void QWclipboard::putText(vlDocRef doc) {
    clear();
    document_ = doc;
    content_ = kText;
    put();
}

void QWclipboard::putBitmap(const QWbitMap& bitmap) {
    clear();
    packedDib_ = gk::getDib(bitmap);
    content_ = kPicture;
    pictureKind_ = kPieceGraphic;
    put();
}

void QWclipboard::putPict(std::string_view pict) {
    clear();
    pict_ = pict;
    content_ = kPicture;
    pictureKind_ = kPiecePict;
    put();
}

void QWclipboard::putMetafile(const qwdraw::MetafilePicture& picture) {
    clear();
    metafile_ = picture;
    // The caller keeps its own metafile; this copy is deleted in put once its bytes have been
    // made.
    metafile_.metafile = qwdraw::copyMetafile(picture.metafile);
    content_ = kPicture;
    pictureKind_ = kPieceMetafile;
    put();
}

// Items and text are copied into the list and stay held here afterwards. Picture data is given up,
// although content_ and pictureKind_ still name the picture.
void QWclipboard::put() {
    std::vector<std::pair<unsigned, std::string>> formats;
    switch (content_) {
        case kItem:
            formats.emplace_back(questionFormat_, bytesOf(questionData_));
            formats.emplace_back(informationFormat_, std::string(questionInfo_.begin(), questionInfo_.end()));
            break;
        case kText:
            formats = QWtextClipboardFormats(document_);
            break;
        case kPicture:
            // The clipboard owns the picture afterwards.
            if (pictureKind_ == kPieceGraphic && !packedDib_.empty()) {
                formats.emplace_back(GkClipboard::kDib, std::move(packedDib_));
            } else if (pictureKind_ == kPiecePict) {
                formats.emplace_back(pictFormat_, std::move(pict_));
            } else if (pictureKind_ == kPieceMetafile && metafile_.metafile) {
                // The bytes are made while the metafile still exists; the handle is then nulled so
                // that a later clear does not delete it again.
                formats.emplace_back(GkClipboard::kMetafilePicture, qwdraw::metafilePictureBytes(metafile_));
                qwdraw::deleteObject(metafile_.metafile);
                metafile_.metafile = {};
            }
            // A moved-from string has no specified value, so both are emptied explicitly.
            packedDib_.clear();
            pict_.clear();
            break;
        case kNothing:
            return;
    }
    GkClipboard::put(formats);
}

bool QWclipboard::fetch(int wanted, int preferredKind) {
    clear();
    bool taken = false;
    switch (wanted) {
        case kItem:
            taken = fetchItem();
            break;
        case kText:
            taken = fetchText();
            break;
        case kPicture:
            taken = fetchPicture(preferredKind);
            break;
        default:
            break;
    }
    // Drops whatever a failed attempt left behind, so content_ is kNothing and the result false.
    // An unknown wanted value ends here too.
    if (!taken) clear();
    return content_ != kNothing;
}

bool QWclipboard::fetchItem() {
    std::optional<std::string> body = GkClipboard::get(questionFormat_);
    std::optional<std::string> info = GkClipboard::get(informationFormat_);
    // Both formats are needed. A longer record is accepted and just its first 24 bytes are used,
    // while a shorter one would make the memcpy read past its end.
    if (!body || !info || info->size() < questionInfo_.size()) return false;
    QWquestionInfo record;
    std::memcpy(record.data(), info->data(), record.size());
    if (!QWcheckClipboardItem(record, *body)) return false;
    // The body goes into the memory of the engine in use, or the main engine's when none is set.
    // The record and content_ are set only after this has succeeded.
    questionData_ = newBytes(engine_ && engine_->mem ? engine_->mem : &vlMainMemGlobals, *body);
    if (questionData_ == nullptr) return false;
    questionInfo_ = record;
    content_ = kItem;
    return true;
}

bool QWclipboard::fetchText() {
    if (engine_ == nullptr || engine_->mem == nullptr) return false;
    document_ = QWtextFromClipboard(engine_);
    if (document_ == nullptr) return false;
    content_ = kText;
    return true;
}

bool QWclipboard::fetchPicture(int preferredKind) {
    bool dib = GkClipboard::isAvailable(GkClipboard::kDib);
    // A bitmap preference skips the metafile only when a DIB is offered; with just a plain bitmap
    // there, the metafile is still tried first.
    if (!(preferredKind == kPieceGraphic && dib)) {
        // Checked by the drawing layer before anything is kept.
        if (std::optional<qwdraw::MetafilePicture> picture = GkClipboard::getMetafile()) {
            metafile_ = *picture;
            pictureKind_ = kPieceMetafile;
            content_ = kPicture;
            return true;
        }
    }
    if (GkClipboard::isAvailable(GkClipboard::kDib) || GkClipboard::isAvailable(GkClipboard::kBitmap)) {
        std::optional<std::string> dib = GkClipboard::get(GkClipboard::kDib);
        if (!dib) dib = GkClipboard::get(GkClipboard::kBitmap);
        if (dib) {
            auto bitmap = std::make_unique<QWbitMap>(std::string_view(*dib));
            // Data that gives no image is not a failure yet: control falls through to the PICT
            // attempt below.
            if (bitmap->hasImage()) {
                bitmap_ = std::move(bitmap);
                pictureKind_ = kPieceGraphic;
                content_ = kPicture;
                return true;
            }
        }
    }
    if (std::optional<std::string> pict = GkClipboard::get(pictFormat_)) {
        if (pict->size() < kPictFrameBytes) return false;
        pict_ = std::move(*pict);
        pictureKind_ = kPiecePict;
        content_ = kPicture;
        return true;
    }
    return false;
}

// Asks only whether formats are offered and reads no data, so a fetch can still fail after this
// returns false.
bool QWclipboard::isEmpty() const {
    for (unsigned f : {unsigned(GkClipboard::kText), vellumFormat_, unsigned(GkClipboard::kMetafilePicture),
                       unsigned(GkClipboard::kEnhMetafile), unsigned(GkClipboard::kDib), questionFormat_,
                       unsigned(GkClipboard::kBitmap), quickTimeFormat_})
        if (GkClipboard::isAvailable(f)) return false;
    return true;
}

// Nulling the member passes ownership on; otherwise the next clear would dispose of the caller's
// document.
vlDocRef QWclipboard::takeDocument() {
    vlDocRef doc = document_;
    document_ = nullptr;
    if (content_ == kText) content_ = kNothing;
    return doc;
}

// Leaves bitmap_ null while content_ stays kPicture, so bitmap() returns null from then on.
std::unique_ptr<QWbitMap> QWclipboard::takeBitmap() {
    return std::move(bitmap_);
}
