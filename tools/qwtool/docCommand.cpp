// qwtool doc dump FILE | doc roundtrip IN OUT | doc layout FILE [--width PX]: stored rich-text documents.
#include <algorithm>
#include <sstream>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "system/QWsysFile.h"
#include "system/QWsysText.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredFormat.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlDisplayServices.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlShape.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawWindow.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/docEditScript.h"
#include "tools/qwtool/docSupport.h"

namespace {

// Carries out the doc subcommands, which runDoc chooses by the first word and the number of
// arguments. dump walks the records of the raw file without building a document, and valuesOf
// spells out the packed values of each. roundtrip and layout read the whole file and work on the
// document inside a callback given to withStoredDoc. For layout, collectLayoutLines joins the line
// records into whole lines, even across text blocks. The remaining subcommands are passed on to
// functions of their own.
int runDoc(const QWtoolArgs& args);

QWtoolCommand docCommand{"doc",
                         "doc dump FILE | doc roundtrip IN OUT | doc layout FILE [--width PX] | doc edit IN OUT [SCRIPT] | "
                         "doc view FILE [--script SCRIPT] | "
                         "doc render FILE OUT.png [--width PX] | doc print FILE OUT.pdf [--page WxH] [--margin M] | "
                         "doc export FILE text|rtf|html OUT [--fragment] [--crlf]",
                         "list a stored document's records; read it and write it again in the clipboard form (all keys, end "
                         "record); "
                         "list its laid-out lines; "
                         "replay an editing script on it in a window and write the result; open it in a window to edit "
                         "(Ctrl+S saves); "
                         "draw it into a PNG; print it to a PDF; export it as plain text, RTF or HTML",
                         runDoc};

const char* keyName(int16_t key) {
    switch (key) {
        case vlKeyStreamHeader: return "stream header";
        case vlKeyEnd: return "end";
        case vlKeyDocHeader: return "document header";
        case vlKeyBlocks: return "text blocks";
        case vlKeyBlockText: return "block text";
        case vlKeyLines: return "line records";
        case vlKeyStyleRuns: return "style runs";
        case vlKeyParRuns: return "paragraph runs";
        case vlKeyStyles: return "styles";
        case vlKeyPars: return "paragraphs";
        case vlKeyFonts: return "fonts";
        case vlKeyVisibleArea: return "visible area";
        case vlKeyPageArea: return "page area";
        case vlKeyExclusionArea: return "exclusion area";
        case vlKeySelection: return "selection";
        case vlKeyAttachedDoc: return "attached document";
        case vlKeyMarkedRanges: return "marked ranges";
        case vlKeyDocInfo: return "document information";
        case vlKeyPageValues: return "page values";
        case vlKeyExclusionValues: return "exclusion values";
        case vlKeyCharSettings: return "character settings";
        case vlKeyNamedStyles: return "named styles";
        case vlKeyAnchors: return "anchors";
        case vlKeySourceLinks: return "source links";
        case vlKeyTargetLinks: return "target links";
        // dump prints the key's number beside this name, so a record of an unlisted kind can still
        // be told apart.
        default: return "unknown";
    }
}

// A byte block as text: printable characters as they are, others escaped.
// Trailing zeros (the rest of a name buffer) are counted, not shown.
std::string blockText(const uint8_t* p, int32_t n) {
    // Only the zeros at the end are taken off; a zero between other bytes is shown as \x00. Eight
    // bytes holding AB and six zeros give [8 "AB" 0*6], and four zeros alone give [4 "" 0*4].
    int32_t shown = n;
    while (shown > 0 && p[shown - 1] == 0) --shown;
    std::string s = "[" + std::to_string(n) + " \"";
    for (int32_t i = 0; i < shown; ++i) {
        uint8_t c = p[i];
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c == '\r') {
            s += "\\r";
        } else if (c == '\t') {
            s += "\\t";
        } else if (c >= 0x20 && c < 0x7F) {
            s += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        }
    }
    s += "\"";
    if (shown < n) s += " 0*" + std::to_string(n - shown);
    return s + "]";
}

std::string hexNumber(int32_t v) {
    char text[16];
    // A negative number is shown as a minus sign and its size, so -256 gives -100. Subtracting as
    // unsigned also works for the lowest 32-bit value, whose positive counterpart does not fit in
    // int32_t.
    if (v < 0)
        std::snprintf(text, sizeof text, "-%X", 0u - static_cast<uint32_t>(v));
    else
        std::snprintf(text, sizeof text, "%X", static_cast<uint32_t>(v));
    return text;
}

// The values of one record, one after another: 16:77AA for a number from a
// 16-bit field, 32:30002 from a 32-bit field, *n after a number repeated n
// times, [n "..."] for a byte block.
std::string valuesOf(vlMemRef data) {
    std::string line;
    vlUnpackState u;
    vlBeginUnpack(&u, data, 0);
    int16_t lastSize = 0;
    int32_t lastValue = 0;
    int32_t repeats = 0;
    // Writes out the run of equal numbers gathered so far and starts a new one. Three 16-bit fives
    // give 16:5*3, and with no run open it adds nothing.
    auto flush = [&] {
        if (repeats == 0) return;
        line += " " + std::to_string(lastSize == vlSize16 ? 16 : 32) + ":" + hexNumber(lastValue);
        if (repeats > 1) line += "*" + std::to_string(repeats);
        repeats = 0;
    };
    while (u.pending > 0 || u.left > 0) {
        if (vlUnpackAtBlock(&u)) {
            // The numbers before the block must be written first, or the line would show them
            // after it.
            flush();
            int32_t n = vlPeekBlockLength(&u);
            std::string bytes(static_cast<size_t>(n), '\0');
            vlUnpackBytes(&u, bytes.data(), n);
            line += " " + blockText(reinterpret_cast<const uint8_t*>(bytes.data()), n);
            continue;
        }
        // While numbers are pending, the size last read still holds. Otherwise the low four bits
        // of the next byte tell the size, and they are looked at without being consumed, so that a
        // code that is no number ends the loop and is still there for the test below.
        int32_t code = u.pending > 0 ? u.lastSize : (*u.read & 0xF);
        if (code != vlSize16 && code != vlSize32) break;
        int32_t value = vlUnpackNumber(&u);
        // The size counts as well as the value: two 16-bit fives followed by a 32-bit five give
        // 16:5*2 32:5. The flush comes before the new size and value are stored because it prints
        // the old ones.
        if (repeats > 0 && (u.lastSize != lastSize || value != lastValue)) flush();
        lastSize = u.lastSize;
        lastValue = value;
        ++repeats;
    }
    // The last run has no different value after it to force it out.
    flush();
    if (u.left > 0 && *u.read == vlCodeEnd) {
        // The end code itself is still among the bytes left, hence the 1 taken off: with 4 bytes
        // left, 3 follow the end.
        if (u.left > 1) line += " +" + std::to_string(u.left - 1) + " bytes after the end";
    } else if (u.left > 0) {
        line += " (" + std::to_string(u.left) + " bytes that are not values)";
    }
    vlEndUnpack(&u);
    return line;
}

int dump(const std::string& path) {
    std::string bytes, error;
    if (!readWhole(path, &bytes, &error)) return QWtoolFail(error);
    vlMemGlobals g{};
    if (vlCatchErrors(&g, [&] { vlMemoryStartup(&g, 0); }) != 0) return QWtoolFail("out of memory");
    int exitCode = 0;
    size_t at = 0;
    while (at < bytes.size() && exitCode == 0) {
        int16_t key = 0;
        uint32_t length = 0;
        int32_t aux = 0;
        // The room for a whole header is tested first, so the parser is not handed fewer bytes
        // than a header takes.
        if (bytes.size() - at < static_cast<size_t>(vlRecordHeaderSize) ||
            !vlParseRecordHeader(bytes.data() + at, &key, &length, &aux)) {
            exitCode = QWtoolFail(path + ": damaged record header at byte " + std::to_string(at));
            break;
        }
        size_t dataAt = at + vlRecordHeaderSize;
        // The stated length is cut to what the file still holds. A record that claims 100 bytes
        // with 40 left has those 40 listed and is then reported as cut short.
        size_t n = std::min<size_t>(length, bytes.size() - dataAt);
        // In these two records the extra number is printed as a version.
        bool marker = key == vlKeyStreamHeader || key == vlKeyEnd;
        std::printf("%04X %s %s %s length %u:", static_cast<uint16_t>(key), keyName(key), marker ? "version" : "aux",
                    hexNumber(aux).c_str(), length);
        // The record is copied into the library's own memory for the unpacker, and errors raised
        // on the way come back as a code that ends the dump.
        uint16_t code = vlCatchErrors(&g, [&] {
            vlMemRef data = vlNewMemory(&g, 1, static_cast<int32_t>(n), 0, 0);
            if (n > 0) std::memcpy(vlUseMemory(data), bytes.data() + dataAt, n);
            vlUnuseMemory(data);
            std::printf("%s\n", valuesOf(data).c_str());
            vlDisposeMemory(data);
        });
        if (code != 0) exitCode = QWtoolFail("out of memory");
        if (n < length) exitCode = QWtoolFail(path + ": the last record is cut short");
        // Each pass moves on by at least a header, so records of length 0 cannot hold the loop in
        // place.
        at = dataAt + n;
        // Nothing after the end record is parsed; the bytes there are only counted.
        if (key == vlKeyEnd) {
            if (at < bytes.size()) std::printf("%zu bytes after the end record\n", bytes.size() - at);
            break;
        }
    }
    // Errors inside the loop set the exit code and leave the loop instead of returning, so that
    // the memory is shut down on those ways out as well.
    vlMemoryShutdown(&g);
    return exitCode;
}


int roundtrip(const std::string& in, const std::string& out) {
    std::string bytes, error;
    if (!readWhole(in, &bytes, &error)) return QWtoolFail(error);
    std::string written;
    // The new form is built in memory, and the output file is written only when that worked, so a
    // document that cannot be read leaves the output untouched.
    int exitCode = withStoredDoc(in, bytes, "; nothing written", "out of memory",
                                 [&](vlMemGlobals* mem, vlDocRef doc) { return writeClipboardForm(mem, doc, &written); });
    if (exitCode != 0) return exitCode;
    if (!writeWhole(out, written, &error)) return QWtoolFail(error);
    std::printf("roundtrip: %zu bytes -> %zu bytes\n", bytes.size(), written.size());
    return 0;
}

// One laid-out line: from its first segment to its last, across a block
// boundary when it continues into the next block.
struct LayoutLine {
    // Counted from the start of the document: the block's beginning plus the record's start within
    // the block.
    int32_t offset = 0;
    int32_t top = 0, bottom = 0, left = 0, right = 0;
};

// Every line of the laid-out document in text order, with its end offset.
std::vector<std::pair<LayoutLine, int32_t>> collectLayoutLines(vlDoc* doc) {
    std::vector<std::pair<LayoutLine, int32_t>> lines;
    bool open = false;  // the last line continues into the next block
    vlUsing<vlTextBlock> blocks(doc->blocks);
    for (int32_t i = 0; i < blocks.count(); ++i) {
        const vlTextBlock& b = blocks[i];
        vlUsing<vlLineRecord> records(b.lines);
        // The records in use stop at the end marker, or at the end of the array when there is
        // none.
        int32_t n = 0;
        while (n < records.count() && records[n].flags != vlLineEndMarker) ++n;
        for (int32_t k = 0; k < n; ++k) {
            const vlLineRecord& r = records[k];
            // The first record of a block does not start a line when the block before it ended in
            // one that continues. An empty list starts a line in any case, since there is no
            // earlier line to extend.
            bool starts = (r.flags & vlLineFirst) && !(open && k == 0);
            if (starts || lines.empty()) {
                // A line's end is first taken as the end of its block and corrected when the next
                // line starts. In a block from 100 to 180 with records at 0 and 40, the first line
                // is given end 180, then 140, and the second runs from 140 to 180.
                if (!lines.empty()) lines.back().second = b.begin + r.start;
                LayoutLine line;
                line.offset = b.begin + r.start;
                line.top = r.rect.top;
                line.bottom = r.rect.bottom;
                line.left = r.rect.left;
                line.right = r.rect.right;
                lines.push_back({line, b.end});
            } else {
                // A further segment widens the line's box, but the left edge stays that of the
                // first segment.
                LayoutLine& line = lines.back().first;
                line.top = std::min(line.top, r.rect.top);
                line.bottom = std::max(line.bottom, r.rect.bottom);
                line.right = std::max(line.right, r.rect.right);
            }
            lines.back().second = b.end;
            // Only the value left by a block's last record matters, as it is asked about at the
            // next block's first. A block without records leaves it as it was, so a line can
            // continue past it.
            open = (r.flags & vlLineContinues) != 0;
        }
    }
    return lines;
}

int layout(const QWtoolArgs& args) {
    std::string path;
    int32_t width = 624;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--width" && i + 1 < args.size()) {
            // A negative result stands for text that is no number in the range.
            long w = parsePositive(args[i + 1], 100000);
            if (w < 0) return QWtoolFail("--width takes a number of pixels from 1 to 100000");
            width = static_cast<int32_t>(w);
            ++i;
        } else if (path.empty()) {
            path = args[i];
        } else {
            return QWtoolUsage(docCommand);
        }
    }
    if (path.empty()) return QWtoolUsage(docCommand);
    std::string bytes, error;
    if (!readWhole(path, &bytes, &error)) return QWtoolFail(error);
    // The listing is gathered here and printed only after success, so a layout that fails leaves
    // no partial list on standard output.
    std::string out;
    int exitCode = withStoredDoc(path, bytes, "", "the document could not be laid out", [&](vlMemGlobals*, vlDocRef ref) {
        vlUsing<vlDoc> doc(ref);
        // This must come before the lines are collected, because collectLayoutLines only reads the
        // records and does not lay anything out.
        layOutColumn(doc.get(), width);
        auto lines = collectLayoutLines(doc.get());
        int32_t height = 0;
        char text[160];
        for (const auto& [line, end] : lines) {
            // The second number is the line's length, not its end: a line from 140 to 180 prints
            // 140 40.
            std::snprintf(text, sizeof text, "line %d %d %d %d %d %d\n", line.offset, end - line.offset, line.top,
                          line.bottom, line.left, line.right);
            out += text;
            // The last line's bottom remains as the height, and a document without lines reports
            // 0.
            height = line.bottom;
        }
        std::snprintf(text, sizeof text, "lines %zu height %d\n", lines.size(), height);
        out += text;
        return 0;
    });
    if (exitCode != 0) return exitCode;
    std::fputs(out.c_str(), stdout);
    return 0;
}


int runDoc(const QWtoolArgs& args) {
    // These four receive all the arguments and check them on their own; the subcommands below are
    // matched by their exact number of arguments, and a wrong number ends in the usage text.
    if (!args.empty() && args[0] == "layout") return layout(args);
    if (!args.empty() && args[0] == "render") return docRender(args, docCommand);
    if (!args.empty() && args[0] == "print") return docPrint(args, docCommand);
    if (!args.empty() && args[0] == "export") return docExport(args, docCommand);
    // An edit without a script passes an empty name on.
    if ((args.size() == 3 || args.size() == 4) && args[0] == "edit")
        return docEdit(args[1], args[2], args.size() == 4 ? args[3] : std::string());
    if (args.size() == 2 && args[0] == "view") return docView(args[1], std::string());
    if (args.size() == 4 && args[0] == "view" && args[2] == "--script") return docView(args[1], args[3]);
    if (args.size() == 2 && args[0] == "dump") return dump(args[1]);
    if (args.size() == 3 && args[0] == "roundtrip") return roundtrip(args[1], args[2]);
    return QWtoolUsage(docCommand);
}

}  // namespace
