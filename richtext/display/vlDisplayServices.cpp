/*
 * Gathers the display layer's functions into one constant table and hands its address to the core,
 * which then reaches layout, drawing, areas and stored objects through pointers. The table is
 * filled once, when the program's static objects are initialised. Its installHooks entry works at
 * a second level: it gives a vlGlobals its default general hooks and fills the hook sets of its
 * default style and default paragraph. The startup entry is itself in the table, so the table has
 * to be installed before the engine starts.
 */
#include "richtext/display/vlDisplayServices.h"

#include "richtext/core/vlServices.h"
#include "richtext/display/vlBorder.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlBreakRules.h"
#include "richtext/display/vlCaret.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlCharClass.h"
#include "richtext/display/vlCharLocs.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlDisplay.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlEmbed.h"
#include "richtext/display/vlFloating.h"
#include "richtext/display/vlFont.h"
#include "richtext/display/vlLinkClicks.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlLineBuild.h"
#include "richtext/display/vlParLayout.h"
#include "richtext/display/vlScroll.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlSubrefLayout.h"
#include "richtext/display/vlTableLayout.h"
#include "richtext/display/vlTextDraw.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextEdit.h"
#include "richtext/display/vlTyping.h"

namespace {

// Each hook tag is set once, so the order of the vlSetHook calls has no effect. A host hook for
// one of these tags has to be set after this runs, or the default given here replaces it.
void installHooks(vlGlobals* g) {
    vlSetHook<vlGhLoadBlock>(g, vlDefaultLoadBlockProc);
    vlSetHook<vlGhSplitBlock>(g, vlDefaultSplitBlockProc);
    vlSetHook<vlGhFontInit>(g, vlDefaultFontInit);
    vlSetHook<vlGhDeviceState>(g, vlDefaultDeviceStateProc);
    vlSetHook<vlGhCharType>(g, vlDefaultCharTypeProc);
    vlSetHook<vlGhTypeAhead>(g, vlDefaultTypeAheadProc);
    // vlForEachPageArea erases through this hook and checks for it first, so without a handler
    // that walk calls nothing.
    vlSetHook<vlGhErase>(g, vlDefaultPageAreaProc);
    vlSetHook<vlGhRedrawVerb>(g, vlDefaultRedrawStylesProc);
    vlSetHook<vlGhCaret>(g, vlDefaultCaretProc);
    vlSetHook<vlGhHighlight>(g, vlDefaultHiliteProc);
    vlSetHook<vlGhPageBackground>(g, vlDefaultPageDecorProc);
    vlSetHook<vlGhSpecialMarks>(g, vlDefaultMarksProc);
    vlSetHook<vlGhLineAdjust>(g, vlDefaultLineAdjustProc);
    vlSetHook<vlGhLinePlace>(g, vlDefaultLineFitProc);
    vlSetHook<vlGhRunMeasure>(g, vlDefaultBreakFindProc);
    vlSetHook<vlGhPageBreak>(g, vlDefaultPageBreakProc);
    vlSetHook<vlGhBreakRules>(g, vlDefaultKinsokuProc);
    vlSetHook<vlGhPointToOffset>(g, vlDefaultPointToOffsetProc);
    vlSetHook<vlGhSelectArea>(g, vlDefaultSelectionAreaProc);
    vlSetHook<vlGhSmartQuotes>(g, vlDefaultSmartQuoteProc);
    vlSetHook<vlGhAutoScroll>(g, vlDefaultAutoScrollProc);
    vlSetHook<vlGhSubrefDrawn>(g, vlDefaultSubrefDrawnProc);
    // Takes no globals, unlike the calls around it, so what it sets up is not tied to g.
    vlInstallSubrefUndo();
    // This hook set is also the base for embedded objects: vlInstallEmbedHooks copies it whole
    // into an object's style before it replaces some entries, and vlEmbedPlainInsertStyleProc
    // copies it back for the text typed next. A change here reaches both.
    vlSetHook<vlShInit>(&g->defaultStyle, vlDefaultStyleInitProc);
    vlSetHook<vlShSelect>(&g->defaultStyle, vlDefaultStyleSelectProc);
    vlSetHook<vlShMeasure>(&g->defaultStyle, vlDefaultMeasureProc);
    vlSetHook<vlShCharClass>(&g->defaultStyle, vlDefaultCharClassProc);
    vlSetHook<vlShToUnicode>(&g->defaultStyle, vlBytesToUnicode);
    vlSetHook<vlShFromUnicode>(&g->defaultStyle, vlUnicodeToBytes);
    vlSetHook<vlShDraw>(&g->defaultStyle, vlDefaultDrawTextProc);
    vlSetHook<vlPhBorders>(&g->defaultPar, vlDefaultParBorderProc);
    vlSetHook<vlPhTabFill>(&g->defaultPar, vlDefaultTabDrawProc);
    vlSetHook<vlPhLineBuild>(&g->defaultPar, vlDefaultLineBreakProc);
    vlSetHook<vlPhTabMeasure>(&g->defaultPar, vlDefaultTabMeasureProc);
}

// The braces start the table empty, so a pointer not assigned below stays null; invalidate() in
// the document areas tests its entry for that reason.
vlDisplayServices makeServices() {
    vlDisplayServices s{};
    s.startup = vlInitPlatformGlobals;
    s.shutdown = vlShutdownPlatformGlobals;
    s.installHooks = installHooks;
    s.openDevice = vlOpenDevice;
    s.openFocusDevice = vlOpenFocusDevice;
    s.closeDevice = vlCloseDevice;
    s.initDocScaling = vlInitDocScaling;
    s.systemTextDirection = vlSystemTextDirection;
    s.newShape = vlNewShape;
    s.initTextBlock = vlInitTextBlock;
    s.fileRead = vlFileReadProc;
    s.fileWrite = vlFileWriteProc;
    s.cachePageBounds = vlCachePageBounds;
    // The table's entry takes the document alone, so the lambda fixes rebuild to true: the last
    // block's lines are rebuilt before the bounds are read from it.
    s.updateDocBounds = [](vlDoc* doc) { vlUpdateDocBounds(doc, true); };
    s.changeResolution = vlChangeResolution;
    s.layoutFirstBlock = vlLayoutFirstBlock;
    s.subrefWidth = vlSubrefWidthService;
    s.subrefExtent = vlSubrefExtentService;
    s.subrefSecondBuild = vlSubrefSecondBuildService;
    s.paragraphEdges = vlParagraphEdges;
    s.flushCharLocs = vlFlushCharLocCache;
    s.invalidateRange = vlInvalidateRange;
    s.invalidateText = vlInvalidateText;
    s.redrawText = vlRedrawText;
    s.walkPages = vlWalkPages;
    s.snapHiddenSelection = vlSnapHiddenSelection;
    s.rectangleSelectionPairs = vlRectangleSelectionPairs;
    s.disposeFloatingObjects = vlDisposeFloatingObjects;
    s.objectPosition = vlStoredObjectPosition;
    s.writeObjects = vlWriteEmbedObjects;
    s.readObjects = vlReadEmbedObjects;
    s.writeFloatingObjects = vlWriteFloatingObjects;
    s.readFloatingObjects = vlReadFloatingObjects;
    s.relinkObjects = vlRelinkStoredObjects;
    s.scaleObject = vlScaleEmbedOfStyle;
    s.lineBorders = vlGetLineBorders;
    s.borderSpace = vlBorderSpace;
    s.stepTableLayout = vlStepTableLayout;
    s.addTableBorderSpace = vlAddTableBorderSpace;
    s.lineStartOffset = vlLineStartOffset;
    // This entry is vlRedrawChange and not the vlRedrawRange of the paint loop, though the field
    // has that name.
    s.redrawRange = vlRedrawChange;
    return s;
}

// Filled during static initialisation, so an initialiser in another source file may run first and
// find the entries still null. Install the table from code that runs after main has begun.
const vlDisplayServices kServices = makeServices();

}  // namespace

void vlInstallDisplayServices() { vlSetDisplayServices(&kServices); }
