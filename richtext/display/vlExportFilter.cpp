#include "richtext/display/vlExportFilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "richtext/core/vlError.h"
#include "richtext/core/vlGeometry.h"
#include "richtext/core/vlLinks.h"
#include "richtext/core/vlSubref.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlEmbed.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTextBlock.h"

namespace {

constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr int16_t kRunTextExtend = 4096;
constexpr int16_t kLineEndExtend = 1024;
// The point size runs start from.
constexpr int32_t kStartPointSize = 12 << 16;

// The text blocks of an export, one at a time: the block holding an offset
// with its text in use, and the places of its nested-text marks (which no
// filter writes).
class BlockCursor {
public:
    explicit BlockCursor(vlDoc* doc) : doc_(doc) {}
    ~BlockCursor() { release(); }
    BlockCursor(const BlockCursor&) = delete;
    BlockCursor& operator=(const BlockCursor&) = delete;

    // Makes the block holding the offset current, loading it when needed.
    void moveTo(int32_t offset) {
        if (text_ && offset >= block_.begin && offset < block_.end) return;
        release();
        vlTextBlock* b = vlFindTextBlock(doc_, offset, nullptr, {.load = true});
        block_ = *b;
        vlUnuseMemory(doc_->blocks);
        if (block_.text) text_ = static_cast<const uint8_t*>(vlUseMemory(block_.text));
        findMarks();
    }
    int32_t end() const { return block_.end; }
    uint8_t byteAt(int32_t offset) {
        moveTo(offset);
        return text_ ? text_[offset - block_.begin] : 0;
    }
    // Appends the bytes of [from, to) within the current block to out,
    // leaving out nested-text marks.
    void copy(int32_t from, int32_t to, std::vector<uint8_t>& out) const {
        if (!text_) return;
        int32_t at = from - block_.begin, stop = to - block_.begin;
        auto mark = std::lower_bound(marks_.begin(), marks_.end(), at);
        while (at < stop) {
            int32_t next = (mark != marks_.end() && *mark < stop) ? *mark : stop;
            out.insert(out.end(), text_ + at, text_ + next);
            if (next == stop) break;
            at = next + 1;
            ++mark;
        }
    }

private:
    void release() {
        if (text_) vlUnuseMemory(block_.text);
        text_ = nullptr;
        marks_.clear();
    }
    void findMarks() {
        if (!text_ || !block_.nestedRefs || vlGetMemoryCount(block_.nestedRefs) == 0) return;
        std::vector<vlMemRef> places = vlSubrefPlaces(&block_);
        size_t k = 0;
        for (int32_t i = 0; i < block_.end - block_.begin && k < places.size(); ++i) {
            if (text_[i] != vlNestedMark) continue;
            if (places[k++]) marks_.push_back(i);
        }
    }

    vlDoc* doc_;
    vlTextBlock block_{};
    const uint8_t* text_ = nullptr;
    std::vector<int32_t> marks_;  // positions in the block of marks with a nested text
};

void notifyWait(vlDoc* doc, int32_t a, int32_t b) {
    if (vlGetHook<vlGhTextNotify>(doc)) vlCallHook<vlGhTextNotify>(doc, 3, a, b);
}

bool hasBorderOrTable(const vlParInfo* par) { return par->table.borderWord != 0 || par->table.columnCount != 0; }

}  // namespace

vlKeywordList::vlKeywordList(const char* text) {
    std::string_view all(text);
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find(' ', at);
        if (end == std::string_view::npos) end = all.size();
        if (end > at) words_.push_back(all.substr(at, end - at));
        at = end + 1;
    }
}

// --- Making ------------------------------------------------------------------------------

vlExportFilter::vlExportFilter() = default;

vlExportFilter::~vlExportFilter() {
    vlDisposeMemoryIfAny(runText_);
    vlDisposeMemoryIfAny(buffer_);
    vlDisposeMemoryIfAny(reports_);
    vlDisposeMemoryIfAny(lineEnds_);
}

int32_t vlExportFilter::prepare(vlGlobals* globals, vlMemRef file, vlMemRef output, vlIoProc proc, int32_t start) {
    globals_ = globals;
    return vlCatchErrors(globals->mem, [&] {
        vlMemGlobals* mem = globals->mem;
        output_ = output;
        if (proc) {
            outputProc_ = proc;
            target_ = output ? output : file;
        } else if (output) {
            outputProc_ = vlMemoryWriteProc;
            target_ = output;
        } else {
            outputProc_ = vlFileWriteProc;
            target_ = file;
        }
        if (!reports_) reports_ = vlNewMemory(mem, sizeof(vlExportReport), 0, 4, 1);
        if ((exportFlags_ & vlExportCrLf) && !lineEnds_) lineEnds_ = vlNewMemory(mem, 1, 0, kLineEndExtend, 0);
        position_ = startPosition_ = start;
        vlPrepareExportRuns(globals, &style_, &par_, &font_, &runText_);
        runLength_ = 0;
        if (features_ & vlFeatureBuffered) {
            // Held in use for the filter's life: it never grows.
            if (!buffer_) bufferBytes_ = static_cast<uint8_t*>(vlUseMemory(buffer_ = vlNewMemory(mem, 1, vlExportBufferSize, 0, 0)));
            pending_ = 0;
        }
    });
}

void vlPrepareExportRuns(vlGlobals* globals, vlStyleInfo* style, vlParInfo* par, vlFontInfo* font, vlMemRef* runText) {
    *style = globals->defaultStyle;
    *par = globals->defaultPar;
    *font = globals->defaultFont;
    style->size = kStartPointSize;
    if (!*runText) *runText = vlNewMemory(globals->mem, 1, 0, kRunTextExtend, 0);
    vlSetMemoryCount(*runText, 0);
}

// --- The export loop ------------------------------------------------------------------------

int32_t vlExportFilter::exportDocument(vlDocRef docRef, const vlSelectPair* range, uint32_t flags, bool useRange) {
    if (!globals_ || !runText_ || !docRef) return vlErrEndOfData;
    docRef_ = docRef;
    doc_ = vlUseDoc(docRef);
    error_ = 0;
    uint16_t raised = vlCatchErrors(globals_->mem, [&] {
        // The main text is exported; nested texts entered now are entered
        // again afterwards.
        vlMainTextScope mainText(doc_);
        doc_->exportState = 2;
        exportFlags_ = flags;
        int32_t size = doc_->textSize;
        if (useRange && range) {
            range_ = *range;
        } else if (useRange) {
            vlGetSelection(docRef, &range_.begin, &range_.end);
        } else {
            range_ = vlSelectPair{0, size};
        }
        range_.begin = std::clamp(range_.begin, 0, size);
        range_.end = std::clamp(range_.end, range_.begin, size);
        docInfo_ = doc_->info;
        {
            // The formats at the range start are current when the first run
            // begins, and that run counts as unchanged against them.
            vlWalkScope at(doc_, range_.begin, true);
            style_ = *at.walk.style;
            par_ = *at.walk.par;
            font_ = *at.walk.font;
            startIndexes_[0] = at.walk.styleIndex;
            startIndexes_[1] = at.walk.parIndex;
            startIndexes_[2] = at.walk.fontIndex;
        }
        previousStyle_ = style_;
        previousPar_ = par_;
        int32_t refused = 0;
        uint16_t failed = vlCatchErrors(globals_->mem, [&] { refused = beginDocument(); });
        if (failed != 0 || refused != 0) {
            if (error_ == 0) error_ = int16_t(failed != 0 ? failed : refused);
            return;
        }
        exportRuns();
    });
    if (raised != 0 && error_ == 0) error_ = int16_t(raised);
    doc_->exportState = 0;
    vlUnuseDoc(docRef);
    doc_ = nullptr;
    return uint16_t(error_);
}

void vlExportFilter::exportRuns() {
    vlMemGlobals* mem = globals_->mem;
    const int32_t to = range_.end;
    {
        BlockCursor blocks(doc_);
        vlWalkScope scope(doc_, range_.begin, true);
        vlStyleWalk& walk = scope.walk;
        uint16_t failed = vlCatchErrors(mem, [&] {
            int32_t prevStyle = startIndexes_[0], prevPar = startIndexes_[1], prevFont = startIndexes_[2];
            std::vector<uint8_t> bytes;
            int32_t offset = range_.begin;
            if (offset < to) blocks.moveTo(offset);
            while (offset < to) {
                vlSetWalkStyle(&walk, offset);
                const int32_t runStyle = walk.styleIndex, runParIndex = walk.parIndex, runFont = walk.fontIndex;
                styleIndex_ = runStyle;
                parIndex_ = runParIndex;
                notifyWait(doc_, offset, to);
                previousStyle_ = style_;
                previousPar_ = par_;
                styleChanged_ = walk.styleIndex != prevStyle;
                parChanged_ = walk.parIndex != prevPar;
                fontChanged_ = walk.fontIndex != prevFont;
                if (features_ & vlFeatureStyleRuns) {
                    if (styleChanged_) style_ = *walk.style;
                    if (fontChanged_) font_ = *walk.font;
                }
                if ((features_ & vlFeatureParRuns) && parChanged_) par_ = *walk.par;
                const vlParInfo* runPar = walk.par;
                vlMemRef object = (features_ & vlFeatureObjectRuns) ? vlEmbedOfStyle(walk.style) : nullptr;

                int32_t runEnd = std::min(to, blocks.end());
                // An object is its two characters, "[" then "]"; any other
                // character that carries an object's style (a damaged
                // document) is text, a run of its own, and is written as the
                // plain text writes it.
                const bool objectStyle = object != nullptr;
                if (object && !(offset + 1 < runEnd && offset + 2 <= vlWalkStyleEnd(&walk) && blocks.byteAt(offset) == '[' &&
                                blocks.byteAt(offset + 1) == ']'))
                    object = nullptr;
                if ((features_ & vlFeatureStyleRuns) || objectStyle) runEnd = std::min(runEnd, vlWalkStyleEnd(&walk));
                // Two objects of one style are two runs.
                if (objectStyle) runEnd = std::min(runEnd, offset + (object ? 2 : 1));
                if (features_ & vlFeatureParRuns) {
                    int32_t next = walk.parRunIndex + 1;
                    if (next < walk.parRunCount) runEnd = std::min(runEnd, walk.parRuns[next].offset);
                }
                bool cutByLink = false;
                sourceStarts_ = targetStarts_ = false;
                if (exportFlags_ & vlExportLinkRuns) {
                    std::memset(&sourceLink_, 0, sizeof sourceLink_);
                    std::memset(&targetLink_, 0, sizeof targetLink_);
                    auto cut = [&](const vlLinkInfo* links, int32_t index, bool whole, vlLinkInfo* out, bool* starts) {
                        if (!links) return;
                        const vlLinkInfo& l = links[index];
                        if (l.begin > offset) {
                            if (l.begin < runEnd) runEnd = l.begin, cutByLink = true;
                            return;
                        }
                        if (l.end <= offset) return;
                        // A source link is written around every run it
                        // covers; a target marks the place it begins.
                        if (whole || l.begin == offset) {
                            *out = l;
                            *starts = true;
                        }
                        if (l.end < runEnd) runEnd = l.end, cutByLink = true;
                    };
                    cut(walk.sourceLinks, walk.sourceIndex, true, &sourceLink_, &sourceStarts_);
                    cut(walk.targetLinks, walk.targetIndex, false, &targetLink_, &targetStarts_);
                }
                if (runEnd <= offset) runEnd = offset + 1;

                bytes.clear();
                blocks.copy(offset, runEnd, bytes);
                object_ = object;
                vlSetWalkStyle(&walk, runEnd);
                if ((features_ & vlFeatureLineEnds) && !hasBorderOrTable(runPar) && !objectStyle && !cutByLink) {
                    while (runEnd < to && !hasBorderOrTable(walk.par)) {
                        uint8_t c = blocks.byteAt(runEnd);
                        if (c != kCR && c != kLF) break;
                        bytes.push_back(kCR);
                        vlSetWalkStyle(&walk, ++runEnd);
                    }
                }
                endStyle_ = walk.style;
                endPar_ = walk.par;
                endFont_ = walk.font;
                runOffset_ = offset;
                runLength_ = int32_t(bytes.size());
                vlSetMemoryCount(runText_, runLength_);
                if (runLength_ > 0) {
                    std::memcpy(vlUseMemory(runText_), bytes.data(), bytes.size());
                    vlUnuseMemory(runText_);
                }
                if (!writeRun()) break;

                prevStyle = runStyle;
                prevPar = runParIndex;
                prevFont = runFont;
                offset = runEnd;
                if (offset < to) blocks.moveTo(offset);
            }
        });
        if (failed != 0 && error_ == 0) error_ = int16_t(failed);
    }
    notifyWait(doc_, to - 1, to);
    if (error_ == 0) {
        int32_t ended = 0;
        uint16_t failed = vlCatchErrors(mem, [&] { ended = endDocument(); });
        error_ = int16_t(failed != 0 ? failed : ended);
    }
    notifyWait(doc_, to, to);
}

// --- The plain-text hooks ----------------------------------------------------------------------

int32_t vlExportFilter::beginDocument() { return 0; }

bool vlExportFilter::writeRun() {
    if (runLength_ == 0) return true;
    if (!lineEnds_) {
        vlUsing<uint8_t> text(runText_);
        writeOutput(text.get(), runLength_);
        return true;
    }
    convertLineEnds();
    vlUsing<uint8_t> converted(lineEnds_);
    writeOutput(converted.get(), converted.count());
    return true;
}

// The run into the line-end buffer with an LF after every CR.
void vlExportFilter::convertLineEnds() {
    vlUsing<uint8_t> text(runText_);
    int32_t crs = int32_t(std::count(text.get(), text.get() + runLength_, kCR));
    vlSetMemoryCount(lineEnds_, runLength_ + crs);
    vlUsing<uint8_t> out(lineEnds_);
    int32_t n = 0;
    for (int32_t i = 0; i < runLength_; ++i) {
        out[n++] = text[i];
        if (text[i] == kCR) out[n++] = kLF;
    }
}

int32_t vlExportFilter::endDocument() {
    flushOutput();
    return endOutput();
}

// --- Output ----------------------------------------------------------------------------------

vlIoProc vlExportFilter::proc() const { return outputProc_ ? outputProc_ : vlMemoryWriteProc; }

void vlExportFilter::raise(int32_t code) {
    uint16_t c = uint16_t(code);
    if (c == 0) c = vlErrEndOfData;
    error_ = int16_t(c);
    vlRaiseError(globals_->mem, c, 0);
}

void vlExportFilter::writeOutput(const void* bytes, int32_t count) {
    if (count <= 0) return;
    int32_t length = count;
    ++outputCalls_;
    int32_t answer = proc()(const_cast<void*>(bytes), vlIoBytes, &position_, &length, target_);
    if (answer != 0) raise(answer);
    totalWritten_ += count;
}

void vlExportFilter::flushOutput() {
    if (!buffer_ || pending_ == 0) return;
    int32_t n = pending_;
    pending_ = 0;
    writeOutput(bufferBytes_, n);
}

int32_t vlExportFilter::endOutput() {
    int32_t length = 0;
    return proc()(nullptr, vlIoSetEnd, &position_, &length, target_);
}

void vlExportFilter::putByte(uint8_t byte) {
    if (!buffer_) {
        writeOutput(&byte, 1);
        return;
    }
    bufferBytes_[pending_] = byte;
    if (++pending_ >= vlExportBufferSize) flushOutput();
}

void vlExportFilter::putBytes(const void* bytes, int32_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (!buffer_) {
        writeOutput(p, count);
        return;
    }
    while (count > 0) {
        int32_t n = std::min(count, vlExportBufferSize - pending_);
        std::memcpy(bufferBytes_ + pending_, p, size_t(n));
        pending_ += n;
        p += n;
        count -= n;
        if (pending_ >= vlExportBufferSize) flushOutput();
    }
}

void vlExportFilter::putString(char lead, std::string_view text, char trail) {
    if (lead) putByte(uint8_t(lead));
    putBytes(text.data(), int32_t(text.size()));
    if (trail) putByte(uint8_t(trail));
}

// --- Helpers -----------------------------------------------------------------------------------

std::string vlExportFilter::mapFontFamily(const char* const* patterns, int count, std::string_view fontName) {
    if (fontName.empty()) return {};
    for (int i = 0; i < count; ++i) {
        std::string_view p = patterns[i];
        if (!p.empty() && uint8_t(p[0]) > uint8_t(fontName[0])) break;
        size_t open = p.find('[');
        std::string_view name = p.substr(0, open);
        bool prefix = !name.empty() && name.back() == '*';
        if (prefix) name.remove_suffix(1);
        if (!vlMatchFontPattern(name, prefix, fontName)) continue;
        if (open == std::string_view::npos) return {};
        std::string_view family = p.substr(open + 1);
        family = family.substr(0, std::min(family.find(']'), size_t(63)));
        return std::string(family);
    }
    return {};
}

void vlExportFilter::addReport(int32_t kind, int32_t from, int32_t to, std::string_view text) {
    if (!reports_) return;
    text = text.substr(0, 63);
    {
        vlUsing<vlExportReport> list(reports_);
        for (int32_t i = 0; i < list.count(); ++i)
            if (list[i].kind == kind && text == list[i].text) return;
    }
    vlExportReport r{};
    r.kind = kind;
    r.value = kind_;
    r.doc = docRef_;
    r.from = from;
    r.to = to;
    std::memcpy(r.text, text.data(), text.size());
    *static_cast<vlExportReport*>(vlAppendMemory(reports_, 1, 1)) = r;
    vlUnuseMemory(reports_);
}

std::string vlSetFileExtension(std::string_view name, std::string_view extension) {
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::string_view tail = name.substr(dot);
        if (tail.size() == extension.size() &&
            std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
                auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
                return lower(a) == lower(b);
            }))
            return std::string(name);
        name = name.substr(0, dot);
    }
    return std::string(name) + std::string(extension);
}

bool vlSameString(const char* a, const char* b) {
    if (!b) return !a || *a == 0;
    if (!a) return *b == 0;
    return std::strcmp(a, b) == 0;
}

bool vlMatchFontPattern(std::string_view patternName, bool prefix, std::string_view fontName) {
    if (prefix) return fontName.substr(0, patternName.size()) == patternName;
    return fontName == patternName;
}

int32_t vlExportPointSize(const vlDoc* doc, int32_t value) {
    // Rounded to the nearest point, in 64 bits: lengths of a page's size
    // and more do not fit the 16.16 form.
    int64_t dpi = int16_t(doc->resolution >> 16);
    if (dpi <= 0) return value;
    int64_t scaled = int64_t(value) * 72;
    int64_t points = (scaled >= 0 ? scaled + dpi / 2 : scaled - dpi / 2) / dpi;
    return int32_t(std::clamp<int64_t>(points, INT32_MIN, INT32_MAX));
}
