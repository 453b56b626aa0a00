// Display Options: the bank's highlight colour (the current chapter and
// section) and whether the frame shows its tool bar and status bar.  The
// header is written once, and only when something changed.
#pragma once

#include <cstdint>

#include "dialogs/QWDialog.h"
#include "resources/GkRectangle.h"

class GkCheckBox;
class QWAppView;

class editDisplayOptionsDlg : public QWDialog {
public:
    // Builds the dialog; run() gives 1 after OK.
    explicit editDisplayOptionsDlg(QWAppView& app);

    // The chosen colour beside the colour button.
    bool paint(const GkRectangle& area) override;
    bool colorClicked(GkObject* sender);
    // The tool-bar box changes nothing until OK.
    bool toolBarClicked(GkObject* sender);
    bool cancelClicked(GkObject* sender);
    bool okClicked(GkObject* sender);

    uint32_t color() const { return color_; }
    const GkRectangle& swatch() const { return swatch_; }

private:
    QWAppView& app_;
    GkCheckBox* toolBarBox_ = nullptr;
    GkCheckBox* statusBarBox_ = nullptr;
    uint32_t color_ = 0;
    GkRectangle swatch_;
};
