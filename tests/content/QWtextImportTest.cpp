// Tagged text import in-process: the words of tag lines, choice lines and
// line-break joining as tables; then the importer with hosts of its own (a
// failing read, the progress window and its Stop button, the calls the
// views get) and the duplicate-number dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bank/QWbankImage.h"
#include "bank/QWqBank.h"
#include "content/QWimportBody.h"
#include "content/QWtagLine.h"
#include "content/QWtaggedKinds.h"
#include "content/QWtextImporter.h"
#include "content/dupQnumOptionsDlg.h"
#include "dialogs/QWprogressWindow.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWstringIds.h"
#include "tests/app/QWappTestSupport.h"
#include "tests/content/QWcontentFixture.h"

namespace {

// --- Words -------------------------------------------------------------------------------

TEST(TagWords, KeywordsAreSelectedByTheirFirstLetters) {
    // A word selects a keyword when it begins it, in either case; a longer word such as ANSWERS or
    // another spelling such as EXPLANATION selects none. Where several keywords begin with the
    // word, the table settles it: S gives SUFFIX, though SCRAMBLE, STOP and SYMBOLSIZE begin with
    // S too. A keyword added to the table can therefore change what a short word means.
    const QWtagKeywords keywords;
    ASSERT_EQ(keywords.entries().size(), 27u);
    const std::pair<const char*, const char*> cases[] = {
        {"C", "CHAPTER"},  {"q", "QUESTION"},    {"K", "KEYWORD"},  {"D", "DIFFICULTY"}, {"a", "ANSWER"},
        {"U", "USELINEBREAKS"}, {"Sc", "SCRAMBLE"}, {"S", "SUFFIX"}, {"E", "EXPLAINATION"}, {"F", "FF"},
        {"FI", "FI"},      {"ES", "ES"},        {"SA", "SA"},       {"FB", "FB"},         {"I", "ID"},
        {"M", "MC"},       {"MA", "MA"},        {"MQ", "MQ"},       {"T", "TF"},          {"N", "NONE"},
        {"O", "OMIT"},     {"P", "PREFIX"},     {"R", "REMOVELINEBREAKS"}, {"ST", "STOP"}, {"SU", "SUFFIX"},
        {"SUB", "SUBSUPERSIZE"}, {"SY", "SYMBOLSIZE"}, {"AL", "ALL"},
    };
    for (const auto& [word, keyword] : cases) {
        const QWtagKeyword* k = keywords.select(word);
        ASSERT_NE(k, nullptr) << word;
        EXPECT_EQ(k->text, keyword) << word;
    }
    for (const char* word : {"EXPLANATION", "FFF", "12", "-", "Z", "ANSWERS"})
        EXPECT_EQ(keywords.select(word), nullptr) << word;
    EXPECT_TRUE(keywords.select("fb")->isKind());
    EXPECT_EQ(keywords.code("sc"), QWtagCode::Scramble);
}

// A number past the 16-bit range stops one step outside it, at 32768 or -32769, so 65537 cannot
// wrap round to 1 and pass as a good number. QWtagValue goes further: a single letter counts from
// 1 to 26, while negative numbers and other words give 0.
TEST(TagWords, NumbersSaturateAndLettersCount) {
    const struct {
        const char* word;
        std::optional<int32_t> number;
        int32_t value;
    } cases[] = {
        {"0", 0, 0},           {"12", 12, 12},         {"+7", 7, 7},       {"-5", -5, 0},
        {"32767", 32767, 32767}, {"32768", 32768, 32768}, {"65537", 32768, 32768}, {"-99999", -32769, 0},
        {"c", std::nullopt, 3}, {"Z", std::nullopt, 26}, {"[", std::nullopt, 0}, {"3x", std::nullopt, 0},
        {"\xE9", std::nullopt, 0}, {"", std::nullopt, 0}, {"-", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QWtagNumber(c.word), c.number) << c.word;
        EXPECT_EQ(QWtagValue(c.word), c.value) << c.word;
    }
}

TEST(TagWords, ATagLineIsReadWordByWordWithItsQuotes) {
    QWtagLine line;
    line.assign("MC  PREFIX \"a b\" S \xD2x\xD3  Q 3 P none");
    EXPECT_EQ(line.nextWord(), "MC");
    EXPECT_EQ(line.nextWord(), "PREFIX");
    std::string quoted;
    ASSERT_TRUE(line.takeQuoted(quoted));
    EXPECT_EQ(quoted, "a b");
    EXPECT_EQ(line.nextWord(), "S");
    ASSERT_TRUE(line.takeQuoted(quoted));
    EXPECT_EQ(quoted, "x");
    EXPECT_EQ(line.nextWord(), "Q");
    EXPECT_EQ(line.nextWord(), "3");
    EXPECT_EQ(line.nextWord(), "P");
    // P has no quoted text after it, so takeQuoted fails and must leave the word that follows for
    // nextWord. Once the line is used up, nextWord gives an empty word.
    EXPECT_FALSE(line.takeQuoted(quoted));
    EXPECT_EQ(line.nextWord(), "none");
    EXPECT_EQ(line.nextWord(), "");
    line.assign(std::string(300, 'x'));
    EXPECT_EQ(line.text().size(), QWtagLine::kMaxLength);
}

TEST(TaggedKinds, EveryWrittenTagReadsBackAsItsType) {
    for (int type = kTypeEssay; type <= kTypeMatchingQuestion; ++type) {
        const std::string_view tag = QWtagOfType(type);
        ASSERT_FALSE(tag.empty()) << type;
        // kTypeMatching is the one type that does not come back as itself: its tag reads as an
        // essay.
        EXPECT_EQ(QWtypeOfTag(tag), type == kTypeMatching ? kTypeEssay : type) << tag;
        // The keyword table selects the tag itself, not an older keyword.
        EXPECT_EQ(QWtagKeywords().select(tag)->text, tag);
    }
    EXPECT_EQ(QWtypeOfTag("MA"), kTypeMatchingQuestion);
    EXPECT_EQ(QWtypeOfTag("FI"), kTypeFillInBlank);
    EXPECT_EQ(QWtypeOfTag("XX"), -1);
}

// --- Bodies ------------------------------------------------------------------------------

TEST(ImportBody, ChoiceLines) {
    // A label is a letter or number, then a dot, colon or bracket, then a blank; text gets the
    // offset where the choice's words begin. The plain rules stop at label 15, so O is a choice
    // and P is not, while a highest label of 26 admits P and Z. A prefix and suffix take the place
    // of the punctuation, and the prefix must be the line's first character: a leading blank is
    // allowed before b) but not before (A).
    const QWchoiceRules plain;
    QWchoiceRules prefixed;
    prefixed.prefix = "(";
    prefixed.suffix = ")";
    QWchoiceRules matching;
    matching.highestLabel = 26;
    const struct {
        const char* line;
        const QWchoiceRules& rules;
        int label;
        size_t text;
    } cases[] = {
        {"A. x", plain, 1, 3},     {"  b) x", plain, 2, 5},   {"12:   x", plain, 12, 6}, {"O. x", plain, 15, 3},
        {"P. x", plain, 0, 0},     {"P. x", matching, 16, 3}, {"Z: x", matching, 26, 3}, {"16. x", plain, 0, 0},
        {"A.x", plain, 0, 0},      {"A.", plain, 0, 0},       {"A- x", plain, 0, 0},     {"0. x", plain, 0, 0},
        {"123. x", plain, 0, 0},   {"\xC9. x", plain, 0, 0},  {"(A) x", prefixed, 1, 4}, {" (A) x", prefixed, 0, 0},
        {"(A). x", prefixed, 0, 0}, {"A. ", plain, 1, 3},
    };
    for (const auto& c : cases) {
        size_t text = 0;
        EXPECT_EQ(QWchoiceLabel(c.line, c.rules, text), c.label) << c.line;
        if (c.label != 0) {
            EXPECT_EQ(text, c.text) << c.line;
        }
    }
}

// The first region is the stem and the rest are the choices. A region leaves out the choice's
// label and the line break just before the next label.
std::vector<std::string> pieces(const std::string& body, const QWchoiceRules& rules) {
    std::vector<std::string> out;
    for (const QWimportRegion& r : QWfindChoices(body, rules))
        out.push_back(body.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.length)));
    return out;
}

TEST(ImportBody, StemAndChoices) {
    QWchoiceRules mc;
    QWchoiceRules mq;
    mq.highestLabel = 26;
    mq.maxChoices = 52;
    mq.pairs = true;
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(pieces("Q\rA. a\rB. b", mc), (Pieces{"Q", "a", "b"}));
    EXPECT_EQ(pieces("A. first line\rB. b", mc), (Pieces{"A. first line\rB. b"})) << "the first line is no choice";
    EXPECT_EQ(pieces("Q\rA. old\rB. old\rA. a\rmore\r\rB. b", mc), (Pieces{"Q\rA. old\rB. old", "a\rmore\r", "b"}));
    EXPECT_EQ(pieces("Q\rB. b\rC. c", mc), (Pieces{"Q\rB. b\rC. c"})) << "no choice labelled A";
    // The list starts at the last line labelled A. With pairs both halves carry the same label, so
    // it starts at the first of the two A lines and gives l, r, l2, r2; without pairs the first A
    // line falls back into the stem. A repeated B is a choice of its own in both cases.
    EXPECT_EQ(pieces("Q\rA. l\rA. r\rB. l2\rB. r2", mq), (Pieces{"Q", "l", "r", "l2", "r2"}));
    EXPECT_EQ(pieces("Q\rA. l\rA. r\rB. l2\rB. r2", mc), (Pieces{"Q\rA. l", "r", "l2", "r2"}));
    EXPECT_EQ(pieces("Q\rA. x\r", mc), (Pieces{"Q", "x\r"}));
    // Sixteen choice lines: the last continues the fifteenth choice.
    std::string body = "Q";
    for (char c = 'A'; c <= 'O'; ++c) body += std::string("\r") + c + ". " + c;
    body += "\rA. again";
    EXPECT_EQ(pieces(body, mc).size(), 2u) << "the last A starts the choices";
    // Number labels work as letters do: 1 opens the list as A does. The stem and fifteen choices
    // make sixteen pieces, and the second line labelled 15 becomes part of the last one.
    body = "Q";
    for (int i = 1; i <= 15; ++i) body += "\r" + std::to_string(i) + ". " + std::to_string(i);
    body += "\r15. more";
    const Pieces fifteen = pieces(body, mc);
    ASSERT_EQ(fifteen.size(), 16u);
    EXPECT_EQ(fifteen.back(), "15\r15. more");
    // Only the last 54 lines are looked at.
    body = "Q\rA. far";
    // With 54 lines after it the A line is the 55th from the end and is not seen, so the body
    // stays one piece. With 53 after it, as below, it is the 54th and opens a choice.
    for (int i = 0; i < kChoiceLinesExamined; ++i) body += "\rtext";
    EXPECT_EQ(pieces(body, mc).size(), 1u);
    body = "Q\rA. near";
    for (int i = 0; i < kChoiceLinesExamined - 1; ++i) body += "\rtext";
    EXPECT_EQ(pieces(body, mc).size(), 2u);
}

TEST(ImportBody, LineBreaksJoin) {
    // A break becomes one blank, or vanishes together with a hyphen before it. It stays before an
    // empty or indented line and at either end of the text. In the case with a hyphen alone on its
    // line, the first break becomes a blank, then the hyphen and its break go, which leaves "a b".
    const std::pair<const char*, const char*> cases[] = {
        {"one\rtwo", "one two"},
        {"one   \rtwo", "one two"},
        {"hyph-\renated", "hyphenated"},
        {"hyph-  \renated", "hyphenated"},
        {"para\r\rnext", "para\r\rnext"},
        {"line\r  indented", "line\r  indented"},
        {"a\rb\rc", "a b c"},
        {"\rstart", "\rstart"},
        {"end\r", "end\r"},
        {"a\r \rb", "a\r b"},
        {"a\r-\rb", "a b"},
        {"no breaks", "no breaks"},
    };
    for (const auto& [in, out] : cases) {
        std::string text = in;
        QWjoinLineBreaks(text);
        EXPECT_EQ(text, out) << in;
    }
}

// --- The importer --------------------------------------------------------------------------

// A host with no windows: it records what the views are told.
class RecordingHost : public QWtextImportHost {
public:
    explicit RecordingHost(QWqBank& bank) : bank_(bank) {}
    QWqBank& bank() override { return bank_; }
    void goToChapter(int position, QWchapterRefresh refresh) override {
        // Indexed by the value of QWchapterRefresh, so the names have to stand in the order of
        // that enum, and a value past the fifth would read outside the array.
        static constexpr const char* kViews[] = {"question editor", "grid", "figure editor", "all views", "grid only"};
        calls.push_back("goToChapter " + std::to_string(position) + " " + kViews[static_cast<int>(refresh)]);
        bank_.readChapter(position);
    }
    void chapterAdded() override { calls.push_back("chapterAdded"); }
    void nameListsGrew(bool keyWords, bool difficulties) override {
        calls.push_back("nameListsGrew " + std::to_string(keyWords) + " " + std::to_string(difficulties));
    }
    void importEnded() override { calls.push_back("importEnded"); }
    std::unique_ptr<QWbankProgress> openProgress(std::string_view title, const char* button) override {
        calls.push_back("progress " + std::string(title) + " " + button);
        // Without a window the import runs on with no Stop button; useWindow hands the call to the
        // base host, which opens the real one.
        return useWindow ? QWtextImportHost::openProgress(title, button) : nullptr;
    }
    bool askDuplicate(const QWduplicateQuestion& q, QWduplicateAnswer& a) override {
        calls.push_back("duplicate " + std::to_string(q.number));
        return QWtextImportHost::askDuplicate(q, a);
    }
    void questionStored(const QWimportedQuestion& q) override {
        calls.push_back("stored " + q.chapter + " " + std::to_string(q.number));
        if (onStored) onStored(q);
    }

    std::vector<std::string> calls;
    bool useWindow = false;
    std::function<void(const QWimportedQuestion&)> onStored;

private:
    QWqBank& bank_;
};

// Block reads fail as a script says: each entry the count of bytes the
// read of that call gives (-1 a whole block).
class FailingReads : public QWtextImporter {
public:
    FailingReads(QWtextImportHost& host, std::vector<int> script) : QWtextImporter(host), script_(std::move(script)) {}

protected:
    bool readBlock(int64_t offset, uint8_t* buffer, uint32_t size, uint32_t& got) override {
        // The true read comes first and is then cut down, its tail zeroed so that the bytes held
        // back cannot be used. The result stays that of the true read, so the failure shows as
        // fewer bytes than the block held. Past the end of the script reads go through whole, and
        // a repeated read counts as a call of its own.
        const bool ok = QWtextImporter::readBlock(offset, buffer, size, got);
        if (call_ < script_.size() && script_[call_] >= 0) {
            got = std::min<uint32_t>(got, static_cast<uint32_t>(script_[call_]));
            std::memset(buffer + got, 0, size - got);
        }
        ++call_;
        return ok;
    }

private:
    std::vector<int> script_;
    size_t call_ = 0;
};

class TextImporterTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        newBank();
        file = dir.file("import.txt");
    }
    QWimportOutcome import(const std::string& text, RecordingHost& host) {
        qwtest::writeFile(file, text);
        QWtextImporter importer(host);
        return importer.run(file);
    }
    void freshBank() {
        if (bank) bank->close();
        // The new bank takes the same path, so the old bank's file and its companion are removed
        // first, once the bank that held them is closed.
        std::filesystem::remove(path);
        std::filesystem::remove(QWbankFilePath(path, "i"));
        newBank();
    }
    void expectSound() {
        // The check goes by path, so the tests close the bank before they call this. front is
        // evaluated only when the expectation fails, and then the list has an entry.
        const std::vector<std::string> problems = QWverifyBank(path);
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
    // A file of n essays of about 600 bytes each (more than a block).
    static std::string essays(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "\\ES\r\n" + std::string(600, 'e') + "\r\n";
        return s;
    }

    std::string file;
};

TEST_F(TextImporterTest, AShortReadIsReadAgainOrEndsTheData) {
    // An essay is longer than a block, so the next tag is reached in the second read. When the
    // answer is Cancel, a cut in read 2 loses question 1, while a cut in read 3 keeps it and loses
    // question 2. With OK the repeat is read 3, past the end of the script, so it comes whole and
    // all three are stored.
    const std::string text = essays(3);
    struct Case {
        std::vector<int> reads;
        QWanswer answer;
        int imported;
    } cases[] = {
        {{-1, 100}, kAnswerOk, 3},      // the second block read again
        {{-1, 100}, kAnswerCancel, 0},  // the import stops: the question the first block cut short is not stored
        {{-1, -1, 100}, kAnswerCancel, 1},  // the second question, cut short, is not stored either
        {{0}, kAnswerCancel, 0},            // nothing read: no tag looked for
    };
    for (const Case& c : cases) {
        freshBank();
        messages.clear();
        messages.answer(c.answer);
        qwtest::writeFile(file, text);
        RecordingHost host(*bank);
        FailingReads importer(host, c.reads);
        const QWimportOutcome outcome = importer.run(file);
        EXPECT_EQ(outcome, c.answer == kAnswerOk ? QWimportOutcome::Finished : QWimportOutcome::Failed);
        EXPECT_EQ(importer.imported(), c.imported);
        ASSERT_EQ(messages.messages().size(), 1u) << "a read given up is told once";
        EXPECT_EQ(messages.messages()[0].stringId, kMsgImportReadError);
        EXPECT_EQ(messages.messages()[0].params[0], "999");
        EXPECT_EQ(messages.messages()[0].buttons, QWbuttons::OkCancel);
        bank->close();
        expectSound();
    }
}

TEST_F(TextImporterTest, TheViewsFollowTheImport) {
    RecordingHost host(*bank);
    EXPECT_EQ(import("\\ES C 2 K 2\r\na\r\n\\ES C 1 D 1\r\nb\r\n\\STOP\r\n", host), QWimportOutcome::Finished);
    // The list is compared whole, so an extra call or another order fails. Chapter 2 is new to the
    // bank: the views are sent to it and then told it was added. Each question is number 1 of its
    // own chapter, and the key word from K 2 and the difficulty from D 1 are reported together,
    // once, near the end.
    const std::vector<std::string> expected = {"progress Quizwright Import Progress Stop",
                                               "goToChapter 1 all views",
                                               "chapterAdded",
                                               "stored 2 1",
                                               "stored 1 1",
                                               "nameListsGrew 1 1",
                                               "goToChapter 251 all views",
                                               "importEnded"};
    EXPECT_EQ(host.calls, expected);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(TextImporterTest, TheBanksDefaultsForNewQuestionsStayAsTheyWere) {
    // layout refers into the open bank while before is a copy, so comparing them shows a change
    // the import made. After the close the header is read again from disk, since a value put back
    // in memory alone would still differ there.
    const QWlayoutRecord& layout = bank->header().layout;
    const QWlayoutRecord before = layout;
    RecordingHost host(*bank);
    const std::string text = "\\MC C 5\r\nQ\r\nA. a\r\nB. b\r\nC. c\r\n\\MQ C 6\r\nQ\r\nA. a\r\nA. b\r\nB. c\r\nB. d\r\n"
                             "C. e\r\nC. f\r\n\\TF\r\nT?\r\n";
    EXPECT_EQ(import(text, host), QWimportOutcome::Finished);
    EXPECT_EQ(layout.defaultQuestionType, before.defaultQuestionType);
    EXPECT_EQ(layout.mcChoiceCount, before.mcChoiceCount);
    EXPECT_EQ(layout.maChoicesPerColumn, before.maChoicesPerColumn);
    bank->close();
    QWbankImage image;
    std::string problem;
    ASSERT_TRUE(QWloadBankImage(path, image, &problem)) << problem;
    EXPECT_EQ(image.header.layout.defaultQuestionType, before.defaultQuestionType) << "the header on disk too";
    EXPECT_EQ(image.header.layout.mcChoiceCount, before.mcChoiceCount);
    EXPECT_EQ(image.header.layout.maChoicesPerColumn, before.maChoicesPerColumn);
    EXPECT_EQ(image.questions.size(), 3u);
}

TEST_F(TextImporterTest, TheProgressWindowShowsStopAndStopEndsTheImport) {
    qwapptest::ResourceFile resources;
    gk::start();
    RecordingHost host(*bank);
    host.useWindow = true;
    int seen = 0;
    host.onStored = [&](const QWimportedQuestion&) {
        auto* window = gkCast<QWprogressWindow>(GkNotifier::notifier().modalPopup());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->title(), "Quizwright Import Progress");
        ASSERT_NE(window->button(), nullptr);
        EXPECT_EQ(gk::text(*window->button()), "Stop");
        // Stop is pressed at the second of five questions; seen ending at 2 shows that no other
        // was stored after it.
        if (++seen == 2) gk::click(*window->button());
    };
    EXPECT_EQ(import(essays(5), host), QWimportOutcome::Stopped);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(GkNotifier::notifier().modalPopup(), nullptr) << "the window is gone";
    bank->close();
    expectSound();
}

// --- The duplicate-number dialog -------------------------------------------------------------

class DuplicateDialogTest : public TextImporterTest {
protected:
    void SetUp() override {
        // resources is a member, so it exists before gk::start runs here, the same order as in the
        // progress window test.
        TextImporterTest::SetUp();
        gk::start();
    }
    GkEditBox* field(dupQnumOptionsDlg& d) { return gkCast<GkEditBox>(d.findChildByName("moveQnumEditLine")); }
    GkRadioButton* option(dupQnumOptionsDlg& d, const char* name) {
        return gkCast<GkRadioButton>(d.findChildByName(name));
    }
    void clickOk(dupQnumOptionsDlg& d) { gk::click(*gkCast<GkPushButton>(d.findChildByName("okButton"))); }

    qwapptest::ResourceFile resources;
};

TEST_F(DuplicateDialogTest, ItsTextAndFirstOption) {
    // The values are the number in use, its chapter, a number to offer in the field and the option
    // selected at first.
    dupQnumOptionsDlg d({5, 3, 6, QWduplicateOption::MoveToUnused});
    ASSERT_TRUE(d.loaded());
    EXPECT_EQ(gk::text(*d.findChildByName("warningTextBox")), "Question 5 already exists in chapter 3.");
    EXPECT_TRUE(option(d, "moveToUnusedRadioBtn")->checked());
    EXPECT_FALSE(gk::visible(*field(d)));
    EXPECT_EQ(gk::text(*field(d)), "6");
    // ask runs the dialog until it is answered, so the hook has to be set beforehand; it plays the
    // user and clicks OK.
    qwapptest::ModalHook hook([&](GkWindow*) { clickOk(d); });
    QWduplicateAnswer a;
    ASSERT_TRUE(d.ask(a));
    EXPECT_EQ(a.option, QWduplicateOption::MoveToUnused);
}

TEST_F(DuplicateDialogTest, ANumberTypedIsChecked) {
    dupQnumOptionsDlg d({5, 3, 6, QWduplicateOption::Replace});
    ASSERT_TRUE(d.loaded());
    EXPECT_TRUE(option(d, "replaceDupesRadioBtn")->checked());
    std::vector<int> shown;
    qwapptest::ModalHook hook([&](GkWindow*) {
        gk::click(*option(d, "moveQnumRadioBtn"));
        EXPECT_TRUE(gk::visible(*field(d)));
        // "abc" and the empty text are turned down without a message, 401 and 0 with message 256,
        // and the next text is then tried. An accepted entry also records 0 in shown, so it is
        // a.number, 12 with its blanks dropped, that proves which one was taken.
        for (const char* typed : {"abc", "", "401", "0", " 12 "}) {
            gk::setText(*field(d), typed);
            clickOk(d);
            shown.push_back(messages.messages().empty() ? 0 : messages.messages().back().stringId);
            messages.clear();
        }
    });
    QWduplicateAnswer a;
    ASSERT_TRUE(d.ask(a));
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 256, 256, 0}));
    EXPECT_EQ(a.option, QWduplicateOption::MoveToNumber);
    EXPECT_EQ(a.number, 12);
}

TEST_F(DuplicateDialogTest, CancelEndsTheImportAndAnOptionTwoAnswerAsksAgain) {
    struct Answer {
        const char* option;
        const char* number;
    };
    std::vector<Answer> script = {{"moveQnumRadioBtn", "7"}, {nullptr, nullptr}};
    std::vector<bool> replaceSelected;
    qwapptest::ModalHook hook([&](GkWindow* w) {
        auto* d = static_cast<dupQnumOptionsDlg*>(w);
        replaceSelected.push_back(option(*d, "replaceDupesRadioBtn")->checked());
        // A copy, because erase removes the entry it came from. The script needs one entry for
        // each dialog expected, since front on an empty vector is undefined.
        const Answer a = script.front();
        script.erase(script.begin());
        if (a.option == nullptr) {
            gk::click(*gkCast<GkPushButton>(d->findChildByName("ButtonCancel")));
            return;
        }
        gk::click(*option(*d, a.option));
        gk::setText(*field(*d), a.number);
        clickOk(*d);
    });
    RecordingHost host(*bank);
    // The first essay takes number 1, the second asks and goes to 7, and the third asks again with
    // Replace now selected. Cancel there ends the import, so the third and fourth are not stored
    // and the chapter holds two questions.
    EXPECT_EQ(import("\\ES\r\na\r\n\\ES Q 1\r\nb\r\n\\ES Q 1\r\nc\r\n\\ES\r\nd\r\n", host), QWimportOutcome::Ended);
    EXPECT_EQ(replaceSelected, (std::vector<bool>{false, true}));
    EXPECT_EQ(bank->currentQuestions().size(), 2u);
    EXPECT_GE(bank->questionPosition(7), 0);
    bank->close();
    expectSound();
}

TEST(DuplicateDialogText, OnlyTheFirstTwoNumbersAreFilled) {
    EXPECT_EQ(dupQnumOptionsDlg::fillNumbers("Question %d in %d", 5, 3), "Question 5 in 3");
    // Unlike printf, this leaves a third %d, other specifiers and a lone percent sign as they
    // stand, so a text with too many of them reads no missing argument.
    EXPECT_EQ(dupQnumOptionsDlg::fillNumbers("%d %d %d %s %x %", 1, 2), "1 2 %d %s %x %");
    EXPECT_EQ(dupQnumOptionsDlg::fillNumbers("%s then %d", 1, 2), "%s then 1");
}

}  // namespace
