// qwtool test autoselect: Selection > Auto Select run from the command line
// through the steps its two dialogs run, printing what each step finds and
// every draw, so that a pick can be replayed by hand from the candidates
// and the tick count.
//
//   autoselect TEST [--chapters NAME,...] [--count N] [--types ES,...,MQ]
//              [--keywords I,...] [--difficulty any|min:L|exact:L|max:L]
//              [--no-hard-linked] [--ticks T] [--fewer yes|no] [--calculate]
//
// The chapter step takes the chapters named (else what the dialog chooses
// first); the criteria step the number as typed (none: "0"), the types
// (all), the key-word list items (item 0 questions without a key word, item
// k the bank's key word k; all), the difficulty (L the level, 1 the first
// name); message 406 is answered by --fewer (yes); the test is saved when
// questions were added.  Output:
//   row "LINE"                the chapter step's lines
//   order NAME...             the chosen chapters in processing order
//   count NAME C, total T     the count pass
//   candidates NAME E...      per chapter drawn from: question numbers,
//                             fig:L for figure L's group
//   share NAME K N            its share and its number of entries
//   draw R J                  each draw and the entry it takes, then
//   pick N | group L N... | refused N|fig:L
//   message ID "TEXT"         each message box
//   selected N section S      last: questions added, into section S (1-16)
// Exit 1 for a test that cannot open or a bad argument.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bank/QWqBank.h"
#include "system/QWsysInfo.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "selection/QWautoSelect.h"
#include "selection/QWtest.h"
#include "tools/qwtool/QWtoolApp.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolEscapes.h"
#include "tools/qwtool/QWtoolTestAutoSelect.h"

namespace {

const char* const kTypeCodes[kQuestionTypes] = {"ES", "SA", "FB", "MA", "ID", "TF", "MC", "MQ"};

void out(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

struct AutoSelectRequest {
    std::string test;
    std::vector<std::string> chapters;
    QWautoCriteria criteria;
    bool calculate = false;
    bool fewer = true;
    uint32_t ticks = 0;
};

std::vector<std::string> commaList(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) items.push_back(item);
    return items;
}

bool parseDifficulty(const std::string& text, QWautoCriteria& c) {
    if (text == "any") {
        c.difficultyMode = QWautoCriteria::kAny;
        return true;
    }
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string mode = text.substr(0, colon);
    int level = 0;
    if (!QWtoolNumber(text.substr(colon + 1), 1, 52, level)) return false;
    if (mode == "min")
        c.difficultyMode = QWautoCriteria::kAtLeast;
    else if (mode == "exact")
        c.difficultyMode = QWautoCriteria::kExactly;
    else if (mode == "max")
        c.difficultyMode = QWautoCriteria::kAtMost;
    else
        return false;
    c.difficultyIndex = static_cast<uint8_t>(level - 1);
    return true;
}

bool parseAutoSelect(const QWtoolArgs& args, AutoSelectRequest& r) {
    if (args.size() < 2) return false;
    r.test = args[1];
    r.criteria.requested = "0";
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool valued = a != "--no-hard-linked" && a != "--calculate";
        if (valued && i + 1 >= args.size()) return false;
        const std::string value = valued ? args[++i] : std::string();
        if (a == "--chapters") {
            r.chapters = commaList(value);
        } else if (a == "--count") {
            r.criteria.requested = value;
        } else if (a == "--types") {
            r.criteria.typeMask = 0;
            for (const std::string& code : commaList(value)) {
                int t = 0;
                while (t < kQuestionTypes && code != kTypeCodes[t]) ++t;
                if (t == kQuestionTypes) return false;
                r.criteria.typeMask |= 1u << t;
            }
        } else if (a == "--keywords") {
            r.criteria.keyWordSet = 0;
            r.criteria.keyWordItems = 0;
            for (const std::string& item : commaList(value)) {
                int k = 0;
                if (!QWtoolNumber(item, 0, 52, k)) return false;
                r.criteria.keyWordSet |= uint64_t{1} << k;
                ++r.criteria.keyWordItems;
            }
        } else if (a == "--difficulty") {
            if (!parseDifficulty(value, r.criteria)) return false;
        } else if (a == "--no-hard-linked") {
            r.criteria.useHardLinked = false;
        } else if (a == "--ticks") {
            char* end = nullptr;
            const unsigned long long t = std::strtoull(value.c_str(), &end, 10);
            if (end == value.c_str() || *end != 0 || t > UINT32_MAX) return false;
            r.ticks = static_cast<uint32_t>(t);
        } else if (a == "--fewer") {
            if (value != "yes" && value != "no") return false;
            r.fewer = value == "yes";
        } else if (a == "--calculate") {
            r.calculate = true;
        } else {
            return false;
        }
    }
    return true;
}

// Prints every message box and answers 406 as asked, the others OK.
class Presenter : public QWmessagePresenter {
public:
    explicit Presenter(bool fewer) : fewer_(fewer), previous_(QWsetMessagePresenter(this)) {}
    ~Presenter() override { QWsetMessagePresenter(previous_); }
    QWanswer present(const QWmessageRequest& r) override {
        out("message " + std::to_string(r.stringId) + " " + QWtoolQuoted(r.text));
        if (r.stringId == kMsgFewerFound) return fewer_ ? kAnswerYes : kAnswerNo;
        return r.buttons == QWbuttons::YesNo ? kAnswerNo : kAnswerOk;
    }

private:
    bool fewer_;
    QWmessagePresenter* previous_;
};

class Printer : public QWautoObserver {
public:
    explicit Printer(QWqBank& bank) : bank_(bank) {}
    std::string name(int chapter) const { return bank_.chapters()[static_cast<size_t>(chapter)].displayName; }
    void counted(int chapter, int32_t count) override {
        out("count " + name(chapter) + " " + std::to_string(count));
    }
    void candidates(int chapter, const std::vector<int16_t>& entries) override {
        std::string line = "candidates " + name(chapter);
        for (int16_t e : entries)
            line += " " + (e >= 0 ? std::to_string(bank_.currentQuestions()[static_cast<size_t>(e)].number)
                                  : "fig:" + std::to_string(-e));
        out(line);
    }
    void share(int chapter, int32_t k, int n) override {
        out("share " + name(chapter) + " " + std::to_string(k) + " " + std::to_string(n));
    }
    void drawn(int32_t r, int j) override { out("draw " + std::to_string(r) + " " + std::to_string(j)); }
    void picked(int number) override { out("pick " + std::to_string(number)); }
    void groupPicked(int figure, const std::vector<int>& numbers) override {
        std::string line = "group " + std::to_string(figure);
        for (int n : numbers) line += " " + std::to_string(n);
        out(line);
    }
    void refused(int entry) override {
        out("refused " + (entry >= 0 ? std::to_string(entry) : "fig:" + std::to_string(-entry)));
    }

private:
    QWqBank& bank_;
};

uint32_t gTicks = 0;
uint32_t fixedSelectTicks() { return gTicks; }

}  // namespace

int QWtoolTestAutoSelect(const QWtoolArgs& args, const QWtoolCommand& command) {
    AutoSelectRequest r;
    if (!parseAutoSelect(args, r)) return QWtoolUsage(command);
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine did not start");
    QWtoolApp app;
    int exitCode = 0;
    if (!app.openTestFile(r.test, exitCode)) return exitCode;
    QWtest& test = *app.openTest();
    QWqBank& bank = app.bank();
    if (bank.currentChapterPosition() < 0 && bank.chapterCount() > 0) bank.readChapter(0);
    std::vector<int> named;
    for (const std::string& name : r.chapters) {
        const int c = bank.findChapterByName(QWtoolToProgram(name));
        if (c < 0) return QWtoolFail("no chapter " + name);
        named.push_back(c);
    }
    Presenter presenter(r.fewer);
    gTicks = r.ticks;
    qwsys::setTickSource(fixedSelectTicks);
    const int before = test.header().numberInUse;
    const auto finish = [&](bool save) {
        qwsys::setTickSource(nullptr);
        const int added = test.header().numberInUse - before;
        if (save && added > 0) {
            test.markModified();
            if (!app.saveTest()) return QWtoolFail("the test was not saved");
        }
        out("selected " + std::to_string(added) + " section " + std::to_string(test.header().currentSection + 1));
        return app.close(0);
    };

    // The chapter step.
    int32_t total = 0;
    std::vector<QWautoRow> rows = QWautoRows(test, r.criteria.useHardLinked, total);
    for (const QWautoRow& row : rows) out("row " + QWtoolQuoted(QWautoRowLine(bank, row)));
    if (total == 0) {
        QWshowMessage(kMsgNoQuestionsAvailable, {}, QWbuttons::Ok, QWicon::Stop);
        return finish(false);
    }
    std::vector<QWautoRow> chosen;
    if (named.empty()) {
        const int current = bank.currentChapterPosition();
        if (current >= 0 && current < static_cast<int>(rows.size()) && rows[static_cast<size_t>(current)].total() > 0)
            named.push_back(current);
        for (size_t c = 0; c < rows.size() && named.empty(); ++c)
            if (rows[c].total() > 0) named.push_back(static_cast<int>(c));
    }
    bool refused = false;
    for (size_t c = 0; c < rows.size(); ++c) {
        if (std::find(named.begin(), named.end(), static_cast<int>(c)) == named.end()) continue;
        if (rows[c].total() > 0)
            chosen.push_back(rows[c]);
        else
            refused = true;
    }
    if (refused) QWshowMessage(kMsgChapterHasNoneAvailable, {}, QWbuttons::Ok, QWicon::Stop);
    if (chosen.empty()) return finish(false);

    // The criteria step.
    QWautoOrderRows(chosen);
    std::string order = "order";
    for (const QWautoRow& row : chosen) order += " " + std::string(bank.chapters()[static_cast<size_t>(row.chapter)].displayName);
    out(order);
    // The types with nothing available in the chosen chapters have grey
    // boxes: none of them is looked for.
    const QWtypeTotals totals = QWautoTypeTotals(chosen);
    for (int t = 0; t < kQuestionTypes; ++t)
        if (totals[static_cast<size_t>(t) + 1] <= 0) r.criteria.typeMask &= ~(1u << t);
    if (bank.keyWords().empty()) {
        r.criteria.keyWordItems = 1;
        r.criteria.keyWordSet = 1;
    } else if (r.criteria.keyWordItems < 0) {
        r.criteria.keyWordSet = 0;
        for (size_t k = 0; k <= bank.keyWords().size() && k < 53; ++k) r.criteria.keyWordSet |= uint64_t{1} << k;
    }
    if (bank.difficultyNames().empty()) r.criteria.difficultyMode = QWautoCriteria::kAny;
    int32_t requested = 0;
    const int inUse = test.header().numberInUse;
    if (const int refusal = QWautoCheckRequested(r.criteria.requested, inUse, requested); refusal != 0) {
        if (refusal == kMsgTooManyRequested)
            QWshowMessage(refusal, {r.criteria.requested, std::to_string(inUse), std::to_string(kMaxSelections - inUse)},
                          QWbuttons::Ok, QWicon::Stop);
        else
            QWshowMessage(refusal, {}, QWbuttons::Ok, QWicon::Stop);
        return finish(false);
    }
    Printer printer(bank);
    QWautoPicker picker(test, r.criteria, chosen);
    picker.setObserver(&printer);
    const int previous = bank.currentChapterPosition();
    total = picker.countPass(qwsys::tickCount());
    out("total " + std::to_string(total));
    if (r.calculate) {
        QWshowMessage(kMsgQuestionsRequestedAvailable, {std::to_string(requested), std::to_string(total)},
                      QWbuttons::Ok, QWicon::Information);
        return finish(false);
    }
    if (total == 0) {
        QWshowMessage(kMsgNoCandidatesFound, {}, QWbuttons::Ok, QWicon::Stop);
        return finish(false);
    }
    if (total < requested) {
        if (QWshowMessage(kMsgFewerFound, {std::to_string(requested), std::to_string(total)}, QWbuttons::YesNo,
                          QWicon::Question) != kAnswerYes)
            return finish(false);
        requested = total;
    }
    // the picker shows its own messages; the counts are printed next
    static_cast<void>(picker.pickPass(requested, qwsys::tickCount()));
    app.goToChapter(previous, QWchapterRefresh::kAllViews);
    return finish(true);
}
