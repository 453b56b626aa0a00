/*
 * Sets up the engine, a small question bank and a recording host for tests of the test-file code.
 * SetUp starts the engine, and makeBank then fills the host's store, which newTest and openTest
 * use through the host they hand to QWtest. What the test object asks of the host is logged in the
 * host's counters and lists; recounts, section menus and sections by type go on to the real
 * QWtestHost code only when live is set. Chapter-bound helpers write to the bank's current
 * chapter, so a readChapter has to come before them.
 */
#include "tests/selection/QWtestFixture.h"

#include "bank/QWbankMessages.h"
#include "bank/QWbigEndian.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlDisplayServices.h"
#include "selection/QWtestMessages.h"
#include "tests/support/QWbankEdits.h"

namespace testfile {

// The path is logged before the refusal is looked at, so a test can also see a request that
// refuseBank turned down.
bool FakeHost::openBank(const std::string& path) {
    openedBanks.push_back(path);
    if (refuseBank) return false;
    return store.openAndCheck(path, QWbankOpen::Quiet);
}

// A negative position is logged but reads nothing, so the bank stays on the chapter it had.
void FakeHost::goToChapter(int position, QWchapterRefresh refresh) {
    chapterChanges.push_back({position, refresh});
    if (position >= 0) store.readChapter(position);
}

void FakeHost::tell(const QWbankMessage& message) { QWshowBankMessage(message); }
bool FakeHost::confirmReplaceTest(const std::string& path) { return QWaskReplaceFile(path); }
bool FakeHost::confirmMacintoshConversion() { return QWaskConvertMacintoshTest(); }
bool FakeHost::confirmDropMissingQuestions(const std::string& bankPath) { return QWaskDropMissingQuestions(bankPath); }
QWsaveChoice FakeHost::askSaveTestChanges(const std::string& path) { return QWaskSaveTestChanges(path); }

std::unique_ptr<GkMenu> FakeHost::loadTestMenu() {
    if (menuFromResourceFile) return QWtestHost::loadTestMenu();
    return std::make_unique<GkMenu>();
}

// The call is logged whether or not live is set; a test can count recounts without paying for, or
// depending on, their effect.
void FakeHost::recount(QWtest& test, QWviewChapters chapters) {
    recounts.push_back(chapters);
    if (live) QWtestHost::recount(test, chapters);
}

void FakeHost::buildSectionMenu(QWtest& test) {
    ++sectionMenus;
    if (live) QWtestHost::buildSectionMenu(test);
}

void FakeHost::makeSectionsByType(QWtest& test) {
    ++byType;
    if (live) QWtestHost::makeSectionsByType(test);
}

// Logs each request, then refuses just the window whose code equals refusingWindow.
bool FakeHost::closeHeaderWindow(HeaderWindow window) {
    closeRequests.push_back(window);
    return window != refusingWindow;
}

// The order matters: vlStartup is handed the memory globals, so vlMemoryStartup has to have run on
// them first.
void TestFileTest::SetUp() {
    vlInstallDisplayServices();
    vlMemoryStartup(&vlMainMemGlobals, 0);
    vlStartup(&vlMainGlobals, &vlMainMemGlobals);
}

// The host is a member and outlives this call, so its store is closed here by hand while the
// engine is still up. The engine then goes down in the reverse order of SetUp. File faults are
// reset first, so that none set by a test is left for the close or for the next test.
void TestFileTest::TearDown() {
    qwsys::fileFaults::reset();
    host.store.close();
    vlShutdown(&vlMainGlobals);
    vlMemoryShutdown(&vlMainMemGlobals);
}

namespace {
// The element table laid out for the type decides how many pieces are needed. Only entry 0 gets
// text, so number 3 is stored as "Item 3" and the other pieces stay empty.
bool storeBody(QWqBank& bank, QWitemKind kind, int number, int type) {
    QWelementTable table;
    bank.initElementTable(type, table);
    table.entries[0].pieceKind = kPiecePlainText;
    std::vector<QWstoredPiece> pieces(static_cast<size_t>(table.entryCount()));
    pieces[0].bytes = "Item " + std::to_string(number);
    return bank.storeBody(kind, number, table, pieces, QWnumberUse::New);
}
}  // namespace

// The index entry is reset and filled before the body is stored. The result tells only whether the
// body was stored.
bool storeQuestion(QWqBank& bank, int number, int type, int figure) {
    bank.resetQuestionIndex(number);
    QWeditQuestionEntry(bank, number, [&](QWquestionEntry& e) { e.type = static_cast<uint8_t>(type); });
    QWeditQuestionEntry(bank, number, [&](QWquestionEntry& e) { e.figure = static_cast<uint8_t>(figure); });
    return storeBody(bank, QWitemKind::Question, number, type);
}

// Changes a copy of the entry and writes all four attributes back in one call, where the shorter
// overload edits the entry field by field.
bool storeQuestion(QWqBank& bank, int number, int type, int figure, uint8_t keyWord, uint8_t difficulty) {
    bank.resetQuestionIndex(number);
    QWquestionEntry q = bank.questionEntry(number);
    q.type = static_cast<uint8_t>(type);
    q.figure = static_cast<uint8_t>(figure);
    q.keyWord = keyWord;
    q.difficulty = difficulty;
    bank.setQuestionAttributes(number, q);
    return storeBody(bank, QWitemKind::Question, number, type);
}

bool storeFigure(QWqBank& bank, int number, bool keepOrder, bool strongLink) {
    bank.resetFigureIndex(number);
    QWeditFigureEntry(bank, number, [&](QWfigureEntry& e) { e.keepQuestionOrder = keepOrder ? 1 : 0; });
    QWeditFigureEntry(bank, number, [&](QWfigureEntry& e) { e.strongLink = strongLink ? 1 : 0; });
    return storeBody(bank, QWitemKind::Figure, number, kTypeFigure);
}

// A failed ASSERT leaves only this function, not the test that called it; a test that must stop
// has to check for fatal failures itself.
void TestFileTest::makeBank(const std::string& name) {
    QWqBank& bank = host.store;
    bank.setDefaults();
    bankPath = dir.file(name);
    ASSERT_TRUE(bank.create(bankPath));
    ASSERT_TRUE(bank.openAndCheck(bankPath, QWbankOpen::Quiet));
    // addChapter gives a position, where 0 is valid and a negative value means failure. The
    // chapter must be read before its id is taken and before questions are stored in it.
    int first = bank.addChapter(1, "", "Cells");
    ASSERT_GE(first, 0);
    bank.readChapter(first);
    chapter1Id = bank.currentChapterId();
    ASSERT_TRUE(storeQuestion(bank, 1, kTypeEssay));
    ASSERT_TRUE(storeQuestion(bank, 2, kTypeTrueFalse));
    ASSERT_TRUE(storeQuestion(bank, 3, kTypeMultipleChoice));
    int second = bank.addChapter(2, "", "Organs");
    ASSERT_GE(second, 0);
    bank.readChapter(second);
    chapter2Id = bank.currentChapterId();
    // Written out here because storeFigure sets no title. The figure is stored before question 1,
    // which links to it.
    bank.resetFigureIndex(1);
    QWeditFigureEntry(bank, 1, [&](QWfigureEntry& e) { e.title.set("Heart"); });
    QWeditFigureEntry(bank, 1, [&](QWfigureEntry& e) { e.keepQuestionOrder = 1; });
    ASSERT_TRUE(storeBody(bank, QWitemKind::Figure, 1, kTypeFigure));
    ASSERT_TRUE(storeQuestion(bank, 1, kTypeEssay, 1));
    // Leaves chapter 1 current, found again by its id rather than by the position it had before
    // the second chapter was added.
    bank.readChapter(bank.findChapter(chapter1Id));
}

// EXPECT is used because ASSERT cannot stand in a function that returns a value; the object comes
// back even if it is not open.
std::unique_ptr<QWtest> TestFileTest::newTest(const std::string& name, const char* templatePath) {
    auto test = std::make_unique<QWtest>(host, dir.file(name), templatePath, QWtest::kCreate);
    EXPECT_TRUE(test->isTestOpen());
    return test;
}

// Opening is a separate step, so a test can look at an object whose open failed. The opened
// pointer is always written and must not be null.
std::unique_ptr<QWtest> TestFileTest::openTest(const std::string& path, bool* opened) {
    auto test = std::make_unique<QWtest>(host, path, nullptr, QWtest::kOpenLater);
    *opened = test->open();
    return test;
}

// These four work straight on the string's bytes without a bounds check: two bytes, or four for
// the 32-bit forms, must exist from at onwards.
int16_t le16(const std::string& b, size_t at) { return qwbe::getLE16(reinterpret_cast<const uint8_t*>(b.data() + at)); }
int32_t le32(const std::string& b, size_t at) { return qwbe::getLE32(reinterpret_cast<const uint8_t*>(b.data() + at)); }
void putLe16(std::string& b, size_t at, int16_t v) { qwbe::putLE16(reinterpret_cast<uint8_t*>(b.data() + at), v); }
void putLe32(std::string& b, size_t at, int32_t v) { qwbe::putLE32(reinterpret_cast<uint8_t*>(b.data() + at), v); }

// Values are narrowed to the stored widths: type and section keep 8 bits, so 300 would become 44.
// Fields not set here keep the record's defaults.
QWselectionRecord record(int number, int chapterId, int type, int section) {
    QWselectionRecord r;
    r.number = static_cast<int16_t>(number);
    r.chapterId = static_cast<int16_t>(chapterId);
    r.type = static_cast<uint8_t>(type);
    r.section = static_cast<uint8_t>(section);
    return r;
}

}  // namespace testfile
