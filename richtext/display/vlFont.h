// Fonts and text measuring: font records normalised by the font-init hook,
// the default records, style fonts created once per description through the
// globals' font cache, point sizes (relative sizes and nesting), and the
// measuring hook with justification, character spacing, double-byte pairs,
// soft hyphens and small capitals.
#pragma once

#include <cstdint>

#include "platform/draw/QWdrawContext.h"
#include "richtext/core/vlDoc.h"

// Character kinds the measuring hook gives (one int16 per character).
enum vlCharKind : int16_t {
    vlKindBlank = 0x1,
    vlKindSoftHyphen = 0x8,
    vlKindControl = 0x40,
    vlKindParEnd = 0x100,
    vlKindLineBreak = 0x200,
    vlKindTab = 0x400,
    vlKindContainerBreak = 0x4000,
};
inline constexpr int16_t vlKindPageBreak = int16_t(0x8000);

// Measuring modes: widths of the characters, or positions after them.
enum vlMeasureMode : int16_t { vlMeasurePositions = 0, vlMeasureDraw = 1, vlMeasureWidths = 2 };

// General hook 12.
void vlDefaultFontInit(vlDoc* doc, vlFontInfo* font);
void vlDefaultFontRecord(vlGlobals* globals, vlFontInfo* font);
void vlDefaultStyleRecord(vlGlobals* globals, vlStyleInfo* style, vlFontInfo* font);
void vlDefaultParRecord(vlGlobals* globals, vlParInfo* par);
void vlNormalizeFontNames(vlFontInfo* font);
bool vlFontExists(vlGlobals* globals, vlFontInfo* font, bool alternate);
void vlInitFontScript(vlDoc* doc, vlFontInfo* font);
void vlGetFontLanguage(vlFontInfo* font, qwdraw::Context* context);

// Style hooks 0 and 1.
void vlDefaultStyleInitProc(vlDoc* doc, vlStyleInfo* style, vlFontInfo* font);
void vlDefaultStyleSelectProc(vlDoc* doc, vlStyleInfo* style, vlFontInfo* font, vlStyleInfo* out, int32_t sheetId,
                              int16_t alsoOffscreen);
// Whole points, after relative sizes and nesting.
int32_t vlStylePointSize(vlDoc* doc, const vlStyleInfo* style);
void vlCreateStyleFont(vlDoc* doc, vlStyleInfo* style, const vlFontInfo* font);
void vlSelectStyleFont(vlDoc* doc, const vlStyleInfo* style);
void vlMarkFontWidthsStale(vlDoc* doc);
void vlFinishFontOutput(vlDoc* doc, vlDevice* device);
int32_t vlDefaultAscent(vlDoc* doc);

// Style hook 2.
int32_t vlDefaultMeasureProc(vlDoc* doc, vlStyleWalk* walk, const uint8_t* text, int32_t length, int32_t extra,
                             int32_t* positions, int16_t* kinds, int16_t mode, int32_t docOffset, int16_t scaleMode,
                             int16_t direction);
int32_t vlMeasureText(vlDoc* doc, int16_t mode, const uint8_t* text, int32_t count, int32_t extra, int32_t breaks,
                      int32_t* out, vlStyleWalk* walk);
int32_t vlMeasureExtents(vlDoc* doc, int16_t mode, const uint8_t* text, int32_t count, int32_t extra, int32_t breaks,
                         int32_t* out, vlStyleWalk* walk);
int32_t vlMeasureWidthTable(vlDoc* doc, int16_t mode, const uint8_t* text, int32_t count, int32_t extra,
                            int32_t breaks, int32_t* out, vlStyleWalk* walk);
int32_t vlCountBreakChars(qwdraw::Context* context, const uint8_t* text, int32_t length, uint8_t breakChar);
int32_t vlTextWidth(qwdraw::Context* context, const uint8_t* text, int32_t length);
int32_t vlMeasureSpaceWidth(vlDevice* device, const vlStyleInfo* style);
