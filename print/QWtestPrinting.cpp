// Test printing: File > Print Test's dialog and runs, each selected version
// section by section (headers, linked figures with their information line,
// the questions with their numbers and tags), then the version's answer key
// and answer sheet, and after the last version the statistics page.
#include <algorithm>
#include <cstring>
#include <memory>

#include "bank/QWqBank.h"
#include "content/QWheaderQuestion.h"
#include "content/QWquestion.h"
#include "platform/gui/GkPort.h"
#include "print/QWpreviewPages.h"
#include "print/QWprintHost.h"
#include "print/QWprintJob.h"
#include "resources/QWmessage.h"
#include "resources/QWpageMetrics.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"
#include "selection/QWversionOrder.h"

namespace {

// A figure draws as a whole item, without labels and gaps.
constexpr int kTestPartFigure = 4;
// The chapter and question tag is never larger than this.
constexpr int kTagPoints = 9;
// A first page that only its headers hold leaves less than this many lines.
constexpr int kFirstPageLines = 4;

}  // namespace

// ---- the command ----

bool QWprintJob::beginTestCommand() {
    return test != nullptr && bankHeader != nullptr;
}

void QWprintJob::printSelectedVersions() {
    if (test == nullptr || !beginOutput()) {
        endOutput();
        return;
    }
    const bool statistics = testHeader->printStatistics != 0;
    if (statistics) resetStatistics();
    versionsPrinted = 0;
    runResult = kRunNext;
    bool going = true;
    for (int v = 0; going && v < kTestVersionCount && versionsPrinted < testHeader->versionsSelected; ++v) {
        if (testHeader->versions[v].selected == 0) continue;
        versionIndex = static_cast<int16_t>(v);
        version = testHeader->versions[v];
        versionsPrinted = static_cast<int16_t>(versionsPrinted + 1);
        pageKind = kPageQuestions;
        // Every version after the first starts on a new page.
        if (versionsPrinted > 1 && pageBreakPlainTo(versionFirstPage()) == kBreakStop) {
            going = false;
            break;
        }
        if (version.pageNumberPlace == kNumberBottom) area.bottom -= port_->fontHeight();
        going = printVersion();
    }
    // A drawing that failed by itself ends the run as a stop would.
    if (!going && runResult == kRunNext) runResult = kRunStop;
    if (runResult == kRunNext) {
        if (statistics && printStatistics(0) == 0 && runResult == kRunNext) runResult = kRunStop;
        if (runResult == kRunNext) {
            if (mode == kPrintPreview)
                showLastPreviewPage();
            else
                runResult = kRunStop;
        }
    }
    endOutput();
}

// ---- chosen questions ----

bool QWprintJob::printChapterQuestions(const std::vector<int>& numbers) {
    if (port_ == nullptr) return false;
    if (version.pageNumberPlace == kNumberBottom) area.bottom -= port_->fontHeight();
    if (!startVersion()) return false;
    questionsOnPage = 0;
    for (int n : numbers) {
        QWquestion q(bank, drawTarget());
        if (!q.loadQuestion(n, referenceHandle)) return false;
        q.layoutQuestion(nextNumber, 0, port_);
        nextNumber = static_cast<int16_t>(nextNumber + 1);
        if (drawQuestion(q, kPartQuestion, &QWprintJob::newPage) < 0) return false;
        questionsOnPage = static_cast<int16_t>(questionsOnPage + 1);
        if (cancelledByTeacher()) {
            runResult = kRunStop;
            return false;
        }
    }
    drawPageNumber(kNumberBottom);
    return true;
}

// ---- one version ----

bool QWprintJob::printVersion() {
    QWscrambleSeeds seeds(version.scrambleSeed);
    resetPrintedList();
    if (!startVersion()) return false;
    const int lineHeight = port_->fontHeight();
    const bool firstPageOnly =
        testHeader->blocks[kPageHeader1Block].printPlace != 0 || testHeader->blocks[kPageHeader2Block].printPlace != 0;
    // A first page that only its headers hold.
    if (firstPageOnly && area.height() < kFirstPageLines * lineHeight && newPage() == kBreakStop) return false;
    questionsOnPage = 0;
    bool first = true;
    const int sections = std::clamp<int>(testHeader->sectionCount, 0, kMaxSections);
    for (int s = 0; s < sections; ++s) {
        if (testHeader->blocks[s].questionCount <= 0) continue;
        int kind = kOrderAsSelected, start = 1;
        test->sectionOrderSettings(versionIndex, s, kind, start);
        const int n = test->orderSection(versionIndex, s, order.data(), kind, start);
        seeds.beginSection();
        if (!printSection(n, s, first)) return false;
        first = false;
        seeds.endSection();
    }
    drawPageNumber(kNumberBottom);

    // The key and the sheet follow a version whose last page was printed.
    // They number their own pages and print whole: the printed range is
    // lifted for them and put back after them.
    if (page >= firstPage && (version.printAnswerKey != 0 || version.printAnswerSheet != 0)) {
        const int32_t rangeFirst = firstPage;
        inSecondColumn = false;
        oneColumnPart = true;
        firstPage = 1;
        bool ok = true;
        if (version.printAnswerKey != 0) ok = printAnswerKey() != 0;
        if (ok && runResult == kRunNext && version.printAnswerSheet != 0) ok = printAnswerSheet();
        oneColumnPart = false;
        firstPage = rangeFirst;
        if (!ok) return false;
    }
    runResult = kRunNext;
    return true;
}

// ---- one section ----

namespace {

// One past the number of the last question of the group that begins at
// order[k] with figure f of chapter chapterId (numbered `number`).
int groupEnd(const QWselectionRecord* records, const int16_t* order, int n, int k, int f, int chapterId, int number) {
    int j = k + 1;
    while (j < n && records[order[j]].figure == f && records[order[j]].chapterId == chapterId) ++j;
    return number + (j - k);
}

}  // namespace

bool QWprintJob::printSection(int n, int section, bool first) {
    const bool scramble = version.scrambleSeed != 0;
    const QWblockEntry& block = testHeader->blocks[section];
    if (!first && block.newPage != 0 && newPage() == kBreakStop) return false;
    // The section's header goes on the page its first question starts on:
    // it is put on the page with that question.
    std::unique_ptr<QWheaderQuestion> header = block.elementCount > 0 ? loadHeaderItem(section) : nullptr;
    const bool keyOrSheet = version.printAnswerKey != 0 || version.printAnswerSheet != 0;
    const bool counting = testHeader->printStatistics != 0 && versionsPrinted == 1;
    int lastFigure = -1, lastFigureChapter = -1, lastTitleChapter = -1;
    const QWselectionRecord* records = testHeader->selections;
    for (int k = 0; k < n; ++k) {
        const int s = order[static_cast<size_t>(k)];
        const QWselectionRecord& S = records[s];
        // Load and lay out, the choices scrambled from the sequence as
        // seeded.  A question that cannot be read is left out and told of
        // at the run's end.
        QWquestion question(bank, drawTarget());
        int chapter = -1;
        if (!loadSelected(S, question, chapter, referenceHandle)) continue;
        const int fontHeight = port_->fontHeight();
        const int number = nextNumber;
        question.layoutQuestion(number, scramble ? kLayoutScramble : 0, port_);
        nextNumber = static_cast<int16_t>(nextNumber + 1);

        if (keyOrSheet && printedCount < kMaxPrinted) {
            if (chapter != lastTitleChapter) {
                lastTitleChapter = chapter;
                titleWidth = static_cast<int16_t>(std::max<int>(titleWidth, textWidth(chapterTitle(chapter))));
            }
            const QWquestionEntry& entry = bank->questionEntry(S.number);
            QWprintedRecord& r = printedList[static_cast<size_t>(printedCount++)];
            r = QWprintedRecord{};
            r.selection = static_cast<int16_t>(s);
            r.keyWord = entry.keyWord;
            r.difficulty = entry.difficulty;
            r.figure = entry.figure;
            r.type = question.type();
            if (question.type() == kTypeMultipleChoice)
                r.choices = static_cast<uint8_t>(std::clamp(question.countChoices(), 0, 255));
            if (question.answerPresent()) {
                // A written answer: the key draws the element; the choice it
                // names is the one printed after scrambling.
                const int a = question.answer();
                r.answer[1] = static_cast<uint8_t>(a >= 1 && a < kNoAnswerPosition ? a : kNoAnswerPosition);
            } else if (question.answer() != 0) {
                const int32_t label = question.answerLabel();
                for (int b = 0; b < 4; ++b) r.answer[b] = static_cast<uint8_t>(label >> (8 * b));
            }
        }
        if (counting) countQuestion(S.number);

        // The linked figure, once for a run of its questions.
        const int f = static_cast<int8_t>(S.figure);
        std::unique_ptr<QWquestion> figure;
        // The figure's height with the question's gap under it.
        int32_t figureHeight = 0, infoHeight = 0;
        int end = nextNumber;
        if (f > 0 && (f != lastFigure || chapter != lastFigureChapter)) {
            lastFigure = f;
            lastFigureChapter = chapter;
            figure = std::make_unique<QWquestion>(bank, drawTarget());
            if (figure->loadFigure(f, referenceHandle)) {
                figure->layoutFigureOrHeader(port_);
                figureHeight = figure->height() + figure->gapBeforeAnswer();
                if (bank->figureEntry(f).notPrintBefore == 0)
                    end = groupEnd(records, order.data(), n, k, S.figure, S.chapterId, number);
                if (end != nextNumber) infoHeight = fontHeight * (twoColumns() ? 3 : 1);
            } else {
                // Left out, and named at the end.
                missing_.addFigure(S.chapterId, f);
                figure.reset();
            }
        }

        // Keep a section header, a figure, its line and the first question
        // together; a header too keeps room for the first lines under it
        // when they cannot all go on one page.
        const int32_t headerHeight = header ? header->height() : 0;
        const int32_t together = headerHeight + figureHeight + question.height() + infoHeight;
        const bool keepTogether = area.height() < together && together <= pageRect.height();
        const bool headerAlone = header && area.height() < headerHeight + std::min<int32_t>(together - headerHeight, minSpace);
        if (questionsOnPage > 0 && (keepTogether || headerAlone) && newPage() == kBreakStop) return false;
        if (header) {
            placeHeaderItem(*header, section);
            header.reset();
        }

        if (figure) {
            if (end != nextNumber) {
                if (page >= firstPage) drawGroupInfo(*figure, number, end - 1, infoHeight);
                area.top += infoHeight;
            }
            if (drawQuestion(*figure, kTestPartFigure, &QWprintJob::newPage) < 0) return false;
            // The question follows a question's gap below, on the same page
            // (it breaks by itself where its lines do not fit).
            area.top += figure->gapBeforeAnswer();
        }

        // The tag goes beside the question's first line, on the page the
        // question starts on.
        if (version.printChapterNumbers != 0)
            pendingTag_ = {&question, chapterTitle(chapter) + "/" + std::to_string(S.number)};
        const int32_t drawn = drawQuestion(question, kPartQuestion, &QWprintJob::newPage);
        pendingTag_ = {};
        if (drawn < 0) return false;
        questionsOnPage = static_cast<int16_t>(questionsOnPage + 1);

        if (cancelledByTeacher()) {
            runResult = kRunStop;
            return false;
        }
    }
    // A section none of whose questions could be found still has its header.
    if (header) placeHeaderItem(*header, section);
    runResult = kRunNext;
    return true;
}

std::string QWprintJob::chapterTitle(int position) const {
    if (bank == nullptr || position < 0 || position >= static_cast<int>(bank->chapters().size())) return {};
    const char* name = bank->chapters()[static_cast<size_t>(position)].displayName;
    return std::string(name, strnlen(name, sizeof bank->chapters()[0].displayName));
}

void QWprintJob::drawGroupInfo(QWquestion& figure, int firstNumber, int lastNumber, int32_t height) {
    const QWqElement* element = figure.getElement(0);
    if (element == nullptr) return;
    // Element positions are screen pixels; the printer's start at its
    // printable area, which itemPrintX has taken off.
    int32_t left = element->itemPrintX(0, inSecondColumn);
    int32_t width = element->width();
    if (mode == kPrintPrinter) {
        left = metrics().screenToPrinter(left);
        width = metrics().screenToPrinter(width);
    }
    const std::string text = QWfillPlaceholders(QWgetString(kStrFigureGroupInformation),
                                                {std::to_string(firstNumber), std::to_string(lastNumber), {}, {}});
    const GkRectangle r{left, area.top, left + width, area.top + height};
    port_->textInRect(text, r, qwdraw::kDtWordBreak | qwdraw::kDtNoPrefix);
}

void QWprintJob::drawQuestionTag(const QWquestion& question, const std::string& tag, int32_t y) {
    const int normalHeight = port_->fontHeight();
    GkFont small = font;
    small.setPointSize(std::min(font.pointSize(), kTagPoints));
    port_->setFont(small);
    const int smallHeight = port_->fontHeight();
    // Right of the text area; in the first column of a two-column page,
    // right of that column.
    int32_t x = area.right;
    if (twoColumns() && !inSecondColumn) {
        const int32_t offset = question.secondColumnX();
        x -= mode == kPrintPrinter ? metrics().screenToPrinter(offset) : offset;
    }
    const int width = textWidth(tag);
    const int32_t top = y + (normalHeight - smallHeight);
    port_->textInRect(tag, {x, top, x + 2 * width, top + smallHeight},
                      qwdraw::kDtLeft | qwdraw::kDtSingleLine | qwdraw::kDtNoPrefix);
    port_->setFont(font);
}
