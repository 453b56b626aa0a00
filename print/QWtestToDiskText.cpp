// Test to Disk as text: plain text, the tab layout and tagged import text
// (which File > Import Text reads back), with the text answer key.
#include <algorithm>
#include <string>
#include <string_view>

#include "bank/QWbankLabels.h"
#include "bank/QWqBank.h"
#include "content/QWheaderQuestion.h"
#include "content/QWquestion.h"
#include "content/QWtaggedKinds.h"
#include "print/QWprintJob.h"
#include "print/QWtestToDisk.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"

namespace {

// Question text: every element without labels.
constexpr int kPartWithoutLabels = 5;
// Key words and difficulties up to this are written as letters (a-z).
constexpr int kLetterValues = 26;

std::string textFileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The parts of a two-line column title before and after its line break.
std::string lineOf(std::string_view text, bool second) {
    const size_t brk = text.find('\n');
    if (brk == std::string_view::npos) return second ? std::string() : std::string(text);
    return std::string(second ? text.substr(brk + 1) : text.substr(0, brk));
}

// A tag line starts at a backslash after a carriage return (line feeds do
// not count): a text line that would start one gets a blank in front.
std::string guardTagCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 4);
    bool lineStart = true;
    for (char c : text) {
        if (c == '\\' && lineStart) out += ' ';
        out += c;
        if (c == '\r')
            lineStart = true;
        else if (c != '\n')
            lineStart = false;
    }
    return out;
}

// Every line end of a text as CR LF, whatever it was (the engine ends a
// paragraph with a lone CR), so that a file has one kind throughout.  An
// item's closing paragraph end and the CR LF written after the item are one
// line end.
std::string withCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool crLf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if ((c == '\r' || c == '\n') && !crLf && text.substr(i + 1, 2) == "\r\n") continue;
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

void endLine(std::string& text) {
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
}

// The label of a choice, left item or right item in tagged text: the mark
// the printed test shows (a letter or a number, as the bank labels the
// type), bare whatever prefix or suffix the bank prints, so that the import
// finds it and a written answer names what the file shows.
std::string taggedLabel(const QWqBank& bank, int type, int kind) {
    const int32_t mark = kind >= 65 ? bank.rightColumnLabel(type, kind - 64) : bank.answerLabel(type, kind);
    return QWlabelText(mark) + ".  ";
}

// A key word or difficulty in a tag line: a letter up to 26 (the import
// reads "a" as 1), a number above.
std::string tagValue(int value) {
    if (value <= kLetterValues) return std::string(1, static_cast<char>(96 + value));
    return std::to_string(value);
}

// The label packed in an answer word (up to 4 characters, 0-terminated).
std::string labelOf(const QWprintedRecord& r) {
    std::string label;
    for (uint8_t c : r.answer) {
        if (c == 0) break;
        label += static_cast<char>(c);
    }
    return label;
}

bool writtenAnswer(const QWprintedRecord& r) {
    return r.answer[0] == 0 && r.answer[1] != 0;
}

}  // namespace

void QWprintJob::writeTextTest() {
    int total = 0, done = 0;
    for (int s = 0; s < testHeader->sectionCount && s < kMaxSections; ++s)
        total += std::max<int>(testHeader->blocks[s].questionCount, 0);
    resetPrintedList();
    writeHeaderItemText(kPageHeader1Block);
    writeHeaderItemText(kPageHeader1Block + 1);
    for (int s = 0; s < testHeader->sectionCount && s < kMaxSections; ++s) {
        if (testHeader->blocks[s].questionCount <= 0) continue;
        const int n = test->orderSection(versionIndex, s, order.data(), version.orderKind, version.startQuestion);
        if (n <= 0) continue;
        if (!writeTextSection(n, s, done, total)) return;
    }
    if (format != kDiskTagged && version.printAnswerKey != 0) writeTextAnswerKey();
}

bool QWprintJob::writeTextSection(int count, int section, int& done, int total) {
    writeHeaderItemText(section);
    for (int k = 0; k < count; ++k) {
        const int s = order[static_cast<size_t>(k)];
        const QWselectionRecord& S = testHeader->selections[s];
        QWquestion question(bank, QWdrawTarget(metrics()));
        int chapter = -1;
        if (loadSelected(S, question, chapter)) {
            question.layoutQuestion(nextNumber, 0, nullptr);
            if (format != kDiskTagged) ++nextNumber;
            const QWquestionEntry entry = bank->questionEntry(S.number);
            if (version.printAnswerKey != 0) {
                addDiskRecord(s, question, entry);
                if (format == kDiskTagged) writeTaggedHeader(printedCount - 1, s, entry);
            }
            if (format == kDiskTagged) {
                writeTaggedBody(question);
            } else {
                std::string text;
                question.writeText(kPartQuestion, text, format);
                writeOut(withCrLf(text));
            }
            if (onQuestionWritten) onQuestionWritten(S, entry.type);
        }
        if (!stepDiskProgress(++done, total)) return false;
    }
    return true;
}

void QWprintJob::writeTaggedHeader(int record, int selection, const QWquestionEntry& entry) {
    const QWselectionRecord& S = testHeader->selections[selection];
    const QWprintedRecord& r = printedList[static_cast<size_t>(std::clamp(record, 0, kMaxPrinted - 1))];
    std::string line = "\\" + std::string(QWtagOfType(entry.type));
    const int chapter = bank->currentChapterPosition();
    if (chapter != lastChapter) {
        // The first tag line keeps line breaks and leaves choices unscrambled
        // unless a question says otherwise.
        if (lastChapter < 0) line += " U Sc None";
        line += " C ";
        line += bank->chapters()[static_cast<size_t>(chapter)].displayName;
        lastChapter = static_cast<int16_t>(chapter);
        lastQuestion = -1;
    }
    if (S.number != lastQuestion) {
        line += " Q " + std::to_string(S.number);
        lastQuestion = S.number;
    }
    // The import counts on from a question's number by itself.
    ++lastQuestion;
    if (r.keyWord != 0) line += " K " + tagValue(r.keyWord);
    if (r.difficulty != 0) line += " D " + tagValue(r.difficulty);
    if (entry.type == kTypeMultipleChoice && entry.scramble != 0) line += " Sc " + std::to_string(entry.scramble);
    // A label of more than one character goes into an answer section.
    const std::string label = labelOf(r);
    if (label.size() == 1) line += " A " + label;
    line += "\r\n";
    writeOut(line);
}

void QWprintJob::writeTaggedBody(const QWquestion& question) {
    std::string text;
    int previousKind = -1;
    for (int p = 0; p < question.elementCount(); ++p) {
        const QWqElement& e = *question.getElement(p);
        const int kind = e.kind();
        if (kind == kElementAnswer || kind == kElementExplanation) continue;
        const bool choice = QWisChoiceKind(kind);
        const bool right = QWisRightKind(kind);
        std::string piece;
        // A right item without its left partner gets an empty left line,
        // so that the import pairs it as it stood.
        if (right && question.type() == kTypeMatchingQuestion && previousKind != kind - 64)
            piece += taggedLabel(*bank, question.type(), kind - 64) + "\r\n";
        if (choice || right) piece += taggedLabel(*bank, question.type(), kind);
        e.writeText(kPartWithoutLabels, piece, kDiskTagged);
        endLine(piece);
        text += piece;
        previousKind = kind;
    }
    writeOut(guardTagCharacters(withCrLf(text)));

    const QWprintedRecord* r = printedCount > 0 ? &printedList[static_cast<size_t>(printedCount - 1)] : nullptr;
    const std::string label = r != nullptr ? labelOf(*r) : std::string();
    if (r != nullptr && writtenAnswer(*r)) {
        std::string answer;
        question.writeText(kPartAnswer, answer, kDiskTagged);
        endLine(answer);
        writeOut("\\A\r\n" + guardTagCharacters(withCrLf(answer)));
    } else if (label.size() > 1) {
        writeOut("\\A\r\n" + guardTagCharacters(withCrLf(label)) + "\r\n");
    }
    std::string explanation;
    question.writeText(kPartExplanation, explanation, kDiskTagged);
    if (explanation.find_first_not_of("\r\n") != std::string::npos) {
        endLine(explanation);
        writeOut("\\E\r\n" + guardTagCharacters(withCrLf(explanation)));
    }
}

void QWprintJob::writeHeaderItemText(int block) {
    if (format == kDiskTagged || test == nullptr || block < 0 || block >= kTestBlockCount) return;
    if (static_cast<int8_t>(testHeader->blocks[block].elementCount) < 1) return;
    QWheaderQuestion header(bank, test, QWdrawTarget(metrics()));
    if (!header.loadHeader(block)) return headerItemMissing(block);
    header.layoutFigureOrHeader(nullptr);
    std::string text;
    header.writeText(kPartWithoutLabels, text, format);
    writeOut(withCrLf(text));
}

void QWprintJob::writeTextAnswerKey() {
    formatDateTime();
    std::string title(QWgetString(kStrAnswerKeyTitle));
    for (const std::string& value : {textFileNameOf(test->path()), dateText}) {
        const size_t at = title.find("%s");
        if (at != std::string::npos) title.replace(at, 2, value);
    }
    writeOut(title);
    writeLineEnd();
    const std::string_view inBank = QWgetString(kStrKeyBankNumberHeading),
                           onTest = QWgetString(kStrKeyTestNumberHeading);
    writeOut(lineOf(inBank, false) + "\t" + lineOf(onTest, false));
    writeLineEnd();
    writeOut(lineOf(inBank, true) + "\t" + lineOf(onTest, true) + "\t" +
             std::string(QWgetString(kStrKeyCorrectAnswerHeading)));
    writeLineEnd();

    int testNumber = version.firstQuestion;
    int previousSection = -1;
    for (int i = 0; i < printedCount; ++i) {
        const QWprintedRecord& r = printedList[static_cast<size_t>(i)];
        const QWselectionRecord& S = testHeader->selections[r.selection];
        if (S.section != previousSection) {
            previousSection = S.section;
            if (version.keyHeaders != 0) writeHeaderItemText(S.section);
        }
        const int chapter = bank->findChapter(S.chapterId);
        std::string line = chapter >= 0 ? bank->chapters()[static_cast<size_t>(chapter)].displayName : "?";
        line += " " + std::to_string(S.number);
        if (r.keyWord != 0 || r.difficulty != 0 || r.figure != 0) {
            // The bank's own letters: a-z, then A-Z.
            std::string marks = " (-,-,-)";
            const uint8_t values[3] = {r.keyWord, r.difficulty, r.figure};
            for (int v = 0; v < 3; ++v)
                if (values[v] != 0) marks[static_cast<size_t>(2 + 2 * v)] = static_cast<char>(QWqBank::figureLabel(values[v]) & 0xFF);
            line += marks;
        }
        line += "\t" + std::to_string(testNumber++) + "\t";
        writeOut(line);
        if (writtenAnswer(r)) {
            // The answer element's items end their own lines.
            QWquestion question(bank, QWdrawTarget(metrics()));
            std::string answer;
            int questionChapter = -1;
            if (loadSelected(S, question, questionChapter)) {
                question.layoutQuestion(0, 0, nullptr);
                question.writeText(kPartAnswer, answer, format);
            }
            endLine(answer);
            writeOut(withCrLf(answer));
        } else {
            writeOut(labelOf(r));
            writeLineEnd();
        }
    }
}
