// qwtool lzw compress|expand IN OUT: the codec of stored pieces on whole files.
#include <cstdio>
#include <cstring>
#include <string>

#include "bank/QWlzwCodec.h"
#include "platform/system/QWsysFile.h"
#include "platform/system/QWsysText.h"
#include "richtext/core/vlError.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

int runLzw(const QWtoolArgs& args);

QWtoolCommand lzwCommand{"lzw", "lzw compress|expand IN OUT", "LZW codec of stored pieces on whole files", runLzw};

// Reads a whole file into a new byte reference, in one read straight into
// it; false with a message.
bool readInto(const std::string& path, vlMemGlobals* g, vlMemRef* out, std::string* error) {
    auto systemError = [&] {
        *error = path + ": " + qwsys::ansiToUtf8(qwsys::lastErrorText());
        return false;
    };
    qwsys::OwnedFile f(qwsys::fileOpenExisting(qwsys::utf8ToAnsi(path), qwsys::kAccessRead, qwsys::kShareRead));
    if (!f) return systemError();
    const int64_t size = qwsys::fileSize(f.get());
    bool ok = size >= 0;
    if (!ok) systemError();
    if (ok && size > vlMaxBlockBytes - static_cast<int64_t>(vlMemRecordOffset)) {
        *error = path + ": too large";
        ok = false;
    }
    vlMemRef ref = nullptr;
    if (ok && vlCatchErrors(g, [&] { ref = vlNewMemory(g, 1, static_cast<int32_t>(size), 0, 0); }) != 0) {
        *error = path + ": out of memory";
        ok = false;
    }
    if (ok && size > 0) {
        uint32_t got = 0;
        ok = qwsys::fileReadAt(f.get(), 0, vlUseMemory(ref), static_cast<uint32_t>(size), &got);
        vlUnuseMemory(ref);
        if (!ok) {
            systemError();
        } else if (got != size) {
            *error = path + ": changed while it was read";
            ok = false;
        }
    }
    if (!ok) {
        if (ref != nullptr) vlDisposeMemory(ref);
        return false;
    }
    *out = ref;
    return true;
}

bool writeFrom(const std::string& path, vlMemRef ref, std::string* error) {
    qwsys::FileHandle f = qwsys::fileCreateAlways(qwsys::utf8ToAnsi(path), qwsys::kAccessWrite);
    if (f == nullptr) {
        *error = path + ": " + qwsys::ansiToUtf8(qwsys::lastErrorText());
        return false;
    }
    uint32_t count = static_cast<uint32_t>(vlGetMemoryCount(ref));
    uint32_t written = 0;
    bool ok = qwsys::fileWrite(f, vlUseMemory(ref), count, &written) && written == count && qwsys::fileFlush(f);
    vlUnuseMemory(ref);
    if (!ok) *error = path + ": " + qwsys::ansiToUtf8(qwsys::lastErrorText());
    if (!qwsys::fileClose(f) && ok) {
        *error = path + ": " + qwsys::ansiToUtf8(qwsys::lastErrorText());
        ok = false;
    }
    return ok;
}

int runLzw(const QWtoolArgs& args) {
    if (args.size() != 3 || (args[0] != "compress" && args[0] != "expand")) return QWtoolUsage(lzwCommand);
    bool compress = args[0] == "compress";
    vlMemGlobals g{};
    if (vlCatchErrors(&g, [&] { vlMemoryStartup(&g, 0); }) != 0) return QWtoolFail("out of memory");

    std::string error;
    vlMemRef source = nullptr;
    int exitCode = 0;
    if (!readInto(args[1], &g, &source, &error)) {
        exitCode = QWtoolFail(error);
    } else {
        QWlzwCodec codec;
        vlMemRef result = nullptr;
        int32_t status = vlCatchErrors(&g, [&] { result = vlNewMemory(&g, 1, 0, 512, 0); });
        if (status == 0) status = compress ? codec.compress(source, result) : codec.expand(source, result);
        if (status == vlErrBadStream) {
            exitCode = QWtoolFail(args[1] + ": damaged LZW stream; nothing written");
        } else if (status != 0) {
            exitCode = QWtoolFail(args[1] + ": out of memory; nothing written");
        } else if (!writeFrom(args[2], result, &error)) {
            exitCode = QWtoolFail(error);
        } else {
            std::printf("%s: %d bytes -> %d bytes\n", args[0].c_str(), vlGetMemoryCount(source),
                        vlGetMemoryCount(result));
        }
    }
    vlMemoryShutdown(&g);
    return exitCode;
}

}  // namespace
