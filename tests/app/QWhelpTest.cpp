#include <gtest/gtest.h>

#include "app/QWhelpWindow.h"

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
