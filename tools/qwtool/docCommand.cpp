// qwtool doc dump FILE | doc roundtrip IN OUT: stored rich-text documents.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/QWsysFile.h"
#include "platform/system/QWsysText.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredFormat.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/display/vlDisplayServices.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

int runDoc(const QWtoolArgs& args);

QWtoolCommand docCommand{"doc", "doc dump FILE | doc roundtrip IN OUT",
                         "list a stored document's records; read it and write it again in the clipboard form (all keys, end record)", runDoc};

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
        default: return "unknown";
    }
}

bool readWhole(const std::string& path, std::string* bytes, std::string* error) {
    qwsys::FileHandle f = qwsys::fileOpenExisting(qwsys::utf8ToAnsi(path), qwsys::kAccessRead, qwsys::kShareRead);
    if (f == nullptr) {
        *error = path + ": " + qwsys::ansiToUtf8(qwsys::lastErrorText());
        return false;
    }
    int64_t size = qwsys::fileSize(f);
    bool ok = size >= 0 && size < INT32_MAX - static_cast<int64_t>(vlMemRecordOffset);
    uint32_t got = 0;
    if (ok) {
        bytes->resize(static_cast<size_t>(size));
        ok = size == 0 || (qwsys::fileRead(f, bytes->data(), static_cast<uint32_t>(size), &got) &&
                           got == static_cast<uint32_t>(size));
    }
    if (!ok) *error = path + ": cannot be read whole";
    qwsys::fileClose(f);
    return ok;
}

bool writeWhole(const std::string& path, const std::string& bytes, std::string* error) {
    qwsys::FileHandle f = qwsys::fileCreateAlways(qwsys::utf8ToAnsi(path), qwsys::kAccessWrite);
    if (f == nullptr) {
        *error = path + ": " + qwsys::ansiToUtf8(qwsys::lastErrorText());
        return false;
    }
    uint32_t written = 0;
    bool ok = qwsys::fileWrite(f, bytes.data(), static_cast<uint32_t>(bytes.size()), &written) &&
              written == bytes.size() && qwsys::fileFlush(f);
    if (!qwsys::fileClose(f)) ok = false;
    if (!ok) *error = path + ": " + qwsys::ansiToUtf8(qwsys::lastErrorText());
    return ok;
}

// A byte block as text: printable characters as they are, others escaped.
// Trailing zeros (the rest of a name buffer) are counted, not shown.
std::string blockText(const uint8_t* p, int32_t n) {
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
    auto flush = [&] {
        if (repeats == 0) return;
        line += " " + std::to_string(lastSize == vlSize16 ? 16 : 32) + ":" + hexNumber(lastValue);
        if (repeats > 1) line += "*" + std::to_string(repeats);
        repeats = 0;
    };
    while (u.pending > 0 || u.left > 0) {
        if (vlUnpackAtBlock(&u)) {
            flush();
            int32_t n = vlPeekBlockLength(&u);
            std::string bytes(static_cast<size_t>(n), '\0');
            vlUnpackBytes(&u, bytes.data(), n);
            line += " " + blockText(reinterpret_cast<const uint8_t*>(bytes.data()), n);
            continue;
        }
        int32_t code = u.pending > 0 ? u.lastSize : (*u.read & 0xF);
        if (code != vlSize16 && code != vlSize32) break;
        int32_t value = vlUnpackNumber(&u);
        if (repeats > 0 && (u.lastSize != lastSize || value != lastValue)) flush();
        lastSize = u.lastSize;
        lastValue = value;
        ++repeats;
    }
    flush();
    if (u.left > 0 && *u.read == vlCodeEnd) {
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
        if (bytes.size() - at < static_cast<size_t>(vlRecordHeaderSize) ||
            !vlParseRecordHeader(bytes.data() + at, &key, &length, &aux)) {
            exitCode = QWtoolFail(path + ": damaged record header at byte " + std::to_string(at));
            break;
        }
        size_t dataAt = at + vlRecordHeaderSize;
        size_t n = std::min<size_t>(length, bytes.size() - dataAt);
        bool marker = key == vlKeyStreamHeader || key == vlKeyEnd;
        std::printf("%04X %s %s %s length %u:", static_cast<uint16_t>(key), keyName(key), marker ? "version" : "aux",
                    hexNumber(aux).c_str(), length);
        uint16_t code = vlCatchErrors(&g, [&] {
            vlMemRef data = vlNewMemory(&g, 1, static_cast<int32_t>(n), 0, 0);
            if (n > 0) std::memcpy(vlUseMemory(data), bytes.data() + dataAt, n);
            vlUnuseMemory(data);
            std::printf("%s\n", valuesOf(data).c_str());
            vlDisposeMemory(data);
        });
        if (code != 0) exitCode = QWtoolFail("out of memory");
        if (n < length) exitCode = QWtoolFail(path + ": the last record is cut short");
        at = dataAt + n;
        if (key == vlKeyEnd) {
            if (at < bytes.size()) std::printf("%zu bytes after the end record\n", bytes.size() - at);
            break;
        }
    }
    vlMemoryShutdown(&g);
    return exitCode;
}

int roundtrip(const std::string& in, const std::string& out) {
    std::string bytes, error;
    if (!readWhole(in, &bytes, &error)) return QWtoolFail(error);
    vlInstallDisplayServices();
    vlMemGlobals mem{};
    vlGlobals g{};
    if (vlCatchErrors(&mem, [&] { vlMemoryStartup(&mem, 0); }) != 0) return QWtoolFail("out of memory");
    int exitCode = 0;
    std::string written;
    uint16_t raised = vlCatchErrors(&mem, [&] {
        vlStartup(&g, &mem);
        vlDocRef doc = vlNewDefaultDoc(&g);
        if (doc == nullptr) vlRaiseError(&mem, vlErrNoMemory, 0);
        vlMemRef source = vlNewMemory(&mem, 1, static_cast<int32_t>(bytes.size()), 0, 0);
        if (!bytes.empty()) std::memcpy(vlUseMemory(source), bytes.data(), bytes.size());
        vlUnuseMemory(source);
        int32_t position = 0;
        int32_t code = vlReadDoc(doc, &position, nullptr, 0, vlMemoryReadProc, source);
        vlDisposeMemory(source);
        if (code == vlErrBadStream) {
            exitCode = QWtoolFail(in + ": damaged stored document; nothing written");
        } else if (code != 0) {
            exitCode = QWtoolFail(in + ": no stored document (error " + std::to_string(code) + "); nothing written");
        } else {
            vlMemRef target = vlNewMemory(&mem, 1, 0, 512, 0);
            position = 0;
            // The clipboard form: every key, then the end record.
            code = vlWriteDoc(doc, &position, nullptr, 0, vlMemoryWriteProc, target, 0);
            if (code == 0) code = vlWriteDocEnd(doc, &position, vlMemoryWriteProc, target);
            if (code != 0) {
                exitCode = QWtoolFail("writing failed (error " + std::to_string(code) + ")");
            } else {
                written.assign(static_cast<const char*>(vlUseMemory(target)),
                               static_cast<size_t>(vlGetMemoryCount(target)));
                vlUnuseMemory(target);
            }
            vlDisposeMemory(target);
        }
        vlDisposeDoc(doc);
        vlShutdown(&g);
    });
    vlMemoryShutdown(&mem);
    if (raised != 0) return QWtoolFail("out of memory; nothing written");
    if (exitCode != 0) return exitCode;
    if (!writeWhole(out, written, &error)) return QWtoolFail(error);
    std::printf("roundtrip: %zu bytes -> %zu bytes\n", bytes.size(), written.size());
    return 0;
}

int runDoc(const QWtoolArgs& args) {
    if (args.size() == 2 && args[0] == "dump") return dump(args[1]);
    if (args.size() == 3 && args[0] == "roundtrip") return roundtrip(args[1], args[2]);
    return QWtoolUsage(docCommand);
}

}  // namespace
