// The print job's pages: breaks (columns, pages, the printer's range), page
// numbers, running headers and test header items, rules, the date and time.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "bank/QWqBank.h"
#include "content/QWheaderQuestion.h"
#include "platform/gui/GkDateTime.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkPrinter.h"
#include "print/QWpreviewPages.h"
#include "print/QWprintJob.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"

namespace {

// Page and question numbers of a damaged test file are kept below this.
constexpr int kLargestNumber = 9999;
// A section header item draws as a whole question without labels.
constexpr int kPartHeader = 5;

// Takes patterns with int conversions only. One that uses just a is fine, since printf ignores
// spare arguments. The copy into a std::string supplies the closing null a string_view may lack,
// and text beyond 127 characters is cut off.
std::string formatted(std::string_view pattern, int a, int b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, std::string(pattern).c_str(), a, b);
    return text;
}

}  // namespace

// ---- breaks ----

QWbreakResult QWprintJob::pageBreak() {
    return breakPage(false, -1);
}

QWbreakResult QWprintJob::pageBreakPlain() {
    return breakPage(true, -1);
}

QWbreakResult QWprintJob::pageBreakPlainTo(int32_t number) {
    return breakPage(true, number);
}

// Moves to the next column or page and resets area to the whole pageRect, so callers must take off
// number lines and headers again. A negative renumber means count on from page. In two columns,
// the first break only switches to the second column, and the next one ends the page.
QWbreakResult QWprintJob::breakPage(bool plain, int32_t renumber) {
    // A plain break always begins a new page.
    if (plain)
        inSecondColumn = false;
    else if (twoColumns())
        inSecondColumn = !inSecondColumn;
    if (!inSecondColumn) {
        if (mode == kPrintPreview) {
            finishSheet();
            preview()->showPage(false);
            runResult = static_cast<uint8_t>(preview()->answer());
            if (runResult != kRunNext) return kBreakStop;
            // The preview may hand over another port for the next page, so nothing may keep using
            // the old one after a break.
            port_ = preview()->pagePort();
            if (port_ == nullptr) {
                runResult = kRunStop;
                return kBreakStop;
            }
            reopenDeviceRecord();
        } else {
            // Leaves runResult as it is: reaching the range's end is no failure, and
            // printSelectedVersions turns it into a stop. With a range of 3 to 5, the break after
            // page 5 stops here.
            if (page >= firstPage && page >= lastPage) return kBreakStop;
            // A sheet that holds a page ends now when the next page is drawn;
            // else when the next page to be drawn comes, so that pages laid
            // out before the range leave no empty sheet.
            const int32_t next = renumber >= 0 ? renumber : page + 1;
            if (sheetUsed_ || page >= firstPage) {
                if (next >= firstPage) {
                    if (!endSheet()) return kBreakStop;
                } else {
                    // Numbering can fall back below the range. With firstPage 3, a version ending
                    // on page 5 and the next starting at 1, the sheet holding page 5 stays open
                    // through pages 1 and 2 and is ended by the break to page 3.
                    sheetEnded_ = true;
                }
            }
        }
        // A new page (and a preview's new port) starts in the device's font.
        port_->setFont(font);
        page = renumber >= 0 ? renumber : page + 1;
        area = pageRect;
        if (!claimPage()) return kBreakStop;
    } else {
        // The second column keeps the page number and the sheet. area is the full page here too;
        // the sideways shift is left to drawing code that looks at inSecondColumn.
        area = pageRect;
    }
    // Both results mean carry on. Pages before the range are laid out without being drawn, so that
    // later pages get the right numbers.
    return page < firstPage ? kBreakBeforeRange : kBreakDrawn;
}

// Marks the sheet as holding the current page. It may be called again for the same page, as
// startVersion does after a break. False means the printer gave no new page.
bool QWprintJob::claimPage() {
    if (page < firstPage || port_ == nullptr) return true;
    if (mode == kPrintPrinter && sheetEnded_) {
        if (!endSheet()) return false;
        port_->setFont(font);
    }
    sheetUsed_ = true;
    // Kept now because versionIndex and pageKind are already changed for the next page when the
    // break finishes this sheet.
    sheetLabel_ = currentPageLabel();
    return true;
}

// The finished sheet is counted and reported before the printer is asked for another, so it is
// reported even if that request fails.
bool QWprintJob::endSheet() {
    finishSheet();
    sheetEnded_ = false;
    if (printer_->newPage()) return true;
    printerFailed_ = true;
    runResult = kRunStop;
    return false;
}

QWoutputPage QWprintJob::currentPageLabel() const {
    const bool statistics = pageKind == kPageStatistics;
    if (pageKind == kPageChapter) return {0, pageKind, page, static_cast<int16_t>(bank->currentChapterPosition())};
    // Versions are numbered from 1 here; 0 marks a page that belongs to no version.
    return {static_cast<int16_t>(statistics ? 0 : versionIndex + 1), pageKind, page};
}

void QWprintJob::finishSheet() {
    // A preview page is shown whether or not anything was drawn on it.
    if (!sheetUsed_ && mode == kPrintPreview) sheetLabel_ = currentPageLabel();
    if (sheetUsed_ || mode == kPrintPreview) {
        ++sheetsPut_;
        if (pageObserver_) pageObserver_(sheetLabel_);
    }
    // Cleared so that finishing a printer sheet twice counts it once.
    sheetUsed_ = false;
}

void QWprintJob::showLastPreviewPage() {
    if (preview() == nullptr) return;
    finishSheet();
    preview()->showPage(true);
    runResult = static_cast<uint8_t>(preview()->answer());
}

int16_t QWprintJob::versionFirstPage() const {
    return static_cast<int16_t>(std::clamp<int>(version.firstPage, 1, kLargestNumber));
}

int16_t QWprintJob::versionFirstNumber() const {
    return static_cast<int16_t>(std::clamp<int>(version.firstQuestion, 1, kLargestNumber));
}

bool QWprintJob::startVersion() {
    // Set before claimPage, which copies the page number and kind into the sheet's label.
    page = versionFirstPage();
    nextNumber = versionFirstNumber();
    runResult = kRunNext;
    pageKind = kPageQuestions;
    if (!claimPage()) return false;
    // Holds only while the running headers are drawn, letting through those meant for the first
    // page alone.
    onFirstPage = true;
    drawPageNumber(kNumberTop);
    drawRunningHeaders();
    onFirstPage = false;
    return true;
}

// The bottom number is drawn before the break because it belongs to the page being left, the top
// number after it. On a stop nothing more is drawn, as port_ may be null.
QWbreakResult QWprintJob::pageBreakWithNumbers() {
    drawPageNumber(kNumberBottom);
    const QWbreakResult r = pageBreak();
    if (r == kBreakStop) return kBreakStop;
    // The break gave area the full page again. With a page bottom of 1000 and a font height of 20,
    // text now ends at 980 and the number goes between 980 and 1000.
    if (version.pageNumberPlace == kNumberBottom) area.bottom -= port_->fontHeight();
    drawPageNumber(kNumberTop);
    return r;
}

QWbreakResult QWprintJob::newPage() {
    const QWbreakResult r = pageBreakWithNumbers();
    if (r == kBreakStop) return kBreakStop;
    drawRunningHeaders();
    // Tells printSection that the page is still empty, so it does not break again to keep items
    // together.
    questionsOnPage = 0;
    return r;
}

// ---- page numbers ----

std::string QWprintJob::pageNumberText() const {
    // A later version printed alone still shows its number: the third gives versionIndex 2 and the
    // suffix 3.
    const bool suffix = (testHeader != nullptr && testHeader->versionsSelected > 1) || versionIndex > 0;
    if (!suffix) return formatted(QWgetString(kStrPageNumber), page);
    const std::string pattern = std::string(QWgetString(kStrPageNumber)) + std::string(QWgetString(kStrVersionSuffix));
    return formatted(pattern, page, versionIndex + 1);
}

void QWprintJob::drawPageNumber(int place) {
    // Callers ask for both places, and the version's setting lets one through at most.
    if (version.pageNumberPlace != place || port_ == nullptr) return;
    const int height = port_->fontHeight();
    // The number belongs to the page: the second column of a two-column
    // page shows the first column's again, so it is not drawn twice.
    const bool columnEnds = place == kNumberBottom && twoColumns() && !inSecondColumn;
    const bool drawn = page >= firstPage && !(place == kNumberTop && inSecondColumn) && !columnEnds;
    const uint32_t flags = qwdraw::kDtSingleLine | qwdraw::kDtNoPrefix;
    if (place == kNumberTop) {
        if (drawn) port_->textInRect(pageNumberText(), area, flags | qwdraw::kDtRight);
        // The line is taken even where no number is drawn, so both columns, and pages before the
        // range, lay out like printed ones.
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
        // The second column starts level with the first, below the headers drawn there.
        area.top = headerBottom;
        return;
    }
    if (testHeader != nullptr) {
        for (int block : {kPageHeader1Block, kPageHeader2Block}) {
            const QWblockEntry& entry = testHeader->blocks[block];
            // A printPlace of 0 puts the header on each page, another value on the version's first
            // page only.
            if (entry.elementCount > 0 && (entry.printPlace == 0 || onFirstPage)) drawHeaderItem(block);
        }
    }
    headerBottom = area.top;
}

void QWprintJob::drawHeaderItem(int block) {
    if (std::unique_ptr<QWheaderQuestion> header = loadHeaderItem(block)) placeHeaderItem(*header, block);
}

// Null means there is nothing to place. An empty block gives it silently, while a failed load is
// also noted in missing_.
std::unique_ptr<QWheaderQuestion> QWprintJob::loadHeaderItem(int block) {
    if (test == nullptr || block < 0 || block >= kTestBlockCount || testHeader->blocks[block].elementCount == 0)
        return nullptr;
    auto header = std::make_unique<QWheaderQuestion>(bank, test, drawTarget());
    setItemColumns(*header);
    if (!header->loadHeader(block, referenceHandle)) return headerItemMissing(block), nullptr;
    header->layoutFigureOrHeader(port_);
    return header;
}

void QWprintJob::headerItemMissing(int block) {
    // Named as its editor's title names it.
    if (block == kPageHeader1Block || block == kPageHeader2Block) {
        missing_.addHeader(formatted(QWgetString(kStrPageHeaderTitle), block == kPageHeader1Block ? 1 : 2));
    } else if (block == kAnswerSheetBlock) {
        missing_.addHeader(std::string(QWgetString(kStrAnswerSheetHeaderTitle)));
    } else {
        char name[128];
        const std::string section = test != nullptr ? test->getSectionTitle(block) : "";
        // The section title is text, which formatted cannot take. A long result is cut to 127
        // characters.
        std::snprintf(name, sizeof name, std::string(QWgetString(kStrSectionHeaderTitle)).c_str(), section.c_str());
        missing_.addHeader(name);
    }
}

void QWprintJob::placeHeaderItem(QWheaderQuestion& header, int block) {
    if (header.height() > area.height()) {
        // Page headers break without running headers: newPage would call drawRunningHeaders, which
        // would come back here for the same header.
        const QWbreakResult r = block >= kPageHeader1Block ? pageBreakWithNumbers() : newPage();
        if (r == kBreakStop) return;
    }
    // the header's height is not needed here
    static_cast<void>(drawQuestion(header, kPartHeader, &QWprintJob::pageBreakWithNumbers));
}

// Draws at area.top and leaves it unchanged, so several rules can share one height and the caller
// moves down afterwards.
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
    // Read once, so the date and the time belong to the same moment.
    const GkDateTime now = GkDateTime::now();
    dateText = now.shortDate();
    timeText = now.format("%I:%M %p");
    dateTimeText = ", " + dateText + ", " + timeText;
}
