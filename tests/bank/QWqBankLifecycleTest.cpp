// Creating, opening and closing banks.
#include <array>
#include <cstdio>
#include <cstring>

#include "bank/QWbankBlocks.h"
#include "bank/QWbankImage.h"
#include "bank/QWbankMessages.h"
#include "bank/QWbigEndian.h"
#include "resources/QWstringIds.h"
#include "tests/bank/QWbankFixture.h"
#include "tests/support/QWbankEdits.h"

using namespace banktest;

namespace {

class BankLifecycle : public BankTest {
protected:
    // Rewrites header bytes of the closed bank at `path`.
    void patchHeader(size_t at, std::initializer_list<uint8_t> bytes) {
        // Goes round the bank and rewrites the whole file, so an open bank would neither allow for
        // it nor notice it. The bytes go to consecutive places from `at`, counted from the start
        // of the file, and `at` must lie inside it because the string index is not checked.
        std::string file = qwtest::readFile(path);
        for (uint8_t b : bytes) file[at++] = static_cast<char>(b);
        qwtest::writeFile(path, file);
    }
};

}  // namespace

TEST_F(BankLifecycle, NewBankFilesHoldExactlyTheHeaderAndAnEmptyIndex) {
    QWqBank bank(&host);
    bank.setDefaults();
    QWeditHeader(bank, [&](QWbankHeader& h) { h.bankTitle.set("Biology"); });
    std::string p = dir.file("course.txt");
    ASSERT_TRUE(bank.create(p));
    // create puts the path it really used back into p: the typed extension gives way to ".1", and
    // the index beside it gets ".i".
    EXPECT_EQ(p, dir.file("course.1"));
    EXPECT_FALSE(bank.isOpen());

    std::string data = qwtest::readFile(p);
    // 870 bytes of header and 26 of padding make 896, which is seven whole blocks of 128, so the
    // first body starts on a block boundary.
    ASSERT_EQ(data.size(), 896u);
    QWbankHeader expected;
    QWsetBankDefaults(expected, 0);
    expected.bankTitle.set("Biology");
    std::vector<uint8_t> want(kBankHeaderSize);
    QWencodeBankHeader(expected, want.data());
    for (size_t i = 0; i < want.size(); ++i) {
        if (i >= 2 && i < 6) continue;  // creation time
        ASSERT_EQ(static_cast<uint8_t>(data[i]), want[i]) << "byte " << i;
    }
    EXPECT_EQ(data.substr(870), std::string(26, '\0'));

    std::string index = qwtest::readFile(dir.file("course.i"));
    ASSERT_EQ(index.size(), 11264u);
    // Pairs of a key number and the type byte expected for it at 192 + key in the index: key 7,
    // for instance, has 9 at byte 199.
    const int types[][2] = {{1, 0}, {2, 5}, {3, 5}, {4, 5}, {5, 4}, {6, 4}, {7, 9}, {8, 5}, {9, 5}, {10, 5}, {20, 2}};
    for (auto [k, t] : types) EXPECT_EQ(index[192 + k], t) << "key " << k;
    EXPECT_TRUE(QWverifyBank(p).empty());
}

TEST_F(BankLifecycle, CreateAsksBeforeReplacingAndKeepsBothFilesWhenDeclined) {
    createBank();
    std::string data = qwtest::readFile(path);
    std::string index = qwtest::readFile(dir.file("bank.i"));
    messages.clear();
    // The answer is laid down before the call, because create asks while it runs.
    messages.answer(kAnswerCancel);
    QWqBank bank(&host);
    bank.setDefaults();
    QWeditHeader(bank, [&](QWbankHeader& h) { h.bankTitle.set("Other"); });
    // Without an extension the name still becomes bank.1, the file that exists already, so the
    // question comes up and names the full path.
    std::string p = dir.file("bank");
    EXPECT_FALSE(bank.create(p));
    ASSERT_EQ(messages.ids(), std::vector<int>{kMsgReplaceFile});
    EXPECT_EQ(messages.messages()[0].params[0], dir.file("bank.1"));
    EXPECT_EQ(qwtest::readFile(path), data);
    EXPECT_EQ(qwtest::readFile(dir.file("bank.i")), index);

    // The same bank object is used again, so a declined create must leave it able to create later,
    // with the title typed into its header intact.
    messages.answer(kAnswerOk);
    EXPECT_TRUE(bank.create(p));
    EXPECT_EQ(QWdecodeBankHeader(reinterpret_cast<const uint8_t*>(qwtest::readFile(path).data())).bankTitle.str(),
              "Other");
}

TEST_F(BankLifecycle, CreateReplacesAStaleIndexWithoutAsking) {
    // Only an existing data file is worth a question. An index with no data file beside it is
    // replaced silently, and the size shows that nothing of the old five bytes is left.
    qwtest::writeFile(dir.file("bank.i"), "stale");
    createBank();
    EXPECT_TRUE(messages.ids().empty());
    EXPECT_EQ(qwtest::readFile(dir.file("bank.i")).size(), 11264u);
}

TEST_F(BankLifecycle, FailedCreateShowsTheErrorAndLeavesNoFiles) {
    using qwsys::fileFaults::Op;
    // Count the writes and flushes of a create, then fail each in turn.
    auto attempt = [&](Op op, int n) {
        qwsys::fileFaults::reset();
        // With n at 0 nothing fails, which is how the calls of a sound create are counted first.
        if (n > 0) qwsys::fileFaults::failNth(op, n);
        messages.clear();
        QWqBank bank(&host);
        bank.setDefaults();
        std::string p = dir.file("made");
        bool ok = bank.create(p);
        // create shows no error itself, so the report is asked for each time; after a successful
        // create it must show nothing, which the loop checks too.
        QWreportCreateFailure(bank);
        return ok;
    };
    ASSERT_TRUE(attempt(Op::Write, 0));
    // Both counts must be read before the next attempt, which resets them. They are the upper ends
    // of the loop, so each write and each flush of a create fails once.
    const int writes = qwsys::fileFaults::callCount(Op::Write);
    const int flushes = qwsys::fileFaults::callCount(Op::Flush);
    ASSERT_GT(writes, 2);
    ASSERT_GT(flushes, 0);
    // The files of the counting run have to go, or the next create would ask before replacing
    // them.
    std::remove(dir.file("made.1").c_str());
    std::remove(dir.file("made.i").c_str());
    for (Op op : {Op::Write, Op::Flush}) {
        for (int n = 1; n <= (op == Op::Write ? writes : flushes); ++n) {
            bool ok = attempt(op, n);
            // Faults are switched off before the checks, so that a failure still waiting cannot
            // hit the verification instead of the create.
            qwsys::fileFaults::reset();
            if (ok) {
                // A failure the engine may ignore: the bank must then be sound.
                EXPECT_TRUE(QWverifyBank(dir.file("made.1")).empty()) << n;
                EXPECT_TRUE(messages.ids().empty()) << n;
            } else {
                // A failed create must say so exactly once and take back both files, whichever of
                // the two the failure was in.
                EXPECT_EQ(messages.ids(), std::vector<int>{kMsgFileCreateFailed}) << n;
                EXPECT_FALSE(qwsys::fileExists(dir.file("made.1"))) << n;
                EXPECT_FALSE(qwsys::fileExists(dir.file("made.i"))) << n;
            }
            std::remove(dir.file("made.1").c_str());
            std::remove(dir.file("made.i").c_str());
        }
    }
    // Every write of the data file's header and padding is checked.
    EXPECT_FALSE(attempt(Op::Write, writes));
    qwsys::fileFaults::reset();
}

// A name with a slash names a folder that does not exist: the message names
// the file and the system's reason, and what was typed stays in the header.
TEST_F(BankLifecycle, CreateInAMissingFolderNamesThePathAndTheReason) {
    QWqBank bank(&host);
    bank.setDefaults();
    QWeditHeader(bank, [&](QWbankHeader& h) { h.bankTitle.set("Cells"); });
    // The slash makes "Bio 9" a folder and "10" the file name, so the path in the message ends in
    // "Bio 9/10.1".
    std::string p = dir.file("Bio 9/10");
    EXPECT_FALSE(bank.create(p));
    QWreportCreateFailure(bank);
    ASSERT_EQ(messages.ids(), std::vector<int>{kMsgFileCreateFailed});
    const std::string shown = messages.messages()[0].text;
    EXPECT_NE(shown.find(dir.file("Bio 9/10.1")), std::string::npos) << shown;
    EXPECT_NE(shown.find("cannot find the path"), std::string::npos) << shown;
    EXPECT_EQ(bank.header().bankTitle.view(), "Cells");
}

TEST_F(BankLifecycle, OpenReadsTheHeaderAndNames) {
    createBank("Physics");
    {
        // The inner block ends this bank before the second open, which needs the files to be free
        // again.
        auto bank = openBank(path);
        ixFile& ix = bank->indexFile();
        const char* words[] = {"energy", "force"};
        for (int16_t k = 1; k <= 2; ++k) {
            // ixNewRecordNumber leaves the number it picked in ix.recordNumber, and ixAdd takes it
            // from there, so it has to run before each add.
            ASSERT_EQ(ixNewRecordNumber(&ix), kIxOk);
            ASSERT_EQ(ixAdd(&ix, kKeyKeyWord, &k, ix.recordNumber, words[k - 1], int32_t(strlen(words[k - 1]))), kIxOk);
        }
        // Added through the index engine, the name is stored at its full 60 characters. The cut to
        // 47 seen below is therefore made while reading.
        std::string longName(60, 'd');
        int16_t k = 1;
        ASSERT_EQ(ixNewRecordNumber(&ix), kIxOk);
        ASSERT_EQ(ixAdd(&ix, kKeyDifficulty, &k, ix.recordNumber, longName.data(), 60), kIxOk);
    }
    auto bank = openBank(path);
    EXPECT_EQ(bank->header().bankTitle.str(), "Physics");
    EXPECT_EQ(bank->keyWords(), (std::vector<std::string>{"energy", "force"}));
    ASSERT_EQ(bank->difficultyNames().size(), 1u);
    EXPECT_EQ(bank->difficultyNames()[0], std::string(47, 'd'));
    EXPECT_EQ(bank->chapterCount(), 0);
    // With no chapters there is no current one either, which the position shows as -1.
    EXPECT_EQ(bank->currentChapterPosition(), -1);
    bank->close();
    EXPECT_FALSE(bank->isOpen());
    // Closing drops the name lists but keeps the header, so the title can still be read from a
    // closed bank.
    EXPECT_TRUE(bank->keyWords().empty());
    EXPECT_EQ(bank->header().bankTitle.str(), "Physics");
}

TEST_F(BankLifecycle, OpenRefusesWhatItCannotProcess) {
    struct Case {
        const char* what;
        std::string data;
        int32_t status;
        std::vector<int> messages;
    };
    createBank();
    std::string good = qwtest::readFile(path);
    // The version is the first two bytes of the file, high byte first.
    auto withVersion = [&](int v) {
        std::string s = good;
        s[0] = static_cast<char>(v >> 8);
        s[1] = static_cast<char>(v);
        return s;
    };
    std::string many = good;
    many[10] = 0;
    // The chapter count is in bytes 10 and 11, high byte first; 251 is one more than a bank may
    // have.
    many[11] = static_cast<char>(251);
    // For another version the status is the version number itself. An empty file has no version to
    // read and is no bank at all, while one that has its version but less than the 870 header
    // bytes counts as a damaged bank. Only version 13 asks anything, and the answer No ends that
    // open.
    const Case cases[] = {
        {"version 16", withVersion(16), 16, {}},
        {"version 13, conversion declined", withVersion(13), 13, {193}},
        {"empty file", "", kBankNotABank, {}},
        {"version only", good.substr(0, 2), kBankDamaged, {}},
        {"header cut short", good.substr(0, 869), kBankDamaged, {}},
        {"251 chapters", many, kBankTooManyChapters, {}},
    };
    for (const Case& c : cases) {
        qwtest::writeFile(path, c.data);
        messages.clear();
        messages.answer(kAnswerNo);
        QWqBank bank(&host);
        EXPECT_FALSE(bank.open(path, QWbankOpen::ApplyBarSettings)) << c.what;
        EXPECT_EQ(bank.status(), c.status) << c.what;
        EXPECT_EQ(messages.ids(), c.messages) << c.what;
        EXPECT_TRUE(host.barCalls.empty()) << c.what;
        // The file is not locked afterwards.
        qwtest::writeFile(path, good);
        // The same object must open the sound file straight afterwards, so a refusal may leave
        // neither a lock on the file nor a state that blocks the next open.
        EXPECT_TRUE(bank.open(path, QWbankOpen::Quiet)) << c.what;
    }
}

TEST_F(BankLifecycle, ExactlyTwoHundredFiftyChaptersOpen) {
    createBank();
    // Only the count in the header is raised, with no chapters behind it: open checks the limit
    // here and does not compare the count with the index.
    patchHeader(10, {0, 250});
    QWqBank bank(&host);
    EXPECT_TRUE(bank.open(path, QWbankOpen::Quiet));
}

TEST_F(BankLifecycle, MissingOrLockedFilesReportTheirStatus) {
    createBank();
    QWqBank bank(&host);
    EXPECT_FALSE(bank.open(dir.file("none.1"), QWbankOpen::Quiet));
    // Failures of the data file come through as the system's error codes: 2 for a file that is not
    // found and, below, 32 for one that another bank holds open.
    EXPECT_EQ(bank.status(), 2);
    {
        // The holder lives in a block of its own so that it has let go of the files before the
        // index is removed.
        QWqBank holder(&host);
        ASSERT_TRUE(holder.open(path, QWbankOpen::Quiet));
        EXPECT_FALSE(bank.open(path, QWbankOpen::Quiet));
        EXPECT_EQ(bank.status(), 32);
    }
    std::remove(dir.file("bank.i").c_str());
    EXPECT_FALSE(bank.open(path, QWbankOpen::Quiet));
    // A missing index has a status of its own, different from the 2 of a missing data file.
    EXPECT_EQ(bank.status(), -43);
    // The data file was let go again.
    QWblockFile f;
    EXPECT_EQ(f.open(path), kBlockOk);
}

TEST_F(BankLifecycle, DisplayOptionsFollowTheToolBarFlag) {
    // The bars are applied when either bar is shown or when the colour is 0. A colour of 0 brings
    // back the default colour and the status bar; a shown tool bar brings back the status bar but
    // keeps a colour that is not 0. Only with both bars hidden and a colour set does everything
    // stay as stored.
    struct Case {
        const char* what;
        uint8_t toolBar, statusBar;
        int32_t colour;
        uint8_t wantStatusBar;
        int32_t wantColour;
        bool barsApplied;
    } cases[] = {
        {"tool bar shown: status bar returns", 1, 0, 0x123456, 1, 0x123456, true},
        {"tool bar shown, colour 0", 1, 1, 0, 1, 0xC0FFFF, true},
        {"both hidden: kept", 0, 0, 0x123456, 0, 0x123456, false},
        {"hidden, colour 0: defaults", 0, 0, 0, 1, 0xC0FFFF, true},
        {"status bar only", 0, 1, 0x10, 1, 0x10, true},
    };
    createBank();
    std::string good = qwtest::readFile(path);
    for (const Case& c : cases) {
        std::string s = good;
        s[778] = static_cast<char>(c.toolBar);
        s[779] = static_cast<char>(c.statusBar);
        // The colour fills bytes 774 to 777, high byte first, directly before the two bar flags at
        // 778 and 779.
        qwbe::put32(reinterpret_cast<uint8_t*>(s.data()) + 774, c.colour);
        s[780] = 9;  // a changed first slot
        qwtest::writeFile(path, s);
        host.barCalls.clear();
        QWqBank bank(&host);
        ASSERT_TRUE(bank.open(path, QWbankOpen::ApplyBarSettings)) << c.what;
        EXPECT_EQ(bank.header().showStatusBar, c.wantStatusBar) << c.what;
        EXPECT_EQ(bank.header().highlightColor, c.wantColour) << c.what;
        // The 9 put into the first slot tells whether the default buttons were set: it turns back
        // into 1 with the tool bar shown or the colour 0, and stays 9 in the other cases, "status
        // bar only" included.
        EXPECT_EQ(bank.header().toolBar[0].button, c.toolBar || c.colour == 0 ? 1 : 9) << c.what;
        EXPECT_EQ(host.barCalls, c.barsApplied ? std::vector<int>{1} : std::vector<int>{}) << c.what;
        bank.close();
        // The corrected values live in memory only. Comparing after close covers both steps, so
        // merely looking at a bank does not change its file.
        EXPECT_EQ(qwtest::readFile(path), s) << c.what << ": the header is not written at open";
    }
}

TEST_F(BankLifecycle, BarsAreLeftAloneWhenQuietOrInTheAssistant) {
    createBank();
    QWqBank bank(&host);
    ASSERT_TRUE(bank.open(path, QWbankOpen::Quiet));
    bank.close();
    // Now the caller does ask for the bar settings, and the host's quick start state alone must
    // hold them back.
    host.quickStart = true;
    ASSERT_TRUE(bank.open(path, QWbankOpen::ApplyBarSettings));
    EXPECT_TRUE(host.barCalls.empty());
}

TEST_F(BankLifecycle, QuickTimeCountIsMachineOrderAndWarnedOnlyAfterASuccessfulOpen) {
    createBank();
    // This count is stored low byte first, unlike the version and the chapter count. Read the
    // other way round, these bytes would give 50331648 instead of 3.
    patchHeader(862, {3, 0, 0, 0});
    QWqBank bank(&host);
    ASSERT_TRUE(bank.open(path, QWbankOpen::Quiet));
    EXPECT_EQ(bank.header().quickTimeCount, 3);
    EXPECT_TRUE(messages.ids().empty()) << "the store shows nothing itself";
    QWreportOpened(bank);
    ASSERT_EQ(messages.ids(), std::vector<int>{kMsgQuickTimeNotSupported});
    EXPECT_EQ(messages.messages()[0].params[0], "3");
    bank.close();

    messages.clear();
    // The data file still carries its count of 3, but without the index the open fails, and a
    // failed open must leave no notes for a later report.
    std::remove(dir.file("bank.i").c_str());
    EXPECT_FALSE(bank.open(path, QWbankOpen::Quiet));
    EXPECT_TRUE(bank.openNotes().empty());
    QWreportOpenFailure(bank);
    ASSERT_EQ(messages.ids().size(), 1u);
    EXPECT_NE(messages.ids()[0], kMsgQuickTimeNotSupported) << "only the refusal for a bank that did not open";
}

TEST_F(BankLifecycle, AnIndexLackingAKeyTypeGetsIt) {
    createBank();
    // An index made without key 10's type.
    std::remove(dir.file("bank.i").c_str());
    std::vector<ixKeyDesc> keys;
    // The descriptor ends with an entry whose key number is 0. The loop stops before that entry,
    // so the copy needs an end mark of its own, added below.
    for (const ixKeyDesc* d = QWqBank::buildKeyDescriptor(); d->keyNumber != 0; ++d)
        if (d->keyNumber != kKeyItemStats) keys.push_back(*d);
    keys.push_back({0, 0, nullptr});
    {
        ixFile ix;
        ASSERT_EQ(ixCreate(&ix, dir.file("bank.i"), 'E', kIxBigEndian, keys.data()), kIxOk);
        ASSERT_EQ(ixClose(&ix), kIxOk);
    }
    QWqBank bank(&host);
    ASSERT_TRUE(bank.open(path, QWbankOpen::Quiet)) << bank.status();
    bank.close();
    // Opening alone has added the type: the byte is 5, the same as in a newly created index.
    EXPECT_EQ(qwtest::readFile(dir.file("bank.i"))[192 + kKeyItemStats], 5);
}

TEST_F(BankLifecycle, HeaderWritesCarryTheCurrentChapterAndTheQuickTimeCount) {
    auto bank = newBank({{1, ""}, {2, ""}});
    bank->readChapter(1);
    // Changed in memory only. The header writes that follow for the count must carry it to the
    // disk, together with the current chapter.
    QWeditLayout(*bank, [&](QWlayoutRecord& l) { l.startAtLastQuestion = 1; });
    EXPECT_TRUE(bank->addQuickTimeCount(2));
    // The count stops at 0: 2 and then -5 gives 0, not -3.
    EXPECT_TRUE(bank->addQuickTimeCount(-5));
    // A header the disk does not take is said, the count kept in memory.
    qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Write, 1);
    EXPECT_FALSE(bank->addQuickTimeCount(1));
    // Ends the fault before the next call, which must be able to write the header again.
    qwsys::fileFaults::reset();
    EXPECT_TRUE(bank->statusWord().failed());
    EXPECT_TRUE(bank->addQuickTimeCount(-1));
    bank->close();
    std::string s = qwtest::readFile(path);
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    // Bytes 6 and 7 hold the position of the chapter read last, which is 1 for the second chapter.
    EXPECT_EQ(qwbe::get16(p + 6), 1);
    EXPECT_EQ(p[451], 1);
    EXPECT_EQ(qwbe::getLE32(p + 862), 0);
    EXPECT_EQ(qwbe::get16(p + 10), 2);
}

TEST_F(BankLifecycle, TheApplicationsOpenShowsWhyItRefuses) {
    auto bank = newBank({{1, ""}, {2, "b"}});
    // Taken while the bank is still open, to serve as the pattern for the records with false
    // counts below.
    QWchapterRecord r = chapterRecord(*bank, 2, "b");
    bank->close();
    std::string good = qwtest::readFile(path);
    std::string goodIndex = qwtest::readFile(dir.file("bank.i"));
    struct Case {
        const char* what;
        int questions, figures;
        std::string data;
        int message;
        std::array<std::string, 3> params;
    };
    std::string many = good;
    // Byte 10 is the high byte of the chapter count, so 1 there adds 256 to the 2 chapters: the
    // message must say 258.
    many[10] = 1;  // 256 + 2 chapters
    const Case cases[] = {
        {"sound", 0, 0, good, 0, {}},
        {"short header", 0, 0, good.substr(0, 800), 171, {path, "", ""}},
        {"too many chapters", 0, 0, many, 182, {"258", "250", ""}},
        {"401 questions", 401, 0, good, 183, {"401", "400", "2.b"}},
        {"53 figures", 0, 53, good, 184, {"53", "52", "2.b"}},
    };
    for (const Case& c : cases) {
        // Each round starts from both sound files, since the round before left its own counts in
        // the index.
        qwtest::writeFile(path, good);
        qwtest::writeFile(dir.file("bank.i"), goodIndex);
        {
            QWqBank b(&host);
            ASSERT_TRUE(b.open(path, QWbankOpen::Quiet));
            ASSERT_TRUE(b.loadChapterList());
            QWchapterRecord x = r;
            // Only the count in the chapter's record is raised; no 401 questions are made. The
            // limit is therefore checked against the record, and the message names the chapter as
            // "2.b".
            x.questionCount = static_cast<int16_t>(c.questions);
            x.figureCount = static_cast<uint8_t>(c.figures);
            putChapterRecord(b, 2, "b", x);
        }
        // Written last, because the bank had to be opened to change the record, and a short header
        // or 258 chapters would have kept it from opening.
        qwtest::writeFile(path, c.data);
        messages.clear();
        QWqBank b(&host);
        EXPECT_EQ(openAndReport(b, path), c.message == 0) << c.what;
        EXPECT_EQ(b.isOpen(), c.message == 0) << c.what;
        if (c.message == 0) {
            EXPECT_TRUE(messages.ids().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(messages.ids(), std::vector<int>{c.message}) << c.what;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(messages.messages()[0].params[i], c.params[i]) << c.what;
    }
}

// Each reason a file cannot be opened as a bank has its own message, and
// the message names the file.
TEST_F(BankLifecycle, ARefusedOpenNamesTheFileAndItsCause) {
    createBank();
    const std::string good = qwtest::readFile(path), goodIndex = qwtest::readFile(dir.file("bank.i"));
    std::string version16 = good;
    // The version sits in bytes 0 and 1, high byte first, so changing the low byte is enough.
    version16[1] = 16;
    std::string noise(3000, '\0');
    // A fixed start value gives the same noise on each run, so a failure can be repeated. Setting
    // the first byte to 0xA7 makes the version at least 42752, far from that of any bank in these
    // tests.
    uint32_t x = 12345;
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    noise[0] = static_cast<char>(0xA7);
    // The length 16 is given because the text contains zero bytes, at which a plain string would
    // end. The result is 56 bytes, shorter than a header, yet it must be called no bank rather
    // than a damaged one, because its first two bytes are no bank's version.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(40, '\0');
    struct Case {
        const char* what;
        std::string data;
        int message;
        std::string shown;  // in the message's text
        bool damageIndex = false;
        bool failRead = false;
    };
    const Case cases[] = {
        {"random bytes", noise, kMsgNotABank, "\"" + path + "\" is not a Question Bank."},
        {"an empty file", "", kMsgNotABank, "\"" + path + "\" is not a Question Bank."},
        {"a picture", png, kMsgNotABank, "\"" + path + "\" is not a Question Bank."},
        {"a header cut short", good.substr(0, 500), kMsgBankFileDamaged,
         "The Question Bank file \"" + path + "\" is damaged."},
        {"a damaged index", good, kMsgBankFileDamaged,
         "The Question Bank file \"" + dir.file("bank.i") + "\" is damaged.", true},
        {"an unknown version", version16, kMsgBankOtherVersion,
         "cannot process this Question Bank.\n\"" + path + "\" is a Question Bank of version 16."},
        {"a file the disk cannot read", good, kMsgBankOpenFailed,
         path + "\nThe system cannot read from the specified device.", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qwtest::writeFile(path, c.data);
        qwtest::writeFile(dir.file("bank.i"), goodIndex);
        // Only the index is harmed, after both files were written afresh, so the message has to
        // name bank.i and not the data file the user picked.
        if (c.damageIndex) patchByte(dir.file("bank.i"), 220 + kKeyQuestion - 1, 5);  // a tree that does not exist
        messages.clear();
        QWqBank b(&host);
        if (c.failRead) {
            // Restricts the fault to the data file, so the first read counted is one of bank.1. A
            // read the system refuses says nothing about the contents, hence the system's reason
            // and not "damaged".
            qwsys::fileFaults::onlyFile("bank.1");
            qwsys::fileFaults::failNth(qwsys::fileFaults::Op::Read, 1, qwsys::kErrReadFault);
        }
        EXPECT_FALSE(openAndReport(b, path));
        qwsys::fileFaults::reset();
        EXPECT_FALSE(b.isOpen());
        ASSERT_EQ(messages.ids(), std::vector<int>{c.message});
        EXPECT_NE(messages.messages()[0].text.find(c.shown), std::string::npos) << messages.messages()[0].text;
        // The text that can be asked for without showing a message must match the message word for
        // word.
        EXPECT_EQ(QWopenFailureText(b), messages.messages()[0].text);
    }
}

// A path that names no file is not a bank that cannot be processed.
TEST_F(BankLifecycle, AMissingBankIsReportedAsNotFound) {
    const std::string missing = dir.file("nowhere.1");
    QWqBank b(&host);
    EXPECT_FALSE(openAndReport(b, missing));
    // The status keeps the system's code 2, from which the last line of the message comes.
    EXPECT_EQ(b.status(), 2);
    ASSERT_EQ(messages.ids(), std::vector<int>{kMsgBankOpenFailed});
    EXPECT_EQ(messages.messages()[0].text,
              "Could not open Question Bank:\n " + missing + "\nThe system cannot find the file specified.");
}

TEST_F(BankLifecycle, AnOlderBankIsConvertedWhenTheUserAgrees) {
    createBank("Converted");
    std::string converted = qwtest::readFile(path);
    std::string old = converted;
    old[1] = 13;
    qwtest::writeFile(dir.file("old.1"), old);
    // The converter below captures nothing, and a static variable can be named without a capture;
    // this one hands it the path.
    static std::string target;
    target = path;
    QWqBank::ConvertProc converter = QWqBank::convertProc;
    // Converts nothing itself: it points the path at a finished bank and returns true, and open
    // must then go on with the changed path.
    QWqBank::convertProc = [](QWqBank&, std::string& p, std::vector<QWbankMessage>&) {
        p = target;
        return true;
    };
    messages.answer(kAnswerYes);
    QWqBank bank(&host);
    EXPECT_TRUE(bank.open(dir.file("old.1"), QWbankOpen::Quiet));
    EXPECT_EQ(bank.dataPath(), path);
    EXPECT_EQ(messages.ids(), std::vector<int>{kMsgConvertOldBank});
    // convertProc is shared by all banks, so the real one has to be put back for the tests that
    // run afterwards.
    QWqBank::convertProc = converter;
}

TEST_F(BankLifecycle, AReadOnlyOpenSharesTheFilesWithReadersAndKeepsWritersOut) {
    auto made = newBank();
    ASSERT_TRUE(storeQuestion(*made, 1, kTypeEssay, "one"));
    // The bank must be closed first, since one opened for writing keeps even readers out.
    made->close();

    auto first = openBank(path, QWbankOpen::ReadOnly);
    auto second = openBank(path, QWbankOpen::ReadOnly);
    ASSERT_TRUE(first->isOpen() && second->isOpen());
    EXPECT_TRUE(first->readOnly());
    EXPECT_EQ(first->dataFile().access(), QWblockFile::Access::ReadShared);
    EXPECT_EQ(questionText(*second, 1), "one");

    // A writer is kept out while they read; the sharing violation tells why.
    QWqBank writer(&host);
    EXPECT_FALSE(writer.open(path, QWbankOpen::Quiet));
    EXPECT_EQ(writer.status(), static_cast<int32_t>(qwsys::kErrSharingViolation));
    first->close();
    second->close();
    // The same writer gets in once both readers are gone, so the refused attempt left nothing
    // behind.
    EXPECT_TRUE(writer.open(path, QWbankOpen::Quiet)) << writer.status();
    EXPECT_FALSE(writer.readOnly());
    EXPECT_EQ(writer.dataFile().access(), QWblockFile::Access::ReadWrite);
}

TEST_F(BankLifecycle, AReadOnlyOpenReportsUnreadableItemsKeepsThemAndWritesNothing) {
    struct Case {
        const char* what;
        bool badRecord;  // else a damaged element table
    } cases[] = {
        {"an extent outside the file", true},
        {"a damaged element table", false},
    };
    for (const Case& c : cases) {
        auto bank = newBank();
        ASSERT_TRUE(storeQuestion(*bank, 1, kTypeEssay, "one"));
        ASSERT_TRUE(storeQuestion(*bank, 2, kTypeEssay, "two"));
        // Asked for while the record is still sound; the byte to damage is found from it after the
        // bank is closed.
        const int32_t at = bank->questionOffset(2);
        if (c.badRecord) {
            QWquestionIndex r = questionRecord(*bank, 2);
            // A new bank with two short questions ends long before block 5000, so the extent lies
            // wholly outside the file.
            r.firstBlock = 5000;
            putQuestionRecord(*bank, 2, r);
        }
        bank->close();
        if (!c.badRecord) patchByte(path, at + 7, 0x55);  // the table's chapter id
        // Both files are copied after the damage, so the comparison below shows what the read-only
        // open did and nothing else.
        const std::string data = qwtest::readFile(path);
        const std::string index = qwtest::readFile(dir.file("bank.i"));

        bank = openBank(path, QWbankOpen::ReadOnly);
        messages.clear();
        host.deletions.clear();
        QWelementTable table;
        int32_t offset = 0;
        // The call succeeds, and the offset of -1 is the only sign in its results that no stored
        // body was found.
        ASSERT_TRUE(bank->readQuestionTable(2, table, offset)) << c.what;
        EXPECT_EQ(offset, -1) << c.what;
        // Message 190 would say it is deleted: it is listed instead.
        EXPECT_TRUE(messages.ids().empty()) << c.what;
        const int chapterId = bank->currentChapterId();
        // Exactly one entry is expected, for question 2 of the current chapter, whether its record
        // or its table is at fault.
        EXPECT_EQ(bank->unreadableItems(), (std::vector<QWqBank::UnreadableItem>{{12, chapterId, 2}})) << c.what;
        EXPECT_TRUE(host.deletions.empty()) << c.what;
        EXPECT_EQ(questionText(*bank, 1), "one") << c.what;
        bank->close();
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files when they
        // differ.
        EXPECT_TRUE(qwtest::readFile(path) == data) << c.what;
        EXPECT_TRUE(qwtest::readFile(dir.file("bank.i")) == index) << c.what;
        bank = openBank(path, QWbankOpen::ReadOnly);
        // No buffer is passed, as only the presence of the record matters here.
        const ixStatus found = bank->findRecord(kKeyQuestion, bank->chapters()[0].record.chapterId, 2, nullptr, 0);
        EXPECT_TRUE(ixFound(found)) << c.what << ": the record stays";
        bank->close();
    }
}

TEST_F(BankLifecycle, TheCheckReportsAWindowRecordLargerThanAnyScreen) {
    createBank();
    {
        QWqBank bank(&host);
        ASSERT_TRUE(bank.open(path, QWbankOpen::Quiet));
        QWeditHeader(bank, [&](QWbankHeader& h) { h.windows[0] = QWwindowRecord{0, 0, 32767, 32767, 1, 0}; });
        // One side is exactly the largest allowed and the position is negative. Neither may be
        // reported, so the list below names window record 0 alone and the limit itself counts as
        // allowed.
        QWeditHeader(bank, [&](QWbankHeader& h) { h.windows[1] = QWwindowRecord{-20, 10, 600, kLargestWindowSide, 1, 0}; });
        ASSERT_TRUE(bank.writeHeader());
        bank.close();
    }
    // The check reads the files from the disk, so it runs after the header is written and the bank
    // closed.
    EXPECT_EQ(QWverifyBank(path), std::vector<std::string>{"window record 0 is 32767 x 32767, larger than any screen"});
}
