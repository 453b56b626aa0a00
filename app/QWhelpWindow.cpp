/*
 * Reads the help file once, in the constructor, and lets the window browse and search the topics
 * found. QWreadHelpFile converts the bytes from UTF-8 first and parses afterwards, so the code
 * below works on single-byte text. From then on topics_ stays unchanged, and listed_ holds indices
 * into it, one for each row of the list box. Listing and searching refill listed_ and the list box
 * together; showTopic relies on that to turn a row into a topic.
 */
#include "app/QWhelpWindow.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/gui/GkLive.h"
#include "platform/gui/GkScreen.h"
#include "system/QWsysText.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/QWEditLine.h"

namespace {

// The cast to unsigned char matters: tolower is undefined for the negative values that accented
// letters have where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One pass that never rescans its output: "&amp;lt;" gives "&lt;", not "<". An unknown entity
// stays as written.
std::string decodeEntities(std::string_view s) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&#39;", "'"}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool done = false;
        if (s[i] == '&') {
            for (const auto& [from, to] : kEntities) {
                size_t n = std::char_traits<char>::length(from);
                if (s.substr(i, n) == from) {
                    out += to;
                    i += n;
                    done = true;
                    break;
                }
            }
        }
        if (!done) out.push_back(s[i++]);
    }
    return out;
}

// Collapses runs of blanks and trims the ends of every line.
std::string tidy(const std::string& text) {
    std::string out;
    // A blank is only remembered here and written once a visible character follows, so none starts
    // or ends a line.
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        if (c == '\n') {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out.push_back('\n');
            blank = false;
            continue;
        }
        if (blank && !out.empty() && out.back() != '\n') out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    // At most one empty line between paragraphs, none at the ends.
    std::string result;
    int newlines = 0;
    for (char c : out) {
        if (c == '\n') {
            // The first newline ends the line, the second makes the empty one: "a\n\n\n\nb"
            // becomes "a\n\nb".
            if (++newlines <= 2 && !result.empty()) result.push_back('\n');
        } else {
            newlines = 0;
            result.push_back(c);
        }
    }
    while (!result.empty() && result.back() == '\n') result.pop_back();
    return result;
}

// Expects bare newlines, which is what the parser leaves; a CR already present would be doubled.
std::string windowsLines(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\r\n";
        else out.push_back(c);
    }
    return out;
}

}  // namespace

std::vector<QWhelpTopic> QWparseHelp(std::string_view html) {
    std::vector<QWhelpTopic> topics;
    std::string text;
    std::string title;
    bool inTitle = false, inTopic = false, skipping = false, inPre = false;
    // Text ahead of the first h2 is dropped, yet the buffers are cleared so that it cannot leak
    // into the first topic. Decoding comes before tidying, so blanks from &nbsp; collapse as well.
    auto finish = [&] {
        if (inTopic) topics.push_back({tidy(decodeEntities(title)), tidy(decodeEntities(text))});
        text.clear();
        title.clear();
    };
    for (size_t i = 0; i < html.size();) {
        char c = html[i];
        if (c != '<') {
            if (skipping) {
                ++i;
                continue;
            }
            // Preformatted text keeps its lines (an example file is shown as it is).
            if (c == '\r' && inPre) {
                ++i;
                continue;
            }
            // Outside preformatted text a CR LF gives two blanks, which tidy folds into one.
            char ch = (c == '\r' || c == '\n') ? (inPre ? '\n' : ' ') : c;
            (inTitle ? title : text).push_back(ch);
            ++i;
            continue;
        }
        size_t end = html.find('>', i);
        // An unclosed tag ends the parse; the topic gathered so far is still stored below.
        if (end == std::string_view::npos) break;
        std::string tag = lower(html.substr(i + 1, end - i - 1));
        i = end + 1;
        // Stopping at the slash makes "br/" count as "br". A closing tag would come out empty, so
        // the next line rebuilds it as "/h2".
        std::string name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
        if (tag.rfind("/", 0) == 0) name = "/" + tag.substr(1, tag.find_first_of(" \t\r\n", 1) - 1);
        // Tags are still read while text is skipped; otherwise the closing tag could not end the
        // skipping.
        if (name == "head" || name == "style" || name == "script") skipping = true;
        else if (name == "/head" || name == "/style" || name == "/script") skipping = false;
        else if (name == "h2") {
            finish();
            inTopic = true;
            inTitle = true;
        } else if (name == "/h2") {
            inTitle = false;
        } else if (name == "p" || name == "/p" || name == "h3" || name == "/h3" || name == "ul" || name == "/ul" ||
                   name == "ol" || name == "/ol") {
            text += "\n\n";
        } else if (name == "pre" || name == "/pre") {
            inPre = name == "pre";
            text += "\n\n";
        } else if (name == "li") {
            // 0x95 is the Windows-1252 bullet, and the blank after it also ends the hex escape.
            text += "\n\x95 ";
        } else if (name == "br") {
            text += "\n";
        }
    }
    // No heading follows the last topic, so it is stored here.
    finish();
    return topics;
}

std::vector<int> QWfindHelpTopics(const std::vector<QWhelpTopic>& topics, std::string_view words) {
    std::vector<std::string> wanted;
    std::istringstream in{std::string(words)};
    // Words match as parts of words: "test" also finds "latest". With no words every topic
    // matches.
    for (std::string w; in >> w;) wanted.push_back(lower(w));
    std::vector<int> found;
    for (size_t i = 0; i < topics.size(); ++i) {
        // The newline keeps a word from matching across the end of the title and the start of the
        // text.
        std::string hay = lower(topics[i].title + "\n" + topics[i].text);
        bool all = std::all_of(wanted.begin(), wanted.end(),
                               [&](const std::string& w) { return hay.find(w) != std::string::npos; });
        if (all) found.push_back(static_cast<int>(i));
    }
    return found;
}

std::vector<QWhelpTopic> QWreadHelpFile(std::string_view utf8Html) {
    std::vector<QWhelpTopic> topics = QWparseHelp(qwsys::utf8ToAnsi(std::string(utf8Html)));
    for (QWhelpTopic& t : topics) t.text = windowsLines(t.text);
    return topics;
}

QWhelpWindow::QWhelpWindow(const std::string& helpFile) {
    // A file that cannot be opened throws nothing and leaves the stream's string empty.
    std::ifstream in(helpFile, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    topics_ = QWreadHelpFile(s.str());

    setName("QWhelpWindow");
    setTitle("Quizwright Help");
    frame().set(0, 0, 720, 480);
    gk::realize(*this);
    unsigned face = gk::buttonFaceColor();
    gk::setBackground(*this, face);

    auto line = std::make_unique<QWEditLine>();
    // The window takes ownership of the child; the member is only a pointer to it.
    searchLine_ = static_cast<QWEditLine*>(addChild(std::move(line)));
    gk::realize(*searchLine_);

    auto b = std::make_unique<GkPushButton>();
    b->setText("&Find");
    b->setClient(this);
    b->clickCallback().set(GkMember(&QWhelpWindow::findPressed));
    find_ = static_cast<GkPushButton*>(addChild(std::move(b)));
    gk::realize(*find_);
    // Return in the search line finds.
    gk::setDefaultButton(*find_, true);

    auto l = std::make_unique<GkListBox>();
    l->setStyle(GkWindow::kBorder);
    l->setClient(this);
    l->selectCallback().set(GkMember(&QWhelpWindow::topicChosen));
    list_ = static_cast<GkListBox*>(addChild(std::move(l)));
    gk::realize(*list_);

    auto t = std::make_unique<GkEditBox>();
    t->setStyle(GkWindow::kBorder | GkWindow::kVerticalScroll | GkWindow::kReadOnly);
    text_ = static_cast<GkEditBox*>(addChild(std::move(t)));
    gk::realize(*text_);
    gk::setReadOnly(*text_, true);
    // Only now do all four children exist, so the layout is done by hand.
    resized();

    int W = 0, H = 0, X = 0, Y = 0;
    GkScreen::workArea(W, H, &X, &Y);
    // Centred across, with a quarter of the spare height above: a 1024 by 740 work area gives
    // offsets 152 and 65.
    gk::move(*this, X + (W - 720) / 2, Y + (H - 480) / 4);
    listTopics({});
}

QWhelpWindow::~QWhelpWindow() = default;

bool QWhelpWindow::resized() {
    // These two are created last, so when both exist the search line and button do too.
    if (!list_ || !text_) return false;
    int w = gk::clientWidth(*this), h = gk::clientHeight(*this);
    gk::setFrame(*searchLine_, GkRectangle::fromSize(8, 8, 150, 24));
    gk::setFrame(*find_, GkRectangle::fromSize(162, 7, 60, 26));
    gk::setFrame(*list_, GkRectangle::fromSize(8, 40, 214, std::max(40, h - 48)));
    // 238 is the left edge at 230 plus a margin of 8; the minimum of 40 keeps a small window from
    // giving negative sizes.
    gk::setFrame(*text_, GkRectangle::fromSize(230, 8, std::max(40, w - 238), std::max(40, h - 16)));
    return true;
}

// An empty vector means all topics, not none.
void QWhelpWindow::listTopics(const std::vector<int>& which) {
    listed_.clear();
    if (which.empty()) {
        for (size_t i = 0; i < topics_.size(); ++i) listed_.push_back(static_cast<int>(i));
    } else {
        listed_ = which;
    }
    std::vector<std::string> titles;
    for (int i : listed_) titles.push_back(topics_[static_cast<size_t>(i)].title);
    gk::setEntries(*list_, titles);
}

void QWhelpWindow::showContents() {
    // The whole list shows: no search word may stay that it does not answer.
    gk::setText(*searchLine_, "");
    listTopics({});
    gk::show(*this);
    gk::bringToTop(*this);
    if (!listed_.empty()) showTopic(0);
}

void QWhelpWindow::startSearch() {
    gk::setFocus(*searchLine_);
}

void QWhelpWindow::search(std::string_view words) {
    std::vector<int> found = QWfindHelpTopics(topics_, words);
    // Handled apart, because listTopics would take the empty result as a call for every topic.
    if (found.empty()) {
        listed_.clear();
        gk::clearEntries(*list_);
        gk::setText(*text_, "No topic holds these words.");
        return;
    }
    listTopics(found);
    showTopic(0);
}

// The index is a row, not a topic: with listed_ holding 4 and 9, row 1 shows topic 9.
void QWhelpWindow::showTopic(int index) {
    if (index < 0 || static_cast<size_t>(index) >= listed_.size()) return;
    const QWhelpTopic& t = topics_[static_cast<size_t>(listed_[static_cast<size_t>(index)])];
    gk::select(*list_, index);
    gk::setText(*text_, t.title + "\r\n\r\n" + t.text);
}

bool QWhelpWindow::topicChosen(long index) {
    showTopic(static_cast<int>(index));
    return true;
}

bool QWhelpWindow::findPressed(GkObject*) {
    search(gk::text(*searchLine_));
    return true;
}

// Only hides, so the parsed topics remain for the next showContents.
bool QWhelpWindow::closeRequested() {
    gk::hide(*this);
    return true;
}
