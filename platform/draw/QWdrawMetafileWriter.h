// Inside the drawing layer: what a recording context writes for each call
// (see createMetafileContext).  Coordinates and sizes go out as the
// format's 16-bit numbers (values beyond them are clamped).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/QWdrawTypes.h"

namespace qwdraw {
class Context;
struct ContextData;
}  // namespace qwdraw

namespace qwdraw::detail {

class MetafileWriter {
public:
    // A record of 16-bit values.
    void words(uint16_t function, std::initializer_list<int> values);
    // A record of a colour then 16-bit values.
    void colorWords(uint16_t function, uint32_t color, std::initializer_list<int> values);
    void points(uint16_t function, const Point* pts, int count);
    void polyPolygon(const Point* pts, const int* counts, int polyCount);
    void extTextOut(int x, int y, uint32_t options, const Rect* rect, std::string_view text, const int* dx);
    // Object selection: the object is written the first time it is met.
    void selectFont(const ContextData& d, FontHandle h);
    void selectPen(const ContextData& d, PenHandle h);
    void selectBrush(const ContextData& d, BrushHandle h);
    // fillRect and frameRect as pattern blits with the brush, the selected
    // brush put back after.
    void fillRect(const ContextData& d, const Rect& r, BrushHandle brush, bool frame);
    // A blit's source pixels as an image.
    void blit(int x, int y, int width, int height, const Context* src, int srcX, int srcY, int srcWidth,
              int srcHeight, uint32_t rop);
    // The standard bytes: header, records, end record.
    std::string finish(const ContextData& d);

private:
    enum Kind : int { kFont, kPen, kBrush };
    struct Slot {
        int kind = -1;  // -1 free
        uint64_t id = 0;
    };
    void record(uint16_t function, const std::string& params);
    // The slot of an object, writing it first when needed; -1 when it cannot be written.
    int slotOf(const ContextData& d, int kind, uint64_t id);
    void sweep(const ContextData& d);

    std::string records_;
    uint32_t maxRecord_ = 0;
    std::vector<Slot> slots_;
};

}  // namespace qwdraw::detail
