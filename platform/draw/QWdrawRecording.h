// A surface for tests: its context draws nothing and logs every drawing call
// in device units, one line per call, for example
//   fill 10,20,30,40 #FF0000
//   line 0,5 20,5 pen solid 1 #000000
//   text 10,22 "Go" font Arial 16 #000000 at 10,19
// (fill/invert list the rectangles of the area asked for; text gives the
// baseline origin, the realised face and em height, the colour and each
// character's position and "bars l,t,r,b ..." its underline and strike-out
// bars; "clip l,t,r,b ..." lists the clip's rectangles when a clip narrows
// the surface).  ScrollDC is noted as
//   scroll 0,0,100,50 by 0,-10 uncovered 0,40,100,50
// Memory contexts made with the recording context as reference (offscreen
// bands) draw into their bitmap and log their calls too, prefixed
// "offscreen ".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/draw/QWdrawTypes.h"

namespace qwdraw {

class Context;
struct RecordingLog;

class RecordingSurface {
public:
    RecordingSurface(int width, int height, int dpiX = 96, int dpiY = 96);
    ~RecordingSurface();
    RecordingSurface(const RecordingSurface&) = delete;
    RecordingSurface& operator=(const RecordingSurface&) = delete;

    Context* context();
    const std::vector<std::string>& log() const;
    void clear();

private:
    std::shared_ptr<RecordingLog> log_;
    std::unique_ptr<Context> context_;
};

}  // namespace qwdraw
