// Layout, placing, grids and clicks of nested texts (the records and their
// entering and leaving are richtext/core/vlSubref.h).
//
// A nested text is laid out while it is entered, like any text; the
// page-break hook then sizes its box from its lines (vlLayoutSubrefBox).
// Measuring the enclosing block gives the mark the box's width and its line
// the box's height; drawing places the laid-out lines at the mark's segment
// and draws them there.
#pragma once

#include <cstdint>

#include "richtext/core/vlSubref.h"

// Lays out the nested text's blocks that need it (entering it for the
// work); the box then holds its size.
void vlLayoutSubref(vlDoc* doc, vlMemRef subref);
// The page-break hook's work while a nested text is current: its box from
// the union of its lines, its ascent and descent.
void vlLayoutSubrefBox(vlDoc* doc, vlTextBlock* block);
// The width of the box (at least the minimum width).
int32_t vlSubrefBoxWidth(const vlSubref& rec);
// Moves the laid-out lines of the nested text so that its text lands in
// bounds (the mark's segment narrowed by the insets), on the baseline of a
// segment whose baseline distance is markBaseline.
void vlPlaceSubref(vlDoc* doc, vlMemRef subref, const vlRect& bounds, int32_t markBaseline);
// Grids: when the current nested text is a grid, gives the nested texts of
// its block the widths of their columns; true when a width changed and the
// block must be built again.
bool vlAlignSubrefGrid(vlDoc* doc, const vlTextBlock* block);
// The drawn nested text of the current text whose drawn bounds hold the
// document point, or null.
vlMemRef vlFindSubrefAtPoint(vlDoc* doc, vlPoint point);
// A click at the document point: leaves every level, then enters the drawn
// nested texts that hold the point, the innermost last (transparent levels
// at the inner end are left again).  True when the current text changed.
bool vlClickSubref(vlDoc* doc, vlPoint point);
// Redraws the main text's line holding the mark of the nested text's
// outermost level, unless it is the mark redrawn last (*lastMark, updated).
void vlRedrawSubrefLine(vlDoc* doc, vlMemRef subref, int32_t* lastMark);
// The offset of the nested text's mark in the current text, or -1.
int32_t vlGetSubrefMarkOffset(vlDoc* doc, vlMemRef subref);
// After a change inside the entered nested text: every enclosing level lays
// the mark of the level inside it out again, and with a draw mode the main
// text is redrawn from the outermost mark's line and the selection shown.
void vlRefreshSubrefMarks(vlDoc* doc, vlDrawMode drawMode);
// Line building: the index of the first of count character types that is a
// mark with a nested text (both bits of vlTypeNestedMark), or count.
int32_t vlFindSubrefChar(const int16_t* types, int32_t count);
// The nested text of the mark at character index pos of the block being
// built, or null when the mark has none.
vlMemRef vlGetSubrefAtChar(const vlLineBuildState* state, int32_t pos);
// Gives undo the nested-text procedures it keeps deleted marks' nested
// texts with.
void vlInstallSubrefUndo();
// General hook 32: a nested text has been drawn; the default does nothing.
void vlDefaultSubrefDrawnProc(vlDoc* doc, intptr_t lineState, intptr_t rect, intptr_t clipOffset, intptr_t walker);

// The display services of nested texts.
int32_t vlSubrefWidthService(vlDoc* doc, const vlTextBlock* block, int32_t index);
void vlSubrefExtentService(vlDoc* doc, const vlTextBlock* block, int32_t index, int32_t* ascent, int32_t* descent);
bool vlSubrefSecondBuildService(vlDoc* doc, const vlTextBlock* block);
