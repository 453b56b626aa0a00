// Conversion of banks of the previous program generation.
#include "bank/QWbankConverter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bank/QWbankImage.h"
#include "bank/QWbankMessages.h"
#include "bank/QWoldBankFormat.h"
#include "system/QWsysFile.h"
#include "resources/QWstringIds.h"
#include "tests/bank/QWbankEditFixture.h"
#include "tests/bank/QWoldBankBuilder.h"

namespace {

using namespace banktest;

// Fixture for the conversion tests. A test fills an oldbank::Bank, build() writes it to disk and
// remembers its bytes, convert() runs the converter, and the expect... helpers then compare the
// old files with those bytes and look at the new bank. The two snapshots are the shared state, so
// a helper that changes an old file on purpose has to take its snapshot again.
class ConverterTest : public EditTest {
protected:
    void SetUp() override {
        oldPath = dir.file("old.1");
        newPath = dir.file("new.1");
        // Chosen without the ".1": a successful conversion is expected to come back with newPath,
        // extension included.
        host.chosenPath = dir.file("new");
    }
    // Deletes the new bank as well as the old one, so a test that builds in a loop doesn't meet
    // the files its last turn converted. The snapshots are taken after the write and belong to
    // this build alone.
    void build(const oldbank::Bank& b) {
        for (const char* f : {"old.1", "old.i", "new.1", "new.i"}) qwsys::fileDelete(dir.file(f));
        oldbank::write(oldPath, b);
        oldData = qwtest::readFile(oldPath);
        oldIndex = qwtest::readFile(dir.file("old.i"));
    }
    // Gives key number `key` of the old index another type.
    void retypeOldKey(int key, uint8_t type) {
        // Key types are one byte each, so the byte for `key` lies `key` bytes after
        // kIndexKeyTypesAt. Call this after build(), which writes the index anew and would undo
        // the patch.
        patchByte(dir.file("old.i"), kIndexKeyTypesAt + key, type);
        // The patch itself changes the old index. Without a new snapshot expectOldUnchanged()
        // would blame the conversion for it.
        oldIndex = qwtest::readFile(dir.file("old.i"));
    }
    // Converts, then shows what the conversion has to say, as its callers
    // do: the converter itself shows nothing.
    bool convert() {
        QWqBank target(&host);
        // A copy, because convert() uses its argument both ways: the old bank's path goes in and,
        // on success, the new bank's path comes out. oldPath has to stay as it is for the later
        // checks.
        std::string p = oldPath;
        QWbankConverter converter(target);
        // Compared as a difference, since messages from earlier in the test may still be in the
        // list. The check must come before QWreportConversion, which does show messages.
        const size_t shownBefore = messages.messages().size();
        bool ok = converter.convert(p);
        EXPECT_EQ(messages.messages().size(), shownBefore) << "the converter showed a message itself";
        QWreportConversion(converter);
        converted = p;
        return ok;
    }
    // Compares whole files byte for byte, so even a repair written back to the old bank, or a
    // changed count in its header, fails the test.
    void expectOldUnchanged() {
        EXPECT_EQ(qwtest::readFile(oldPath), oldData) << "the old data file was written";
        EXPECT_EQ(qwtest::readFile(dir.file("old.i")), oldIndex) << "the old index was written";
    }
    // Both halves are checked, as a data file or an index left alone would also be a remnant of
    // the failed conversion.
    void expectNoNewFiles() {
        EXPECT_FALSE(qwsys::fileExists(newPath));
        EXPECT_FALSE(qwsys::fileExists(dir.file("new.i")));
    }
    // Turns each problem the verifier lists into a failure of its own, so the test log names them
    // one by one. An empty list passes.
    void expectSound() {
        for (const std::string& p : QWverifyBank(newPath)) ADD_FAILURE() << p;
    }
    // Holds the id once per matching message, so its size is the number of times the message was
    // shown. Messages add up until messages.clear(), which matters to tests that convert in a
    // loop.
    std::vector<int> reportsOf(int id) {
        std::vector<int> r;
        for (const QWmessageRequest& m : messages.messages())
            if (m.stringId == id) r.push_back(m.stringId);
        return r;
    }
    // Keeps the order in which the messages were shown; tests compare the whole list and so check
    // the order too.
    std::vector<std::string> reportTexts(int id) {
        std::vector<std::string> r;
        for (const QWmessageRequest& m : messages.messages())
            if (m.stringId == id) r.push_back(m.text);
        return r;
    }

    std::string oldPath, newPath, converted, oldData, oldIndex;
};

// The table of a stored question and the text of each raw piece after it,
// "" for an element without one.
std::vector<std::string> elementTexts(QWqBank& bank, int number, QWelementTable& table) {
    // Set by readQuestionTable to where the first piece starts. The table gives lengths but no
    // places, so the loop below finds each later piece by adding up the lengths before it.
    int32_t offset = 0;
    EXPECT_TRUE(bank.readQuestionTable(number, table, offset));
    std::vector<std::string> texts;
    for (int i = 0; i < table.entryCount(); ++i) {
        // A length may be negative; its magnitude is the number of bytes stored, so the sign is
        // dropped before it is used as a size.
        std::string text(static_cast<size_t>(std::llabs(table.entries[i].length)), '\0');
        if (!text.empty()) {
            EXPECT_EQ(bank.dataFile().read(offset, static_cast<int32_t>(text.size()), text.data()), kBlockOk);
        }
        // Moves on to the next piece. In question 3 of the sample bank "Which organelle?" takes 16
        // bytes and "Nucleus" 7, so "Nucleus" starts 16 bytes and "Ribosome" 23 bytes after the
        // first piece. An empty element adds 0.
        offset += static_cast<int32_t>(text.size());
        texts.push_back(text);
    }
    return texts;
}

// The parameter is the version of the old bank to build; the same expectations run for 12, 13 and
// 14, with the differences spelled out where they occur.
class ConvertVersion : public ConverterTest, public ::testing::WithParamInterface<int> {};

TEST_P(ConvertVersion, EveryItemArrivesInTheNewFormat) {
    const int version = GetParam();
    build(oldbank::sampleBank(version));
    ASSERT_TRUE(convert()) << messages.messages().size();
    EXPECT_EQ(converted, newPath);
    EXPECT_TRUE(messages.messages().empty());
    expectOldUnchanged();
    expectSound();

    EXPECT_EQ(host.chooserStarts, std::vector<std::string>{oldPath});
    EXPECT_EQ(host.progressTitles, std::vector<std::string>{"Quizwright 6.2.x Conversion Progress"});
    EXPECT_EQ(host.progressButtons, std::vector<std::string>{"Stop"});
    // Stops the test here if no step was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE(host.steps.empty());
    EXPECT_EQ(host.steps.back(), std::make_pair(8, 8)) << "two figures and six questions";
    EXPECT_EQ(host.openWindows, 0) << "the window is gone";

    // The checks from here on read the new bank through an open of its own, not through the object
    // that converted it.
    auto bank = openWithHost(newPath);
    const QWbankHeader& h = bank->header();
    EXPECT_EQ(h.version, 15);
    EXPECT_EQ(h.created, 0x12345678);
    EXPECT_EQ(h.chapterCount, 2);
    EXPECT_EQ(h.currentChapter, 1) << "the chapter current in the old bank";
    EXPECT_EQ(h.bankTitle.str(), "Old Biology");
    EXPECT_EQ(h.bankAuthor.str(), "A. Author");
    EXPECT_EQ(h.bankPublisher.str(), "Publisher\rLine two");
    EXPECT_EQ(h.layout.leftMargin, 1100);
    EXPECT_EQ(h.layout.questionFont.str(), "Arial");
    EXPECT_EQ(h.layout.trueLetter, 'V');
    EXPECT_EQ(h.layout.mcChoiceColumns, 3);
    EXPECT_EQ(h.layout.columnGap, version == 12 ? 125 : 250);
    EXPECT_EQ(h.highlightColor, version == 12 ? 0xC0FFFF : 0x00FF00)
        << "version 12 had none; the open gives the default";
    if (version != 12) {
        EXPECT_EQ(h.showStatusBar, 1);
        EXPECT_EQ(h.publisherURL.str(), "www.example.com");
        EXPECT_EQ(h.publisherCode.str(), "XYZ");
        EXPECT_EQ(h.answerLocation, 2);
    }
    // Window records back in today's places; before version 14 the eighth
    // is a copy of the seventh.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(h.windows[i].top, 10 + i) << "window " << i;
    // Window i of the sample has top 10 + i, so an eighth record of its own reads 17, while a copy
    // of the seventh reads 16.
    EXPECT_EQ(h.windows[7].top, version == 14 ? 17 : 16);

    EXPECT_EQ(bank->keyWords(), (std::vector<std::string>{"cells", "genes"}));
    EXPECT_EQ(bank->difficultyNames(), (std::vector<std::string>{"easy", "hard"}));

    ASSERT_EQ(bank->chapters().size(), 2u);
    EXPECT_STREQ(bank->chapters()[0].displayName, "1");
    EXPECT_EQ(bank->chapters()[0].record.title.str(), "Cells");
    EXPECT_STREQ(bank->chapters()[1].displayName, "3.a");
    EXPECT_EQ(bank->chapters()[1].suffix, "a");
    EXPECT_EQ(bank->chapters()[1].record.title.str(), "Genes");

    bank->readChapter(0);
    const QWchapterRecord& r = bank->chapters()[0].record;
    EXPECT_EQ(r.questionCount, 4);
    // Counts stand at today's type codes, not the old ones: question 3 has type 2 in the old bank
    // and is counted in place 6 here. One each in places 0, 5, 6 and 7 makes up the four
    // questions.
    EXPECT_EQ(r.typeCounts[0], 1);
    EXPECT_EQ(r.typeCounts[5], 1);
    EXPECT_EQ(r.typeCounts[6], 1);
    EXPECT_EQ(r.typeCounts[7], 1);
    EXPECT_EQ(r.figureCount, 2);
    // Question 4 doesn't exist in this chapter, so the numbers have a gap and a lookup by position
    // instead of by number would fail at question 5.
    const struct {
        int number, type;
        const char* text;
    } questions[] = {
        {1, 0, "Describe a cell."}, {2, 5, "Cells divide."}, {3, 6, "Which organelle?"}, {5, 7, "Match them."}};
    for (const auto& q : questions) {
        EXPECT_EQ(questionText(*bank, q.number), q.text);
        EXPECT_EQ(bank->questionEntry(q.number).type, q.type) << q.number;
        QWelementTable table;
        int32_t offset = 0;
        // The type is held twice, in the question's index entry and in its table in the data file.
        // Both have to carry the new code.
        ASSERT_TRUE(bank->readQuestionTable(q.number, table, offset));
        EXPECT_EQ(table.itemType, q.type) << "the table's type byte is stamped";
    }
    // Choices and matching pairs come with their kinds, the answer and the
    // scramble count.
    const struct {
        int number;
        std::vector<std::string> texts;
        std::vector<int> kinds;
        int answer, scramble;
    } elements[] = {
        {3, {"Which organelle?", "Nucleus", "Ribosome", "Vacuole", "", ""}, {0, 1, 2, 3, 250, 251}, 2, 3},
        {5, {"Match them.", "DNA", "genes", "ATP", "energy", "", ""}, {0, 1, 65, 2, 66, 250, 251}, 0, 0},
    };
    for (const auto& q : elements) {
        SCOPED_TRACE(q.number);
        QWelementTable table;
        // Also fills `table`, which the checks below read, so this call has to come first.
        EXPECT_EQ(elementTexts(*bank, q.number, table), q.texts);
        std::vector<int> kinds;
        for (int i = 0; i < table.entryCount(); ++i) kinds.push_back(table.entries[i].elementKind);
        EXPECT_EQ(kinds, q.kinds);
        EXPECT_EQ(table.answer, q.answer);
        EXPECT_EQ(table.scramble, q.scramble);
    }
    EXPECT_EQ(bank->questionEntry(1).keyWord, 1);
    EXPECT_EQ(bank->questionEntry(1).difficulty, 2);
    EXPECT_EQ(bank->questionEntry(2).figure, 2);
    // Figures are looked up by place here: figure 2, which question 2 links to, is at index 1.
    ASSERT_EQ(bank->currentFigures().size(), 2u);
    EXPECT_EQ(bank->currentFigures()[1].title.str(), "Nucleus");
    QWitemStats s;
    ASSERT_TRUE(bank->readItemStats(bank->currentChapterId(), 1, s)) << "statistics come along";
    EXPECT_EQ(s.students, 50);
    EXPECT_EQ(itemRecords(*bank, kKeyQuestionExtra, bank->currentChapterId()).size(), 1u);

    // Lookups by question number work on the chapter read last. Question 1 was "Describe a cell."
    // before this call and is "Which base?" after it.
    bank->readChapter(1);
    EXPECT_EQ(questionText(*bank, 1), "Which base?");
    EXPECT_EQ(bank->questionEntry(1).type, kTypeMultipleChoice);
    QWelementTable base;
    EXPECT_EQ(elementTexts(*bank, 1, base), (std::vector<std::string>{"Which base?", "Adenine", "Uracil", "", ""}));
    EXPECT_EQ(base.itemType, kTypeMultipleChoice);
    EXPECT_EQ(base.answer, 1);
    // The totals cover the whole bank, four questions of the first chapter and two of the second,
    // whichever chapter is current.
    EXPECT_EQ(bank->questionTotal(), 6);
    EXPECT_EQ(bank->figureTotal(), 2);
}

INSTANTIATE_TEST_SUITE_P(Versions, ConvertVersion, ::testing::Values(12, 13, 14));

TEST_F(ConverterTest, CancellingTheChooserMakesNothing) {
    build(oldbank::sampleBank(13));
    // An empty path stands for a cancelled chooser. The progress window must not have been opened
    // by then, which the last check of this test confirms.
    host.chosenPath.clear();
    EXPECT_FALSE(convert());
    expectNoNewFiles();
    expectOldUnchanged();
    EXPECT_TRUE(host.progressTitles.empty());
}

TEST_F(ConverterTest, StopDuringTheFirstFiguresDeletesBothNewFiles) {
    build(oldbank::sampleBank(13));
    // The host asks to stop at the first step, so exactly one step is recorded and the new files
    // already exist when the conversion has to give up.
    host.stopAfter = 1;
    EXPECT_FALSE(convert());
    expectNoNewFiles();
    expectOldUnchanged();
    EXPECT_EQ(host.steps.size(), 1u);
    EXPECT_EQ(host.openWindows, 0);
    // The old bank is still usable.
    QWqBank old(&host);
    ASSERT_TRUE(old.openOldBank(oldPath));
    old.readOldChapter(0);
    EXPECT_EQ(old.currentQuestions().size(), 4u);
}

TEST_F(ConverterTest, TheOldBanksOwnNameIsRefused) {
    build(oldbank::sampleBank(13));
    // Without its extension this is the old bank's own path, so creating the new bank there would
    // overwrite the source. The byte comparison at the end is the check that matters most.
    host.chosenPath = dir.file("old");
    EXPECT_FALSE(convert());
    EXPECT_EQ(reportsOf(kMsgFileCreateFailed).size(), 1u);
    EXPECT_EQ(messages.messages()[0].params[0], "32");
    expectOldUnchanged();
}

TEST_F(ConverterTest, DamagedItemsAreReportedAndPassedOver) {
    oldbank::Bank b = oldbank::sampleBank(13);
    auto& questions = b.chapters[0].questions;
    oldbank::Question outside{7, 0, "outside"};
    outside.extentOutside = true;
    oldbank::Question badType{8, 4, "type four"};  // would pass for identification
    oldbank::Question foreign{9, 1, "foreign table"};
    foreign.foreignTable = true;
    oldbank::Question tooHigh{401, 0, "number 401"};
    questions.push_back(outside);
    questions.push_back(badType);
    questions.push_back(foreign);
    questions.push_back(tooHigh);
    oldbank::Figure lost{3, "Lost", "lost"};
    lost.extentOutside = true;
    b.chapters[0].figures.push_back(lost);
    // Question 1 now points to the figure that can't be converted.
    questions[0].figure = 3;                // its link goes with the figure
    b.chapters[0].storedQuestionCount = 3;  // repaired in memory only
    build(b);

    ASSERT_TRUE(convert());
    expectOldUnchanged();
    expectSound();
    // The order is part of the check. Questions 7, 8 and 401, wrong in their extent, type or
    // number, are reported before the figure; question 9, whose fault lies in its table, comes
    // after it.
    std::vector<std::string> reports = reportTexts(194);
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "Question 7 of chapter 1 can't be read from disk. It will not be converted.",
                           "Question 8 of chapter 1 can't be read from disk. It will not be converted.",
                           "Question 401 of chapter 1 can't be read from disk. It will not be converted.",
                           "Figure c) of chapter 1 can't be read from disk. It will not be converted.",
                           "Question 9 of chapter 1 can't be read from disk. It will not be converted.",
                       }));
    auto bank = openWithHost(newPath);
    // Four sound questions of this chapter and two of the other; the four damaged ones are not
    // counted.
    EXPECT_EQ(bank->questionTotal(), 6);
    EXPECT_EQ(bank->figureTotal(), 2);
    for (int n : {7, 8, 9}) EXPECT_LT(bank->questionPosition(n), 0) << n;
    // A link to a figure left behind becomes 0, while question 2 keeps its link to a figure that
    // was converted.
    EXPECT_EQ(bank->questionEntry(1).figure, 0);
    EXPECT_EQ(bank->questionEntry(2).figure, 2);
}

TEST_F(ConverterTest, AWindowRecordNoScreenCouldHoldIsNotCarriedOver) {
    oldbank::Bank b = oldbank::sampleBank(13);
    // The record is dropped as a whole: the new bank has a default record here, and the plausible
    // 10 and 20 are not kept either. The next record shows that its neighbour comes through
    // unchanged.
    b.header.windows[0] = QWwindowRecord{10, 20, 24071, -26215, 1, 0};
    b.header.windows[1] = QWwindowRecord{30, 40, 300, 400, 1, 0};
    build(b);
    ASSERT_TRUE(convert());
    expectSound();
    auto bank = openWithHost(newPath);
    EXPECT_EQ(bank->header().windows[0], QWwindowRecord{});
    EXPECT_EQ(bank->header().windows[1], (QWwindowRecord{30, 40, 300, 400, 1, 0}));
}

TEST_F(ConverterTest, AChapterThatCannotBeAddedKeepsItsItemsOut) {
    oldbank::Bank b = oldbank::sampleBank(13);
    // Two suffixes too long for a display name: both would become 2.abcdefg.
    oldbank::Chapter first{2, "abcdefgh", "First", 7, {{1, 0, "first's"}}, {}};
    // Its question 1 has the same number as the one in the first chapter, so items that strayed
    // into that chapter would show up as a wrong text or a wrong count.
    oldbank::Chapter second{2, "abcdefgz", "Second", 8, {{1, 0, "second's"}, {2, 0, "second's too"}}, {}};
    b.chapters.push_back(first);
    b.chapters.push_back(second);
    b.header.chapterCount = 4;
    build(b);

    ASSERT_TRUE(convert());
    expectOldUnchanged();
    expectSound();
    ASSERT_EQ(reportsOf(kMsgConvertChapterNotAdded).size(), 1u);
    // The 18 characters are "Chapter " (8), the display name "2.abcdefg" (9) and a space. The
    // space shows that the eighth letter of the suffix was cut off.
    EXPECT_EQ(reportTexts(195)[0].substr(0, 18), "Chapter 2.abcdefg ");
    auto bank = openWithHost(newPath);
    EXPECT_EQ(bank->header().chapterCount, 3) << "counted from the new bank's own chapters";
    ASSERT_EQ(bank->chapters().size(), 3u);
    bank->readChapter(bank->findChapterByName("2.abcdefg"));
    EXPECT_EQ(bank->currentQuestions().size(), 1u) << "the second chapter's questions went nowhere";
    EXPECT_EQ(questionText(*bank, 1), "first's");
    // The sample's six questions and the one from the first added chapter.
    EXPECT_EQ(bank->questionTotal(), 7);
    ASSERT_FALSE(host.steps.empty());
    // The sample gives 8 items and the added chapters 1 and 2 questions, which makes 11. The two
    // questions that were left out must still be stepped over, or the progress would end at 9.
    EXPECT_EQ(host.steps.back(), std::make_pair(11, 11)) << "the skipped items count as done";
}

TEST_F(ConverterTest, AFailedWriteStopsTheConversionAndLeavesNoNewBank) {
    build(oldbank::sampleBank(13));
    // Fails a different write in each turn: 1, 4, 7 and so on up to 79. The old bank is built
    // once, as no turn may change it.
    for (int failAt = 1; failAt <= 80; failAt += 3) {
        SCOPED_TRACE(failAt);
        messages.clear();
        host.reset();
        qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, failAt);
        bool ok = convert();
        // Must come before the checks, which use files themselves. It also clears a fault that
        // never struck because the conversion made fewer than failAt writes.
        qwsys::fileFaults::reset();
        expectOldUnchanged();
        if (ok) {
            // The failed write was one written again later.
            EXPECT_TRUE(messages.messages().empty());
            expectSound();
        } else {
            // The new bank could not be created, or it was and is gone again.
            EXPECT_EQ(messages.ids().size(), 1u);
            expectNoNewFiles();
        }
        // build() is not called in this loop, so the new bank of a successful turn has to be
        // removed here or the next turn would find it in its way.
        QWblockFile::remove(newPath);
        QWblockFile::remove(dir.file("new.i"));
    }
}

TEST_F(ConverterTest, OpeningAnOldBankOffersTheConversion) {
    build(oldbank::sampleBank(14));
    QWqBank bank(&host);
    // The answer has to be set before the open, which asks its question even when it is Quiet.
    // After a No the open fails and status() gives the old bank's version.
    messages.answer(kAnswerNo);
    EXPECT_FALSE(bank.open(oldPath, QWbankOpen::Quiet));
    EXPECT_EQ(bank.status(), 14);
    ASSERT_EQ(messages.ids(), std::vector<int>{kMsgConvertOldBank});

    messages.clear();
    messages.answer(kAnswerYes);
    ASSERT_TRUE(bank.open(oldPath, QWbankOpen::Quiet)) << bank.status();
    // After a Yes the same object holds the new bank, not the one whose path was passed in.
    EXPECT_EQ(bank.dataPath(), newPath);
    EXPECT_TRUE(bank.loadChapterList());
    EXPECT_EQ(bank.chapterCount(), 2);
    expectOldUnchanged();
}

// The open that converts shows nothing but its question: what the
// conversion has to say is left for the open's caller.
TEST_F(ConverterTest, AnOpenThatConvertsLeavesTheConversionsMessagesToItsCaller) {
    oldbank::Bank b = oldbank::sampleBank(14);
    oldbank::Question outside{7, 0, "outside"};
    outside.extentOutside = true;
    b.chapters[0].questions.push_back(outside);
    build(b);
    QWqBank bank(&host);
    messages.answer(kAnswerYes);
    ASSERT_TRUE(bank.open(oldPath, QWbankOpen::Quiet)) << bank.status();
    // The unreadable question is not mentioned yet; its message appears only when QWreportOpened
    // is called below.
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgConvertOldBank});
    messages.clear();
    QWreportOpened(bank);
    EXPECT_EQ(reportTexts(kMsgConvertItemUnreadable),
              std::vector<std::string>{"Question 7 of chapter 1 can't be read from disk. It will not be converted."});
    // Closed before its files are deleted and before the object is used for another open.
    bank.close();

    // Refused: the conversion's reason, then the refusal naming the old bank.
    for (const char* f : {"new.1", "new.i"}) qwsys::fileDelete(dir.file(f));
    host.chosenPath = dir.file("old");
    messages.clear();
    messages.answer(kAnswerYes);
    EXPECT_FALSE(bank.open(oldPath, QWbankOpen::Quiet));
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgConvertOldBank});
    messages.clear();
    QWreportOpenFailure(bank);
    ASSERT_EQ(messages.ids(), (std::vector<int>{kMsgFileCreateFailed, kMsgBankOtherVersion}));
    EXPECT_NE(messages.messages()[1].text.find(oldPath), std::string::npos) << messages.messages()[1].text;
    expectOldUnchanged();
}

TEST_F(ConverterTest, OldBanksAreOpenedForReadingOnly) {
    build(oldbank::sampleBank(12));
    QWqBank old(&host);
    ASSERT_TRUE(old.openOldBank(oldPath));
    EXPECT_EQ(old.chapterCount(), 2);
    EXPECT_EQ(old.questionTotal(), 6);
    // The header in memory is already in today's form and says 15, though the file holds version
    // 12 and stays that way. Question types are not translated by this open: question 3 still has
    // type 2, which the conversion turns into 6.
    EXPECT_EQ(old.header().version, 15);
    EXPECT_EQ(old.chapters()[0].record.typeCounts[2], 1) << "old type counts in the first four places";
    old.readOldChapter(0);
    EXPECT_EQ(old.currentQuestions().size(), 4u);
    EXPECT_EQ(old.questionEntry(3).type, 2) << "old type codes as stored";
    old.close();
    expectOldUnchanged();

    QWqBank bank(&host);
    std::string current = dir.file("current");
    ASSERT_TRUE(bank.create(current));
    EXPECT_FALSE(bank.openOldBank(current)) << "a current bank is no conversion source";
    EXPECT_EQ(bank.status(), 15);
}

// The engine would search with the bank's four-byte keys at the file's
// length: the read-only open must refuse rather than fall back to no key
// list.
TEST_F(ConverterTest, ARetypedKeyHoldingRecordsIsRefused) {
    // Takes four keys in turn and gives each a type other than its own. The refusal depends on the
    // key holding records; the next test covers keys without records.
    for (Retyped r : {Retyped{kKeyQuestion, kIxKeyDouble}, Retyped{kKeyFigure, kIxKeyBinary6},
                      Retyped{kKeyQuestionExtra, kIxKeyBytes}, Retyped{kKeyItemStats, kIxKeyDouble}}) {
        SCOPED_TRACE(r.key);
        oldbank::Bank b = oldbank::sampleBank(13);
        b.chapters[0].questions[0].extra3 = "carried";
        build(b);
        // After build(), which would write the index with its proper types again.
        retypeOldKey(r.key, r.type);
        QWqBank old(&host);
        EXPECT_FALSE(old.openOldBank(oldPath));
        EXPECT_EQ(old.status(), kBankDamaged);
        old.close();
        // The conversion has to refuse the same bank, and without leaving a half-made new one
        // behind.
        EXPECT_FALSE(convert());
        expectOldUnchanged();
        expectNoNewFiles();
    }
}

TEST_F(ConverterTest, AnEmptyRetypedKeyReadsAsEmpty) {
    oldbank::Bank b = oldbank::sampleBank(13);
    // Empties the statistics key by giving no question a record there. The second key retyped
    // below is not touched here, so the test relies on the sample bank having no records for it.
    for (auto& c : b.chapters)
        for (auto& q : c.questions) q.hasStats = false;
    build(b);
    retypeOldKey(kKeyItemStats, kIxKeyDouble);
    retypeOldKey(kKeyQuestionExtra2, kIxKeyBytes);
    ASSERT_TRUE(convert());
    expectOldUnchanged();
    expectSound();
    EXPECT_EQ(openWithHost(newPath)->questionTotal(), 6);
}

TEST_F(ConverterTest, APieceThatDoesNotExpandIsReportedAndNotConverted) {
    oldbank::Bank b = oldbank::sampleBank(13);
    oldbank::Question broken{9, 0, std::string(8, '\xFF')};
    // Marks the stored piece as one that can't be expanded. Unlike the outside extents and the
    // foreign table above, the fault lies in the question's content.
    broken.damagedPiece = true;
    b.chapters[0].questions.push_back(broken);
    build(b);
    ASSERT_TRUE(convert());
    expectOldUnchanged();
    expectSound();
    EXPECT_EQ(reportTexts(194), std::vector<std::string>{
                                    "Question 9 of chapter 1 can't be read from disk. It will not be converted."});
    auto bank = openWithHost(newPath);
    EXPECT_EQ(bank->questionTotal(), 6);
    EXPECT_LT(bank->questionPosition(9), 0);
}

TEST_F(ConverterTest, ChapterNumbersOutsideTheRangeAreDamagedChapters) {
    // One number below the accepted range and one above it. The messages are cleared in each turn,
    // because exactly one report is expected from each conversion.
    for (int number : {0, 1000}) {
        SCOPED_TRACE(number);
        messages.clear();
        oldbank::Bank b = oldbank::sampleBank(13);
        b.chapters.push_back(oldbank::Chapter{number, "", "Damaged", 9, {{1, 0, "lost"}}});
        build(b);
        ASSERT_TRUE(convert());
        expectOldUnchanged();
        expectSound();
        std::vector<std::string> reports = reportTexts(195);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("(error 1998)"), std::string::npos) << reports[0];
        // The sample's two chapters arrive; the damaged one is left out together with its
        // question, and the conversion still succeeds.
        EXPECT_EQ(openWithHost(newPath)->chapterCount(), 2);
    }
}

}  // namespace
