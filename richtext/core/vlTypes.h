// Small records shared by every part of the rich-text engine: rectangles,
// points, colours, scaling, text ranges and runs.  Their operations live with
// the geometry of the display layer; the records are here because documents,
// format records and the engine globals hold them.
#pragma once

#include <cstdint>

#include "richtext/core/vlMemory.h"

// Device-unit rectangle; right and bottom are exclusive.
struct vlRect {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};

struct vlPoint {
    int32_t v;
    int32_t h;
};

// The platform's rectangle order, used only where drawing calls take it.
struct vlWinRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// 16 bits per channel; full intensity is 0xFFFF.
struct vlColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
    uint16_t reserved6;
};

// Origin and packed factor: numerator in the high 16 bits, denominator in the
// low 16 bits (both signed); 0 = no scaling, negative = divide by the ratio.
struct vlScaleRecord {
    int32_t originV;
    int32_t originH;
    int32_t factor;
};

// A half-open range of text offsets.
struct vlSelectPair {
    int32_t begin;
    int32_t end;
};

// From `offset` on, the text uses format record `index`.
struct vlStyleRun {
    int32_t offset;
    uint16_t index;
    int16_t reserved6;
};

// Stands for an unlimited width, position or bottom.
constexpr int32_t vlUnlimited = 0x7FFFFFF0;

// A hook slot.  Each slot has its own signature (see vlHooks.h); the slot
// holds the procedure and callers cast it back to that signature.
using vlProc = void (*)();

// Platform drawing objects (window, context, font, region, palette, bitmap),
// opaque to the engine core; the display layer gives them their meaning.
using vlHandle = void*;

// An area of the page: a memory reference of vlRect records, record 0 the
// bounds, records 1..n the parts.
using vlShape = vlMemRef;

// Holds one use of a memory reference for a scope (also when an engine error
// unwinds through it) and gives its records typed.  After an operation that
// may move the block (append, insert, count growth) call refresh().
template <typename T>
class vlUsing {
public:
    vlUsing() = default;
    explicit vlUsing(vlMemRef ref) : ref_(ref), p_(ref ? static_cast<T*>(vlUseMemory(ref)) : nullptr) {}
    ~vlUsing() {
        if (ref_) vlUnuseMemory(ref_);
    }
    vlUsing(const vlUsing&) = delete;
    vlUsing& operator=(const vlUsing&) = delete;

    T* get() const { return p_; }
    T& operator[](int32_t i) const { return p_[i]; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    int32_t count() const { return ref_ ? vlGetMemoryCount(ref_) : 0; }
    vlMemRef ref() const { return ref_; }
    void refresh() { p_ = ref_ ? static_cast<T*>(vlUseMemoryRecord(ref_, 0, 0)) : nullptr; }
    // Gives the use up to the caller, who ends it.
    T* release() {
        T* p = p_;
        ref_ = nullptr;
        p_ = nullptr;
        return p;
    }

private:
    vlMemRef ref_ = nullptr;
    T* p_ = nullptr;
};
