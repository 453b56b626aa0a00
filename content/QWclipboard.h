// QWclipboard: the program's clipboard manager.  It registers the program's
// formats, holds what the program last put on or took from the clipboard,
// and moves whole questions, rich text and pictures between the program and
// the system clipboard.
//
// Formats, registered in this order:
//   "Quizwright question"              a whole stored body (element table in
//                                      its file's byte order, then pieces)
//   "Quizwright question Information"  the 24-byte information record
//   "Vellum text"                      rich text in the stored format
//   "Macintosh PICT"                   a PICT picture, raw
//   "Quizwright QuickTime"             only tested for
// beside the standard text, DIB, bitmap and metafile formats.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/draw/QWdrawMetafile.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlMemory.h"

class QWbitMap;
struct vlGlobals;

// The information record that goes with a copied item (little-endian):
// byte 0 is 1, byte 1 the element-table entry count, byte 2 the item type
// (0-7 a question type, 9 figure, 10 header item), then the item's fields;
// bytes 16-19 the body's 128-byte blocks (a header item: its reserved size
// in bytes), 20-23 the source bank's creation stamp.
using QWquestionInfo = std::array<uint8_t, 24>;

// A record with bytes 0-2, the size (16-19) and the bank's stamp (20-23)
// filled; the editors' copies add their item's fields.
QWquestionInfo QWnewItemInfo(uint8_t entryCount, uint8_t type, int32_t size, int32_t bankStamp);

class QWclipboard {
public:
    enum Content : int16_t { kNothing = 0, kItem = 1, kText = 2, kPicture = 3 };

    static constexpr char kQuestionFormat[] = "Quizwright question";
    static constexpr char kInformationFormat[] = "Quizwright question Information";
    static constexpr char kPictFormat[] = "Macintosh PICT";
    static constexpr char kQuickTimeFormat[] = "Quizwright QuickTime";

    // The program's one manager; its formats are registered when it is first
    // asked for.
    static QWclipboard& instance();

    QWclipboard();
    ~QWclipboard();
    QWclipboard(const QWclipboard&) = delete;
    QWclipboard& operator=(const QWclipboard&) = delete;

    // The engine whose documents fetched text goes into (the program's by
    // default).
    void setEngine(vlGlobals* engine) { engine_ = engine; }

    unsigned questionFormat() const { return questionFormat_; }
    unsigned informationFormat() const { return informationFormat_; }
    unsigned vellumFormat() const { return vellumFormat_; }
    unsigned pictFormat() const { return pictFormat_; }
    unsigned quickTimeFormat() const { return quickTimeFormat_; }

    // Frees everything held; nothing held afterwards.
    void clear();

    // Takes over the body, keeps a copy of the record and puts both on the
    // clipboard.
    void putQuestion(vlMemRef body, const QWquestionInfo& info);
    // Hands over the body taken by fetch (the caller disposes of it) and
    // copies its record; null when no item is held.
    vlMemRef getQuestion(QWquestionInfo* info);
    // Takes over the document and puts it on the clipboard as "Vellum text"
    // and as plain text.
    void putText(vlDocRef doc);
    // A packed DIB of the bitmap.
    void putBitmap(const QWbitMap& bitmap);
    // A PICT picture, raw.
    void putPict(std::string_view pict);
    // A metafile picture (a copy of its metafile goes on the clipboard).
    void putMetafile(const qwdraw::MetafilePicture& picture);

    // Takes from the clipboard what is wanted (kItem, kText or kPicture);
    // for a picture a metafile comes first, unless preferredKind is 3
    // (bitmap) and a DIB is there.
    // Everything from elsewhere is checked before it is used; true when
    // something was taken.
    bool fetch(int wanted, int preferredKind);
    // True when none of the formats the program can paste is there.
    bool isEmpty() const;

    Content content() const { return content_; }
    // For a picture: 2 PICT, 3 bitmap, 5 metafile (piece kinds).
    uint16_t pictureKind() const { return pictureKind_; }
    vlDocRef document() const { return document_; }
    // Hands over the fetched document (the caller disposes of it).
    vlDocRef takeDocument();
    const QWbitMap* bitmap() const { return bitmap_.get(); }
    // Hands over the fetched bitmap.
    std::unique_ptr<QWbitMap> takeBitmap();
    // The fetched PICT picture.
    const std::string& pict() const { return pict_; }
    // The fetched metafile picture (the manager keeps its metafile).
    const qwdraw::MetafilePicture& metafilePicture() const { return metafile_; }

private:
    bool fetchItem();
    bool fetchText();
    bool fetchPicture(int preferredKind);
    void put();

    unsigned questionFormat_ = 0;
    unsigned informationFormat_ = 0;
    unsigned vellumFormat_ = 0;
    unsigned pictFormat_ = 0;
    unsigned quickTimeFormat_ = 0;
    vlGlobals* engine_ = nullptr;

    Content content_ = kNothing;
    uint16_t pictureKind_ = 0;
    vlMemRef questionData_ = nullptr;
    QWquestionInfo questionInfo_{};
    vlDocRef document_ = nullptr;
    std::unique_ptr<QWbitMap> bitmap_;
    std::string pict_;       // a PICT picture
    std::string packedDib_;  // a bitmap being put
    qwdraw::MetafilePicture metafile_;
};

// Checks an item copied by another program: the record's marker, type and
// entry count, the body's element table in the byte order its type implies,
// every piece inside the body and the body inside the extent the record
// gives.  False with the reason.
bool QWcheckClipboardItem(const QWquestionInfo& info, std::string_view body, std::string* why = nullptr);

// A body's bytes, and a new byte reference of the engine's memory holding
// bytes (null when memory ran out), for the editors' whole-item copies.
std::string QWmemoryBytes(vlMemRef ref);
vlMemRef QWnewMemoryBytes(std::string_view bytes);
