// The print job's context and its output runs: opening a run on the preview
// or on the printer, closing it.
#include "print/QWprintJob.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "bank/QWchapterReader.h"
#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "dialogs/QWappContext.h"
#include "platform/gui/GkMouseCursor.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkPrinter.h"
#include "print/QWdiskFile.h"
#include "print/QWpreviewPages.h"
#include "print/QWprintHost.h"
#include "print/QWprintingWindow.h"
#include "print/QWprogressReport.h"
#include "resources/QWmessage.h"
#include "resources/QWpageMetrics.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlDevice.h"
#include "selection/QWtest.h"

namespace {

// A print run converts lengths at this resolution.
constexpr int32_t kRunResolution = 96;

}  // namespace

QWprintJob::QWprintJob(QWprintHost& host) : host_(host), app_(host.appContext()) {
    bank = app_.bankStore();
    bankHeader = bank != nullptr ? &bank->header() : nullptr;
    test = app_.openTest();
    testHeader = test != nullptr ? &test->header() : nullptr;
}

QWprintJob::~QWprintJob() {
    endOutput();
}

void QWprintJob::keepBankChapter() {
    if (reader_ == nullptr) reader_ = std::make_unique<QWchapterReader>(bank);
}

void QWprintJob::giveBackBankChapter() {
    reader_.reset();
}

QWpageMetrics& QWprintJob::metrics() const {
    return app_.pageMetrics();
}

vlGlobals* QWprintJob::getEngineGlobals() {
    return &vlMainGlobals;
}

bool QWprintJob::twoColumns() const {
    return !oneColumnPart && bankHeader != nullptr && bankHeader->layout.twoColumns != 0;
}

void QWprintJob::setItemColumns(QWquestion& item) const {
    item.setColumns(oneColumnPart ? QWquestion::Columns::One : QWquestion::Columns::AsLayout);
}

QWdrawTarget QWprintJob::drawTarget() const {
    if (devicePrinter_ != nullptr) return QWdrawTarget(*devicePrinter_, metrics());
    if (deviceBitmap_ != nullptr) return QWdrawTarget(*deviceBitmap_, metrics());
    // No device yet: laid out with the program's screen and printer page,
    // as a device of the job's would be.
    return QWdrawTarget(metrics());
}

// ---- the commands ----

void QWprintJob::runCommand(const std::function<int()>& showDialog, void (QWprintJob::*run)()) {
    for (;;) {
        // The dialog is up: no run is under way.
        runResult = kRunStop;
        const int outcome = showDialog();
        if (outcome != kPrintPreview && outcome != kPrintPrinter) return;
        mode = static_cast<uint8_t>(outcome);
        do {
            (this->*run)();
        } while (runResult == kRunPrint);
        // Only the preview's Dialog... goes back to the dialog.
        if (runResult != kRunDialog) return;
    }
}

// ---- starting a run ----

bool QWprintJob::beginOutput() {
    keepBankChapter();
    if (runResult == kRunPrint) {
        mode = kPrintPrinter;
        runResult = kRunStop;
    }
    inSecondColumn = false;
    sheetUsed_ = false;
    sheetEnded_ = false;
    sheetsPut_ = 0;
    printerFailed_ = false;
    formatDateTime();
    const QWlayoutRecord& layout = bankHeader->layout;
    font = GkFont(layout.numberFont.view(), layout.numberFontSize, layout.numberFontStyle & 7);
    if (!(mode == kPrintPreview ? beginPreview() : beginPrinter())) return false;
    port_->setFont(font);
    const int height = port_->fontHeight();
    infoLineHeight = static_cast<int16_t>(bankSettings.printKeyWordInfo ? height + lineGap : 0);
    minSpace = static_cast<int16_t>(5 * height);
    openDeviceRecord();
    area = pageRect;
    return true;
}

bool QWprintJob::beginPreview() {
    GkMouseCursor::showWait();
    printer_ = std::make_unique<GkPrinter>(QWgetString(kStrPrintDocumentName));
    referenceHandle = printer_->context();
    preview_ = host_.makePreview(metrics());
    if (preview_ == nullptr || preview_->pagePort() == nullptr) {
        GkMouseCursor::showArrow();
        return false;
    }
    firstPage = 1;
    lastPage = kOpenEnd;
    const QWlayoutRecord& l = bankHeader->layout;
    pageRect = QWpageTextArea(metrics(), preview_->paperRect(), l.leftMargin, l.topMargin, l.rightMargin,
                              l.bottomMargin, false);
    setGaps(false);
    port_ = preview_->pagePort();
    deviceBitmap_ = preview_->pageBitmap();
    return true;
}

bool QWprintJob::beginPrinter() {
    printer_ = host_.choosePrinter(QWgetString(kStrPrintDocumentName));
    if (!printer_) {
        runResult = kRunStop;
        return false;
    }
    int first = 1, last = kOpenEnd;
    printer_->getPageRange(first, last);
    firstPage = std::max(first, 1);
    lastPage = std::max(last, firstPage);
    printerPort_ = std::make_unique<GkPort>();
    if (!printerPort_->openOn(*printer_)) {
        printerPort_.reset();
        QWshowMessage(kMsgPrinterNotOpened, {}, QWbuttons::Ok, QWicon::Information);
        return false;
    }
    port_ = printerPort_.get();
    QWpageMetrics& m = metrics();
    host_.updatePrinterMetrics(printer_.get());
    m.setConversionResolution(kRunResolution);
    const QWpageRect& paper = m.paperPage();
    const QWlayoutRecord& l = bankHeader->layout;
    pageRect = QWpageTextArea(m, {paper.left, paper.top, paper.right, paper.bottom}, l.leftMargin, l.topMargin,
                              l.rightMargin, l.bottomMargin, true);
    setGaps(true);
    abortWindow_ = host_.makePrintingWindow(*printer_);
    devicePrinter_ = printer_.get();
    return true;
}

void QWprintJob::setGaps(bool printer) {
    auto device = [&](int16_t screen) {
        return printer ? static_cast<int16_t>(metrics().screenToPrinter(screen)) : screen;
    };
    columnGap = device(kScreenColumnGap);
    ruleGap = device(kScreenRuleGap);
    rowGap = device(kScreenRowGap);
    lineGap = device(kScreenLineGap);
}

GkRectangle QWpageTextArea(const QWpageMetrics& metrics, const GkRectangle& paper, int16_t leftMargin,
                           int16_t topMargin, int16_t rightMargin, int16_t bottomMargin, bool printer) {
    auto convert = [&](int16_t thousandths) {
        const int32_t screen = metrics.thousandthsToScreen(thousandths);
        return printer ? metrics.screenToPrinter(screen) : screen;
    };
    GkRectangle r = paper;
    r.right -= convert(rightMargin);
    r.bottom -= convert(bottomMargin);
    r.left = convert(leftMargin);
    r.top = convert(topMargin);
    if (printer) {
        // The printer's coordinates start at the printable area.
        const QWpageRect& printable = metrics.printablePage();
        r.offset(-printable.left, -printable.top);
    }
    return r;
}

void QWprintJob::openDeviceRecord() {
    deviceRecord = vlDevice{};
    vlOpenDevice(getEngineGlobals(), nullptr, port_->context(), &deviceRecord);
    deviceOpen_ = true;
}

void QWprintJob::closeDeviceRecord() {
    if (deviceOpen_) vlCloseDevice(getEngineGlobals(), &deviceRecord);
    deviceOpen_ = false;
}

void QWprintJob::reopenDeviceRecord() {
    if (!deviceOpen_ || port_ == nullptr || vlContextOf(deviceRecord.context) == port_->context()) return;
    closeDeviceRecord();
    openDeviceRecord();
}

// ---- ending a run ----

void QWprintJob::endOutput() {
    // The printer's last sheet goes out with the document; a preview's pages
    // were told as they were shown.
    if (mode == kPrintPrinter && printer_) finishSheet();
    sheetUsed_ = false;
    closeDeviceRecord();
    metrics().restoreConversionResolution();
    if (printerPort_) printerPort_->close();
    printerPort_.reset();
    port_ = nullptr;
    // The printer's document ends with what was printed; a preview's
    // printer never started one.  Cancel, or a page the printer did not
    // take, abandons the job: nothing that looks whole is left behind.
    // A range past the printout's last page puts out no sheet: no empty
    // sheet is printed (and no file made) for it.
    bool nothingInRange = false;
    if (printer_ && devicePrinter_ == printer_.get()) {
        const bool cancelled = cancelledByTeacher();
        nothingInRange = !cancelled && !printerFailed_ && sheetsPut_ == 0 && firstPage > 1;
        if (cancelled || printerFailed_ || nothingInRange)
            printer_->abortDocument();
        else if (!printer_->endDocument())
            printerFailed_ = true;
        outcome_ = printerFailed_  ? QWprintOutcome::Failed
                   : cancelled     ? QWprintOutcome::Cancelled
                   : nothingInRange ? QWprintOutcome::NothingInRange
                                    : QWprintOutcome::Finished;
    }
    abortWindow_.reset();
    preview_.reset();
    printer_.reset();
    devicePrinter_ = nullptr;
    deviceBitmap_ = nullptr;
    referenceHandle = nullptr;
    if (printerFailed_) {
        printerFailed_ = false;
        incomplete_ = true;
        QWshowMessage(kMsgPrinterFailed, {}, QWbuttons::Ok, QWicon::Stop);
    }
    if (nothingInRange) {
        // Not what was asked for: the tools exit non-zero on it.
        incomplete_ = true;
        QWshowMessage(kMsgNothingInRange, {std::to_string(firstPage)}, QWbuttons::Ok, QWicon::Information);
    }
    reportMissingQuestions();
    giveBackBankChapter();
}

bool QWprintJob::cancelledByTeacher() const {
    return abortWindow_ != nullptr && abortWindow_->cancelled();
}

void QWprintJob::chooseVersion(int index, const QWversionRecord& settings) {
    versionIndex = static_cast<int16_t>(index);
    version = settings;
}

void QWprintJob::reportMissingQuestions() {
    if (missing_.empty()) return;
    incomplete_ = true;
    if (bank != nullptr) missing_.report(*bank);
    missing_.clear();
}

bool QWprintJob::loadSelected(const QWselectionRecord& S, QWquestion& question, int& chapter, void* measuring) {
    // The chapter by its id: list positions move as chapters come and go.
    chapter = bank->findChapter(S.chapterId);
    if (chapter >= 0) bank->readChapter(chapter);
    const bool present = chapter >= 0 && bank->currentChapterPosition() == chapter && S.number >= 1 &&
                         S.number <= kMaxQuestionNumber && bank->questionPosition(S.number) >= 0;
    if (present && question.loadStoredQuestion(S.number, measuring)) return true;
    missing_.add(S.chapterId, S.number);
    return false;
}

// ---- drawing a question ----

int32_t QWprintJob::drawQuestion(QWquestion& question, int part, NewPageOperation onNewPage) {
    if (port_ == nullptr) return -1;
    // A header drawn while a new page starts inside another drawing keeps
    // that drawing's operation for when it goes on.
    const NewPageOperation outer = newPageOperation_;
    newPageOperation_ = onNewPage;
    question.setDrawEnabled(page >= firstPage);
    const int32_t used = question.drawElements(part, *port_, &deviceRecord, *this, 0, 0);
    newPageOperation_ = outer;
    return used;
}

QWbreakResult QWprintJob::newPage(int32_t, int32_t) {
    return (this->*newPageOperation_)();
}

void QWprintJob::questionStartsAt(int32_t y) {
    const PendingTag tag = std::exchange(pendingTag_, {});
    if (tag.question != nullptr && page >= firstPage) drawQuestionTag(*tag.question, tag.text, y);
}

void QWprintJob::resetPrintedList() {
    printedCount = 0;
    printedList.fill(QWprintedRecord{});
}
