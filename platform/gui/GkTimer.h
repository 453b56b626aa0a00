// Timers of the window system: a timer fires its callback inside the message
// loop once after its interval (or every interval when it repeats).  The
// callback may delete its own timer (the program's callbacks do that first).
//
// Test seam: with the manual clock the time stands still until a test
// advances it, and the timers that fall due fire in order then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class GkTimer {
public:
    using Callback = std::function<void()>;
    enum class Fires { Once, Repeatedly };

    // Starts at once.
    GkTimer(uint32_t milliseconds, Callback callback, Fires fires = Fires::Once);
    template <class T>
    GkTimer(uint32_t milliseconds, T* target, void (T::*member)(), Fires fires = Fires::Once)
        : GkTimer(
              milliseconds, [target, member] { (target->*member)(); }, fires) {}
    ~GkTimer();
    GkTimer(const GkTimer&) = delete;
    GkTimer& operator=(const GkTimer&) = delete;

    // Starts again with the interval (the old one when 0 is given).
    void start(uint32_t milliseconds = 0);
    void stop();
    bool pending() const { return pending_; }
    uint32_t interval() const { return interval_; }
    bool repeats() const { return repeat_; }

    // The clock the timers run on, in milliseconds.
    static uint64_t now();
    static void setManualClock(bool manual);
    static bool manualClock();
    // Manual clock: moves the time on, firing what falls due on the way.
    static void advanceClock(uint32_t milliseconds);
    // Timers waiting to fire.
    static size_t pendingCount();

private:
    friend struct GkTimerQueue;
    Callback callback_;
    uint32_t interval_;
    bool repeat_;
    bool pending_ = false;
    uint64_t due_ = 0;
    uint64_t order_ = 0;
};
