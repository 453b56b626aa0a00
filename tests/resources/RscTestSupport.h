// Helpers for the resource tests: raw resource bytes, an archive over a
// string, and a stand-in for the GUI layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "resources/GkArchiver.h"
#include "resources/GkBlockFile.h"
#include "resources/GkRealizer.h"
#include "resources/GkRscArchiver.h"
#include "resources/GkWindow.h"

namespace rsctest {

// The bytes of one resource of a block file ("<missing>" when absent).
inline std::string resourceBytes(const std::string& path, const std::string& name, const std::string& cls = "") {
    GkBlockFile f(path);
    if (!f.open(GkBlockFile::kRead)) return "<unreadable>";
    bool found = false;
    for (const auto& e : f.directory()) found = found || (e.name == name && (cls.empty() || e.className == cls));
    if (!found || !f.seekResource(GkBlockFileDirItem(name, cls))) return "<missing>";
    std::string out;
    char buf[256];
    uint32_t n;
    while ((n = f.read(buf, sizeof buf)) > 0) out.append(buf, n);
    return out;
}

// A file holding one resource with exactly these bytes.
inline void writeRaw(const std::string& path, const std::string& name, const std::string& cls,
                     const std::string& bytes) {
    GkBlockFile f(path);
    f.setFileType(GkRscArchiver::kFileType);
    f.setFixedTime(0);
    f.open(GkBlockFile::kCreate);
    f.seekResource(GkBlockFileDirItem(name, cls));
    if (!bytes.empty()) f.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    f.close();
}

// Stores the object as resource "r" (text or binary mode) and returns the
// resource's bytes.
inline std::string store(const std::string& path, const GkObject& o, bool text = true) {
    GkRscArchiver ar;
    ar.blockFile().setFixedTime(0);
    ar.open(GkArchiver::kCreate, path);
    ar.setTextMode(text);
    ar.putResource("r", &o);
    ar.close();
    return resourceBytes(path, "r");
}

// Reads resource "r" back (null when it cannot be read).
inline std::unique_ptr<GkObject> load(const std::string& path, bool keepStored = false, GkWindow* parent = nullptr,
                                      GkRealize realize = GkRealize::kNo) {
    GkRscArchiver ar;
    ar.setKeepStoredForm(keepStored);
    if (!ar.open(GkArchiver::kRead, path)) return nullptr;
    return ar.getResource("r", nullptr, parent, realize);
}

// An archive over a string, for the value encodings.
class MemoryArchiver : public GkArchiver {
public:
    std::string data;
    size_t pos = 0;

    bool open(int) override {
        open_ = true;
        return true;
    }
    bool open(int mode, const std::string&) override { return open(mode); }
    bool close() override {
        open_ = false;
        resetTables();
        return true;
    }
    void rewind() override {
        GkArchiver::rewind();
        pos = 0;
    }
    int rawGetChar() override { return pos < data.size() ? static_cast<unsigned char>(data[pos++]) : -1; }
    bool rawPutChar(uint8_t c) override {
        data += static_cast<char>(c);
        return true;
    }
    int64_t rawRead(void* bytes, size_t n) override {
        size_t k = std::min(n, data.size() - pos);
        data.copy(static_cast<char*>(bytes), k, pos);
        pos += k;
        return static_cast<int64_t>(k);
    }
    int64_t rawWrite(const void* bytes, size_t n) override {
        data.append(static_cast<const char*>(bytes), n);
        return static_cast<int64_t>(n);
    }
    std::string readLine(size_t max) override {
        std::string line;
        while (line.size() < max && pos < data.size()) {
            char c = data[pos++];
            line += c;
            if (c == '\n') break;
        }
        while (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }
    bool writeLine(std::string_view text) override {
        data += text;
        if (text.empty() || text.back() != '\n') data += '\n';
        return true;
    }
    uint64_t bytesLeft() const override { return data.size() - pos; }
};

// Records what the GUI layer would be asked to do.
class RecordingRealizer : public GkRealizer {
public:
    std::vector<std::string> log;
    std::vector<GkWindow*> topLevel;

    RecordingRealizer() { previous_ = GkSetRealizer(this); }
    ~RecordingRealizer() override { GkSetRealizer(previous_); }

    bool createWindow(GkWindow& w, GkWindow* parent) override {
        log.push_back("create " + w.name() + (parent ? " in " + parent->name() : ""));
        return true;
    }
    void childrenCreated(GkWindow& w) override { log.push_back("done " + w.name()); }
    bool createMenu(GkMenu&, GkWindow*) override {
        log.push_back("menu");
        return true;
    }
    GkWindow* findClient(const std::string& name) override {
        return GkFindWindowByName(topLevel.data(), topLevel.size(), name);
    }

private:
    GkRealizer* previous_;
};

}  // namespace rsctest
