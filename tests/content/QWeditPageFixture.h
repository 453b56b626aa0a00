// What the tests of the item views share: a small bank filled with sample
// questions and figures, one of them shown on an editing page in a window,
// and the user's input posted to the page's windows.
#pragma once

#include <memory>
#include <string>

#include "content/QWeditPage.h"
#include "content/QWitemView.h"
#include "resources/GkMenus.h"
#include "resources/GkViews.h"
#include "resources/QWpageMetrics.h"
#include "tests/content/QWcontentFixture.h"

class QWVellumView;
class QWgraphicView;

class EditPageTest : public ContentTest {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    static constexpr int kPageWidth = 640;
    static constexpr int kPageHeight = 480;

    // A bank of one chapter with the sample questions (of the eight types in
    // turn) and figures.
    void fillBank(int questions, int figures);
    // Shows the item on a new page (the page's metrics as they stand).
    void open(int number, QWeditPage::ItemKind kind = QWeditPage::ItemKind::Question);
    // The program's menu bar from the built resource file, bound to the page.
    GkMenu& useMenuBar();

    QWitemView* view(int element, int item = 0) const;
    QWVellumView* textView(int element, int item = 0) const;
    QWgraphicView* pictureView(int element, int item = 0) const;
    std::string text(int element, int item = 0) const;
    // The selection of the current text item.
    std::pair<int32_t, int32_t> selection() const;

    // Input as the user gives it, delivered before these return.
    static void settle();
    // Bytes typed into the window with the focus (\r Return, \t Tab).
    void type(const std::string& bytes);
    void press(int code, const std::string& typed = "");
    // Mouse actions at points of a window (its own coordinates).
    void click(GkWindow& window, int x, int y, int modifiers = 0);
    void doubleClick(GkWindow& window, int x, int y);

    QWpageMetrics metrics;
    std::unique_ptr<GkPopupWindow> window;
    std::unique_ptr<QWeditPage> page;
    std::unique_ptr<GkMenu> menuBar;
};
