// What a long bank operation shows while it runs: a progress window over the
// application, or the wait cursor when the operation is short enough not to
// need one.  Counts are kept in 32 bits and scaled into the 16-bit range of
// the window's bar.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "bank/QWbankHost.h"

class QWbankBusy {
public:
    // A progress window with the title and button (button text null: none),
    // or the wait cursor.  No host: nothing is shown.
    enum class Shows { WaitCursor, ProgressWindow };
    QWbankBusy(QWbankHost* host, Shows shows, std::string_view title, const char* buttonText);
    ~QWbankBusy();
    QWbankBusy(const QWbankBusy&) = delete;
    QWbankBusy& operator=(const QWbankBusy&) = delete;

    void setProgress(int64_t done, int64_t total);
    // The user pressed the window's button.
    bool stopped() const;

    // done and total in the bar's range, total at most 32767; full when done >= total.
    static void scale(int64_t done, int64_t total, int16_t& barDone, int16_t& barTotal);

private:
    QWbankHost* host_;
    std::unique_ptr<QWbankProgress> progress_;
    bool waitCursor_ = false;
};
