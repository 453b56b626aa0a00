// The program's help: the help file (the program's path with extension
// "hlp") holds HTML; the help window lists its topics, shows the chosen one
// and finds the topics that mention a word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "resources/GkWindowEvents.h"
#include "resources/GkViews.h"

class GkEditBox;
class GkListBox;
class GkPushButton;
class QWEditLine;

struct QWhelpTopic {
    std::string title;
    std::string text;  // plain text, paragraphs apart by CR LF CR LF
};

// The topics of a help file: each <h2> heading starts one; tags are
// dropped, paragraphs and list items become lines, entities are decoded.
std::vector<QWhelpTopic> QWparseHelp(std::string_view html);
// The topics of a help file's bytes as the help window shows them: the
// file is UTF-8 HTML, the window shows Windows-1252 with CR LF line ends.
std::vector<QWhelpTopic> QWreadHelpFile(std::string_view utf8Html);
// The indices of the topics whose title or text holds the words (any case).
std::vector<int> QWfindHelpTopics(const std::vector<QWhelpTopic>& topics, std::string_view words);

class QWhelpWindow : public GkPopupWindow, public GkWindowEvents {
public:
    explicit QWhelpWindow(const std::string& helpFile);
    ~QWhelpWindow() override;

    const std::vector<QWhelpTopic>& topics() const { return topics_; }
    // Shows the window with every topic listed and the first one shown.
    void showContents();
    // Puts the focus into the search line.
    void startSearch();
    // Lists the topics that hold the words (all of them for none).
    void search(std::string_view words);
    void showTopic(int index);
    // The topics listed, by index into topics().
    const std::vector<int>& listed() const { return listed_; }
    GkEditBox* textBox() const { return text_; }
    QWEditLine* searchLine() const { return searchLine_; }

    bool topicChosen(long index);
    bool findPressed(GkObject* sender);
    bool closeRequested() override;
    bool resized() override;

private:
    void listTopics(const std::vector<int>& which);
    std::vector<QWhelpTopic> topics_;
    std::vector<int> listed_;
    GkListBox* list_ = nullptr;
    GkEditBox* text_ = nullptr;
    QWEditLine* searchLine_ = nullptr;
    GkPushButton* find_ = nullptr;
};
