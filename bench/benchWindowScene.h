// The window the redraw, scroll and typing benchmarks draw: 624 x 800
// showing prose in Times New Roman 12 points, laid out and painted once,
// beside a QTextDocument of the same text at the same width, laid out too,
// for Qt's side of a pair.  The caret is hidden unless the scene is for
// typing (a hidden document takes no typing).
#pragma once

#include <benchmark/benchmark.h>

#include <QFont>
#include <QTextDocument>

#include <string>

#include "bench/benchQtText.h"
#include "bench/benchText.h"
#include "platform/draw/QWdrawWindow.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"

class BenchWindowScene {
public:
    static constexpr int32_t kColumn = 624;
    static constexpr int32_t kHeight = 800;

    enum class Caret { hidden, shown };

    explicit BenchWindowScene(const std::string& text, Caret caret = Caret::hidden)
        : window_(kColumn, kHeight), font_("Times New Roman") {
        ref = engine_.document(text, kColumn);
        vlDoc* doc = vlUseDoc(ref);
        own_ = doc->device;
        vlOpenDevice(&engine_.g, &window_, nullptr, &doc->device);
        vlRect visible{0, 0, kHeight, kColumn};
        vlSetShapeRect(doc->visible, &visible);
        if (caret == Caret::hidden) doc->attributes |= vlAttrHidden;
        vlUnuseDoc(ref);
        vlDisplay(ref, nullptr, nullptr, nullptr, nullptr, vlDrawOffscreen);

        font_.setPointSize(12);
        qt.setDefaultFont(font_);
        qt.setDocumentMargin(0);
        qt.setPlainText(benchQtText(text));
        qt.setTextWidth(kColumn);
        benchmark::DoNotOptimize(qt.size());  // laid out before any timing
    }
    ~BenchWindowScene() {
        vlDoc* doc = vlUseDoc(ref);
        engine_.g.currentDevice = &engine_.g.sharedDevice;
        vlCloseDevice(&engine_.g, &doc->device);
        doc->device = own_;
        vlUnuseDoc(ref);
        vlDisposeDoc(ref);
    }
    BenchWindowScene(const BenchWindowScene&) = delete;
    BenchWindowScene& operator=(const BenchWindowScene&) = delete;

    const QFont& font() const { return font_; }

    vlDocRef ref = nullptr;  // the engine's document, shown in the window
    QTextDocument qt;        // Qt's, of the same text

private:
    BenchEngine engine_;
    qwdraw::WindowSurface window_;
    vlDevice own_{};
    QFont font_;
};
