// qwtool test: make, show and check test files.  TEST is a test file; BANK
// a question bank (its name, with or without an extension).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bank/QWbankRecords.h"
#include "bank/QWelementTable.h"
#include "bank/QWqBank.h"
#include "platform/system/QWsysFile.h"
#include "platform/system/QWsysText.h"
#include "resources/GkMenus.h"
#include "resources/QWmessage.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDisplayServices.h"
#include "selection/QWtest.h"
#include "selection/QWtestHeader.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

int runTest(const QWtoolArgs& args);
QWtoolCommand testCommand{"test", "test create TEST BANK [--template OLD] | dump TEST | verify TEST",
                          "make a test on a bank (from a template), show a test file's fields and blocks, "
                          "check a test against its bank without writing",
                          runTest};

std::string toProgram(const std::string& s) { return qwsys::utf8ToAnsi(s); }
std::string toTerminal(std::string_view s) { return qwsys::ansiToUtf8(s); }

// The rich-text engine on the program's memory manager, for one command.
struct Engine {
    Engine() {
        vlInstallDisplayServices();
        vlMemoryStartup(&vlMainMemGlobals, 0);
        started = vlCatchErrors(&vlMainMemGlobals, [] { vlStartup(&vlMainGlobals, &vlMainMemGlobals); }) == 0;
    }
    ~Engine() {
        if (started) vlShutdown(&vlMainGlobals);
        vlMemoryShutdown(&vlMainMemGlobals);
    }
    bool started = false;
};

// The application as the test sees it from a terminal: one bank, no windows.
class ToolHost : public QWtestHost {
public:
    QWqBank& bank() override { return bank_; }
    bool openBank(const std::string& path) override { return bank_.openAndCheck(path, true); }
    void goToChapter(int position, int) override {
        if (position >= 0) bank_.readChapter(position);
    }
    void updateToolBar() override {}
    std::unique_ptr<GkMenu> loadTestMenu() override { return std::make_unique<GkMenu>(); }
    void insertTestMenus(GkMenu&) override {}
    void removeTestMenus(GkMenu&) override {}
    bool closeHeaderWindow(HeaderWindow) override { return true; }
    void reloadHeaderWindow(HeaderWindow, int) override {}
    void refreshChapterViews(bool, bool) override {}
    void refreshStrips() override {}
    void recount(QWtest&, bool) override {}
    void buildSectionMenu(QWtest&) override {}
    void makeSectionsByType(QWtest&) override {}

private:
    QWqBank bank_{nullptr};
};

// Shows messages on standard error and answers the two questions of an
// inspection: convert in memory (Yes) and drop (OK), so that everything a
// real open would do is seen.
class InspectingPresenter : public QWmessagePresenter {
public:
    InspectingPresenter() : previous_(QWsetMessagePresenter(this)) {}
    ~InspectingPresenter() override { QWsetMessagePresenter(previous_); }
    QWanswer present(const QWmessageRequest& r) override {
        std::fprintf(stderr, "message %d: %s\n", r.stringId, toTerminal(r.text).c_str());
        if (r.stringId == 214 || r.stringId == 176) return kAnswerOk;
        return r.buttons == QWbuttons::Ok ? kAnswerOk : r.buttons == QWbuttons::YesNo ? kAnswerNo : kAnswerCancel;
    }

private:
    QWmessagePresenter* previous_;
};

int create(const QWtoolArgs& args) {
    if (args.size() != 3 && !(args.size() == 5 && args[3] == "--template")) return QWtoolUsage(testCommand);
    std::string bankPath = QWbankFilePath(toProgram(args[2]), "1");
    std::string templatePath = args.size() == 5 ? toProgram(args[4]) : std::string();
    Engine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine did not start");
    ToolHost host;
    if (!host.openBank(bankPath)) return QWtoolFail("cannot open the bank " + toTerminal(bankPath));
    auto test = std::make_unique<QWtest>(host, toProgram(args[1]), templatePath.empty() ? nullptr : templatePath.c_str(),
                                         true);
    if (!test->isTestOpen()) return QWtoolFail("the test was not created");
    std::printf("%s\n", toTerminal(test->path()).c_str());
    bool closed = test->close();
    host.bank().close();
    return closed ? 0 : 1;
}

// --- dump ------------------------------------------------------------------------------------

void line(const std::string& name, long long value) { std::printf("%s %lld\n", name.c_str(), value); }
void text(const std::string& name, std::string_view value) {
    std::printf("%s %s\n", name.c_str(), toTerminal(value).c_str());
}

void dumpVersion(int n, const QWversionRecord& v) {
    std::string p = "versions[" + std::to_string(n) + "].";
    line(p + "orderSeed", v.orderSeed);
    line(p + "startQuestion", v.startQuestion);
    line(p + "selected", v.selected);
    line(p + "orderKind", v.orderKind);
    line(p + "firstQuestion", v.firstQuestion);
    line(p + "firstPage", v.firstPage);
    line(p + "pageNumberPlace", v.pageNumberPlace);
    line(p + "printAnswerKey", v.printAnswerKey);
    line(p + "keyHeaders", v.keyHeaders);
    line(p + "printChapterNumbers", v.printChapterNumbers);
    line(p + "printExamNumbers", v.printExamNumbers);
    line(p + "printExplanations", v.printExplanations);
    line(p + "answerLocation", v.answerLocation);
    line(p + "scrambleSeed", v.scrambleSeed);
    line(p + "printAnswerSheet", v.printAnswerSheet);
    line(p + "sheetHeaders", v.sheetHeaders);
}

void dumpBlockEntry(int n, const QWblockEntry& b) {
    std::string p = "blocks[" + std::to_string(n) + "].";
    line(p + "questionCount", b.questionCount);
    line(p + "printInOrder", b.printInOrder);
    line(p + "newPage", b.newPage);
    line(p + "printPlace", b.printPlace);
    line(p + "elementCount", b.elementCount);
    line(p + "offset", b.offset);
    line(p + "size", b.size);
    text(p + "title", b.title.view());
}

void dumpSelection(int n, const QWselectionRecord& r) {
    std::string p = "selections[" + std::to_string(n) + "].";
    line(p + "number", r.number);
    line(p + "chapterId", r.chapterId);
    line(p + "chapterPosition", r.chapterPosition);
    line(p + "type", r.type);
    line(p + "section", r.section);
    line(p + "figure", r.figure);
    line(p + "keepOrder", r.keepOrder);
}

// A block's element table as stored, or why it cannot be read.
void dumpBlock(int n, const QWblockEntry& b, const std::string& bytes, QWbyteOrder order) {
    std::string p = "block " + std::to_string(n) + ":";
    int64_t end = static_cast<int64_t>(b.offset) + b.size;
    int32_t tableSize = QWelementTableSize(b.elementCount);
    if (b.offset < kTestHeaderSize || b.size < tableSize || end > static_cast<int64_t>(bytes.size())) {
        std::printf("%s outside the file or smaller than its table\n", p.c_str());
        return;
    }
    uint8_t raw[kElementTableHeaderSize + kElementEntrySize * kMaxElementEntries] = {};
    std::memcpy(raw, bytes.data() + b.offset, static_cast<size_t>(tableSize));
    QWelementTable t = QWdecodeElementTable(
        raw, order == QWbyteOrder::big ? QWtableOrder::kBigEndian : QWtableOrder::kLittleEndian);
    std::printf("%s table count %d itemType %d layout %d scramble %d answer %d chapterId %d\n", p.c_str(), t.count,
                t.itemType, t.layout, t.scramble, t.answer, t.chapterId);
    int entries = std::min<int>(b.elementCount, kMaxElementEntries);
    int64_t pieces = tableSize;
    for (int i = 0; i < entries; ++i) {
        const QWelementEntry& e = t.entries[i];
        std::printf("%s entry %d length %d pieceKind %d sequence %d elementKind %d alignment %d offsetX %d scaleX %d "
                    "scaleY %d\n",
                    p.c_str(), i, e.length, e.pieceKind, e.sequence, e.elementKind, e.alignment, e.offsetX, e.scaleX,
                    e.scaleY);
        pieces += e.length < 0 ? -static_cast<int64_t>(e.length) : e.length;
    }
    if (pieces > b.size) std::printf("%s its pieces run past its size (%lld bytes)\n", p.c_str(), (long long)pieces);
}

int dump(const QWtoolArgs& args) {
    if (args.size() != 2) return QWtoolUsage(testCommand);
    std::string path = toProgram(args[1]);
    qwsys::FileHandle f = qwsys::fileOpenExisting(path, qwsys::kAccessRead, qwsys::kShareRead);
    if (f == nullptr) return QWtoolFail("cannot open " + args[1] + ": " + qwsys::lastErrorText());
    std::string bytes;
    int64_t size = qwsys::fileSize(f);
    bool readOk = size >= 0;
    if (readOk) {
        bytes.resize(static_cast<size_t>(size));
        uint32_t got = 0;
        readOk = size == 0 || (qwsys::fileReadAt(f, 0, bytes.data(), static_cast<uint32_t>(size), &got) && got == size);
    }
    qwsys::fileClose(f);
    if (!readOk) return QWtoolFail("cannot read " + args[1]);

    uint8_t raw[kTestHeaderSize] = {};
    std::memcpy(raw, bytes.data(), std::min<size_t>(bytes.size(), kTestHeaderSize));
    QWbyteOrder order = QWisBigEndianTestHeader(raw) ? QWbyteOrder::big : QWbyteOrder::little;
    QWtestHeader h = QWdecodeTestHeader(raw, order);
    text("byteOrder", order == QWbyteOrder::big ? "big" : "little");
    line("fileSize", size);
    line("version", h.version);
    line("sectionCount", h.sectionCount);
    line("currentSection", h.currentSection);
    line("numberInUse", h.numberInUse);
    line("bankIdentity", h.bankIdentity);
    line("versionsSelected", h.versionsSelected);
    line("printStatistics", h.printStatistics);
    line("reserved", h.reserved);
    text("bankName", h.bankName.view());
    text("bankFolder", h.bankFolder.view());
    for (int i = 0; i < kTestVersionCount; ++i) dumpVersion(i + 1, h.versions[i]);
    for (int i = 0; i < kTestBlockCount; ++i) dumpBlockEntry(i, h.blocks[i]);
    int inUse = std::clamp<int>(h.numberInUse, 0, kMaxSelections);
    for (int i = 0; i < inUse; ++i) dumpSelection(i, h.selections[i]);
    for (int i = 0; i < kTestBlockCount; ++i)
        if (h.blocks[i].hasBlock()) dumpBlock(i, h.blocks[i], bytes, order);
    return 0;
}

// --- verify ----------------------------------------------------------------------------------

int verify(const QWtoolArgs& args) {
    if (args.size() != 2) return QWtoolUsage(testCommand);
    Engine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine did not start");
    InspectingPresenter presenter;
    ToolHost host;
    int result = 1;
    {
        QWtest test(host, toProgram(args[1]), nullptr, false);
        test.setInspectOnly(true);
        if (test.open()) {
            for (const QWselectionRecord& r : test.droppedRecords())
                std::printf("drop chapterId %d number %d type %d section %d\n", r.chapterId, r.number, r.type,
                            r.section);
            std::printf("%s: %d questions in %d sections, %zu dropped%s\n", toTerminal(test.path()).c_str(),
                        test.header().numberInUse, test.header().sectionCount, test.droppedRecords().size(),
                        test.convertedInMemory() ? ", converted from a Macintosh file in memory" : "");
            result = 0;
        }
        // Closed without saving: nothing is written.
    }
    host.bank().close();
    return result;
}

int runTest(const QWtoolArgs& args) {
    if (args.empty()) return QWtoolUsage(testCommand);
    if (args[0] == "create") return create(args);
    if (args[0] == "dump") return dump(args);
    if (args[0] == "verify") return verify(args);
    return QWtoolUsage(testCommand);
}

}  // namespace
