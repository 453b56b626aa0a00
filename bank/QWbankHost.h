// What the bank store needs of the application around it, kept to a narrow
// interface so the bank stays below the windows: the application object and
// its progress window implement it; tests and tools bring their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QWqBank;
struct QWbankMessage;

// A progress window: a bar set after each step and a Stop button whose flag
// the operation reads.  Deleting it removes the window.
class QWbankProgress {
public:
    virtual ~QWbankProgress() = default;
    // 16-bit values; the bar is full when done >= total.
    virtual void setProgress(int16_t done, int16_t total) = 0;
    virtual bool stopped() const = 0;
};

class QWbankHost {
public:
    virtual ~QWbankHost() = default;

    // True while the Quick Start assistant runs: the bank then leaves the
    // bars alone.
    virtual bool quickStartRunning() const = 0;
    // Shows or hides the tool bar and the status bar as the bank header's
    // flags say (tool bar first with flag 1).
    virtual void applyBarSettings(int toolBarFirst) = 0;
    // Removes figure (kind 9) or question `number` of the current chapter
    // from the open test and the bank, then reads the chapter again; with the
    // move flag the open editor moves to the neighbouring item.
    virtual void deleteQuestionOrFigure(int kind, int number, int moveFlag) = 0;
    // What the store has to tell the user as it happens, outside an open:
    // message 190 for a question or figure that cannot be read and is
    // deleted.  The host shows it (QWshowBankMessage): the store never does.
    virtual void tell(const QWbankMessage& message) = 0;
    // value / 1000 as decimal text with at most `digits` fraction digits.
    virtual std::string formatThousandths(int32_t value, int digits) = 0;
    // Opens a progress window over the application (button text null: no button).
    virtual std::unique_ptr<QWbankProgress> openProgress(std::string_view title, const char* buttonText) = 0;
    // The wait cursor for a short bank-wide operation (on, then off).
    virtual void showWaitCursor(bool on) { (void)on; }
    // A save-file chooser with an empty title and the filter of all files,
    // starting from the path; false when cancelled, else the path chosen.
    // None: a conversion cannot be offered.
    virtual bool chooseSaveFile(std::string& path) {
        (void)path;
        return false;
    }
    // The store's questions, which the application asks the user (the store
    // itself never shows a message).  Without an answer nothing is replaced
    // and nothing converted.
    // Whether a new bank may replace the existing file at path.
    virtual bool confirmReplace(const std::string& path) {
        (void)path;
        return false;
    }
    // Whether a bank of an older version is to be converted.
    virtual bool confirmConversion() { return false; }

    // The host a new bank store takes (the application installs itself at
    // start-up); null when none is installed.
    static QWbankHost* installed();
    // Installs a host and returns the one it replaced.
    static QWbankHost* install(QWbankHost* host);
};
