// A teacher sets up a new bank from the menus: a chapter, the bank's
// publisher notes, key words with questions that use them, a key word
// deleted, the general layout and numbered choices; then reads back the
// bank, its header and a printed question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/QWtestSupport.h"

using qwtest::hasLine;
using qwtest::linesStarting;

namespace {

// The session as one command a line. The literal is raw, so `\r` reaches the tool as a backslash
// and an r. The publisher dialog is opened twice, the second time to show what the first one kept.
// Rows of `listBox` count from 0, so row 1 is mountains, the second key word. The first question
// is given key word 2, the one deleted later.
const char* const kSession = R"(menu Chapter/New Chapter...
set chapTitleEditLine Geography
click okButton
menu Edit/Question Bank Information...
set publisherEditBox a\rb\rc
click okButton
menu Edit/Question Bank Information...
click okButton
menu Edit/Key Words...
set keyWdDiffEditLine rivers
key RETURN
set keyWdDiffEditLine mountains
key RETURN
set keyWdDiffEditLine deserts
key RETURN
set keyWdDiffEditLine oceans
key RETURN
click okButton
answer ok
open question
wait 300
menu Question/Essay
wait 300
type Rivers
combo keyword 2
button 2
wait 300
button 3
wait 300
menu Question/Essay
wait 300
type Deserts
combo keyword 3
button 2
wait 300
button 3
wait 300
menu Question/Essay
wait 300
type Oceans
combo keyword 4
button 2
wait 300
menu Edit/Key Words...
select listBox 1
click deleteButton
click okButton
answer ok
menu Edit/Question Layout/General Layout...
set leftMarginEditLine 1.5
set prefixEditLine Q
set suffixEditLine )
click questFontSizeBtn
font Arial 14
click okButton
menu Edit/Question Layout/Multiple Choice...
select choicesPrefixRadioGrpBtn 1
click okButton
menu File/Exit
)";

TEST(BankSettingsTranscript, ATeacherSetsUpANewBank) {
    qwtest::TempDir dir;
    const std::string bank = dir.file("geo");
    // The bank commands take the bare path, while the program is given the bank's `.1` file.
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank}).exitCode, 0);
    const std::string script = dir.file("session");
    qwtest::writeFile(script, kSession);
    const qwtest::ProcessResult r = qwtest::runQwtool({"app", "--no-welcome", bank + ".1", script});
    // A fatal check, since everything below reads what a finished session leaves behind.
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // The publisher typed on three lines shows on three lines again.
    EXPECT_TRUE(hasLine(r.out, "field publisherEditBox edit \"a\\r\\x0Ab\\r\\x0Ac\" sel 0 0")) << r.out;
    // Counts of the first key word dialog: four names were typed into an empty list. The later
    // delete has a message of its own.
    EXPECT_TRUE(hasLine(r.out, "message 454 \"Click OK to make the following changes:\\x0A\\x0AKey Words to rename: "
                               "0\\x0AKey Words to add: 4\\x0AKey Words to delete: 0.\""))
        << r.out;
    // The new question font, chosen when the bank already holds questions, starts this pass over
    // them.
    EXPECT_TRUE(hasLine(r.out, "progress \"Global Font Replacement\" button \"Stop\"")) << r.out;

    // Read by a separate process after the program has ended, so this is what reached the disk.
    const std::string dump = qwtest::runQwtool({"bank", "dump", bank}).out;
    // The whole list is compared, so the numbers must close up after the delete: deserts goes from
    // 3 to 2 and oceans from 4 to 3.
    EXPECT_EQ(linesStarting(dump, "key word "),
              (std::vector<std::string>{"key word 1: \"rivers\"", "key word 2: \"deserts\"", "key word 3: \"oceans\""}))
        << dump;
    std::vector<std::string> keyWords;
    for (const std::string& q : linesStarting(dump, "  question ")) {
        // Cuts the text from "key word " up to the next comma. Each question line must hold that
        // label, as `substr` throws when the position is `npos`.
        const size_t at = q.find("key word ");
        keyWords.push_back(q.substr(at, q.find(',', at) - at));
    }
    // Questions follow their key words: 2 was deleted and becomes 0, 3 becomes 2 and 4 becomes 3.
    EXPECT_EQ(keyWords, (std::vector<std::string>{"key word 0", "key word 2", "key word 3"})) << dump;

    const std::string header = qwtest::runQwtool({"bank", "header", bank}).out;
    // Values are stored otherwise than typed: the margin 1.5 reads 1500, and the publisher's lines
    // are parted by `\r` alone although the edit box showed `\r\x0A`.
    for (const char* line : {"12 bankPublisher \"a\\rb\\rc\"", "436 leftMargin 1500", "452 questionFont \"Arial\"",
                             "516 questionFontSize 14", "590 numberPrefix \"Q\"", "600 numberSuffix \")\"",
                             "628 mcNumberLabels 1"})
        EXPECT_TRUE(hasLine(header, line)) << line << "\n" << header;

    const std::string pdf = dir.file("q1.pdf");
    ASSERT_EQ(qwtest::runQwtool({"question", "show", bank, "1", "1", pdf}).exitCode, 0);
    const std::string text = qwtest::runProcess({"/usr/bin/pdftotext", pdf, "-"}).out;
    // The printed number is prefix, number and suffix joined: Q, 1 and ).
    EXPECT_NE(text.find("Q1)"), std::string::npos) << text;
}

// A title of 80 characters is refused with its excess selected.
TEST(BankSettingsTranscript, ATitleOfEightyCharactersIsRefused) {
    qwtest::TempDir dir;
    const std::string bank = dir.file("long");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank}).exitCode, 0);
    const std::string title(80, 't');
    const std::string script = dir.file("session");
    // `fields` comes after the refusal is answered and before Cancel, so it prints the dialog
    // still open with the rejected title in it.
    qwtest::writeFile(script, "menu Edit/Question Bank Information...\nset qBankEditLine " + title +
                                  "\nclick okButton\nanswer ok\nfields\nclick cancelButton\n");
    const qwtest::ProcessResult r = qwtest::runQwtool({"app", "--no-welcome", bank + ".1", script});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "message 259 \"Field contains 80 characters, only 79 are allowed.\"")) << r.out;
    // With 79 characters allowed, the excess runs from position 79 to 80, which is one character.
    EXPECT_TRUE(hasLine(r.out, "field qBankEditLine edit \"" + title + "\" sel 79 80 focus")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "outcome 0")) << r.out;
    EXPECT_TRUE(hasLine(qwtest::runQwtool({"bank", "header", bank}).out, "276 bankTitle \"\""));
}

}  // namespace
