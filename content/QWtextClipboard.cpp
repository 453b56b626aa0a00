/*
 * Turns a rich-text document into clipboard data and clipboard data back into a document. Copying
 * makes a rich stream and a plain text under the engine's error catcher, then hands both over as
 * pairs of format number and bytes. Pasting tries the rich stream first and falls back to the
 * plain text. Engine memory made on the way is disposed here once its bytes are copied out, while
 * a returned document passes to the caller.
 */
#include "content/QWtextClipboard.h"

#include <cstring>

#include "platform/gui/GkClipboard.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlLineEnds.h"
#include "richtext/core/vlMemory.h"
#include "richtext/core/vlVellumText.h"
#include "richtext/display/vlClipboard.h"
#include "richtext/display/vlTextInsert.h"

namespace {

unsigned vellumFormat() {
    static const unsigned format = GkClipboard::registerFormat(vlVellumTextFormat);
    return format;
}

// Copies the bytes out so that the result outlives the block, which stays the caller's to dispose.
// A null reference gives an empty string.
std::string bytesOf(vlMemRef ref) {
    if (ref == nullptr) return {};
    std::string s(static_cast<const char*>(vlUseMemory(ref)), static_cast<size_t>(vlGetMemoryCount(ref)));
    vlUnuseMemory(ref);
    return s;
}

}  // namespace

std::vector<std::pair<unsigned, std::string>> QWtextClipboardFormats(vlDocRef doc) {
    std::vector<std::pair<unsigned, std::string>> formats;
    vlGlobals* g = vlGetDocGlobals(doc);
    vlMemRef stream = nullptr;
    vlMemRef plain = nullptr;
    uint16_t failed = vlCatchErrors(g->mem, [&] {
        stream = vlNewMemory(g->mem, 1, 0, 512, 0);
        // A write that fails may leave part of a stream behind. Count 0 makes the test below leave
        // the rich format out, while the plain text is still made.
        if (vlWriteVellumText(doc, stream) != 0) vlSetMemoryCount(stream, 0);
        vlSelectPair all{0, vlGetTextSize(doc)};
        vlMemRef ranges = vlNewMemory(g->mem, sizeof(vlSelectPair), 0, 1, 0);
        *static_cast<vlSelectPair*>(vlAppendMemory(ranges, 1, 0)) = all;
        vlUnuseMemory(ranges);
        plain = vlCopyText(doc, ranges, vlCopyAll);
        vlDisposeMemory(ranges);
    });
    // A format that could not be made is left out.
    if (failed == 0 && vlGetMemoryCount(stream) > 0) formats.emplace_back(vellumFormat(), bytesOf(stream));
    // The added zero byte marks the end that the paste side looks for, so an empty document still
    // gives one byte.
    if (failed == 0) formats.emplace_back(GkClipboard::kText, bytesOf(plain) + '\0');
    vlDisposeMemoryIfAny(stream);
    vlDisposeMemoryIfAny(plain);
    return formats;
}

bool QWputTextOnClipboard(vlDocRef doc) {
    std::vector<std::pair<unsigned, std::string>> formats = QWtextClipboardFormats(doc);
    if (formats.empty()) return false;
    GkClipboard::put(formats);
    return true;
}

vlDocRef QWtextFromClipboard(vlGlobals* engine) {
    vlMemGlobals* mem = engine->mem;
    if (std::optional<std::string> stream = GkClipboard::get(vellumFormat())) {
        vlMemRef bytes = nullptr;
        vlDocRef doc = nullptr;
        // Starts as a failure, so a document that was never read into is not returned.
        int32_t code = -1;
        uint16_t failed = 0;
        // Tested before the size is narrowed to 32 bits; too large a stream counts as failed and
        // leads to the plain text.
        if (stream->size() > static_cast<size_t>(vlMaxBlockBytes) - vlMemRecordOffset) {
            failed = vlErrNoMemory;
        } else {
            failed = vlCatchErrors(mem, [&] {
                bytes = vlNewMemory(mem, 1, static_cast<int32_t>(stream->size()), 512, 0);
                if (!stream->empty()) std::memcpy(vlUseMemory(bytes), stream->data(), stream->size());
                vlUnuseMemory(bytes);
                doc = vlNewDefaultDoc(engine);
                if (doc != nullptr) code = vlReadVellumText(doc, bytes);
            });
        }
        vlDisposeMemoryIfAny(bytes);
        if (failed == 0 && doc != nullptr && code == 0) return doc;
        // Damaged rich text: the plain text beside it is taken instead.
        if (doc != nullptr) vlDisposeDoc(doc);
    }
    std::optional<std::string> text = GkClipboard::get(GkClipboard::kText);
    if (!text) return nullptr;
    // The text ends at its first zero byte, whatever follows it; without one all the bytes count.
    size_t length = text->find('\0');
    if (length == std::string::npos) length = text->size();
    // LF, CR LF and CR each end one paragraph.
    auto* bytes = reinterpret_cast<uint8_t*>(text->data());
    const int32_t kept = vlLineEndsToParagraphEnds(bytes, static_cast<int32_t>(length), uint8_t(engine->codes.parEnd));
    vlDocRef doc = nullptr;
    uint16_t failed = vlCatchErrors(mem, [&] {
        doc = vlNewDefaultDoc(engine);
        if (doc == nullptr) return;
        vlUsing<vlDoc> d(doc);
        vlInsertData(d.get(), bytes, kept, 0);
    });
    // A document filled only in part is disposed, not returned.
    if (failed != 0 || doc == nullptr) {
        if (doc != nullptr) vlDisposeDoc(doc);
        return nullptr;
    }
    return doc;
}
