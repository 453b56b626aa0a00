/*
 * Fires callbacks when they fall due, driven by one single-shot QTimer set for the earliest
 * pending timer, or by advanceClock while the manual clock is on. Starting a timer queues it with
 * a due time and a serial number and arms the driver; the driver's timeout runs fireDue, which
 * fires what is due and arms again. The queue holds bare pointers, so a timer takes itself out in
 * its destructor.
 */
#include "platform/gui/GkTimer.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkQt_p.h"

struct GkTimerQueue {
    std::vector<GkTimer*> timers;  // pending ones
    bool manual = false;
    uint64_t manualNow = 0;
    uint64_t counter = 0;
    QTimer* driver = nullptr;

    static GkTimerQueue& get() {
        static GkTimerQueue q;
        return q;
    }

    uint64_t now() const {
        if (manual) return manualNow;
        using namespace std::chrono;
        static const auto start = steady_clock::now();
        return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
    }

    void add(GkTimer* t) {
        // A restarted timer may still be queued; without this it would be in the list twice.
        remove(t);
        t->due_ = now() + t->interval_;
        t->order_ = ++counter;
        t->pending_ = true;
        timers.push_back(t);
        arm();
    }

    void remove(GkTimer* t) {
        t->pending_ = false;
        // The driver keeps its deadline. If it wakes with nothing due, fireDue simply arms it for
        // the next timer.
        timers.erase(std::remove(timers.begin(), timers.end(), t), timers.end());
    }

    GkTimer* earliest() const {
        GkTimer* best = nullptr;
        for (GkTimer* t : timers)
            if (!best || t->due_ < best->due_ || (t->due_ == best->due_ && t->order_ < best->order_)) best = t;
        return best;
    }

    // Fires one timer: a repeating one is queued again first, a one-shot
    // one leaves the queue, so its callback may delete it.
    void fire(GkTimer* t) {
        if (t->repeat_) {
            // Counts from the due time, not from now, so late firing adds no drift: due at 1000
            // with interval 100 and fired at 1030, it is next due at 1100. The minimum of 1 lets
            // interval 0 move past the caller's limit and end its loop.
            t->due_ += std::max<uint32_t>(t->interval_, 1);
            t->order_ = ++counter;
        } else {
            remove(t);
        }
        GkTimer::Callback cb = t->callback_;  // the timer may be gone after the call
        GkNotifier::notifier().guard(cb);
    }

    void fireDue() {
        uint64_t limit = now();
        while (GkTimer* t = earliest()) {
            if (t->due_ > limit) break;
            fire(t);
        }
        arm();
    }

    void arm() {
        if (manual) {
            if (driver) driver->stop();
            return;
        }
        GkTimer* t = earliest();
        if (t == nullptr) {
            if (driver) driver->stop();
            return;
        }
        if (driver == nullptr) {
            qwgui::ensureApplication();
            driver = new QTimer(QCoreApplication::instance());  // lives as long as the application
            driver->setSingleShot(true);
            driver->setTimerType(Qt::PreciseTimer);
            QObject::connect(driver, &QTimer::timeout, [] { GkTimerQueue::get().fireDue(); });
        }
        uint64_t n = now();
        driver->start(static_cast<int>(std::min<uint64_t>(t->due_ > n ? t->due_ - n : 0, 0x7fffffff)));
    }
};

GkTimer::GkTimer(uint32_t milliseconds, Callback callback, Fires fires)
    : callback_(std::move(callback)), interval_(milliseconds), repeat_(fires == Fires::Repeatedly) {
    GkTimerQueue::get().add(this);
}

GkTimer::~GkTimer() {
    GkTimerQueue::get().remove(this);
}

void GkTimer::start(uint32_t milliseconds) {
    if (milliseconds) interval_ = milliseconds;
    GkTimerQueue::get().add(this);
}

void GkTimer::stop() {
    GkTimerQueue::get().remove(this);
}

uint64_t GkTimer::now() {
    return GkTimerQueue::get().now();
}

void GkTimer::setManualClock(bool manual) {
    auto& q = GkTimerQueue::get();
    if (q.manual == manual) return;
    // Read before the switch, so manual time goes on from where the real clock stood.
    uint64_t n = q.now();
    q.manual = manual;
    if (manual) q.manualNow = n;
    q.arm();
}

bool GkTimer::manualClock() {
    return GkTimerQueue::get().manual;
}

void GkTimer::advanceClock(uint32_t milliseconds) {
    auto& q = GkTimerQueue::get();
    if (!q.manual) return;
    uint64_t target = q.manualNow + milliseconds;
    while (GkTimer* t = q.earliest()) {
        if (t->due_ > target) break;
        // The callback sees its own due time as now. Advancing from 0 by 250 fires a repeating 100
        // ms timer at 100 and 200, and the clock ends at 250. The max keeps an overdue timer from
        // turning time back.
        q.manualNow = std::max(q.manualNow, t->due_);
        q.fire(t);
    }
    q.manualNow = target;
    GkNotifier::notifier().rethrowPending();
}

size_t GkTimer::pendingCount() {
    return GkTimerQueue::get().timers.size();
}
