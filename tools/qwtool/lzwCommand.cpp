// qwtool lzw compress|expand IN OUT: the codec of stored pieces on whole files.
// The file is read and written a piece at a time through buffers reused
// from piece to piece, so that the command's memory stays small and its
// time goes into the codec whatever the file's length.  The output is
// written under a name of its own beside OUT and takes OUT's name only
// once it is whole: a failure leaves OUT as it was.
#include <cstdio>
#include <string>

#include "bank/QWlzwCodec.h"
#include "system/QWsysFile.h"
#include "system/QWsysText.h"
#include "richtext/core/vlError.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

int runLzw(const QWtoolArgs& args);

QWtoolCommand lzwCommand{"lzw", "lzw compress|expand IN OUT", "LZW codec of stored pieces on whole files", runLzw};

std::string systemErrorOf(const std::string& path) { return path + ": " + qwsys::ansiToUtf8(qwsys::lastErrorText()); }

// A file at one end of the codec: the text of its failure and the bytes
// that went through it.
class FileEnd {
public:
    FileEnd(qwsys::FileHandle file, std::string path) : file_(file), path_(std::move(path)) {}
    const std::string& error() const { return error_; }
    int64_t total() const { return total_; }

protected:
    qwsys::FileHandle file_;
    std::string path_;
    std::string error_;
    int64_t total_ = 0;
};

// The input file, read from its start to its end.
class FileSource : public QWlzwSource, public FileEnd {
public:
    using FileEnd::FileEnd;
    int32_t read(uint8_t* to, int32_t room) override {
        uint32_t got = 0;
        if (!qwsys::fileRead(file_, to, static_cast<uint32_t>(room), &got)) {
            error_ = systemErrorOf(path_);
            return -1;
        }
        total_ += got;
        return static_cast<int32_t>(got);
    }
};

// The output file, written in order.
class FileSink : public QWlzwSink, public FileEnd {
public:
    using FileEnd::FileEnd;
    bool write(const uint8_t* bytes, int32_t count) override {
        uint32_t written = 0;
        if (!qwsys::fileWrite(file_, bytes, static_cast<uint32_t>(count), &written) ||
            written != static_cast<uint32_t>(count)) {
            error_ = systemErrorOf(path_);
            return false;
        }
        total_ += count;
        return true;
    }
};

// Runs the codec from IN to a file beside OUT and gives that file OUT's
// name; false with a message (the file beside OUT removed).
bool convert(bool compress, const std::string& inPath, const std::string& outPath, vlMemGlobals* g,
             std::string* error, std::string* summary) {
    qwsys::OwnedFile in(qwsys::fileOpenExisting(inPath, qwsys::kAccessRead, qwsys::kShareRead));
    if (!in) {
        *error = systemErrorOf(inPath);
        return false;
    }
    const std::string partPath = outPath + ".part";
    qwsys::FileHandle out = qwsys::fileCreateAlways(partPath, qwsys::kAccessWrite);
    if (out == nullptr) {
        *error = systemErrorOf(outPath);
        return false;
    }
    FileSource source(in.get(), inPath);
    FileSink sink(out, outPath);
    QWlzwCodec codec;
    vlMemRef buffer = nullptr;
    int32_t status = vlCatchErrors(g, [&] { buffer = vlNewMemory(g, 1, 0, 0, 0); });
    if (status == 0)
        status = compress ? codec.compressStream(source, sink, buffer) : codec.expandStream(source, sink, buffer);
    if (buffer != nullptr) vlDisposeMemory(buffer);
    bool ok = status == 0;
    if (status == vlErrBadStream) {
        *error = inPath + ": damaged LZW stream; nothing written";
    } else if (status == vlErrEndOfData) {
        *error = (!source.error().empty() ? source.error() : sink.error()) + "; nothing written";
    } else if (status != 0) {
        *error = inPath + ": out of memory; nothing written";
    }
    // The bytes reach the disk before the name moves over to them.
    if (ok && !qwsys::fileFlush(out)) {
        *error = systemErrorOf(outPath);
        ok = false;
    }
    if (!qwsys::fileClose(out) && ok) {
        *error = systemErrorOf(outPath);
        ok = false;
    }
    if (ok && !qwsys::fileRename(partPath, outPath)) {
        *error = systemErrorOf(outPath);
        ok = false;
    }
    if (!ok) {
        static_cast<void>(qwsys::fileDelete(partPath));  // what was written is of no use
        return false;
    }
    *summary = std::to_string(source.total()) + " bytes -> " + std::to_string(sink.total()) + " bytes";
    return true;
}

int runLzw(const QWtoolArgs& args) {
    if (args.size() != 3 || (args[0] != "compress" && args[0] != "expand")) return QWtoolUsage(lzwCommand);
    vlMemGlobals g{};
    if (vlCatchErrors(&g, [&] { vlMemoryStartup(&g, 0); }) != 0) return QWtoolFail("out of memory");
    std::string error, summary;
    int exitCode = 0;
    if (convert(args[0] == "compress", args[1], args[2], &g, &error, &summary))
        std::printf("%s: %s\n", args[0].c_str(), summary.c_str());
    else
        exitCode = QWtoolFail(error);
    vlMemoryShutdown(&g);
    return exitCode;
}

}  // namespace
