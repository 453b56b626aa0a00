// The Table of Contents window: every chapter of the open bank in a row,
// with its counts per question type and, while a test is open, how many of
// its questions the test holds.  Choosing a row makes that chapter current
// for every view.  Above the table a strip tells the bank's and the test's
// totals.
#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gui/GkAppView.h"
#include "platform/gui/GkTableView.h"

class QWtestHost;
class QWtableView;

class QWtocModel : public GkTableModel {
    GK_CLASS(QWtocModel)
public:
    static constexpr int kColumns = 12;
    enum Column { kQuests = 0, kInTest = 1, kTitle = 2, kFigs = 3, kFirstType = 4 };
    // The fixed widths (the title column's follows its texts).
    static constexpr int kCountWidth = 54, kFigsWidth = 42, kTypeWidth = 32;

    QWtocModel() = default;  // for the class registry
    explicit QWtocModel(QWtestHost& host);

    int rowHeight(int row) const override;
    int columnWidth(int column) const override;
    bool setRowHeight(int row, int height) override;
    bool setColumnWidth(int column, int width) override;
    int rowCount() const override { return rows_; }
    int columnCount() const override { return kColumns; }
    void drawCell(GkPort& port, const GkTableView& view, int row, int column, const GkRectangle& cell) override;
    void drawRowHeader(GkPort& port, const GkTableView& view, int row, const GkRectangle& cell) override;
    void drawColumnHeader(GkPort& port, const GkTableView& view, int column, const GkRectangle& cell) override;

    void setDefaultSizes(int columnWidth, int rowHeight);
    // Takes the bank's chapter count as the row count.
    void readRowCount();
    static std::string_view columnTitle(int column);
    // What a cell shows: counts as numbers, 0 as nothing; the In Test count
    // only while a test is open.
    std::string cellText(int row, int column) const;
    std::string rowName(int row) const;

private:
    void fillCurrentRow(GkPort& port, const GkTableView& view, int row, const GkRectangle& cell) const;

    QWtestHost* host_ = nullptr;
    int rows_ = 0;
    int rowHeight_ = 16;
    int defaultWidth_ = 64;
    std::array<int, kColumns> widths_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

class QWtocView : public GkMdiView {
    GK_CLASS(QWtocView)
public:
    QWtocView();  // for the class registry
    // A document window of the frame, titled "Table of Contents", at the
    // place (client coordinates of the frame's MDI area; the application
    // places it again from the bank's window record).
    QWtocView(GkMdiAppView& frame, QWtestHost& host, const GkFrame& place = GkFrame(0, 0, 400, 272));
    ~QWtocView() override;
    QWtocView(const QWtocView&) = delete;
    QWtocView& operator=(const QWtocView&) = delete;

    QWtocModel& model() { return *model_; }
    QWtableView& table() { return *table_; }

    // The In Test cell of chapter c (every row when c is negative), then the
    // status strip.
    void refreshChapter(int c);
    // Row c becomes current (the column kept), with no view told.
    void showChapter(int c);
    void redrawRow(int c);
    void refreshStatus(bool now);
    // The row header fits the widest chapter name (at least 26) plus 6, the
    // title column the widest title; the view lays itself out again.
    void recomputeTitleWidth();
    // The status strip's two lines.
    std::string statusLine1() const;
    // The first line for a bank of that data file and those totals.
    static std::string bankStatusLine(const std::string& dataPath, int64_t chapters, int64_t questions);
    std::string statusLine2() const;

    bool givenFocus() override;
    bool paint(const GkRectangle& area) override;
    bool closeRequested() override;
    bool activated() override;
    bool deactivated() override;

private:
    int textWidth(std::string_view text) const;
    // The height of a line of the cells' text.
    int lineHeight() const;

    QWtestHost* host_ = nullptr;
    std::unique_ptr<QWtocModel> model_;
    QWtableView* table_ = nullptr;
};
