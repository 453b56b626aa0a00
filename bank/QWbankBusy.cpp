/*
 * Shows a progress window or the wait cursor for the object's lifetime and scales 64-bit counts to
 * the window's 16-bit bar; without a window, progress calls do nothing and stopped() is false.
 */
#include "bank/QWbankBusy.h"

#include <algorithm>

QWbankBusy::QWbankBusy(QWbankHost* host, Shows shows, std::string_view title, const char* buttonText) : host_(host) {
    if (host_ == nullptr) return;
    if (shows == Shows::ProgressWindow) {
        progress_ = host_->openProgress(title, buttonText);
    } else {
        host_->showWaitCursor(true);
        waitCursor_ = true;
    }
}

QWbankBusy::~QWbankBusy() {
    progress_.reset();
    if (waitCursor_) host_->showWaitCursor(false);
}

void QWbankBusy::scale(int64_t done, int64_t total, int16_t& barDone, int16_t& barTotal) {
    constexpr int64_t kBarMax = INT16_MAX;
    total = std::max<int64_t>(total, 0);
    done = std::clamp<int64_t>(done, 0, total);
    if (total > kBarMax) {
        // Uses the unscaled total, so it must run before total is replaced: 50000 of 100000
        // becomes 50000 * 32767 / 100000 = 16383.
        done = done * kBarMax / total;
        total = kBarMax;
    }
    barDone = static_cast<int16_t>(done);
    barTotal = static_cast<int16_t>(total);
}

void QWbankBusy::setProgress(int64_t done, int64_t total) {
    if (progress_ == nullptr) return;
    int16_t d = 0, t = 0;
    scale(done, total, d, t);
    progress_->setProgress(d, t);
}

bool QWbankBusy::stopped() const {
    return progress_ != nullptr && progress_->stopped();
}
