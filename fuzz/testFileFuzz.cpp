// Test files: opened on their bank as given and in the other byte order,
// every header block read through the header items, every version's order
// computed, saved and opened again, and used as the template of a new test.
// A test that opened and was saved opens again with the same selection.
#include <algorithm>
#include <memory>
#include <string>

#include "bank/QWelementTable.h"
#include "bank/QWqBank.h"
#include "content/QWbitMap.h"
#include "content/QWheaderQuestion.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "platform/gui/GkPort.h"
#include "resources/GkMenus.h"
#include "resources/QWmessage.h"
#include "resources/QWpageMetrics.h"
#include "resources/QWstringIds.h"
#include "selection/QWtest.h"
#include "selection/QWtestHeader.h"

namespace qwfuzz {

namespace {

// The bank every fuzzed test names: made once, with a fixed identity, and
// copied beside the test for each input.
struct TestBankFiles {
    std::string data, index;
};

using Host = QWwindowlessTestHost;

// Every question answered yes (convert a Macintosh file, drop records, save).
class Agreeing : public QWmessagePresenter {
public:
    QWanswer present(const QWmessageRequest& r) override {
        return r.buttons == QWbuttons::YesNo || r.buttons == QWbuttons::YesNoCancel ? kAnswerYes : kAnswerOk;
    }
};

const std::string& bankPath() {
    static const std::string path = scratchFile("testbank.1");
    return path;
}

const TestBankFiles& sampleBank() {
    static const TestBankFiles files = [] {
        writeSampleBank(bankPath());
        return TestBankFiles{readWhole(bankPath()), readWhole(QWbankFilePath(bankPath(), "i"))};
    }();
    return files;
}

// The page the header items are laid out on, made once and kept to the end
// of the run: making a bitmap reads its whole image back, which under the
// sanitizers costs more than most inputs.
QWbitMap& sharedHeaderPage() {
    static QWbitMap* page = new QWbitMap(400, 300, GkBitDepth::Screen);
    return *page;
}

void readHeaderBlocks(QWtest& test) {
    QWpageMetrics metrics;
    metrics.setScreenResolution(96);
    metrics.setPrinterPage(0, 0, {}, 0);
    QWbitMap& page = sharedHeaderPage();
    if (!page.hasImage()) return;
    GkPort port;
    if (!port.openOn(page)) return;
    port.clear();
    for (int b = 0; b < kTestBlockCount; ++b) {
        QWheaderQuestion item(test.bank(), &test, QWdrawTarget(page, metrics));
        if (!item.loadHeader(b)) continue;
        item.layoutFigureOrHeader(&port);
        std::string text;
        (void)item.writeText(kPartAll, text, 0);
    }
    port.close();
}

void orderEveryVersion(QWtest& test) {
    int16_t order[kMaxSelections];
    for (int v = 0; v < kTestVersionCount; ++v)
        for (int s = 0; s < std::min<int>(test.header().sectionCount, kMaxSections); ++s) {
            int kind = 0, start = 0;
            test.sectionOrderSettings(v, s, kind, start);
            const int n = test.orderSection(v, s, order, kind, start);
            require(n >= 0 && n <= kMaxSelections, "a section's order holds more records than a test");
        }
}

// Opens the test at path, uses it, saves it and opens it again.
void openAndUse(Host& host, const std::string& path) {
    int selected = -1;
    {
        QWtest test(host, path, nullptr, QWtest::kOpenLater);
        if (!test.open()) return;
        readHeaderBlocks(test);
        orderEveryVersion(test);
        test.markModified();
        if (test.save()) selected = test.header().numberInUse;
        (void)test.close();
    }
    if (selected < 0) return;
    {
        QWtest again(host, path, nullptr, QWtest::kOpenLater);
        require(again.open(), "a test saved does not open again");
        require(again.header().numberInUse == selected, "a test saved opens with another selection");
        (void)again.close();
    }
    const std::string made = scratchFile("made.tst");
    removeFile(made);
    {
        QWtest fromTemplate(host, made, path.c_str(), QWtest::kCreate);
        if (fromTemplate.isTestOpen()) (void)fromTemplate.close();
    }
    removeFile(made);
}

}  // namespace

std::string otherByteOrder(std::string b) {
    if (b.size() < static_cast<size_t>(kTestHeaderSize)) return b;
    const auto* raw = reinterpret_cast<const uint8_t*>(b.data());
    const QWtestHeader h =
        QWdecodeTestHeader(raw, QWisBigEndianTestHeader(raw) ? QWbyteOrder::big : QWbyteOrder::little);
    auto swap16 = [&](size_t at) {
        if (at + 2 <= b.size()) std::swap(b[at], b[at + 1]);
    };
    auto swap32 = [&](size_t at) {
        if (at + 4 <= b.size()) std::reverse(b.begin() + long(at), b.begin() + long(at) + 4);
    };
    for (size_t at : {0, 2, 4, 6, 14}) swap16(at);
    swap32(8);
    for (size_t v = 0; v < kTestVersionCount; ++v)
        for (size_t at : {0, 2, 6, 8, 10, 18}) swap16(kVersionsAt + kVersionRecordSize * v + at);
    for (size_t r = 0; r < kMaxSelections; ++r)
        for (size_t at : {0, 2, 4}) swap16(kSelectionsAt + kSelectionRecordSize * r + at);
    for (size_t e = 0; e < kTestBlockCount; ++e) {
        const size_t at = kBlocksAt + kBlockEntrySize * e;
        swap16(at);
        swap32(at + 6);
        swap32(at + 10);
        // The block's element table, where the header says it is.
        const QWblockEntry& entry = h.blocks[e];
        if (!entry.hasBlock() || entry.offset < kTestHeaderSize) continue;
        const size_t t = static_cast<size_t>(entry.offset);
        if (t + 8 + size_t{kElementEntrySize} * entry.elementCount > b.size()) continue;
        swap16(t + 6);
        for (size_t i = 0; i < entry.elementCount; ++i) {
            const size_t p = t + 8 + kElementEntrySize * i;
            swap32(p);
            for (size_t at : {8, 10, 12}) swap16(p + at);
        }
    }
    return b;
}

std::vector<std::string> testFileSeeds() {
    startEngine();
    static Agreeing agreeing;
    QWmessagePresenter* previous = QWsetMessagePresenter(&agreeing);
    const TestBankFiles& bank = sampleBank();
    writeWhole(bankPath(), bank.data);
    writeWhole(QWbankFilePath(bankPath(), "i"), bank.index);
    const std::string path = scratchFile("seed.tst");
    removeFile(path);
    Host host;
    require(host.openBank(bankPath()), "the sample bank does not open");
    host.bank().readChapter(0);
    {
        QWtest test(host, path, nullptr, QWtest::kCreate);
        require(test.isTestOpen(), "no test was made");
        for (int n = 1; n <= 2; ++n) test.toggleQuestionByNumber(n);
        test.setDefaultHeaderText(kPageHeader1Block, kStrStudentNameLine);
        test.setDefaultHeaderText(0, kStrStudentNameLine);
        test.markModified();
        require(test.save() && test.close(), "the test was not saved");
    }
    host.bank().close();
    const std::string little = readWhole(path);
    removeFile(path);
    QWsetMessagePresenter(previous);
    return {little, otherByteOrder(little)};
}

int testFile(const uint8_t* data, size_t size) {
    startEngine();
    static Agreeing agreeing;
    QWmessagePresenter* previous = QWsetMessagePresenter(&agreeing);
    const TestBankFiles& bank = sampleBank();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = scratchFile("fuzz.tst");
    for (const std::string& bytes : {input, otherByteOrder(input)}) {
        writeWhole(bankPath(), bank.data);
        writeWhole(QWbankFilePath(bankPath(), "i"), bank.index);
        writeWhole(path, bytes);
        Host host;
        openAndUse(host, path);
        host.bank().close();
    }
    removeFile(path);
    QWsetMessagePresenter(previous);
    return 0;
}

}  // namespace qwfuzz
