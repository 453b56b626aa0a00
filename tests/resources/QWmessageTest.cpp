/*
 * Covers message texts from the string table to the answer a message returns. Texts are looked up
 * by id, the generated header is compared with the table, and messages go through QWshowMessage
 * while a MessageRecorder supplies the answers and keeps the ids, texts, parameters and buttons.
 * Each recorder is created before the messages it is to record.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "tests/support/QWtestSupport.h"

TEST(StringTable, IdsAndTexts) {
    EXPECT_EQ(QWstringId(128, 70), 70);
    EXPECT_EQ(QWgetString(kMsgResourceFileMissing),
              "Please locate file 'QW630.vrf' and place\nit in the Quizwright folder.");
    EXPECT_TRUE(QWhasString(kMsgBankOtherVersion));
    EXPECT_FALSE(QWhasString(-5));
    EXPECT_EQ(QWgetString(123456), "");
}

// The generated names are the table's: every "ID NAME: text" line of the
// table gives NAME = ID in the header, and the header has no other name.
TEST(StringTable, TheGeneratedNamesAreTheTablesNames) {
    // Both patterns must put the id in group 1 and the name in group 2. If a name occurs twice,
    // the later line replaces the earlier one in the map.
    auto named = [](const std::string& path, const std::regex& line) {
        std::map<std::string, int> out;
        std::ifstream in(path);
        EXPECT_TRUE(in) << path;
        std::smatch m;
        for (std::string text; std::getline(in, text);)
            if (std::regex_search(text, m, line)) out[m[2]] = std::stoi(m[1]);
        return out;
    };
    const auto table = named(std::string(QW_SOURCE_DIR) + "/resources/strings/QWstrings.txt",
                             std::regex(R"(^(\d+) (k\w+):)"));
    // The name stands before the number here, so the lookahead captures the number first: "inline
    // constexpr int kName = 12;" gives group 1 "12" and group 2 "kName".
    const auto header = named(std::string(QW_BINARY_DIR) + "/generated/resources/QWstringIds.h",
                              std::regex(R"(^inline constexpr int (?=k\w+ = (\d+);)(k\w+))"));
    EXPECT_GT(table.size(), 400u);
    // With equal sizes, finding each table name in the header below proves that the header holds
    // no extra name.
    EXPECT_EQ(header.size(), table.size());
    for (const auto& [name, id] : table) {
        auto it = header.find(name);
        ASSERT_NE(it, header.end()) << name;
        EXPECT_EQ(it->second, id) << name;
    }
    EXPECT_EQ(QWgetString(kMsgFileCreateFailed), "Error ^0 occurred while creating a file.");
    EXPECT_EQ(QWgetString(kStrMainMenu), "MainMenu");
}

TEST(Messages, PlaceholdersFilledAndRecorded) {
    qwtest::MessageRecorder rec;
    rec.answer(kAnswerNo);
    EXPECT_EQ(QWshowMessage(kMsgBankTooManyChapters, {"300", "250"}, QWbuttons::YesNo), kAnswerNo);
    EXPECT_EQ(QWshowMessage(kMsgBankTooManyQuestions, {"401", "400", "Ch 1"}), kAnswerOk)
        << "OK once the script is used up";
    ASSERT_EQ(rec.ids(), (std::vector<int>{kMsgBankTooManyChapters, kMsgBankTooManyQuestions}));
    EXPECT_EQ(rec.messages()[0].text,
              "This Question Bank has 300 chapters. This version of Quizwright can process only 250.");
    EXPECT_EQ(rec.messages()[0].buttons, QWbuttons::YesNo);
    EXPECT_EQ(rec.messages()[1].text,
              "Chapter \"Ch 1\" has 401 questions. This version of Quizwright can process only 400.");
    EXPECT_EQ(rec.messages()[1].params[2], "Ch 1");
    EXPECT_TRUE(rec.messages()[1].caption.empty());
}

TEST(Messages, ParametersDoNotOutliveTheirMessage) {
    qwtest::MessageRecorder rec;
    QWshowMessage(kMsgBankOtherVersion, {" (damaged)"});
    // Sent without parameters, so its placeholder must come out empty instead of showing the
    // previous " (damaged)".
    QWshowMessage(kMsgBankOtherVersion);
    EXPECT_EQ(rec.messages()[0].text, "This version of Quizwright cannot process this Question Bank. (damaged)");
    EXPECT_EQ(rec.messages()[1].text, "This version of Quizwright cannot process this Question Bank.");
    // ^0 and ^1 are replaced; ^4 lies past the four values given and stays, as does the lone ^ at
    // the end.
    EXPECT_EQ(QWfillPlaceholders("^0^1^4^", {"a", "b", "", ""}), "ab^4^");
}
