// What the engine core asks of the layout and display layer.
//
// The core (documents, records, formats) does not link the display layer:
// the display library links the core and hands it this table once, before
// vlStartup (vlInstallDisplayServices in richtext/display).  vlStartup keeps
// the table in the globals; documents reach the device layer, shapes and text
// blocks through it.  Entries for layout and drawing that is not built yet
// stay null and are skipped.
#pragma once

#include <cstdint>

#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlStoredFormat.h"

struct vlLineBuildState;

struct vlDisplayServices {
    // Start-up and shut-down of the platform part of the globals; start-up
    // raises 256 on failure.
    void (*startup)(vlGlobals*);
    void (*shutdown)(vlGlobals*);
    // Stores the display layer's default procedures in the globals' hook
    // slots and those of the default style and paragraph.
    void (*installHooks)(vlGlobals*);
    // Devices.
    void (*openDevice)(vlGlobals*, vlHandle window, vlHandle context, vlDevice*);
    void (*openFocusDevice)(vlGlobals*, vlDevice*);
    void (*closeDevice)(vlGlobals*, vlDevice*);
    void (*initDocScaling)(vlDoc*);
    // -1 right to left, 1 left to right: the system's text direction.
    int32_t (*systemTextDirection)();
    // Shapes and text blocks.
    vlShape (*newShape)(vlMemGlobals*, const vlRect*);
    void (*initTextBlock)(vlDoc*, int32_t begin, vlMemRef text, vlTextBlock*, int16_t noText);
    // The stored format's default byte procedures on files.
    vlIoProc fileRead;
    vlIoProc fileWrite;

    // Layout and drawing steps of document and format operations; null until
    // the layout and display code provides them.
    void (*cachePageBounds)(vlDoc*);
    void (*invalidateRange)(vlDoc*, int32_t begin, int32_t end);
    void (*invalidateText)(vlDoc*);
    void (*redrawText)(vlDoc*, vlDrawMode drawMode);
    void (*flushCharLocs)(vlDoc*);
    void (*snapHiddenSelection)(vlDoc*);
    void (*layoutFirstBlock)(vlDoc*);
    // The text ranges of a rectangular selection, appended to pairs.
    void (*rectangleSelectionPairs)(vlDoc*, vlMemRef pairs);
    void (*updateDocBounds)(vlDoc*);
    // Left and right edges the paragraph at the offset is laid out between.
    void (*paragraphEdges)(vlDoc*, int32_t offset, int32_t* left, int32_t* right);
    void (*walkPages)(vlDoc*, vlShape, vlDrawMode drawMode);
    void (*disposeFloatingObjects)(vlDoc*);

    // Tables and borders, for line building; null while tables are not laid
    // out (then no line has a border and table rows are plain paragraphs).
    // The border and shading of a line: 1 when it has one; the extras are the
    // room the border takes above and below the line.
    int32_t (*lineBorders)(vlDoc*, int32_t blockBegin, const vlLineRecord* line, vlRect* border, int32_t sides[4],
                           vlColor* shading, int32_t* borderWord, int32_t* topExtra, int32_t* bottomExtra);
    // Rescales areas and records measured at oldDpi to newDpi.
    void (*changeResolution)(vlDoc*, int32_t newDpi, int32_t oldDpi, bool withPageArea);
    // Adds the paragraph's border spacing and border widths to the indents.
    void (*borderSpace)(const vlParInfo*, int32_t* left, int32_t* right);
    // Row stepping (0 start of a row, -1 end of a row, else the next cell) and
    // the border room of a cell's lines.
    void (*stepTableLayout)(vlDoc*, int16_t step, vlLineBuildState*);
    void (*addTableBorderSpace)(vlDoc*, vlLineBuildState*);

    // Nested texts, for measuring and line building; null while nested texts
    // are not laid out (a mark is then an ordinary character).  The width of
    // the block's nested text number `index` (its box, at least its minimum
    // width); its extent above and below the baseline of its mark's line; and
    // whether the block of the current nested text (a grid) must be built a
    // second time now that its siblings' widths are known.
    int32_t (*subrefWidth)(vlDoc*, const vlTextBlock*, int32_t index);
    void (*subrefExtent)(vlDoc*, const vlTextBlock*, int32_t index, int32_t* ascent, int32_t* descent);
    bool (*subrefSecondBuild)(vlDoc*, const vlTextBlock*);

    // Embedded and floating objects in the stored format; null while objects
    // are not kept (styles then store no object and floating objects are
    // read past).  Objects are named by their position in the document's
    // stored list of objects (from 1; 0 for none).  The readers stop when
    // the record's values run out and charge what they make to its budget.
    int32_t (*objectPosition)(vlDoc*, vlMemRef object);
    int32_t (*writeObjects)(vlDoc*, vlPackState*);
    void (*readObjects)(vlDoc*, vlUnpackState*, int32_t count, vlReadBudget*);
    int32_t (*writeFloatingObjects)(vlDoc*, vlPackState*);
    void (*readFloatingObjects)(vlDoc*, vlUnpackState*, int32_t count, vlReadBudget*);
    // After a read: the stored positions become links.
    void (*relinkObjects)(vlDoc*);
    // Rescales the style's embedded object.
    void (*scaleObject)(vlDoc*, vlStyleInfo*, int16_t numerator, int16_t denominator);
    // Hyperlink states: the start of the displayed line holding the offset,
    // and a redraw of [begin, end) with the draw mode.
    int32_t (*lineStartOffset)(vlDoc*, int32_t offset);
    void (*redrawRange)(vlDoc*, int32_t begin, int32_t end, vlDrawMode drawMode);
};

// The table vlStartup takes; the display layer sets it.
void vlSetDisplayServices(const vlDisplayServices* services);
const vlDisplayServices* vlGetDisplayServices();
