// qwtool bank print: a bank printed as File > Print Question Bank prints it:
// the dialog driven by a script (or left at its defaults and Print), a PDF
// printer on the output file, and the list of what each page put out holds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/printing/QWprintDialogCommands.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPrinter.h"
#include "system/QWsysFile.h"
#include "system/QWsysInfo.h"
#include "print/QWprintJob.h"
#include "resources/GkButtons.h"
#include "resources/GkViews.h"
#include "tools/qwtool/QWdialogDriver.h"
#include "tools/qwtool/QWtoolApp.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolEscapes.h"
#include "tools/qwtool/QWtoolPrint.h"

namespace {

// Prints a bank by driving the print dialog itself. parseBankPrint fills a Request, the dialog
// driver plays the script, and the print job reports through two observers to a PageListing, which
// keeps the lines drawn until their page is put out. The platform setting and the PDF output are
// made before the application starts its windows. A fixed clock goes in once the bank is open and
// is taken out after the printing or after a script error.
struct Request {
    std::string bank, out, script, previewDir;
    int first = 1, last = GkPrintSettings::kAllPages;
    bool clockFixed = false;
};

// The time source is a plain function that cannot carry a value, so the time parsed from --now is
// kept here for fixedTime to return.
qwsys::LocalTime gFixedTime{};
qwsys::LocalTime fixedTime() {
    return gFixedTime;
}

// "YYYY-MM-DD HH:MM" as a local time; false when it is none.
bool parseClock(const std::string& text, qwsys::LocalTime& t) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    char end = 0;
    // The extra %c catches anything after the minutes: a time ending in 14:05 converts five
    // fields, while 14:05x converts six and is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%c", &y, &mo, &d, &h, &mi, &end) != 5) return false;
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                           std::chrono::day{static_cast<unsigned>(d)}};
    // The calendar check refuses days that the month does not have, such as a 31st in a month of
    // 30 days. The lower bounds on the time are needed because %2d also accepts a minus sign.
    if (y < 1601 || !date.ok() || h < 0 || h > 23 || mi < 0 || mi > 59) return false;
    // The weekday is worked out from the date, not asked for, and counts from Sunday as 0, so a
    // Tuesday gives 2.
    const std::chrono::weekday weekday{std::chrono::sys_days{date}};
    t = {y, mo, d, h, mi, 0, static_cast<int>(weekday.c_encoding())};
    return true;
}

bool parseBankPrint(const QWtoolArgs& args, Request& r) {
    if (args.size() < 3) return false;
    r.bank = args[1];
    r.out = args[2];
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that stands last without its value fails each test that needs one, and its
        // leading dashes keep it from being taken as the script, so it ends in the refusal below.
        const bool more = i + 1 < args.size();
        if (a == "--pages" && more) {
            if (!QWtoolPageRange(args[++i], r.first, r.last, GkPrintSettings::kAllPages)) return false;
        } else if (a == "--preview" && more) {
            r.previewDir = args[++i];
        } else if (a == "--now" && more) {
            if (!parseClock(args[++i], gFixedTime)) return false;
            r.clockFixed = true;
        } else if (r.script.empty() && a.rfind("--", 0) != 0) {
            // Only one script is accepted; a second plain word is refused.
            r.script = a;
        } else {
            return false;
        }
    }
    return true;
}

const char* lineName(QWprintJob::BankLine kind) {
    switch (kind) {
        case QWprintJob::BankLine::Header:
            return "header";
        case QWprintJob::BankLine::Footer:
            return "footer";
        case QWprintJob::BankLine::Question:
            return "question";
        case QWprintJob::BankLine::Figure:
            return "figure";
        case QWprintJob::BankLine::Info:
            return "info";
    }
    return "?";
}

std::string chapterName(const QWqBank& bank, int position) {
    if (position < 0 || position >= static_cast<int>(bank.chapters().size())) return "-";
    const char* name = bank.chapters()[static_cast<size_t>(position)].displayName;
    // The name sits in a fixed array, and strnlen stops at the array's size if no zero byte ends
    // it.
    return QWtoolToTerminal(std::string(name, strnlen(name, sizeof bank.chapters()[0].displayName)));
}

// The pages' lines: what a page holds is told as it is drawn and listed
// when the page is put out.
class PageListing {
public:
    explicit PageListing(const QWqBank& bank) : bank_(bank) {}

    // The chapter name is put into the line now, while the item is being drawn, because the bank
    // may stand at another chapter when page() prints the line.
    void line(QWprintJob::BankLine kind, std::string_view text) {
        std::string out = lineName(kind);
        if (kind == QWprintJob::BankLine::Question || kind == QWprintJob::BankLine::Figure)
            out += " " + chapterName(bank_, bank_.currentChapterPosition()) + " " + QWtoolToTerminal(std::string(text));
        else
            out += " " + QWtoolQuoted(text);
        pending_.push_back(std::move(out));
    }
    void page(const QWoutputPage& p) {
        const std::string what =
            p.kind == kPageStatistics ? std::string("statistics") : "chapter " + chapterName(bank_, p.chapter);
        // The first number counts the pages put out, starting at 1; the last is the number the
        // page itself carries, and the two may differ.
        std::printf("page %d %s number %d\n", ++count_, what.c_str(), p.number);
        for (const std::string& l : pending_) std::printf("%s\n", l.c_str());
        // Emptied so that the next page lists only its own lines.
        pending_.clear();
        std::fflush(stdout);
    }
    int count() const { return count_; }

private:
    const QWqBank& bank_;
    std::vector<std::string> pending_;
    int count_ = 0;
};

}  // namespace

int QWtoolBankPrint(const QWtoolArgs& args) {
    Request r;
    if (!parseBankPrint(args, r)) return -1;
    // The final 0 keeps a value already set in the environment, so a caller can choose another
    // platform. It has to be set before the windows are started.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QWscript script;
    std::string error;
    if (!r.script.empty() && !script.load(r.script, &error)) return QWtoolFail(error);
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine did not start");
    GkPrinter::setPdfOutput(r.out);
    QWtoolApp app;
    app.startWindows();
    int exitCode = 0;
    if (!app.openBankFile(r.bank, exitCode)) return exitCode;
    if (r.clockFixed) qwsys::setLocalTimeSource(fixedTime);

    PageListing listing(app.bank());
    bool previewFailed = false, incomplete = false;
    try {
        QWtoolPrintDialogAnswer answer(r.out, r.first, r.last);
        // Declared before the driver because the driver's window callback refers to it; it stays
        // null when no preview was asked for.
        std::unique_ptr<QWtoolPreviewPages> shown;
        if (!r.previewDir.empty()) shown = std::make_unique<QWtoolPreviewPages>(r.previewDir);
        // Messages are listed; the dialog's own lines are not.
        QWdialogDriver driver(script, [](const std::string& l) {
            if (l.rfind("message ", 0) == 0) std::printf("%s\n", l.c_str());
        });
        // A script that leaves the dialog open prints (or previews) with
        // what it shows.
        const char* button = shown ? "previewButton" : "printButton";
        driver.setScriptEnd([button](GkDialog& dialog) {
            // The button is looked up by name when the script ends, and nothing is clicked if the
            // dialog holds no such button.
            if (GkWindow* w = dialog.findChildByName(button))
                if (auto* print = gkCast<GkButton>(w)) gk::click(*print);
        });
        if (shown) driver.setOtherWindow([&shown](GkWindow* w) { shown->shown(w); });
        QWprintJob job(app);
        job.setPageObserver([&listing](const QWoutputPage& p) { listing.page(p); });
        job.setBankLineObserver([&listing](QWprintJob::BankLine kind, std::string_view text) { listing.line(kind, text); });
        QWprintBankWithDialog(job);
        // Both results are copied out here because the preview pages and the job are gone once
        // this block ends.
        previewFailed = shown && shown->failed();
        incomplete = job.incomplete();
    } catch (const QWscriptError& e) {
        // The clock is put back on this way out as well, since the return skips the line that does
        // it after a normal run.
        if (r.clockFixed) qwsys::setLocalTimeSource(nullptr);
        return QWtoolFail(e.what());
    }
    if (r.clockFixed) qwsys::setLocalTimeSource(nullptr);
    if (previewFailed) return QWtoolFail("cannot write the pages into " + r.previewDir);
    std::printf("pages %d\n", listing.count());
    // The teacher was told what the output lacks.
    return app.close(incomplete ? 1 : 0);
}
