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
#include "richtext/display/vlFont.h"
#include "richtext/display/vlRegion.h"
#include "richtext/display/vlLineBuild.h"
#include "richtext/display/vlParLayout.h"
#include "richtext/display/vlShape.h"
#include "richtext/display/vlTextDraw.h"
#include "richtext/display/vlTextBlock.h"

namespace {

void installHooks(vlGlobals* g) {
    vlProc* gh = g->hooks;
    gh[vlGhLoadBlock] = vlToHook(vlDefaultLoadBlockProc);
    gh[vlGhSplitBlock] = vlToHook(vlDefaultSplitBlockProc);
    gh[vlGhFontInit] = vlToHook(vlDefaultFontInit);
    gh[vlGhDeviceState] = vlToHook(vlDefaultDeviceStateProc);
    gh[vlGhCharType] = vlToHook(vlDefaultCharTypeProc);
    gh[vlGhTypeAhead] = vlToHook(vlDefaultTypeAheadProc);
    gh[vlGhErase] = vlToHook(vlDefaultPageAreaProc);
    gh[vlGhRedrawVerb] = vlToHook(vlDefaultRedrawStylesProc);
    gh[vlGhCaret] = vlToHook(vlDefaultCaretProc);
    gh[vlGhHighlight] = vlToHook(vlDefaultHiliteProc);
    gh[vlGhPageBackground] = vlToHook(vlDefaultPageDecorProc);
    gh[vlGhSpecialMarks] = vlToHook(vlDefaultMarksProc);
    gh[vlGhLineAdjust] = vlToHook(vlDefaultLineAdjustProc);
    gh[vlGhLinePlace] = vlToHook(vlDefaultLineFitProc);
    gh[vlGhRunMeasure] = vlToHook(vlDefaultBreakFindProc);
    gh[vlGhPageBreak] = vlToHook(vlDefaultPageBreakProc);
    gh[vlGhBreakRules] = vlToHook(vlDefaultKinsokuProc);
    vlProc* sh = g->defaultStyle.hooks;
    sh[vlShInit] = vlToHook(vlDefaultStyleInitProc);
    sh[vlShSelect] = vlToHook(vlDefaultStyleSelectProc);
    sh[vlShMeasure] = vlToHook(vlDefaultMeasureProc);
    sh[vlShCharClass] = vlToHook(vlDefaultCharClassProc);
    sh[vlShToUnicode] = vlToHook(vlBytesToUnicode);
    sh[vlShFromUnicode] = vlToHook(vlUnicodeToBytes);
    sh[vlShDraw] = vlToHook(vlDefaultDrawTextProc);
    g->defaultPar.hooks[vlPhBorders] = vlToHook(vlDefaultParBorderProc);
    g->defaultPar.hooks[vlPhTabFill] = vlToHook(vlDefaultTabDrawProc);
    vlProc* ph = g->defaultPar.hooks;
    ph[vlPhLineBuild] = vlToHook(vlDefaultLineBreakProc);
    ph[vlPhTabMeasure] = vlToHook(vlDefaultTabMeasureProc);
}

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
    s.updateDocBounds = [](vlDoc* doc) { vlUpdateDocBounds(doc, true); };
    s.changeResolution = vlChangeResolution;
    s.layoutFirstBlock = vlLayoutFirstBlock;
    s.paragraphEdges = vlParagraphEdges;
    s.flushCharLocs = vlFlushCharLocCache;
    s.invalidateRange = vlInvalidateRange;
    s.invalidateText = vlInvalidateText;
    s.redrawText = vlRedrawText;
    s.walkPages = vlWalkPages;
    s.snapHiddenSelection = vlSnapHiddenSelection;
    return s;
}

const vlDisplayServices kServices = makeServices();

}  // namespace

void vlInstallDisplayServices() { vlSetDisplayServices(&kServices); }
