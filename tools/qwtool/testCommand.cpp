// qwtool test: make, show and check test files.  TEST is a test file; BANK
// a question bank (its name, with or without an extension).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bank/QWbankRecords.h"
#include "bank/QWelementTable.h"
#include "bank/QWqBank.h"
#include "system/QWsysFile.h"
#include "system/QWsysText.h"
#include "resources/GkMenus.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDisplayServices.h"
#include "selection/QWtest.h"
#include "selection/QWtestHeader.h"
#include "selection/QWversionOrder.h"
#include "support/QWheadlessApp.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolPrint.h"
#include "tools/qwtool/QWtoolTestAutoSelect.h"
#include "tools/qwtool/QWtoolTestDisk.h"
#include "tools/qwtool/QWtoolTestWebCT.h"

namespace {

// Declared ahead of its body because testCommand stores its address, while runTest and the
// subcommands in turn need testCommand to print the usage text.
int runTest(const QWtoolArgs& args);
// The usage text here and the chain of comparisons in runTest are kept by hand. A new subcommand
// has to be added to both, or it is either undocumented or answered with the usage text.
QWtoolCommand testCommand{"test",
                          "test create TEST BANK [--template OLD] | dump TEST | verify TEST | "
                          "select TEST CHAPTER (N... | --all | --odd | --even) | unselect TEST CHAPTER N... | "
                          "sections TEST [--by-type] | order TEST VERSION | "
                          "print TEST BANK OUT.pdf [--version V]... [--pages A-B] [--preview DIR] | "
                          "disk TEST BANK OUT --format text|tab|tagged|rtf [--order random|chapter|selected] "
                          "[--no-key] [--version V] [--stop-after N] [--cancel ID]... [--now \"YYYY-MM-DD HH:MM\"] | "
                          "autoselect TEST [--chapters NAME,...] [--count N] [--types ES,...,MQ] [--keywords I,...] "
                          "[--difficulty any|min:L|exact:L|max:L] [--no-hard-linked] [--ticks T] [--fewer yes|no] "
                          "[--calculate] | "
                          "webct TEST BANK OUTDIR [--folder NAME] [--title TEXT|--title-bank|--title-author] "
                          "[--numbers] [--keyword-title] [--category 0-5 [--category-text TEXT]] [--keyword-category] "
                          "[--feedback] [--per-chapter]",
                          "make a test on a bank (from a template), show a test file's fields and blocks, "
                          "check a test against its bank without writing, add questions of a chapter to the "
                          "current section or take them out, list the sections (or make them by question type), "
                          "print a version's question order from its stored seeds, print the test as File > "
                          "Print Test does (into a PDF, or as preview pages) and list the pages put out, write a "
                          "version as File > Test to Disk does, select questions at random as Selection > Auto "
                          "Select does and print every draw, export the test as File > Test to WebCT does",
                          runTest};

// Names typed at the terminal arrive as UTF-8 while the bank compares them in the program's ANSI
// text, so a chapter name has to pass through here before it is looked up.
std::string toProgram(const std::string& s) { return qwsys::utf8ToAnsi(s); }
std::string toTerminal(std::string_view s) {
    return qwsys::textToUtf8(s);
}

// The rich-text engine on the program's memory manager, for one command.
struct Engine {
    // The memory manager comes up first because vlStartup is handed its globals. vlCatchErrors
    // returns 0 when the startup raised no error, so started is true only then, and callers must
    // test it before they open a bank or test.
    Engine() {
        vlInstallDisplayServices();
        vlMemoryStartup(&vlMainMemGlobals, 0);
        started = vlCatchErrors(&vlMainMemGlobals, [] { vlStartup(&vlMainGlobals, &vlMainMemGlobals); }) == 0;
    }
    // Undoes the constructor in reverse. After a failed startup only the memory manager is shut
    // down, since vlShutdown belongs to an engine that came up.
    ~Engine() {
        if (started) vlShutdown(&vlMainGlobals);
        vlMemoryShutdown(&vlMainMemGlobals);
    }
    bool started = false;
};

// The application as the test sees it from a terminal: one bank, no windows.
using ToolHost = QWheadlessApp;

// Shows messages on standard error.  An inspection answers the two
// questions of an open, convert in memory (Yes) and drop (OK), so that
// everything a real open would do is seen; otherwise every question is
// answered no, and nothing is converted or dropped that the program's own
// open would ask about.
class TerminalPresenter : public QWmessagePresenter {
public:
    // Installs itself as the presenter for as long as it lives and remembers the one it replaced.
    // Presenters must therefore be destroyed in the reverse order of their making, or an outdated
    // one would be put back.
    explicit TerminalPresenter(bool inspecting) : inspecting_(inspecting), previous_(QWsetMessagePresenter(this)) {}
    ~TerminalPresenter() override { QWsetMessagePresenter(previous_); }
    QWanswer present(const QWmessageRequest& r) override {
        // Written to standard error so that standard output holds just the lines a script would
        // read.
        std::fprintf(stderr, "message %d: %s\n", r.stringId, toTerminal(r.text).c_str());
        if (inspecting_ && (r.stringId == kMsgConvertMacintoshTest || r.stringId == kMsgTestDropMissingQuestions))
            return kAnswerOk;
        // Picks the declining answer that the buttons allow: a plain notice can only be
        // acknowledged, a yes/no question gets No, and the other button sets get Cancel.
        return r.buttons == QWbuttons::Ok ? kAnswerOk : r.buttons == QWbuttons::YesNo ? kAnswerNo : kAnswerCancel;
    }

private:
    bool inspecting_;
    QWmessagePresenter* previous_;
};

// Takes exactly three arguments, or five when the fourth is --template. The engine is declared
// before the host and the test, so it is destroyed after both of them.
int create(const QWtoolArgs& args) {
    if (args.size() != 3 && !(args.size() == 5 && args[3] == "--template")) return QWtoolUsage(testCommand);
    std::string bankPath = QWbankFilePath(args[2], "1");
    std::string templatePath = args.size() == 5 ? args[4] : std::string();
    Engine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine did not start");
    ToolHost host;
    if (!host.openBank(bankPath)) return QWtoolFail("cannot open the bank " + bankPath);
    // An empty template name is passed as a null pointer, so leaving the option out and giving it
    // an empty value come to the same thing.
    auto test =
        std::make_unique<QWtest>(host, args[1], templatePath.empty() ? nullptr : templatePath.c_str(), QWtest::kCreate);
    if (!test->isTestOpen()) return QWtoolFail("the test was not created");
    std::printf("%s\n", test->path().c_str());
    // The test is closed before its bank. A failed close does not end the command early: it
    // becomes exit code 1, which is handed on while the bank is still closed in the normal way.
    bool closed = test->close();
    return QWtoolCloseBank(host.bank(), closed ? 0 : 1);
}

// --- dump ------------------------------------------------------------------------------------

void line(const std::string& name, long long value) { std::printf("%s %lld\n", name.c_str(), value); }
void textField(const std::string& name, std::string_view value) {
    std::printf("%s %s\n", name.c_str(), toTerminal(value).c_str());
}

// Here n counts from 1, as versions do on the command line, whereas dumpBlockEntry and
// dumpSelection get indexes that count from 0.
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

// Prints the directory entry exactly as decoded, before anything checks it. Offset and size can
// thus be seen even when dumpBlock then refuses to read the block they point to.
void dumpBlockEntry(int n, const QWblockEntry& b) {
    std::string p = "blocks[" + std::to_string(n) + "].";
    line(p + "questionCount", b.questionCount);
    line(p + "printInOrder", b.printInOrder);
    line(p + "newPage", b.newPage);
    line(p + "printPlace", b.printPlace);
    line(p + "elementCount", b.elementCount);
    line(p + "offset", b.offset);
    line(p + "size", b.size);
    textField(p + "title", b.title.view());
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
    // The sum is made in 64 bits. A damaged entry with offset and size of 2,000,000,000 each gives
    // 4,000,000,000, which fails the test against the file length instead of wrapping to a small
    // or negative number.
    int64_t end = static_cast<int64_t>(b.offset) + b.size;
    int32_t tableSize = QWelementTableSize(b.elementCount);
    // Three things must hold before the table is copied: the block starts after the fixed header,
    // it is at least as large as its own table, and it ends within the bytes that were read.
    // Otherwise the reason is printed and dump goes on with the next block.
    if (b.offset < kTestHeaderSize || b.size < tableSize || end > static_cast<int64_t>(bytes.size())) {
        std::printf("%s outside the file or smaller than its table\n", p.c_str());
        return;
    }
    uint8_t raw[kElementTableHeaderSize + kElementEntrySize * kMaxElementEntries] = {};
    std::memcpy(raw, bytes.data() + b.offset, static_cast<size_t>(tableSize));
    // The table is decoded in the byte order found from the test header, since the block itself is
    // not examined for one.
    QWelementTable t = QWdecodeElementTable(
        raw, order == QWbyteOrder::big ? QWtableOrder::kBigEndian : QWtableOrder::kLittleEndian);
    std::printf("%s table count %d itemType %d layout %d scramble %d answer %d chapterId %d\n", p.c_str(), t.count,
                t.itemType, t.layout, t.scramble, t.answer, t.chapterId);
    // The number of entries comes from the block's directory entry, not from the count stored in
    // the table, and is limited to what the decoded table can hold. The two counts are both
    // printed, so a difference between them shows.
    int entries = std::min<int>(b.elementCount, kMaxElementEntries);
    // Adds up the space the block needs, starting with the table because the pieces share the
    // block's size with it.
    int64_t pieces = tableSize;
    for (int i = 0; i < entries; ++i) {
        const QWelementEntry& e = t.entries[i];
        std::printf("%s entry %d length %d pieceKind %d sequence %d elementKind %d alignment %d offsetX %d scaleX %d "
                    "scaleY %d\n",
                    p.c_str(), i, e.length, e.pieceKind, e.sequence, e.elementKind, e.alignment, e.offsetX, e.scaleX,
                    e.scaleY);
        // A negative length counts by its magnitude: lengths of 120 and -30 add 150 bytes. The
        // value is widened before it is negated, so even the lowest 32-bit number has a positive
        // counterpart.
        pieces += e.length < 0 ? -static_cast<int64_t>(e.length) : e.length;
    }
    // Only an overrun is reported. A block with bytes left over after its pieces prints nothing,
    // and an overrun does not change the exit code.
    if (pieces > b.size) std::printf("%s its pieces run past its size (%lld bytes)\n", p.c_str(), (long long)pieces);
}

// Works on the raw bytes alone, without the engine, a bank or QWtest. That lets it show a file
// which the program itself would refuse to open, or whose bank is not at hand.
int dump(const QWtoolArgs& args) {
    if (args.size() != 2) return QWtoolUsage(testCommand);
    std::string path = args[1];
    std::string bytes;
    qwsys::ReadWhole r = qwsys::readWholeFile(path, bytes, INT32_MAX);
    if (r == qwsys::ReadWhole::kCannotOpen) return QWtoolFail("cannot open " + args[1] + ": " + qwsys::lastErrorText());
    if (r != qwsys::ReadWhole::kOk) return QWtoolFail("cannot read " + args[1]);
    int64_t size = static_cast<int64_t>(bytes.size());

    uint8_t raw[kTestHeaderSize] = {};
    // A file shorter than the header is still shown: the buffer starts as zeros and only the bytes
    // present are copied, so the fields past the end of the file print as zero or empty.
    std::memcpy(raw, bytes.data(), std::min<size_t>(bytes.size(), kTestHeaderSize));
    // The order has to be settled from the undecoded bytes first, because each later decoding
    // step, of the header and of the blocks, depends on it.
    QWbyteOrder order = QWisBigEndianTestHeader(raw) ? QWbyteOrder::big : QWbyteOrder::little;
    QWtestHeader h = QWdecodeTestHeader(raw, order);
    textField("byteOrder", order == QWbyteOrder::big ? "big" : "little");
    line("fileSize", size);
    line("version", h.version);
    line("sectionCount", h.sectionCount);
    line("currentSection", h.currentSection);
    line("numberInUse", h.numberInUse);
    line("bankIdentity", h.bankIdentity);
    line("versionsSelected", h.versionsSelected);
    line("printStatistics", h.printStatistics);
    line("reserved", h.reserved14);
    textField("bankName", h.bankName.view());
    textField("bankFolder", h.bankFolder.view());
    for (int i = 0; i < kTestVersionCount; ++i) dumpVersion(i + 1, h.versions[i]);
    for (int i = 0; i < kTestBlockCount; ++i) dumpBlockEntry(i, h.blocks[i]);
    // The stored number is printed as it is above, but limited here before it drives the loop. A
    // damaged value of -5 lists no records, and one that is too large stops at the end of the
    // array.
    int inUse = std::clamp<int>(h.numberInUse, 0, kMaxSelections);
    for (int i = 0; i < inUse; ++i) dumpSelection(i, h.selections[i]);
    // The blocks come last, after the whole header, and only entries that have a block are
    // followed into the file.
    for (int i = 0; i < kTestBlockCount; ++i)
        if (h.blocks[i].hasBlock()) dumpBlock(i, h.blocks[i], bytes, order);
    return 0;
}

// --- verify ----------------------------------------------------------------------------------

int verify(const QWtoolArgs& args) {
    if (args.size() != 2) return QWtoolUsage(testCommand);
    Engine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine did not start");
    // Passing true lets the open run past the conversion and missing-question messages, which the
    // selecting and ordering commands would decline.
    TerminalPresenter presenter(true);
    ToolHost host;
    host.openBanksReadOnly();
    int result = 1;
    {
        // The test is made with kOpenLater so that inspect-only can be set before open() does its
        // work. The inner block ends the test's life before the bank is closed below.
        QWtest test(host, args[1], nullptr, QWtest::kOpenLater);
        test.setInspectOnly(true);
        if (test.open()) {
            for (const QWselectionRecord& r : test.droppedRecords())
                std::printf("drop chapterId %d number %d type %d section %d\n", r.chapterId, r.number, r.type,
                            r.section);
            std::printf("%s: %d questions in %d sections, %zu dropped%s\n", test.path().c_str(),
                        test.header().numberInUse, test.header().sectionCount, test.droppedRecords().size(),
                        test.convertedInMemory() ? ", converted from a Macintosh file in memory" : "");
            result = 0;
        }
        // Closed without saving: nothing is written.
    }
    host.bank().close();
    return result;
}

// --- selection, sections, order ------------------------------------------------------------------

// An open test on its bank, for one command.
struct OpenTest {
    // The members are built in this order and destroyed in reverse, so the engine is there before
    // the host and test and outlives them. The presenter is in place before the open, which may
    // already have messages to show.
    Engine engine;
    TerminalPresenter presenter{false};
    ToolHost host;
    std::unique_ptr<QWtest> test;
    // Holds the reason for the last failure. After construction, callers test the test pointer and
    // not this string; a null pointer means that the open failed and the reason is here.
    std::string failure;

    OpenTest(const std::string& path, bool inspectOnly) {
        if (!engine.started) {
            failure = "the rich-text engine did not start";
            return;
        }
        test = std::make_unique<QWtest>(host, path, nullptr, QWtest::kOpenLater);
        test->setInspectOnly(inspectOnly);
        if (!test->open()) {
            failure = "cannot open the test " + path;
            test.reset();
        }
    }
    // Lets go of the test first because it works on the host's bank, and only then closes the
    // bank. This also covers the early returns that never reach saveAndClose.
    ~OpenTest() {
        test.reset();
        host.bank().close();
    }
    // Makes the chapter of that display name current.
    bool goToChapter(const std::string& chapter) {
        int position = host.bank().findChapterByName(toProgram(chapter));
        if (position < 0) {
            failure = "no chapter " + chapter;
            return false;
        }
        host.bank().readChapter(position);
        test->recount(QWviewChapters::kCurrent);
        return true;
    }
    // Saves and closes the test, then the bank; false (with the reason)
    // when either failed.
    bool saveAndClose() {
        // The close is tried only after a successful save, and the bank is closed here only when
        // both worked. An empty reason from the bank means success.
        if (!test->save() || !test->close()) {
            failure = "the test was not saved";
            return false;
        }
        failure = QWtoolCloseFailure(host.bank());
        return failure.empty();
    }
};

// Returns 1 when a number was not found or could not be added, yet still saves what was added.
// Only a usage error, or a failure to open or save, ends it without that.
int selectQuestions(const QWtoolArgs& args) {
    if (args.size() < 4) return QWtoolUsage(testCommand);
    OpenTest t(args[1], false);
    if (!t.test) return QWtoolFail(t.failure);
    if (!t.goToChapter(args[2])) return QWtoolFail(t.failure);
    QWtest& test = *t.test;
    QWqBank& bank = t.host.bank();
    bool allAdded = true;
    const std::string& first = args[3];
    if (first == "--all" || first == "--odd" || first == "--even") {
        if (args.size() != 4) return QWtoolUsage(testCommand);
        // The argument is a code: 0 takes the odd questions, 1 the even ones and 2 the whole
        // chapter.
        test.selectChapterQuestions(first == "--odd" ? 0 : first == "--even" ? 1 : 2);
    } else {
        for (size_t i = 3; i < args.size(); ++i) {
            int n = 0;
            if (!QWtoolNumber(args[i], 1, kMaxQuestionNumber, n)) return QWtoolUsage(testCommand);
            int p = bank.questionPosition(n);
            if (p < 0) {
                std::fprintf(stderr, "qwtool: no question %d in chapter %s\n", n, args[2].c_str());
                allAdded = false;
                continue;
            }
            // A question that is already in a section is passed over without counting as a
            // failure, so giving the same command again does not turn the exit code to 1.
            if (test.positionSections[static_cast<size_t>(p)] != QWtest::kNotSelected) continue;
            // A strongly linked question comes with its whole group.
            int f = bank.currentQuestions()[static_cast<size_t>(p)].figure;
            // The tests run from left to right for a reason: the figure number must be in range
            // and present in the bank before its entry is read for the strong link. A question
            // with figure 0 is simply added by itself.
            bool group = f > 0 && f <= kMaxFigureNumber && bank.figurePosition(f) >= 0 &&
                         bank.figureEntry(f).strongLink != 0;
            bool added = group ? test.addFigureQuestions(f) : test.addQuestion(p);
            if (!added) {
                allAdded = false;
                // A refused addition ends the loop, so the numbers after it are not tried. An
                // unknown number above only skips itself.
                break;
            }
        }
        test.refreshViews(QWviewChapters::kCurrent, QWviewUpdate::kNow);
        test.markModified();
    }
    if (!t.saveAndClose()) return QWtoolFail(t.failure);
    return allAdded ? 0 : 1;
}

int unselectQuestions(const QWtoolArgs& args) {
    if (args.size() < 4) return QWtoolUsage(testCommand);
    OpenTest t(args[1], false);
    if (!t.test) return QWtoolFail(t.failure);
    if (!t.goToChapter(args[2])) return QWtoolFail(t.failure);
    QWtest& test = *t.test;
    bool allFound = true;
    for (size_t i = 3; i < args.size(); ++i) {
        int n = 0;
        if (!QWtoolNumber(args[i], 1, kMaxQuestionNumber, n)) return QWtoolUsage(testCommand);
        // The index is looked up afresh for each number, so a removal earlier in the loop cannot
        // leave it pointing at the wrong record. The chapter id is needed because the same number
        // can occur in several chapters.
        int index = test.findRecord(n, t.host.bank().currentChapterId());
        if (index < 0) {
            std::fprintf(stderr, "qwtool: question %d of chapter %s is not selected\n", n, args[2].c_str());
            allFound = false;
            continue;
        }
        test.removeRecord(index);
    }
    // Recounts once after the loop instead of after each removal.
    test.recount(QWviewChapters::kAll);
    test.markModified();
    if (!t.saveAndClose()) return QWtoolFail(t.failure);
    return allFound ? 0 : 1;
}

// One line a section: index, question count, print-in-order and new-page
// flags, 1 for the current section, title.
void listSections(const QWtest& test) {
    const QWtestHeader& h = test.header();
    for (int s = 0; s < h.sectionCount; ++s) {
        const QWblockEntry& b = h.blocks[s];
        std::printf("%d %d %d %d %d %s\n", s, b.questionCount, b.printInOrder, b.newPage, s == h.currentSection ? 1 : 0,
                    toTerminal(b.title.view()).c_str());
    }
}

int sections(const QWtoolArgs& args) {
    bool byType = args.size() == 3 && args[2] == "--by-type";
    if (args.size() != 2 && !byType) return QWtoolUsage(testCommand);
    // Plain listing opens the test for inspection only; --by-type opens it for change because the
    // new sections are saved at the end.
    OpenTest t(args[1], !byType);
    if (!t.test) return QWtoolFail(t.failure);
    if (byType) {
        // A test that is already divided is reset first, so the division by type starts from
        // undivided questions. With one section there is nothing to reset.
        if (t.test->header().sectionCount > 1) t.test->resetSections();
        t.test->makeSectionsByType();
    }
    // Printed before the save, so the new division is listed even if the command then fails
    // because it could not be stored.
    listSections(*t.test);
    if (byType && !t.saveAndClose()) return QWtoolFail(t.failure);
    return 0;
}

int order(const QWtoolArgs& args) {
    int version = 0;
    if (args.size() != 3 || !QWtoolNumber(args[2], 1, kTestVersionCount, version)) return QWtoolUsage(testCommand);
    OpenTest t(args[1], true);
    if (!t.test) return QWtoolFail(t.failure);
    QWtest& test = *t.test;
    const QWtestHeader& h = test.header();
    const QWversionRecord& v = h.versions[version - 1];
    // Only stored seeds are used: an order that would need a new one is not printed.
    for (int s = 0; s < h.sectionCount; ++s) {
        int kind = 0, start = 0;
        test.sectionOrderSettings(version - 1, s, kind, start);
        if (kind == kOrderRandom && v.orderSeed == 0)
            return QWtoolFail("version " + args[2] + " has no order seed yet (it is drawn when it first prints)");
    }
    // Large enough for one section to hold every selected question; each section then overwrites
    // the result of the one before.
    int16_t out[kMaxSelections];
    for (int s = 0; s < h.sectionCount; ++s) {
        int kind = 0, start = 0;
        test.sectionOrderSettings(version - 1, s, kind, start);
        // Fills out with indexes into h.selections and returns how many there are. The version is
        // counted from 1 on the command line and from 0 here, so version 2 uses index 1.
        int n = test.orderSection(version - 1, s, out, kind, start);
        for (int i = 0; i < n; ++i) {
            const QWselectionRecord& r = h.selections[out[i]];
            std::printf("%d %d %d\n", s, r.chapterPosition, r.number);
        }
    }
    std::printf("seeds %d %d\n", v.orderSeed, v.scrambleSeed);
    return 0;
}

// The whole argument list is handed on, so in each subcommand args[0] is its own name and the test
// file is args[1]. An unknown name gets the usage text.
int runTest(const QWtoolArgs& args) {
    if (args.empty()) return QWtoolUsage(testCommand);
    if (args[0] == "create") return create(args);
    if (args[0] == "dump") return dump(args);
    if (args[0] == "verify") return verify(args);
    if (args[0] == "select") return selectQuestions(args);
    if (args[0] == "unselect") return unselectQuestions(args);
    if (args[0] == "sections") return sections(args);
    if (args[0] == "order") return order(args);
    if (args[0] == "print") return QWtoolTestPrint(args, testCommand);
    if (args[0] == "disk") return QWtoolTestDisk(args, testCommand);
    if (args[0] == "autoselect") return QWtoolTestAutoSelect(args, testCommand);
    if (args[0] == "webct") return QWtoolTestWebCT(args, testCommand);
    return QWtoolUsage(testCommand);
}

}  // namespace
