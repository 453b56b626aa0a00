// Bank printing: File > Print Question Bank's dialog and runs.  A run prints
// a range of chapters, every question of each chapter in the chapter's order
// with or without its answer, the linked figures beside their questions or at
// each chapter's end, information lines under questions and figures, a
// header and a footer line built from macros, and the statistics page.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "platform/gui/GkPort.h"
#include "print/QWprintHost.h"
#include "print/QWprintJob.h"
#include "resources/QWpageMetrics.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

// A figure draws as a whole item, without labels and gaps.
constexpr int kPartFigure = 4;
constexpr uint32_t kCentredLine = qwdraw::kDtCenter | qwdraw::kDtSingleLine | qwdraw::kDtNoPrefix;

// A label packed as QWqBank::figureLabel packs it ("a)").
std::string figureLabelText(int packed) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((packed >> shift) & 0xFF);
        if (c == 0) break;
        out += c;
    }
    return out;
}

std::string_view fixedView(const char* text, size_t size) {
    return {text, strnlen(text, size)};
}

// A name of the list numbered from 1 with its label, or "none" for a
// number the list does not hold.
std::string labelledName(const std::vector<std::string>& names, int number) {
    if (number < 1 || number > static_cast<int>(names.size()) || number > QWprintJob::kCounterSlots - 1)
        return std::string(QWgetString(kStrPrintNone));
    return figureLabelText(QWqBank::figureLabel(number)) + " " + names[static_cast<size_t>(number - 1)];
}

}  // namespace

// ---- texts ----

std::string QWexpandMacros(std::string_view text, const QWmacroValues& values, int* extraLines) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        // A text ending in "&" ends there.
        if (++i >= text.size()) break;
        const char macro = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        switch (macro) {
            case '&':
                out += '&';
                break;
            case 'B':
                out += values.bankTitle;
                break;
            case 'C':
                out += values.chapterTitle;
                break;
            case 'D':
                out += values.date;
                break;
            case 'N':
                out += values.chapterName;
                break;
            case 'P':
                out += std::to_string(values.page);
                break;
            default:
                if (macro >= '0' && macro <= '9' && extraLines != nullptr) *extraLines = macro - '0';
                break;
        }
    }
    return out;
}

std::string QWlinkedQuestionRuns(const std::vector<QWquestionEntry>& questions, int figure) {
    std::string out;
    for (size_t i = 0; i < questions.size();) {
        if (questions[i].figure != figure) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < questions.size() && questions[j + 1].figure == figure &&
               questions[j + 1].number == questions[j].number + 1)
            ++j;
        if (!out.empty()) out += ',';
        out += std::to_string(questions[i].number);
        if (j > i) out += "-" + std::to_string(questions[j].number);
        i = j + 1;
    }
    return out;
}

std::string QWprintJob::questionInfoLine(const QWquestionEntry& entry) const {
    std::string line(QWgetString(kStrPrintKeyWordLabel));
    line += labelledName(bank->keyWords(), entry.keyWord);
    line += QWgetString(kStrPrintDifficultyLabel);
    line += labelledName(bank->difficultyNames(), entry.difficulty);
    line += QWgetString(kStrPrintFigureLabel);
    const int f = entry.figure;
    // A link to a figure the chapter does not hold shows none.
    if (f >= 1 && f <= kMaxFigureNumber && bank->figurePosition(f) >= 0)
        line += figureLabelText(QWqBank::figureLabel(f)) + " " + bank->figureEntry(f).title.str();
    else
        line += QWgetString(kStrPrintNone);
    return line;
}

std::string QWprintJob::figureInfoLine(int number) const {
    const QWfigureEntry& figure = bank->figureEntry(number);
    std::string line(QWgetString(kStrFigurePrefix));
    line += figureLabelText(QWqBank::figureLabel(number)) + " " + figure.title.str() + ", ";
    const std::string runs = QWlinkedQuestionRuns(bank->currentQuestions(), number);
    if (runs.empty()) {
        line += QWgetString(kStrNotLinked);
    } else {
        if (figure.strongLink != 0) line += QWgetString(kStrStrongly);
        line += QWgetString(kStrLinkedToQuestions);
        line += runs;
    }
    return line + ".";
}

// ---- the command ----

bool QWprintJob::beginBankCommand() {
    if (bank == nullptr || bankHeader == nullptr || !bank->isOpen() || bank->chapterCount() <= 0) return false;
    // A command starts with no answer and page 1; the dialog's settings
    // last for the command.
    runResult = kRunStop;
    bankSettings.startPage = 1;
    return true;
}

// ---- one run ----

void QWprintJob::printChapterRange() {
    if (bank == nullptr || bank->chapterCount() <= 0 || !beginOutput()) {
        endOutput();
        return;
    }
    const QWbankPrintSettings& s = bankSettings;
    pageKind = kPageChapter;
    versionIndex = 0;
    const int32_t gap = metrics().thousandthsToScreen(bankHeader->layout.questionGap);
    gapBeforeAnswer = mode == kPrintPrinter ? metrics().screenToPrinter(gap) : gap;
    if (s.printStatistics != 0) resetStatistics();
    page = std::max<int32_t>(s.startPage, 1);
    const int lineHeight = port_->fontHeight();
    // Every page keeps its last line for a footer.
    if (fixedView(s.footerText, sizeof s.footerText).size() > 0) {
        pageRect.bottom -= lineHeight;
        area = pageRect;
    }

    const int last = bank->chapterCount() - 1;
    const int from = s.rangeMode != 0 ? std::clamp<int>(s.fromChapter, 0, last) : 0;
    const int to = s.rangeMode != 0 ? std::clamp<int>(s.toChapter, from, last) : last;
    runResult = kRunNext;
    bool going = true;
    for (int c = from; going && c <= to; ++c) {
        figurePrinted.fill(0);
        lastFigure = -1;
        bank->readChapter(c);
        // A chapter the disk cannot give is left out whole, and told of.
        const bool chapterRead = bank->currentChapterPosition() == c;
        if (!chapterRead) missing_.add(bank->chapters()[static_cast<size_t>(c)].record.chapterId, 0);
        // Every chapter starts a page.
        if (c > from ? pageBreakPlain() == kBreakStop : !claimPage()) {
            going = false;
            break;
        }
        inSecondColumn = false;
        onFirstPage = true;
        drawMacroLine(kHeaderLine);
        headerBottom = area.top;
        bankPageHeight = static_cast<int16_t>(std::min<int32_t>(area.height(), INT16_MAX));
        questionsOnPage = 0;

        // Reading a damaged question can drop it from the chapter's list.
        const std::vector<QWquestionEntry> entries = bank->currentQuestions();
        for (const QWquestionEntry& entry : entries) {
            const int f = entry.figure;
            const bool figureHeld = f >= 1 && f <= kMaxFigureNumber && bank->figurePosition(f) >= 0;
            if (figureHeld && s.figuresAtEnd == 0 && f != lastFigure) {
                if (!printBankFigure(f)) {
                    going = false;
                    break;
                }
                lastFigure = f;
            }
            if (s.printStatistics != 0) countQuestion(entry.number);

            QWquestion question(bank, drawTarget());
            if (!question.loadStoredQuestion(entry.number, referenceHandle)) {
                missing_.add(bank->currentChapterId(), entry.number);
                continue;
            }
            question.layoutQuestion(entry.number, 0, port_);
            // Without answers a question needs the room up to its answer.
            int32_t h = question.height();
            if (s.answerMode != 0 && question.answerTop() > 0)
                h = std::max<int32_t>(question.answerTop() - gapBeforeAnswer, 0);
            // A question taller than a page starts on a fresh page only when
            // less than minSpace remains; otherwise it breaks inside.
            if (questionsOnPage > 0 && infoLineHeight + h > area.height() &&
                (h <= bankPageHeight || area.height() < minSpace) && bankPageBreak() == kBreakStop) {
                going = false;
                break;
            }
            if (page >= firstPage) tellBankLine(BankLine::Question, std::to_string(entry.number));
            if (drawQuestion(question, s.answerMode != 0 ? kPartQuestion : kPartAll, &QWprintJob::bankPageBreak) < 0) {
                going = false;
                break;
            }
            questionsOnPage = static_cast<int16_t>(questionsOnPage + 1);

            if (s.printKeyWordInfo != 0) {
                area.top += lineGap;
                const int32_t height = infoLineHeight - lineGap;
                // The line never runs into the footer's strip.
                if (area.height() < height && bankPageBreak() == kBreakStop) {
                    going = false;
                    break;
                }
                drawBankLine(BankLine::Info, questionInfoLine(entry), height);
                area.top += height;
            }
            area.top += lineGap;
            if (cancelledByTeacher()) {
                runResult = kRunStop;
                going = false;
                break;
            }
        }
        if (!going || runResult != kRunNext) break;

        // The figures not yet printed, in the chapter's figure order.
        const std::vector<QWfigureEntry> figures = bank->currentFigures();
        for (size_t i = 0; going && i < figures.size(); ++i) {
            if (i < figurePrinted.size() && figurePrinted[i] != 0) continue;
            going = printBankFigure(figures[i].number);
        }
        if (!going || runResult != kRunNext) break;
        drawMacroLine(kFooterLine);
    }
    // A drawing that failed by itself ends the run as a stop would.
    if (!going && runResult == kRunNext) runResult = kRunStop;
    if (runResult == kRunNext) {
        if (s.printStatistics != 0 && printStatistics(1) == 0 && runResult == kRunNext) runResult = kRunStop;
        if (runResult == kRunNext) {
            if (mode == kPrintPreview)
                showLastPreviewPage();
            else
                runResult = kRunStop;
        }
    }
    endOutput();
}

// ---- figures ----

bool QWprintJob::printBankFigure(int number) {
    if (number < 1 || number > kMaxFigureNumber || bank->figurePosition(number) < 0) return true;
    const int position = bank->figurePosition(number);
    const int32_t infoHeight = bankSettings.printFigureInfo != 0 ? port_->fontHeight() : 0;
    QWquestion figure(bank, drawTarget());
    // A figure that cannot be read is left out, once, and told of; the run
    // goes on with the rest.
    if (!figure.loadFigure(number, referenceHandle)) {
        missing_.addFigure(bank->currentChapterId(), number);
        if (position < static_cast<int>(figurePrinted.size())) figurePrinted[static_cast<size_t>(position)] = 1;
        return true;
    }
    figure.layoutFigureOrHeader(port_);
    const int32_t together = infoHeight + figure.height();
    if (questionsOnPage > 0 && area.height() < together && pageRect.height() >= together &&
        bankPageBreak() == kBreakStop)
        return false;
    if (page >= firstPage) tellBankLine(BankLine::Figure, figureLabelText(QWqBank::figureLabel(number)));
    if (drawQuestion(figure, kPartFigure, &QWprintJob::bankPageBreak) < 0) return false;
    questionsOnPage = static_cast<int16_t>(questionsOnPage + 1);
    if (position < static_cast<int>(figurePrinted.size())) figurePrinted[static_cast<size_t>(position)] = 1;
    if (infoHeight > 0) {
        if (area.height() < infoHeight && bankPageBreak() == kBreakStop) return false;
        drawBankLine(BankLine::Info, figureInfoLine(number), infoHeight);
        area.top += infoHeight;
    }
    // What follows starts a question's gap below (the height kept
    // together above counts it); it breaks by itself where it does not fit.
    area.top += figure.gapBeforeAnswer();
    return true;
}

// ---- pages ----

QWbreakResult QWprintJob::bankPageBreak() {
    // A change to the second column is no new page: no footer, no header,
    // and the column starts below the page's header.
    const bool columnChange = twoColumns() && !inSecondColumn;
    if (!columnChange) drawMacroLine(kFooterLine);
    const QWbreakResult r = pageBreak();
    if (r == kBreakStop) {
        if (mode == kPrintPrinter) runResult = kRunStop;
        return kBreakStop;
    }
    if (columnChange && inSecondColumn) {
        area.top = headerBottom;
    } else {
        drawMacroLine(kHeaderLine);
        headerBottom = area.top;
    }
    questionsOnPage = 0;
    bankPageHeight = static_cast<int16_t>(std::min<int32_t>(area.height(), INT16_MAX));
    return r;
}

void QWprintJob::drawMacroLine(int which) {
    const QWbankPrintSettings& s = bankSettings;
    const bool header = which == kHeaderLine;
    if ((header ? s.headerFirstPageOnly : s.footerFirstPageOnly) != 0 && !onFirstPage) return;
    const std::string_view text =
        header ? fixedView(s.headerText, sizeof s.headerText) : fixedView(s.footerText, sizeof s.footerText);
    // The footer ends a chapter's first page.
    if (!header) onFirstPage = false;
    if (text.empty() || port_ == nullptr) return;

    int extraLines = 1;
    const QWchapterEntry* chapter = bank->currentChapterEntry();
    QWmacroValues values;
    values.bankTitle = bankHeader->bankTitle.view();
    values.date = dateText;
    values.page = page;
    if (chapter != nullptr) {
        values.chapterTitle = chapter->record.title.view();
        values.chapterName = fixedView(chapter->displayName, sizeof chapter->displayName);
    }
    const std::string line = QWexpandMacros(text, values, &extraLines);
    const int lineHeight = port_->fontHeight();
    if (!header) {
        area.top = area.bottom;
        area.bottom += lineHeight;
    }
    if (page >= firstPage) {
        port_->textInRect(line, {pageRect.left, area.top, pageRect.right, area.top + lineHeight}, kCentredLine);
        tellBankLine(header ? BankLine::Header : BankLine::Footer, line);
    }
    if (header) area.top += lineHeight * (extraLines + 1);
}

void QWprintJob::drawBankLine(BankLine kind, const std::string& text, int32_t height) {
    if (page < firstPage || port_ == nullptr) return;
    int32_t left = pageRect.left, right = pageRect.right;
    // On a two-column page the line is centred in its column.
    if (twoColumns()) {
        const int32_t screenGap = metrics().thousandthsToScreen(bankHeader->layout.columnGap);
        const int32_t gap = mode == kPrintPrinter ? metrics().screenToPrinter(screenGap) : screenGap;
        const int32_t width = (pageRect.width() - gap) / 2;
        if (inSecondColumn) left += width + gap;
        right = left + width;
    }
    port_->textInRect(text, {left, area.top, right, area.top + height}, kCentredLine);
    tellBankLine(kind, text);
}

void QWprintJob::tellBankLine(BankLine kind, std::string_view text) const {
    if (bankLineObserver_) bankLineObserver_(kind, text);
}
