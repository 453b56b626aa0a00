// Move Section: the test's sections as a list of titles, rearranged one at a
// time; OK stores the new order (each line keeps its section's former index,
// so two sections of one title stay two).
#pragma once

#include <vector>

#include "selection/QWmoveDlg.h"

class QWtest;

class moveSectionDlg : public QWmoveDlg {
public:
    explicit moveSectionDlg(QWtest& test);

    bool okClicked(GkObject* sender);

protected:
    std::vector<QWmoveList::Line> storedLines() const override;

private:
    QWtest* test_ = nullptr;
};
