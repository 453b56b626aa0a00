// A memory context with a bitmap of its own, for tests that look at pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/draw/QWdrawContext.h"

namespace qwtest {

// Owns a display context, a memory context made from it and the bitmap that the memory context
// draws into. Tests draw through dc() and then compare marks() with marksOf() or read single
// pixels with at().
class Canvas {
public:
    Canvas(int width, int height, qwdraw::ColorRef background = qwdraw::kWhite) : width_(width), height_(height) {
        display_ = qwdraw::createDisplayContext();
        dc_ = qwdraw::createMemoryContext(display_.get());
        bitmap_ = qwdraw::createCompatibleBitmap(*display_, width, height);
        old_ = dc_->selectBitmap(bitmap_);
        clear(background);
    }
    // The order matters: the bitmap leaves the context, the context goes, and only then is the
    // bitmap deleted. Fonts that a test selected are not handled here, so the test must deselect
    // its own before deleting them.
    ~Canvas() {
        dc_->selectBitmap(old_);
        dc_.reset();
        qwdraw::deleteObject(bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    qwdraw::Context& dc() { return *dc_; }
    qwdraw::BitmapHandle bitmap() const { return bitmap_; }

    // Clip, mapping and origins are reset so that the rectangle covers the whole bitmap whatever
    // the test has set; restore(-1) then brings back the state saved just before.
    void clear(qwdraw::ColorRef color) {
        qwdraw::BrushHandle b = qwdraw::createSolidBrush(color);
        dc_->save();
        dc_->selectClipRegion({});
        dc_->setMapMode(qwdraw::kMapText);
        dc_->setWindowOrg(0, 0);
        dc_->setViewportOrg(0, 0);
        dc_->fillRect(qwdraw::Rect{0, 0, width_, height_}, b);
        dc_->restore(-1);
        qwdraw::deleteObject(b);
    }

    qwdraw::ColorRef at(int x, int y) const {
        qwdraw::ColorRef c = qwdraw::kInvalidColor;
        // A point off the bitmap reads as no colour.
        if (!qwdraw::readBitmapRow(bitmap_, x, y, 1, &c)) return qwdraw::kInvalidColor;
        return c;
    }

    // One string per row: '#' where the pixel is not the background colour.
    std::vector<std::string> marks(qwdraw::ColorRef background = qwdraw::kWhite) const {
        std::vector<std::string> rows;
        for (int y = 0; y < height_; ++y) {
            std::string r;
            for (int x = 0; x < width_; ++x) r += at(x, y) == background ? '.' : '#';
            rows.push_back(r);
        }
        return rows;
    }

private:
    int width_, height_;
    std::unique_ptr<qwdraw::Context> display_;
    std::unique_ptr<qwdraw::Context> dc_;
    qwdraw::BitmapHandle bitmap_;
    // The bitmap the memory context came with, kept so that the destructor can select it back.
    qwdraw::BitmapHandle old_;
};

// The marks that a set of rectangles would make.
inline std::vector<std::string> marksOf(int width, int height, const std::vector<qwdraw::Rect>& rects) {
    // Parts of a rectangle outside the canvas are dropped by the bounds test below, and
    // overlapping rectangles simply mark the same cell twice.
    std::vector<std::string> rows(height, std::string(width, '.'));
    for (const qwdraw::Rect& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (x >= 0 && y >= 0 && x < width && y < height) rows[y][x] = '#';
    return rows;
}

}  // namespace qwtest
