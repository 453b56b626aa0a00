/*
 * Keeps the chain of error frames in the memory globals and turns a failure into a C++ exception
 * aimed at the newest frame. A raise records its code and value, unlinks that frame and throws;
 * with an empty chain the process ends instead.
 */
#include "richtext/core/vlError.h"

#include "system/QWsysInfo.h"

namespace {

// An error that no frame takes ends the program; nothing after this returns
// to the failing operation.
[[noreturn]] void noFrame(vlMemGlobals* globals) {
    if (globals->noFrameHandler != nullptr) {
        globals->noFrameHandler(globals);
    } else {
        vlFailureProc proc = globals->failureProc ? globals->failureProc : vlDefaultFailureProc;
        proc(vlErrNoFrame, 0);
    }
    qwsys::quitProcess(1);
}

}  // namespace

void vlPushErrorFrame(vlMemGlobals* globals, vlErrorFrame* frame) {
    frame->next = globals->errorFrames;
    globals->errorFrames = frame;
    globals->lastError = 0;
}

void vlPopErrorFrame(vlMemGlobals* globals) {
    vlErrorFrame* frame = globals->errorFrames;
    if (frame == nullptr) noFrame(globals);
    globals->errorFrames = frame->next;
}

void vlRaiseError(vlMemGlobals* globals, uint16_t code, intptr_t value) {
    globals->lastError = code;
    globals->errorValue = value;
    vlErrorFrame* frame = globals->errorFrames;
    if (frame == nullptr) noFrame(globals);
    // The frame leaves the chain before the throw, so an error raised while its operation cleans
    // up goes to the next outer frame and not back to this one.
    globals->errorFrames = frame->next;
    throw vlRaisedError{frame, code, value};
}

void vlRaiseErrorUnless(vlMemGlobals* globals, uint16_t ignored, uint16_t code) {
    if (code != 0 && code != ignored) vlRaiseError(globals, code, 0);
}

int32_t vlIoErrorCode(int32_t result) {
    // 0x10005 comes back unchanged, while 0x10000 gives 0 because its low 16 bits are clear.
    return (result & 0xFFFF) != 0 ? result : 0;
}

void vlDefaultFailureProc(uint16_t, intptr_t) {
    qwsys::quitProcess(1);
}

int32_t vlParseHex(const char* text, int32_t* value) {
    int32_t used = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        used = 1;
    }
    uint32_t number = 0;  // wraps like the 32-bit original on overlong runs
    for (;; ++used) {
        char c = text[used];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            break;
        number = (number << 4) | digit;
    }
    // "-1F" uses three characters and gives -31; a lone "-" uses one and gives 0. A lower-case
    // letter ends the number.
    if (negative) number = 0u - number;
    if (value != nullptr) *value = static_cast<int32_t>(number);
    return used;
}
