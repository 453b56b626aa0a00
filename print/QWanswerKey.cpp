// A printed version's answer key and student answer sheet, from the list of
// the questions it printed: the key numbers its own pages from 1 and shows
// per question the chapter and bank number, the number on the test and the
// answer as printed (after scrambling); the sheet restarts the version's page
// numbers and gives a line per question to mark the answer on.
#include <algorithm>
#include <cstring>
#include <memory>

#include "bank/QWbankLabels.h"
#include "bank/QWqBank.h"
#include "content/QWheaderQuestion.h"
#include "content/QWquestion.h"
#include "platform/gui/GkPort.h"
#include "print/QWprintJob.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "resources/QWtextFormat.h"
#include "selection/QWtest.h"
#include "system/QWsysText.h"

namespace {

// Widths of the number columns: the longest number, the title's line.
constexpr const char* kWidestNumber = " 999";
constexpr size_t kBankTitleSecondLine = 7;  // "Q-Bank" after "No. in\n"
constexpr size_t kTitleFirstLine = 6;       // "No. on"
constexpr uint32_t kOneLine = qwdraw::kDtSingleLine | qwdraw::kDtNoPrefix;
// What drawAnswer adds to a placed answer's first baseline.
constexpr int32_t kPlaced = 256;

bool noAnswer(const QWprintedRecord& r) {
    return r.answer[0] == 0 && r.answer[1] == 0 && r.answer[2] == 0 && r.answer[3] == 0;
}

std::string labelText(const QWprintedRecord& r) {
    const char* c = reinterpret_cast<const char*>(r.answer);
    return std::string(c, strnlen(c, sizeof r.answer));
}

}  // namespace

// ---- answer key ----

int QWprintJob::setAnswerKeyColumn(int column, int titleString, int x, uint32_t alignment, int minimumWidth) {
    Column& c = columns[static_cast<size_t>(column)];
    c = Column{};
    c.titleString = titleString;
    c.nameLeft = static_cast<int16_t>(x);
    c.nameRight = static_cast<int16_t>(x + minimumWidth);
    c.nameAlignment = alignment;
    return c.nameRight + columnGap;
}

int QWprintJob::printAnswerKey() {
    pageKind = kPageKey;
    // The page's text is Windows-1252: a character of the name it lacks prints as "?".
    fileName = test != nullptr ? qwsys::utf8ToAnsi(QWfileNameOf(test->path())) : std::string();
    int16_t number = versionFirstNumber();
    // The key always shows the test's numbers.
    version.printExamNumbers = 0;

    const std::string bankTitle(QWgetString(kStrKeyBankNumberHeading));
    const std::string testTitle(QWgetString(kStrKeyTestNumberHeading));
    const std::string answerTitle(QWgetString(kStrKeyCorrectAnswerHeading));
    const int w = textWidth(kWidestNumber) + titleWidth;
    int x = area.left;
    x = setAnswerKeyColumn(0, kStrKeyBankNumberHeading, x, qwdraw::kDtCenter,
                           std::max(w, textWidth(bankTitle.substr(std::min(kBankTitleSecondLine, bankTitle.size())))));
    x = setAnswerKeyColumn(1, kStrKeyTestNumberHeading, x, qwdraw::kDtCenter,
                           textWidth(testTitle.substr(0, kTitleFirstLine)));
    static_cast<void>(  // the last column's right edge is not needed
        setAnswerKeyColumn(2, kStrKeyCorrectAnswerHeading, x, qwdraw::kDtLeft,
                           std::max<int>(area.right - x, textWidth(answerTitle.substr(0, kTitleFirstLine)))));

    onFirstPage = true;
    const int started = startAnswerKeyPage();
    onFirstPage = false;
    if (started == kBreakStop) return 0;

    int lastSection = -1;
    for (int i = 0; i < printedCount; ++i) {
        const QWprintedRecord& r = printedList[static_cast<size_t>(i)];
        const int section = testHeader->selections[r.selection].section;
        std::unique_ptr<QWheaderQuestion> header;
        if (section != lastSection) {
            lastSection = section;
            if (version.keyHeaders != 0) header = loadHeaderItem(section);
        }
        if (printKeyRow(r, number, header.get()) == 0) return 0;
        questionsOnPage = static_cast<int16_t>(questionsOnPage + 1);
        number = static_cast<int16_t>(number + 1);
    }
    drawPageNumber(kNumberBottom);
    return 1;
}

int QWprintJob::printKeyRow(const QWprintedRecord& r, int16_t number, QWheaderQuestion* header) {
    const QWselectionRecord& S = testHeader->selections[r.selection];
    const int lineHeight = port_->fontHeight();
    const bool written = !noAnswer(r) && r.answer[0] == 0;
    int chapter = bank->findChapter(S.chapterId);

    // The question itself for a written answer or an explanation, its
    // answer the choice that was printed with the bank's answer.
    std::unique_ptr<QWquestion> q;
    if (version.printExplanations != 0 || written) {
        q = std::make_unique<QWquestion>(bank, drawTarget());
        setItemColumns(*q);
        if (loadSelected(S, *q, chapter, referenceHandle)) {
            if (q->type() == kTypeMultipleChoice && r.answer[1] >= 1 && r.answer[1] < kNoAnswerPosition)
                q->setAnswer(r.answer[1]);
            q->layoutQuestion(0, 0, port_);
        } else {
            q.reset();
        }
    }
    const Column& answerColumn = columns[2];
    const int32_t answerWidth = area.right - answerColumn.nameLeft;
    // A section's header goes on the page of its first row: on a page that
    // has rows already, both go to the next page when the row's first line
    // does not fit under the header.
    const int32_t headerHeight = header != nullptr ? header->height() : 0;
    const bool headerAlone = header != nullptr && questionsOnPage > 0 && area.height() < headerHeight + lineHeight;
    int32_t placed = 0;
    if (written && q) {
        placed = q->drawAnswer(answerColumn.nameLeft, answerWidth, *port_, version.answerLocation, 0);
        // Placed beside the row, the answer takes its own height; else it
        // goes on the line under the row.
        const int32_t needed = headerHeight + q->answerHeight() + (placed != 0 ? 0 : lineHeight);
        if ((needed > area.height() && needed <= pageRect.height()) || area.height() < lineHeight || headerAlone) {
            if (startAnswerKeyPage() == kBreakStop) return 0;
        }
    } else if ((area.height() < lineHeight || headerAlone) && startAnswerKeyPage() == kBreakStop) {
        return 0;
    }
    if (header != nullptr) placeHeaderItem(*header, S.section);

    if (page >= firstPage) {
        // Beside a placed answer the row shares the answer's first baseline.
        GkRectangle row = area;
        if (placed != 0) row.top += std::max<int32_t>(0, placed - kPlaced - port_->fontAscent());
        row.bottom = row.top + lineHeight;
        const Column& bankColumn = columns[0];
        const Column& testColumn = columns[1];
        const int w = textWidth(kWidestNumber) + titleWidth;
        GkRectangle cell{bankColumn.nameLeft, row.top, bankColumn.nameLeft + titleWidth, row.bottom};
        port_->textInRect(chapterTitle(chapter), cell, kOneLine | qwdraw::kDtRight);
        cell.right = bankColumn.nameLeft + w;
        port_->textInRect(std::to_string(S.number), cell, kOneLine | qwdraw::kDtRight);
        cell = {testColumn.nameLeft, row.top, testColumn.nameRight - columnGap, row.bottom};
        port_->textInRect(std::to_string(number), cell, kOneLine | qwdraw::kDtCenter);
        if (!noAnswer(r) && !written) {
            cell = {answerColumn.nameLeft, row.top, answerColumn.nameRight, row.bottom};
            port_->textInRect(labelText(r), cell, kOneLine | answerColumn.nameAlignment);
        }
    }

    if (written && q) {
        if (placed == 0) {
            area.top += lineHeight;
            if (area.height() < lineHeight && startAnswerKeyPage() == kBreakStop) return 0;
        }
        if (drawQuestion(*q, kPartAnswer, &QWprintJob::startAnswerKeyPage) < 0) return 0;
    } else {
        area.top += lineHeight;
    }

    if (version.printExplanations != 0 && q) {
        // An explanation goes into the answer column when the row's answer
        // could be; else at the question's own left edge.
        if (placed != 0 || !written)
            static_cast<void>(  // the last column's right edge is not needed
                q->drawExplanation(answerColumn.nameLeft, answerWidth, *port_, version.answerLocation, 0));
        if (drawQuestion(*q, kPartExplanation, &QWprintJob::startAnswerKeyPage) < 0) return 0;
    }
    return 1;
}

QWbreakResult QWprintJob::startAnswerKeyPage() {
    pageKind = kPageKey;
    if (!onFirstPage) drawPageNumber(kNumberBottom);
    // The key numbers its pages from 1.
    const QWbreakResult r = onFirstPage ? pageBreakPlainTo(1) : pageBreakPlain();
    if (r == kBreakStop) return kBreakStop;
    const int lineHeight = port_->fontHeight();
    if (page >= firstPage) {
        const std::string title = QWformatText(QWgetString(kStrAnswerKeyTitle), {fileName, dateText});
        port_->textInRect(title, {area.left, area.top, area.right, area.top + lineHeight},
                          kOneLine | qwdraw::kDtCenter);
    }
    // A number at the top shares the title's line.
    if (version.pageNumberPlace == kNumberTop)
        drawPageNumber(kNumberTop);
    else
        area.top += lineHeight;
    if (version.keyHeaders != 0) drawRunningHeaders();
    drawKeyColumnTitles();
    questionsOnPage = 0;
    return r;
}

void QWprintJob::drawKeyColumnTitles() {
    const int lineHeight = port_->fontHeight();
    if (page >= firstPage) {
        for (size_t c = 0; c < columns.size(); ++c) {
            const Column& column = columns[c];
            GkRectangle r{column.nameLeft, area.top, column.nameRight, area.top + 2 * lineHeight};
            // The one-line title stands on the second line.
            const bool oneLine = c == 2;
            if (oneLine) r.top += lineHeight;
            port_->textInRect(
                QWgetString(column.titleString), r,
                column.nameAlignment | qwdraw::kDtNoPrefix | (oneLine ? qwdraw::kDtSingleLine : qwdraw::kDtWordBreak));
        }
    }
    area.top += 2 * lineHeight;
    for (const Column& column : columns) drawDoubleRule(column.nameLeft, column.nameRight);
    area.top += rowGap;
}

// ---- student answer sheet ----

bool QWprintJob::printAnswerSheet() {
    pageKind = kPageSheet;
    firstPage = 1;
    // The sheet numbers its pages from the version's first.
    if (pageBreakPlainTo(versionFirstPage()) == kBreakStop) return false;
    runResult = kRunNext;
    onFirstPage = true;
    drawPageNumber(kNumberTop);
    if (version.sheetHeaders != 0) drawRunningHeaders();
    drawHeaderItem(kAnswerSheetBlock);
    onFirstPage = false;
    questionsOnPage = 0;

    int16_t number = versionFirstNumber();
    bool first = true;
    // The printed list holds each section's questions together, in section
    // order.
    for (int i = 0; i < printedCount;) {
        const int section = testHeader->selections[printedList[static_cast<size_t>(i)].selection].section;
        int j = i + 1;
        while (j < printedCount &&
               testHeader->selections[printedList[static_cast<size_t>(j)].selection].section == section)
            ++j;
        if (!printSheetSection(number, i, j - i, section, first)) return false;
        first = false;
        i = j;
    }
    drawPageNumber(kNumberBottom);
    runResult = kRunNext;
    return true;
}

bool QWprintJob::printSheetSection(int16_t& number, int firstRecord, int count, int section, bool first) {
    const bool headers = version.sheetHeaders != 0;
    std::unique_ptr<QWheaderQuestion> header;
    if (headers && section >= 0 && section < kMaxSections) {
        const QWblockEntry& block = testHeader->blocks[section];
        if (!first && block.newPage != 0) {
            if (newPage() == kBreakStop) return false;
            drawHeaderItem(kAnswerSheetBlock);
        }
        header = loadHeaderItem(section);
    }
    const std::string suffix(bankHeader->layout.numberSuffix.view());
    const int numberWidth = textWidth("123" + suffix);
    for (int i = firstRecord; i < firstRecord + count; ++i) {
        const QWprintedRecord& r = printedList[static_cast<size_t>(i)];
        const int lineHeight = port_->fontHeight() + rowGap;
        // The section's header goes on the page of its first line: on a page
        // that has lines already, both go to the next page when the line
        // does not fit under the header.
        const int32_t headerHeight = header != nullptr ? header->height() : 0;
        if (area.height() < lineHeight || (header != nullptr && questionsOnPage > 0 &&
                                           area.height() < headerHeight + lineHeight)) {
            // The next page is numbered as the sheet's first was; with the
            // headers option it has the running headers too.
            if ((headers ? newPage() : pageBreakWithNumbers()) == kBreakStop) return false;
            drawHeaderItem(kAnswerSheetBlock);
            questionsOnPage = 0;
        }
        if (header != nullptr) {
            placeHeaderItem(*header, section);
            header.reset();
        }
        if (page >= firstPage) {
            const GkRectangle line{area.left, area.top, area.left + numberWidth, area.top + lineHeight};
            port_->textInRect(std::to_string(number) + suffix, line, kOneLine | qwdraw::kDtRight);
            std::string marks;
            if (r.type == kTypeMultipleChoice) {
                for (int j = 1; j <= r.choices; ++j)
                    marks += QWlabelText(bank->answerLabel(kTypeMultipleChoice, j)) + "  ";
            } else if (r.type == kTypeTrueFalse) {
                marks = "T  F";
            }
            port_->textInRect(marks, {area.left + numberWidth, area.top, area.right, area.top + lineHeight},
                              kOneLine | qwdraw::kDtLeft);
        }
        area.top += lineHeight;
        questionsOnPage = static_cast<int16_t>(questionsOnPage + 1);
        number = static_cast<int16_t>(number + 1);
    }
    return true;
}
