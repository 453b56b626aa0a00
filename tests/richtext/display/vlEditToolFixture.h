// Runs `qwtool doc edit` on a document stored from a text, and reads back
// what it wrote.
#pragma once

#include <filesystem>
#include <string>

#include "platform/draw/QWdrawMetafile.h"
#include "tests/support/QWtestSupport.h"
#include "vlEngineFixture.h"

// On the engine fixture Base (EngineTest, or TestFaceEngineTest for nested
// texts in the test face).
template <typename Base>
class EditToolFixtureOn : public Base {
protected:
    // The text stored as a document file.
    std::string storedDoc(const std::string& text) {
        vlDocRef doc = this->newDoc();
        if (!text.empty()) this->insert(doc, text);
        return this->storedForm(doc);
    }
    // Replays the script on the stored text; an output left by an earlier
    // run is removed first, so a run that writes nothing leaves no file.
    qwtest::ProcessResult edit(const std::string& text, const std::string& script) {
        std::filesystem::remove(dir.file("out"));
        qwtest::writeFile(dir.file("in"), storedDoc(text));
        qwtest::writeFile(dir.file("script"), script);
        return qwtest::runQwtool({"doc", "edit", dir.file("in"), dir.file("out"), dir.file("script")});
    }
    // The written document, read back.
    vlDocRef output() { return this->readStoredForm(qwtest::readFile(dir.file("out"))); }

    qwtest::TempDir dir;
};

using EditToolFixture = EditToolFixtureOn<EngineTest>;

// A 24-bit BMP file of w x h pixels, all of the colour (blue, green, red).
inline std::string bmpFile(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
    auto le16 = [](int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    auto le32 = [&](int32_t v) { return le16(v & 0xFFFF) + le16((v >> 16) & 0xFFFF); };
    int row = (w * 3 + 3) / 4 * 4;
    std::string bits;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) bits += std::string{char(b), char(g), char(r)};
        bits += std::string(size_t(row - w * 3), '\0');
    }
    std::string info = le32(40) + le32(w) + le32(h) + le16(1) + le16(24) + le32(0) + le32(int32_t(bits.size())) +
                       le32(0) + le32(0) + le32(0) + le32(0);
    return "BM" + le32(14 + 40 + int32_t(bits.size())) + le32(0) + le32(54) + info + bits;
}

// A placeable metafile of one 30 x 20 rectangle.
inline std::string wmfFile() {
    auto recorder = qwdraw::createMetafileContext();
    recorder->setMapMode(qwdraw::kMapAnisotropic);
    recorder->setWindowOrg(0, 0);
    recorder->setWindowExt(30, 20);
    recorder->rectangle(0, 0, 30, 20);
    qwdraw::MetafileHandle meta = qwdraw::closeMetafile(std::move(recorder));
    std::string bytes = qwdraw::placeableMetafileBytes(meta);
    qwdraw::deleteObject(meta);
    return bytes;
}
