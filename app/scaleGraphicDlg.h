// Scale Picture: the width and height of the current picture item in
// percent of its own size, with one decimal, 10.0 to 800.0.
#pragma once

#include <cstdint>

#include "dialogs/QWDialog.h"

class GkEditBox;
class QWeditView;

class scaleGraphicDlg : public QWDialog {
public:
    // Percent in thousandths, as the fields are read.
    static constexpr int32_t kLowest = 10000;
    static constexpr int32_t kHighest = 800000;

    // Builds the dialog on the editor's current picture; run() gives 1 once
    // the scales were set.
    explicit scaleGraphicDlg(QWeditView& editor);

    bool okClicked(GkObject* sender);

private:
    QWeditView& editor_;
    GkEditBox* widthLine_ = nullptr;
    GkEditBox* heightLine_ = nullptr;
};
