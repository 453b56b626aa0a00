// Integer geometry and 16.16 fixed point shared by layout and drawing: pure
// functions of their arguments.
#pragma once

#include <cstdint>

#include "richtext/core/vlTypes.h"

struct vlDoc;
struct vlStyleInfo;

// Fixed point: 65536 = 1.0.
int32_t vlFixMul(int32_t a, int32_t b);
int32_t vlFixDiv(int32_t a, int32_t b);
int32_t vlFixRatio(int16_t numerator, int16_t denominator);
int32_t vlFixRound(int32_t x);
int32_t vlResolutionToPoints(int32_t value, int16_t resolution);

// Measures from outside (stored documents) and arithmetic on them: a
// measure is kept within +-vlMaxStoredMeasure where it enters a document, so
// that the sums layout makes of a few dozen of them stay in range; the
// saturating forms are for sums with the open end of an unlimited area.
inline constexpr int32_t vlMaxStoredMeasure = 1 << 24;
int32_t vlClampStoredMeasure(int32_t v);
// A rectangle of an area from outside: its edges at or past 0 (the program's
// areas begin at the origin) and within the measure range, save the bottom,
// which may reach the open end of a column (vlUnlimited) or the depth of a
// long text: its height and the sums with it stay in range.
void vlClampStoredRect(vlRect* r);
int32_t vlSatAdd(int32_t a, int32_t b);
int32_t vlSatSub(int32_t a, int32_t b);
int32_t vlSatMul(int32_t a, int32_t b);
int32_t vlSatNeg(int32_t a);
// a * b / c in 64 bits, clamped to the 32-bit range (0 when c is 0).
int32_t vlSatMulDiv(int32_t a, int32_t b, int32_t c);

// Rectangles and points.
bool vlIsEmptyRect(const vlRect* r);
bool vlIsNullRect(const vlRect* r);
void vlOffsetRect(vlRect* r, int32_t h, int32_t v);
void vlInsetRect(vlRect* r, int32_t h, int32_t v);
bool vlSectRect(const vlRect* a, const vlRect* b, vlRect* out);
void vlUnionRect(const vlRect* a, const vlRect* b, vlRect* out);
void vlUnionRectKeepThin(const vlRect* a, const vlRect* b, vlRect* out);
bool vlPtInRect(vlPoint p, const vlRect* r);
bool vlPtInScaledRect(vlPoint p, const vlRect* r, const vlPoint* inset, const vlScaleRecord* scale);
bool vlRectInRect(const vlRect* outer, const vlRect* inner);
void vlOrderPair(int32_t* a, int32_t* b);
void vlRectToWinRect(const vlRect* r, vlWinRect* out);
void vlRectToWinRectAt(const vlRect* r, const vlPoint* offset, vlWinRect* out);
int32_t vlClampCoord(int32_t c);

// Scaling.
void vlScaleValue(int32_t factor, int32_t origin, int32_t* value);
void vlScaleShort(int32_t factor, int32_t origin, int16_t* value);
void vlScalePoint(const vlScaleRecord* scale, const vlPoint* offset, vlPoint* p);
void vlScaleRect(const vlScaleRecord* scale, const vlPoint* offset, vlRect* r);
void vlCopyScaledRect(const vlScaleRecord* scale, const vlRect* source, vlRect* out, const vlPoint* offset);

// Memory compared 16 bits at a time (an odd last byte is not compared).
bool vlEqualMemory(const void* a, const void* b, int32_t bytes);
bool vlIsZeroMemory(const void* a, uint16_t bytes);
// Attribute bit i selects style attribute word i: the mask's word becomes all
// ones or zero.
void vlMaskFromBits(uint32_t bits, vlStyleInfo* mask);
