// The font chooser.
//
// Test seam: a responder answers in place of the chooser.
#pragma once

#include <functional>

#include "platform/gui/GkFont.h"

class GkWindow;

class GkFontSelect {
public:
    enum Flags { kScreenFonts = 1, kPrinterFonts = 2 };

    // Offers the font; on confirmation the font takes the choice (true).
    [[nodiscard]] static bool choose(GkFont& font, int flags, GkWindow* parent);

    using Responder = std::function<bool(GkFont& font, int flags)>;
    static Responder setResponder(Responder responder);
};
