#include <gtest/gtest.h>

#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "tests/support/QWtestSupport.h"

TEST(StringTable, IdsAndTexts) {
    EXPECT_EQ(QWstringId(128, 70), 70);
    EXPECT_EQ(QWgetString(kMsgResourceFileMissing), "Please locate file 'QW630.vrf' and place\nit in the Quizwright folder.");
    EXPECT_TRUE(QWhasString(kMsgBankOtherVersion));
    EXPECT_FALSE(QWhasString(-5));
    EXPECT_EQ(QWgetString(123456), "");
}

TEST(Messages, PlaceholdersFilledAndRecorded) {
    qwtest::MessageRecorder rec;
    rec.answer(kAnswerNo);
    EXPECT_EQ(QWshowMessage(kMsgBankTooManyChapters, {"300", "250"}, QWbuttons::YesNo), kAnswerNo);
    EXPECT_EQ(QWshowMessage(kMsgBankTooManyQuestions, {"401", "400", "Ch 1"}), kAnswerOk) << "OK once the script is used up";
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
    QWshowMessage(kMsgBankOtherVersion);
    EXPECT_EQ(rec.messages()[0].text, "This version of Quizwright cannot process this Question Bank. (damaged)");
    EXPECT_EQ(rec.messages()[1].text, "This version of Quizwright cannot process this Question Bank.");
    EXPECT_EQ(QWfillPlaceholders("^0^1^4^", {"a", "b", "", ""}), "ab^4^");
}
