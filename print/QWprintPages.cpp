// The print job's pages: breaks (columns, pages, the printer's range), page
// numbers, running headers and test header items, rules, the date and time.
#include <cstdio>

#include "bank/QWqBank.h"
#include "content/QWheaderQuestion.h"
#include "platform/gui/GkDateTime.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkPrinter.h"
#include "print/PreviewWindow.h"
#include "print/QWprintJob.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"

namespace {

constexpr int kStrPageNumber = 16;
constexpr int kStrVersionSuffix = 17;
// A section header item draws as a whole question without labels.
constexpr int kPartHeader = 5;

std::string formatted(std::string_view pattern, int a, int b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, std::string(pattern).c_str(), a, b);
    return text;
}

}  // namespace

// ---- breaks ----

int QWprintJob::pageBreak() {
    if (twoColumns()) inSecondColumn = !inSecondColumn;
    if (!inSecondColumn) {
        if (mode == kPrintPreview) {
            preview()->showPage(false);
            runResult = static_cast<uint8_t>(preview()->answer());
            if (runResult != kRunNext) return kBreakStop;
            port_ = preview()->pagePort();
            if (port_ == nullptr) {
                runResult = kRunStop;
                return kBreakStop;
            }
            reopenDeviceRecord();
        } else if (page >= firstPage) {
            if (page >= lastPage) return kBreakStop;
            if (!printer_->newPage()) {
                runResult = kRunStop;
                return kBreakStop;
            }
        }
        // A new page (and a preview's new port) starts in the device's font.
        port_->setFont(font);
        page = static_cast<int16_t>(page + 1);
    }
    area = pageRect;
    return page < firstPage ? kBreakBeforeRange : kBreakDrawn;
}

int QWprintJob::pageBreakPlain() {
    const uint8_t option = bankHeader->layout.twoColumns;
    inSecondColumn = false;
    bankHeader->layout.twoColumns = 0;
    const int r = pageBreak();
    bankHeader->layout.twoColumns = option;
    return r;
}

int QWprintJob::pageBreakWithNumbers() {
    drawPageNumber(kNumberBottom);
    const int r = pageBreak();
    if (r == kBreakStop) return kBreakStop;
    if (version.pageNumberPlace == kNumberBottom) area.bottom -= port_->fontHeight();
    drawPageNumber(kNumberTop);
    return r;
}

int QWprintJob::newPage() {
    const int r = pageBreakWithNumbers();
    if (r == kBreakStop) return kBreakStop;
    drawRunningHeaders();
    questionsOnPage = 0;
    return r;
}

// ---- page numbers ----

std::string QWprintJob::pageNumberText() const {
    const bool suffix = (testHeader != nullptr && testHeader->versionsSelected > 1) || versionIndex > 0;
    if (!suffix) return formatted(QWgetString(kStrPageNumber), page);
    const std::string pattern = std::string(QWgetString(kStrPageNumber)) + std::string(QWgetString(kStrVersionSuffix));
    return formatted(pattern, page, versionIndex + 1);
}

void QWprintJob::drawPageNumber(int place) {
    if (version.pageNumberPlace != place || port_ == nullptr) return;
    const int height = port_->fontHeight();
    // The number belongs to the page: the second column of a two-column
    // page shows the first column's again, so it is not drawn twice.
    const bool columnEnds = place == kNumberBottom && twoColumns() && !inSecondColumn;
    const bool drawn = page >= firstPage && !(place == kNumberTop && inSecondColumn) && !columnEnds;
    const uint32_t flags = qwdraw::kDtSingleLine | qwdraw::kDtNoPrefix;
    if (place == kNumberTop) {
        if (drawn) port_->textInRect(pageNumberText(), area, flags | qwdraw::kDtRight);
        area.top += height;
        return;
    }
    if (drawn) {
        const GkRectangle line{pageRect.left, area.bottom, area.right, area.bottom + height};
        port_->textInRect(pageNumberText(), line, flags | qwdraw::kDtCenter);
    }
}

// ---- headers ----

void QWprintJob::drawRunningHeaders() {
    if (inSecondColumn) {
        area.top = headerBottom;
        return;
    }
    if (testHeader != nullptr) {
        for (int block : {kPageHeader1Block, kPageHeader2Block}) {
            const QWblockEntry& entry = testHeader->blocks[block];
            if (entry.elementCount > 0 && (entry.printPlace == 0 || onFirstPage)) drawHeaderItem(block);
        }
    }
    headerBottom = area.top;
}

void QWprintJob::drawHeaderItem(int block) {
    if (test == nullptr || block < 0 || block >= kTestBlockCount || testHeader->blocks[block].elementCount == 0)
        return;
    QWheaderQuestion header(bank, test, drawTarget());
    if (!header.loadHeader(block, referenceHandle)) return;
    header.layoutFigureOrHeader(port_);
    if (header.height() > area.height()) {
        const int r = block >= kPageHeader1Block ? pageBreakWithNumbers() : newPage();
        if (r == kBreakStop) return;
    }
    static_cast<void>(drawQuestion(header, kPartHeader, &QWprintJob::pageBreakWithNumbers));
}

void QWprintJob::drawDoubleRule(int x0, int x1) {
    if (area.left < 0 || page < firstPage || port_ == nullptr) return;
    const int y = static_cast<int16_t>(area.top);
    port_->line(x0, y, x1, y);
    port_->line(x0, y + ruleGap, x1, y + ruleGap);
}

int QWprintJob::textWidth(std::string_view text) const {
    return port_ != nullptr ? port_->getTextExtent(text) : 0;
}

// ---- date and time ----

void QWprintJob::formatDateTime() {
    const GkDateTime now = GkDateTime::now();
    dateText = now.shortDate();
    timeText = now.format("%I:%M %p");
    dateTimeText = ", " + dateText + ", " + timeText;
}
