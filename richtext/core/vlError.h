// Error frames: how the rich-text engine reports failures.
//
// An operation that may fail pushes a frame onto the chain kept in the memory
// globals, does its work and pops the frame.  A failure below raises an engine
// error code: the newest frame is taken off the chain and its operation
// resumes with the code, cleans up what it made and raises the code again,
// which carries the error outward frame by frame.  With no frame on the chain
// the globals' failure procedure runs and the program ends (exit code 1, no
// message).
//
// Underneath, a raise is a C++ exception (vlRaisedError), thrown only while a
// frame is on the chain; every frame catches what is raised to it, so nothing
// thrown here ever leaves the outermost frame.  Use the two brackets below
// rather than pushing and popping by hand:
//
//   vlWithErrorFrame(g, [&] { ...work... }, [&](uint16_t code) { ...clean up... });
//       -> the work's result; on a raise cleans up, then raises the code again.
//   uint16_t code = vlCatchErrors(g, [&] { ...work... });
//       -> 0, or the code raised; the error goes no further.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "richtext/core/vlMemory.h"

// Engine error codes.
enum vlError : uint16_t {
    vlErrNone = 0,
    vlErrNoMemory = 256,
    vlErrPurgeFailed = 257,
    vlErrNoFrame = 522,  // passed to the failure procedure, never raised
    vlErrUnknownKey = 768,
    vlErrBadStream = 776,
    vlErrQuietStop = 1023,
    vlErrCharSettings = 1027,
    vlErrNotWritable = 1028,
    vlErrEndOfData = 0xFFFF,  // -1: end of data or a failed file call
};

// One entry of the chain.  It lives in the activation of the operation that
// pushed it; the resume point is that operation's catch.
struct vlErrorFrame {
    vlErrorFrame* next = nullptr;
};

// What a raise throws.  Only the brackets below catch it.
struct vlRaisedError {
    vlErrorFrame* frame;  // the frame it was raised to, already off the chain
    uint16_t code;
    intptr_t value;
};

// Links the frame as the newest and clears the last error.
void vlPushErrorFrame(vlMemGlobals* globals, vlErrorFrame* frame);
// Unlinks the newest frame after normal completion.  With no frame this is an
// error with no frame: the program ends.
void vlPopErrorFrame(vlMemGlobals* globals);
// Records code and value as the last error and resumes the newest frame's
// operation with them.  With no frame: the no-frame handler, or the failure
// procedure with 522, then the program ends.
[[noreturn]] void vlRaiseError(vlMemGlobals* globals, uint16_t code, intptr_t value);
// Raises code (value 0) unless it is 0 or the ignored code.
void vlRaiseErrorUnless(vlMemGlobals* globals, uint16_t ignored, uint16_t code);
// A file procedure's result as an engine code: unchanged when its low 16 bits
// are non-zero, else 0.
int32_t vlIoErrorCode(int32_t result);
// The default failure procedure: asks the program to quit with exit code 1.
void vlDefaultFailureProc(uint16_t code, intptr_t value);
// Reads an optional '-' and upper-case hexadecimal digits; returns the
// characters used.  value (may be null) gets the number, 0 for no digits.
int32_t vlParseHex(const char* text, int32_t* value);

namespace vlDetail {
// Keeps the chain sound when something other than a raise unwinds through a
// frame.
class FrameGuard {
public:
    FrameGuard(vlMemGlobals* globals, vlErrorFrame* frame) : globals_(globals), frame_(frame) {
        vlPushErrorFrame(globals, frame);
    }
    ~FrameGuard() {
        if (globals_->errorFrames == frame_) globals_->errorFrames = frame_->next;
    }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
    void pop() { vlPopErrorFrame(globals_); }

private:
    vlMemGlobals* globals_;
    vlErrorFrame* frame_;
};
}  // namespace vlDetail

// Runs work inside a frame.  On a raise, the frame is already off the chain:
// cleanup(code) runs, then the code and value are raised again to the
// caller's frame.
template <typename Work, typename Cleanup>
decltype(auto) vlWithErrorFrame(vlMemGlobals* globals, Work&& work, Cleanup&& cleanup) {
    vlErrorFrame frame;
    try {
        vlDetail::FrameGuard guard(globals, &frame);
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            std::forward<Work>(work)();
            guard.pop();
        } else {
            auto result = std::forward<Work>(work)();
            guard.pop();
            return result;
        }
    } catch (const vlRaisedError& e) {
        if (e.frame != &frame) throw;
        uint16_t code = e.code;
        intptr_t value = e.value;
        std::forward<Cleanup>(cleanup)(code);
        vlRaiseError(globals, code, value);
    }
}

// Runs work inside a frame and returns 0, or the code raised to it.
template <typename Work>
[[nodiscard]] uint16_t vlCatchErrors(vlMemGlobals* globals, Work&& work) {
    vlErrorFrame frame;
    try {
        vlDetail::FrameGuard guard(globals, &frame);
        std::forward<Work>(work)();
        guard.pop();
        return 0;
    } catch (const vlRaisedError& e) {
        if (e.frame != &frame) throw;
        return e.code;
    }
}
