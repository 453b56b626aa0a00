// Damaged resources (cut short, bytes changed) read as missing or as an
// object, never as a crash, a hang or a leak.
#include <gtest/gtest.h>

#include "resources/QWrscText.h"
#include "tests/resources/RscSamples.h"
#include "tests/resources/RscTestSupport.h"
#include "tests/support/QWtestSupport.h"

namespace {

// Reads one object from the bytes: the object when it came back without an
// error, else null.
std::unique_ptr<GkObject> readObject(const std::string& bytes, bool keepStored) {
    rsctest::MemoryArchiver ar;
    ar.open(GkArchiver::kRead);
    ar.setKeepStoredForm(keepStored);
    ar.data = bytes;
    GkArchiver::Item it = ar.getItem(nullptr);
    bool ok = it.object && ar.errorCode() == 0;
    ar.close();
    return ok ? std::move(it.made) : nullptr;
}

bool readBack(const std::string& bytes, bool keepStored) {
    return readObject(bytes, keepStored) != nullptr;
}

std::string streamOf(const GkObject& o, bool text) {
    rsctest::MemoryArchiver ar;
    ar.open(GkArchiver::kCreate);
    ar.setTextMode(text);
    ar.putObject(&o);
    return ar.data;
}

std::vector<std::unique_ptr<GkObject>> samples() {
    std::vector<std::unique_ptr<GkObject>> out;
    for (auto& o : rsctest::everyClass()) {
        std::string n = o->className();
        if (n == "GkDialog" || n == "GkMenu" || n == "GkBitMap" || n == "GkMultiListBox" || n == "GkExclusiveGroup" ||
            n == "GkWindow" || n == "GkIntegerSet" || n == "GkPointArray" || n == "GkOrdCollect" || n == "GkTextEditor")
            out.push_back(std::move(o));
    }
    std::string layout = qwtest::readFile(std::string(QW_SOURCE_DIR) + "/resources/layouts/goToQnumDlog.rsc");
    std::vector<QWrscResource> r;
    std::string error;
    EXPECT_TRUE(QWrscParse(layout, r, &error)) << error;
    for (auto& x : r) out.push_back(std::move(x.object));
    return out;
}

}  // namespace

TEST(DamagedResources, CutShortAnywhere) {
    qwtest::MessageRecorder quiet;
    for (auto& o : samples()) {
        for (bool text : {true, false}) {
            SCOPED_TRACE(std::string(o->className()) + (text ? " text" : " binary"));
            std::string full = streamOf(*o, text);
            ASSERT_TRUE(readBack(full, false));
            size_t step = std::max<size_t>(1, full.size() / 200);
            for (size_t k = 0; k < full.size(); k += step) {
                // Missing bytes show as an error; a cut that only loses the
                // last values of a record may not.
                readBack(full.substr(0, k), false);
                readBack(full.substr(0, k), true);
            }
        }
    }
}

TEST(DamagedResources, BytesChanged) {
    qwtest::MessageRecorder quiet;
    const char values[] = {'0', '9', 'A', 'O', 'c', '\xff', '\n', '-'};
    for (auto& o : samples()) {
        for (bool text : {true, false}) {
            SCOPED_TRACE(std::string(o->className()) + (text ? " text" : " binary"));
            std::string full = streamOf(*o, text);
            size_t step = std::max<size_t>(1, full.size() / 150);
            for (size_t at = 0; at < full.size(); at += step) {
                for (char v : values) {
                    std::string bad = full;
                    bad[at] = v;
                    // What is read from damaged bytes is still an object
                    // that stores and reads back.
                    if (std::unique_ptr<GkObject> o = readObject(bad, false)) {
                        EXPECT_TRUE(readBack(streamOf(*o, text), false)) << "byte " << at << " = " << int(v);
                    }
                }
            }
        }
    }
}

TEST(DamagedResources, ThroughTheResourceFile) {
    qwtest::MessageRecorder quiet;
    qwtest::TempDir dir;
    std::string path = dir.file("d.vrf");
    for (auto& o : samples()) {
        SCOPED_TRACE(o->className());
        std::string full = streamOf(*o, true);
        // (Cutting only the newline after the last number loses nothing.)
        for (size_t k : {size_t(0), size_t(1), full.size() / 3, full.size() / 2, full.size() - 2}) {
            rsctest::writeRaw(path, "r", o->className(), full.substr(0, k));
            GkRscArchiver ar;
            ASSERT_TRUE(ar.open(GkArchiver::kRead, path));
            std::unique_ptr<GkObject> back = ar.getResource("r");
            EXPECT_EQ(back, nullptr) << "a resource cut short reads as missing";
        }
    }
}
