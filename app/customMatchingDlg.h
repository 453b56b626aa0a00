// Customize (Question menu, matching layouts): the widths of the five custom
// matching layouts, a left margin, a first column and a right margin each.
// Only those fifteen values are copied and written back.
#pragma once

#include <cstdint>

#include "dialogs/QWDialog.h"

class QWAppView;

class customMatchingDlg : public QWDialog {
public:
    static constexpr int kLayouts = 5;
    // The columns of a row, in the order of the stored values.
    enum Column { kLeft = 0, kRight = 1, kFirstColumn = 2 };

    explicit customMatchingDlg(QWAppView& app);

    // Shows the stored value of a row (1-5) and column in its field.
    void showValue(int row, int column);
    // Stores a value read from the row's field; notes a change of the
    // layout new questions use.
    void storeValue(int row, int column, int16_t value);
    bool okClicked(GkObject* sender);

    bool defaultChanged() const { return defaultChanged_; }

private:
    GkWindow* field(int row, int column);

    QWAppView& app_;
    int16_t values_[3 * kLayouts] = {};
    bool defaultChanged_ = false;
};
