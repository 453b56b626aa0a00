// qwtool question: a question (or figure) of a bank laid out as the
// printed test lays it out, drawn on pages or written as text.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

int runQuestion(const QWtoolArgs& args);
QWtoolCommand questionCommand{
    "question", "question text BANK CHAPTER N [--figure] | show BANK CHAPTER N OUT.png|OUT.pdf [--figure] [--seed S]",
    "lay out a question or figure of a bank and write it as text or draw it on pages", runQuestion};

bool number(const std::string& text, long low, long high, long& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || v < low || v > high) return false;
    out = v;
    return true;
}

struct Request {
    std::string bank, chapter, out;
    int number = 0;
    bool figure = false;
    bool seeded = false;
    int16_t seed = 0;
};

bool parse(const QWtoolArgs& args, bool show, Request& r) {
    const size_t fixed = show ? 5 : 4;
    if (args.size() < fixed) return false;
    r.bank = args[1];
    r.chapter = args[2];
    if (show) r.out = args[4];
    for (size_t i = fixed; i < args.size(); ++i) {
        if (args[i] == "--figure") {
            r.figure = true;
        } else if (show && args[i] == "--seed" && i + 1 < args.size()) {
            long s = 0;
            if (!number(args[++i], INT16_MIN, INT16_MAX, s)) return false;
            r.seeded = true;
            r.seed = static_cast<int16_t>(s);
        } else {
            return false;
        }
    }
    long n = 0;
    if (!number(args[3], 1, r.figure ? kMaxFigureNumber : kMaxQuestionNumber, n)) return false;
    r.number = static_cast<int>(n);
    return true;
}

// Loads the question or figure; false with the exit code set.
bool load(QWqBank& bank, QWquestion& q, const Request& r, int& exitCode) {
    const bool present = r.figure ? bank.figurePosition[r.number] >= 0 : bank.questionPosition[r.number] >= 0;
    if (!present) {
        exitCode = QWtoolFail("chapter " + r.chapter + " has no " + (r.figure ? "figure " : "question ") +
                              std::to_string(r.number));
        return false;
    }
    if (!(r.figure ? q.loadFigure(r.number) : q.loadQuestion(r.number))) {
        exitCode = QWtoolFail("the " + std::string(r.figure ? "figure" : "question") + " cannot be read");
        return false;
    }
    return true;
}

int text(const QWtoolArgs& args) {
    Request r;
    if (!parse(args, false, r)) return QWtoolUsage(questionCommand);
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine could not be started");
    QWqBank bank(nullptr);
    int exitCode = 0;
    if (!QWtoolOpenChapter(bank, r.bank, r.chapter, exitCode)) return exitCode;
    QWquestion q(&bank);
    if (!load(bank, q, r, exitCode)) return exitCode;
    if (r.figure)
        q.layoutFigureOrHeader(nullptr);
    else
        q.layoutQuestion(r.number, kLayoutStoredAnswer, nullptr);
    std::string out;
    q.writeText(kPartAll, out, 0);
    std::fwrite(QWtoolToTerminal(out).data(), 1, QWtoolToTerminal(out).size(), stdout);
    bank.close();
    return 0;
}

int runQuestion(const QWtoolArgs& args) {
    if (args.empty()) return QWtoolUsage(questionCommand);
    if (args[0] == "text") return text(args);
    return QWtoolUsage(questionCommand);
}

}  // namespace
