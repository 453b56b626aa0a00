// QWqItem: one stored piece of a question element, a rich-text passage or a
// picture.  It reads its piece from the bank's data file (or a test file),
// keeps it in memory (an engine document, a PICT picture, a bitmap, a
// metafile), sizes it, prepares its stored bytes before a save and writes
// them with its element-table entry.
//
// Stored bytes by kind: rich text in the engine's stored format (LZW),
// plain text as raw characters, PICT raw, a bitmap as a BMP image (LZW), a
// metafile as an 8-byte header (mapping mode, x and y extent, filler;
// little-endian) and its Windows metafile bits (LZW).  QuickTime and
// unknown kinds keep their stored bytes as they are, and so does a picture
// that cannot be drawn (shown as an empty frame until it is replaced).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bank/QWbodyPieces.h"
#include "bank/QWelementTable.h"
#include "content/QWbitMap.h"
#include "content/QWdrawTarget.h"
#include "content/QWinsetPage.h"
#include "resources/GkObject.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlMemory.h"

class GkPort;
class QWblockFile;
class QWqBank;
class QWclipboard;

// A metafile's picture record: mapping mode, extents (HIMETRIC for
// mapping modes 7 and 8) and the Windows metafile bits.
struct QWmetafilePicture {
    int16_t mappingMode = 0;
    int16_t xExtent = 0;
    int16_t yExtent = 0;
    std::string bits;
};

// Whether a picture piece's bytes (expanded) draw as the program draws
// them: a bitmap whose BMP image makes a device bitmap, a metafile whose
// picture header is whole and whose records play to their end.  Empty
// pieces and other kinds: true.  False with the reason.  The loader and the
// bank check both ask it.
bool QWpictureDrawable(int pieceKind, std::string_view bytes, std::string* why = nullptr);

class QWqItem : public GkObject {
    GK_CLASS(QWqItem)
public:
    QWqItem() = default;
    // file: the bank's data file or the test file; bank: options, labels
    // and the codec.
    QWqItem(QWblockFile* file, int elementIndex, int indexInElement, QWqBank* bank, uint8_t elementKind);
    ~QWqItem() override;
    QWqItem(const QWqItem&) = delete;
    QWqItem& operator=(const QWqItem&) = delete;

    // The engine whose documents text pieces go into (the program's by
    // default).
    void setEngine(vlGlobals* engine) { engine_ = engine; }
    // The file pieces are read from and written to.
    void setFile(QWblockFile* file) { file_ = file; }
    // What the item is laid out for (no target: the screen).
    void setTarget(const QWdrawTarget& target) { target_ = target; }
    const QWdrawTarget& target() const { return target_; }
    // Where the owning element lies, in screen pixels (layout keeps x and
    // width up to date).
    void setElementBox(int32_t x, int32_t y, int32_t width);

    // Builds the item from piece `entry` of a body read whole (the piece's
    // stored and expanded bytes).  False when the piece is damaged (text
    // that does not read, a picture frame cut short): the caller reports the
    // item.  A picture that cannot be drawn loads as a damaged picture
    // (pictureDamaged).  measuring: the device context text is measured on
    // for a bitmap target.
    [[nodiscard]] bool load(const QWbodyPiece& piece, const QWelementTable& table, int entry,
                            void* measuring = nullptr);
    // Prepares the stored bytes; their count.  table: the question's
    // element table as it stands (its type and answer decide whether a
    // one-letter answer needs storing), or none.
    int32_t prepareStore(const QWelementTable* table);
    // The entry the prepared bytes go with.
    QWelementEntry preparedEntry() const;
    // The prepared bytes (empty when none).
    std::string preparedBytes() const;
    // Fills the entry, writes the prepared bytes at the position (which
    // advances past them) and frees them; clears changed.  False when the
    // write failed.
    [[nodiscard]] bool store(int32_t& position, QWelementTable& table, int entry);

    // Places the item at (x, y) in an element of that width (x and width in
    // screen pixels, y in the target's) and sizes it: a picture by its
    // scales, rich text by laying it out at the width.  The height, in the
    // target's pixels.
    int32_t layout(int32_t x, int32_t y, int32_t width);
    // Lays rich text out again at x and width (printer pixels from the
    // printable left edge for a printer target) for the answer key.  mode 0
    // keeps the new place only when the height stays the same, 1 always, 2
    // never; true when the item took it.
    bool layoutAt(int32_t x, int32_t width, int mode);
    // The top, from the item's top, at which a label drawn in the port's font
    // stands on the first line's baseline; -1 for pictures.
    int32_t baselineOffset(GkPort& port) const;

    // 0 left, 1 centred, 2 right in the element; any other kind (3 free,
    // 17 absolute) moves the offset by delta.
    void setAlignment(int kind, int delta);
    void getNativeSize(int32_t* width, int32_t* height) const;
    // Only for mapping mode 7 or 8 with a positive x extent; else the
    // outputs stay as they were.
    void getMetafileSize(int32_t* width, int32_t* height) const;
    void getDisplaySize(int32_t* width, int32_t* height) const {
        *width = width_;
        *height = height_;
    }
    // Replaces the picture: a PICT picture when one is given, else what the
    // clipboard manager holds (its bitmap is taken over); a picture wider
    // than the element is scaled down to its width; a QuickTime movie piece
    // whatever is given.  The displayed height.
    enum class PictureKind { Picture, QuickTimeMovie };
    int32_t setPicture(const std::string* pict, PictureKind kind, QWclipboard& clipboard);
    // A new bitmap of the displayed size with the picture stretched into it
    // (1 bit deep when the picture is); null for pieces that are no bitmap.
    std::unique_ptr<QWbitMap> renderBitMap() const;
    // An empty piece of the kind, placed below the previous item (or at the
    // element's top) at the element's width.
    void createEmpty(int kind, const QWqItem* previous);

    bool changed() const { return changed_; }
    void setChanged(bool c) { changed_ = c; }
    uint8_t pieceKind() const { return pieceKind_; }
    uint8_t storedKind() const { return storedKind_; }
    uint8_t elementKind() const { return elementKind_; }
    int elementIndex() const { return elementIndex_; }
    // The element's kind after scrambling relabelled it.
    void setElementKind(uint8_t kind) { elementKind_ = kind; }
    uint8_t alignment() const { return alignment_; }
    int16_t offsetX() const { return offsetX_; }
    int16_t scaleX() const { return scaleX_; }
    int16_t scaleY() const { return scaleY_; }
    void setScales(int16_t x, int16_t y) {
        scaleX_ = x;
        scaleY_ = y;
    }
    int32_t x() const { return x_; }
    int32_t y() const { return y_; }
    int32_t height() const { return height_; }
    int32_t width() const { return width_; }
    int indexInElement() const { return indexInElement_; }
    void setIndexInElement(int index) { indexInElement_ = index; }
    void setElementIndex(int index) { elementIndex_ = index; }
    // After item (element, item) changed height by delta: that item grows,
    // any other moves down.
    void shift(int changedElement, int changedItem, int32_t delta);
    // The editor's page the item is shown on (none outside an editor): it
    // makes the item's view when the item is loaded or made, and takes it
    // away with the item.
    void setPage(QWinsetPage* page) { page_ = page; }
    QWinsetPage* page() const { return page_; }
    // The item's view on the page (none outside an editor).
    void setView(QWitemView* view) { view_ = view; }
    QWitemView* view() const { return view_; }
    vlGlobals* engine() const { return engine_; }
    // The width of the element the item was laid out in.
    int32_t elementWidth() const { return elementWidth_; }
    int32_t storedLength() const { return storedLength_; }
    // A picture piece that cannot be drawn: it keeps its stored bytes and
    // shows as an empty frame; replacing the picture ends it.
    bool pictureDamaged() const { return damaged_; }
    vlDocRef document() const { return document_; }
    const QWbitMap* bitmap() const { return bitmap_.get(); }
    const std::string& pict() const { return pict_; }
    const QWmetafilePicture& metafile() const { return metafile_; }
    // The metafile as the drawing layer plays it (a new metafile, the
    // caller's to delete); no metafile when the bits are not one.
    qwdraw::MetafilePicture metafilePicture() const;

private:
    bool loadText(const std::string& bytes, const QWelementTable& table, int entry);
    bool prepareText(const QWelementTable* table);
    bool compressPrepared();
    vlMemGlobals* memory() const;
    void sizeGraphic();
    std::unique_ptr<QWbitMap> renderMetafile() const;
    void freePrepared();
    void freePiece();
    // A new document for text: the view's on the editor's page, else one of
    // the engine's own.
    vlDocRef newDocument();
    void makePictureView();
    void disposeView();

    bool changed_ = false;
    QWitemView* view_ = nullptr;
    QWinsetPage* page_ = nullptr;
    bool compressed_ = false;
    uint8_t pieceKind_ = 0;
    uint8_t storedKind_ = 0;
    uint8_t elementKind_ = 0;
    int elementIndex_ = 0;
    int indexInElement_ = 0;
    uint8_t alignment_ = 0;
    int16_t offsetX_ = 0;
    int16_t scaleX_ = 1000;
    int16_t scaleY_ = 1000;
    int32_t x_ = 0, y_ = 0;
    int32_t height_ = 0, width_ = 0;
    int32_t storedLength_ = 0;
    int32_t preparedSize_ = 0;
    int32_t elementX_ = 0, elementY_ = 0, elementWidth_ = 0;
    QWblockFile* file_ = nullptr;
    QWdrawTarget target_;
    QWqBank* bank_ = nullptr;
    vlGlobals* engine_ = nullptr;
    vlMemRef prepared_ = nullptr;
    vlDocRef document_ = nullptr;
    std::unique_ptr<QWbitMap> bitmap_;
    std::string pict_;
    QWmetafilePicture metafile_;
    std::string keptBytes_;  // QuickTime, unknown kinds and damaged pictures, as stored
    bool damaged_ = false;
};
