// Export filters: a document's text written in another format, run by run.
//
// vlExportFilter owns the output (a memory reference or a file, through an
// I/O procedure), walks the text in runs of equal formatting and hands each
// run to writeRun.  Its own hooks write the text as it is, which makes it the
// plain-text filter; the HTML and RTF filters (vlHtmlExport.h, vlRtfExport.h)
// override them.
//
// Use: make the filter, prepare it once, export one document, delete it;
// the output then holds the bytes.  A filter is not reused: the state its
// hooks keep (open tags, groups) is not reset between exports.
//
// Formats are written from keyword lists: one text of words each followed by
// a blank, a word addressed by its 1-based position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "richtext/core/vlDoc.h"
#include "richtext/core/vlMemoryStream.h"

// A keyword list: one text of words, each followed by a blank; keyword n is
// its n-th word (from 1).
class vlKeywordList {
public:
    explicit vlKeywordList(const char* text);
    // Empty out of range.
    std::string_view operator[](int n) const {
        return n >= 1 && n <= int(words_.size()) ? words_[size_t(n - 1)] : std::string_view();
    }

private:
    std::vector<std::string_view> words_;
};

// What a filter is.
enum vlExportKind : int32_t {
    vlExportPlainText = 1,
    vlExportRtf = 2,
    vlExportHtml = 4,
};

// Features of a filter class: how the export loop cuts runs.
enum vlExportFeature : uint32_t {
    vlFeatureStyleRuns = 0x2,         // a style change ends a run; the current style and font are kept
    vlFeatureParRuns = 0x4,           // a paragraph change ends a run; the current paragraph is kept
    vlFeatureObjectRuns = 0x100,      // an embedded object is a run of its own
    vlFeatureBuffered = 0x1000000,    // output collects in a buffer of vlExportBufferSize bytes
    vlFeatureLineEnds = 0x10000000,   // following line-end characters join a run
};

// Flags of one export.
enum vlExportFlag : uint32_t {
    vlExportLinkRuns = 0x800,       // a hyperlink boundary ends a run
    vlExportCrLf = 0x2000000,       // plain text: CR becomes CR LF (set before prepare)
    vlExportFragment = 0x10000000,  // no document frame
    vlExportZeroEnd = 0x20000000,   // HTML into memory: a 0 byte ends the output
};
// Every option of a whole document; the program exports fragments.
inline constexpr uint32_t vlExportWholeDocument = 0x00FFFFFF;
inline constexpr uint32_t vlExportProgramFlags = 0x10FFFFFF;

inline constexpr int32_t vlExportBufferSize = 4096;

// What the HTML filter could not map exactly, one entry per text.  Nothing
// in the program reads the list; `qwtool doc export` prints it.
enum vlExportReportKind : int32_t {
    vlReportCharacter = 11,
    vlReportFont = 12,
    vlReportSize = 32,
    vlReportLinkWithoutUrl = 33,
};
struct vlExportReport {
    int32_t kind;   // vlExportReportKind
    int32_t value;  // the filter's kind
    vlDocRef doc;
    int32_t from;
    int32_t to;
    char text[64];  // zero-terminated, at most 63 bytes
};

class vlExportFilter {
public:
    vlExportFilter();
    virtual ~vlExportFilter();
    vlExportFilter(const vlExportFilter&) = delete;
    vlExportFilter& operator=(const vlExportFilter&) = delete;

    // Sets the destination: proc with file (or output, when given) as its
    // target; without proc, the memory sink on output, else the engine's file
    // write procedure on file.  Output starts at position start.  Returns 0
    // or the engine error that stopped it.
    [[nodiscard]] int32_t prepare(vlGlobals* globals, vlMemRef file, vlMemRef output, vlIoProc proc, int32_t start);
    // Exports the document: the range (null: the selection) with useRange,
    // else the whole text.  Returns 0 or the engine error code that ended it
    // (the filters' own refusals included, e.g. 528 for an old document).
    [[nodiscard]] int32_t exportDocument(vlDocRef doc, const vlSelectPair* range, uint32_t flags, bool useRange);

    // Flags an export starts with; only vlExportCrLf has an effect before
    // prepare.
    void setExportFlags(uint32_t flags) { exportFlags_ = flags; }
    uint32_t exportFlags() const { return exportFlags_; }
    int32_t kind() const { return kind_; }
    uint32_t features() const { return features_; }
    const char* fileType() const { return fileType_; }
    // The report list (vlExportReport records), null before prepare.
    vlMemRef reports() const { return reports_; }
    // Bytes handed to the output procedure, and its calls with verb 0.
    int32_t bytesWritten() const { return totalWritten_; }
    int32_t outputCalls() const { return outputCalls_; }

protected:
    // --- The hooks (slots 1-5) ----------------------------------------------------------
    // Before the first run; non-zero skips the export.
    [[nodiscard]] virtual int32_t beginDocument();
    // The current run (runText_, runLength_, the current records and the run's
    // link and object fields); false ends the export.
    [[nodiscard]] virtual bool writeRun();
    // After the last run when nothing failed; its result is the export's.
    [[nodiscard]] virtual int32_t endDocument();
    // The picture bytes of an embedded object and their count (0 and null
    // when it has none); *held gets what releasePictureData gives back.
    virtual const uint8_t* getPictureData(vlMemRef object, int32_t* count, vlMemRef* held);
    virtual void releasePictureData(vlMemRef object, vlMemRef held);

    // --- Output ----------------------------------------------------------------------
    void putByte(uint8_t byte);
    void putBytes(const void* bytes, int32_t count);
    // An optional leading byte (0: none), the text, an optional trailing byte.
    void putString(char lead, std::string_view text, char trail);
    // Hands the buffered bytes to the output procedure; an error it answers
    // is kept and raised, which ends the export.
    void flushOutput();
    // Bytes sent straight to the output procedure (the same error rule).
    void writeOutput(const void* bytes, int32_t count);
    // Ends the output (verb 4); the procedure's answer.
    [[nodiscard]] int32_t endOutput();
    // Bytes waiting in the buffer.
    int32_t pendingBytes() const { return pending_; }

    // --- Helpers for the subclasses --------------------------------------------------
    // The family text of the font name from a list of patterns sorted by
    // name ("Name[family", "Prefix*[family]"), empty when none matches.
    static std::string mapFontFamily(const char* const* patterns, int count, std::string_view fontName);
    // Adds a report entry unless one of the kind and text is there.
    void addReport(int32_t kind, int32_t from, int32_t to, std::string_view text);
    // Raises an engine error to the export's frame.
    [[noreturn]] void raise(int32_t code);

    // --- Identity and state ----------------------------------------------------------
    int32_t kind_ = vlExportPlainText;
    int32_t version_ = 0x10000;
    char fileType_[4] = {'T', 'X', 'T', 0};
    uint32_t features_ = 1;
    uint32_t exportFlags_ = 1;
    int16_t error_ = 0;

    vlGlobals* globals_ = nullptr;
    vlMemRef output_ = nullptr;  // memory reference written to, or null
    vlMemRef target_ = nullptr;  // what the output procedure is given
    vlIoProc outputProc_ = nullptr;
    vlMemRef reports_ = nullptr;
    vlMemRef lineEnds_ = nullptr;  // CR to CR LF conversion of plain text, or null

    vlDocRef docRef_ = nullptr;
    vlDoc* doc_ = nullptr;  // in use during an export
    vlSelectPair range_{0, 0};
    vlDocInfo docInfo_{};

    // The current run.
    vlMemRef runText_ = nullptr;  // bytes of the run
    int32_t runLength_ = 0;
    int32_t runOffset_ = 0;  // document offset of its first byte
    vlStyleInfo style_{};    // current records (kept by the feature flags)
    vlParInfo par_{};
    vlFontInfo font_{};
    vlStyleInfo previousStyle_{};  // those of the run before
    vlParInfo previousPar_{};
    // The records at the run's end (where the next run starts).
    const vlStyleInfo* endStyle_ = nullptr;
    const vlParInfo* endPar_ = nullptr;
    const vlFontInfo* endFont_ = nullptr;
    // Indexes of the run's style and paragraph records, and of those at the
    // range start (style, paragraph, font).
    int32_t styleIndex_ = 0;
    int32_t parIndex_ = 0;
    int32_t startIndexes_[3] = {0, 0, 0};
    bool styleChanged_ = false;
    bool parChanged_ = false;
    bool fontChanged_ = false;
    // Hyperlinks of the run (with vlExportLinkRuns): the source link that
    // covers it and the target link that begins at it.
    vlLinkInfo sourceLink_{};
    vlLinkInfo targetLink_{};
    bool sourceStarts_ = false;
    bool targetStarts_ = false;
    // The embedded object the run is (with vlFeatureObjectRuns), or null.
    vlMemRef object_ = nullptr;

    // Plain text with vlExportCrLf: the run's CRs become CR LF in the
    // line-end buffer.
    void convertLineEnds();

private:
    void exportRuns();
    vlIoProc proc() const;

    int32_t position_ = 0;  // where the next bytes go
    int32_t startPosition_ = 0;
    vlMemRef buffer_ = nullptr;
    uint8_t* bufferBytes_ = nullptr;
    int32_t pending_ = 0;
    int32_t totalWritten_ = 0;
    int32_t outputCalls_ = 0;
};

// The run block at its start: the globals' default records with the size
// 12 points, and an empty run text (made when there is none).
void vlPrepareExportRuns(vlGlobals* globals, vlStyleInfo* style, vlParInfo* par, vlFontInfo* font, vlMemRef* runText);

// A name with its extension: kept when its text from the last "." equals the
// extension ignoring ASCII letter case, else the extension replaces that
// text (or is appended when the name has no ".").
std::string vlSetFileExtension(std::string_view name, std::string_view extension);
// Exact comparison; a null second string equals an empty first one.
bool vlSameString(const char* a, const char* b);
// With "*" at its end the pattern's name begins the font name, else equals
// it; exact in letter case.
bool vlMatchFontPattern(std::string_view patternName, bool prefix, std::string_view fontName);
// A length in the document's device units as whole points.
int32_t vlExportPointSize(const vlDoc* doc, int32_t value);
