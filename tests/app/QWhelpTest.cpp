#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/QWhelpWindow.h"
#include "tests/support/QWtestSupport.h"

namespace {

TEST(Help, TopicsFromHtml) {
    auto topics = QWparseHelp(
        "<html><head><title>x</title><style>h2 {}</style></head><body><h1>Help</h1>"
        "<h2>First &amp; foremost</h2><p>One  line\nwrapped.</p><ul><li>a</li><li>b</li></ul>"
        "<h2>Second</h2><p>Text &lt;here&gt;.</p></body></html>");
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(topics[0].title, "First & foremost");
    EXPECT_EQ(topics[0].text, "One line wrapped.\n\n\x95 a\n\x95 b");
    EXPECT_EQ(topics[1].text, "Text <here>.");
    EXPECT_EQ(QWfindHelpTopics(topics, "LINE a"), std::vector<int>{0});
    EXPECT_EQ(QWfindHelpTopics(topics, ""), (std::vector<int>{0, 1}));
    EXPECT_TRUE(QWfindHelpTopics(topics, "nowhere").empty());
    EXPECT_TRUE(QWparseHelp("<p>no topics</p><h2 unclosed").empty());
}

}  // namespace

namespace {

// The import topic as the help window shows it.
std::string importTopic() {
    const std::string html = qwtest::readFile(std::string(QW_SOURCE_DIR) + "/app/help/quizwright.hlp");
    for (const QWhelpTopic& t : QWparseHelp(html))
        if (t.title == "Importing text") return t.text;
    return {};
}

// The topic names every tag with an example, and what happens to what the
// import does not understand.
TEST(Help, TheImportTopicGivesEveryTag) {
    const std::string text = importTopic();
    ASSERT_FALSE(text.empty());
    for (const char* word : {"\\ES", "\\SA", "\\FB", "\\ID", "\\TF", "\\MC", "\\MQ", "\\FF", "\\FI", "\\MA", "CHAPTER",
                             "QUESTION", "ANSWER", "KEYWORD", "DIFFICULTY", "SCRAMBLE", "ALL", "NONE", "PREFIX",
                             "SUFFIX", "USELINEBREAKS", "REMOVELINEBREAKS", "OMIT", "STOP", "EXPLAINATION", "\\A",
                             "\\E", "does not understand"})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 40) << "the example keeps its lines";
}

// The example file, copied from the help as shown, imports one question of
// each type that has a tag, without a message.
TEST(Help, TheImportExampleImportsAQuestionOfEachType) {
    const std::string text = importTopic();
    const size_t from = text.find("\\ES C 1 Q 1");
    ASSERT_NE(from, std::string::npos) << text;
    std::string example = text.substr(from, text.find("\n\n", from) - from);
    std::string file;
    for (char c : example) file += c == '\n' ? std::string("\r\n") : std::string(1, c);
    qwtest::TempDir dir;
    qwtest::writeFile(dir.file("example.txt"), file + "\r\n");
    ASSERT_EQ(qwtest::runQwtool({"bank", "create", dir.file("bank")}).exitCode, 0);
    const auto r = qwtest::runQwtool({"bank", "import", dir.file("bank.1"), dir.file("example.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("message"), std::string::npos) << r.out;
    EXPECT_TRUE(qwtest::hasLine(r.out, "imported 7")) << r.out;
    // Essay, Short Answer, Fill in Blank, Identification, True or False,
    // Multiple Choice (3 choices), Matching Question (2 pairs).
    for (const char* line : {"question 1 1 type 0 ", "question 1 2 type 1 ", "question 1 3 type 2 ",
                             "question 1 4 type 4 ", "question 1 5 type 5 ", "question 1 6 type 6 keyword 1 difficulty 2",
                             "question 1 7 type 7 "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

}  // namespace
