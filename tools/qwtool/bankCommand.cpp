// qwtool bank: make, inspect, check and fill question banks.  PATH is the
// data file (".1"); the index file lies beside it.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bank/QWbankFill.h"
#include "bank/QWbankImage.h"
#include "bank/QWqBank.h"
#include "platform/system/QWsysText.h"
#include "richtext/core/vlMemory.h"
#include "tools/qwtool/QWtoolCommand.h"

namespace {

int runBank(const QWtoolArgs& args);
QWtoolCommand bankCommand{"bank",
                          "bank create PATH [TITLE] | dump PATH | verify PATH | "
                          "fill PATH --chapters C --questions Q [--figures F] [--seed S]",
                          "make, show, check and fill question banks", runBank};

// The program's text is Windows-1252; the terminal's is UTF-8.
std::string toProgram(const std::string& s) { return qwsys::utf8ToAnsi(s); }
std::string toTerminal(std::string_view s) { return qwsys::ansiToUtf8(s); }

// The memory manager the bank's pieces are made in, for one command.
struct MemoryManager {
    MemoryManager() { vlMemoryStartup(&vlMainMemGlobals, 0); }
    ~MemoryManager() { vlMemoryShutdown(&vlMainMemGlobals); }
};

int create(const QWtoolArgs& args) {
    if (args.size() < 2 || args.size() > 3) return QWtoolUsage(bankCommand);
    QWqBank bank(nullptr);
    bank.setDefaults();
    if (args.size() == 3) bank.header.bankTitle.set(toProgram(args[2]));
    std::string path = toProgram(args[1]);
    if (!bank.create(path)) return QWtoolFail("cannot create " + args[1] + " (status " + std::to_string(bank.status()) + ")");
    std::printf("created %s\n", toTerminal(path).c_str());
    return 0;
}

void printText(const char* name, std::string_view text) {
    std::printf("%s: \"%s\"\n", name, toTerminal(text).c_str());
}

int dump(const QWtoolArgs& args) {
    if (args.size() != 2) return QWtoolUsage(bankCommand);
    QWbankImage image;
    std::string problem;
    if (!QWloadBankImage(toProgram(args[1]), image, &problem)) return QWtoolFail(toTerminal(problem));
    const QWbankHeader& h = image.header;
    std::printf("data file: %zu bytes, %lld blocks\n", image.data.size(),
                static_cast<long long>((image.data.size() + 127) / 128));
    std::printf("version %d, created %d, chapters %d, next chapter id %d, current chapter %d\n", h.version,
                h.created, h.chapterCount, h.nextChapterId, h.currentChapter);
    printText("title", h.bankTitle.view());
    printText("author", h.bankAuthor.view());
    printText("publisher", h.bankPublisher.view());
    std::printf("default type %d, choices %d, choice columns %d, pairs %d, matching layout %d, start at last %d\n",
                h.layout.defaultQuestionType, h.layout.mcChoiceCount, h.layout.mcChoiceColumns,
                h.layout.maChoicesPerColumn, h.layout.defaultMatchingLayout, h.layout.startAtLastQuestion);
    std::printf("highlight 0x%06X, tool bar %d, status bar %d, QuickTime pieces %d\n",
                static_cast<unsigned>(h.highlightColor), h.showToolBar, h.showStatusBar, h.quickTimeCount);

    std::map<int, const QWbankImage::Chapter*> byId;
    for (const auto& c : image.chapters) byId[c.record.chapterId] = &c;
    for (const auto& c : image.chapters) {
        char name[10];
        QWformatChapterName(name, QWchapterKeyNumber(c.key.c_str()), QWchapterKeySuffix(c.key.c_str()));
        const QWchapterRecord& r = c.record;
        std::printf("chapter %s (id %u): %d questions [", name, r.chapterId, r.questionCount);
        for (int t = 0; t < kQuestionTypes; ++t) std::printf(t ? " %d" : "%d", r.typeCounts[t]);
        std::printf("], %d figures, title \"%s\"\n", r.figureCount, toTerminal(r.title.view()).c_str());
        for (const auto& f : image.figures) {
            if (QWkeyHigh(f.key) != r.chapterId) continue;
            int label = QWqBank::figureLabel(QWkeyLow(f.key));
            std::printf("  figure %d %c%c: %d elements, blocks %d+%d, attributes %d %d %d, \"%s\"\n", QWkeyLow(f.key),
                        label & 0xFF, label >> 8, f.record.elementCount, f.record.firstBlock, f.record.blockCount,
                        f.record.attributes[0], f.record.attributes[1], f.record.attributes[2],
                        toTerminal(f.record.title.view()).c_str());
        }
        for (const auto& q : image.questions) {
            if (QWkeyHigh(q.key) != r.chapterId) continue;
            const QWquestionIndex& x = q.record;
            std::printf("  question %d: type %d, %d elements, blocks %d+%d, key word %d, difficulty %d, layout %d, "
                        "figure %d, scramble %d\n",
                        QWkeyLow(q.key), x.type, x.elementCount, x.firstBlock, x.blockCount, x.keyWord, x.difficulty,
                        x.layout, x.figure, x.scramble);
        }
    }
    for (const auto& q : image.questions)
        if (byId.count(QWkeyHigh(q.key)) == 0)
            std::printf("question %d of unknown chapter id %d\n", QWkeyLow(q.key), QWkeyHigh(q.key));
    for (const auto& n : image.keyWords) std::printf("key word %d: \"%s\"\n", n.key, toTerminal(n.text).c_str());
    for (const auto& n : image.difficulties) std::printf("difficulty %d: \"%s\"\n", n.key, toTerminal(n.text).c_str());
    std::printf("free by place:");
    for (const auto& e : image.byPlace) std::printf(" %d+%d", e.first, e.count);
    std::printf("\nfree by size:");
    for (const auto& e : image.bySize) std::printf(" %d+%d", e.first, e.count);
    std::printf("\nper-question records: %d of keys 3 and 9, %d statistics\n", image.extraRecords, image.statsRecords);
    return 0;
}

int verify(const QWtoolArgs& args) {
    if (args.size() != 2) return QWtoolUsage(bankCommand);
    MemoryManager memory;
    QWbankImage image;
    std::vector<std::string> problems = QWverifyBank(toProgram(args[1]), &image);
    if (!problems.empty()) {
        for (const std::string& p : problems) std::fprintf(stderr, "qwtool: %s\n", toTerminal(p).c_str());
        return 1;
    }
    int64_t freeBlocks = 0;
    for (const auto& e : image.byPlace) freeBlocks += e.count;
    std::printf("sound: %zu chapters, %zu questions, %zu figures, %zu free extents of %lld blocks\n",
                image.chapters.size(), image.questions.size(), image.figures.size(), image.byPlace.size(),
                static_cast<long long>(freeBlocks));
    return 0;
}

bool number(const std::string& text, int low, int high, int& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

int fill(const QWtoolArgs& args) {
    if (args.size() < 2) return QWtoolUsage(bankCommand);
    QWfillOptions options;
    options.chapters = -1;
    options.questions = -1;
    for (size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return QWtoolUsage(bankCommand);
        const std::string& name = args[i];
        const std::string& value = args[i + 1];
        int v = 0;
        bool ok = false;
        if (name == "--chapters") ok = number(value, 0, kMaxChapters, options.chapters);
        if (name == "--questions") ok = number(value, 0, kMaxQuestionNumber, options.questions);
        if (name == "--figures") ok = number(value, 0, kMaxFigureNumber, options.figures);
        if (name == "--seed") ok = number(value, 0, INT32_MAX, v), options.seed = static_cast<uint32_t>(v);
        if (!ok) return QWtoolUsage(bankCommand);
    }
    if (options.chapters < 0 || options.questions < 0) return QWtoolUsage(bankCommand);
    MemoryManager memory;
    QWqBank bank(nullptr);
    if (!bank.open(toProgram(args[1]), true))
        return QWtoolFail("cannot open " + args[1] + " (status " + std::to_string(bank.status()) + ")");
    bank.loadChapterList();
    std::string problem;
    bool ok = QWfillBank(bank, options, &problem);
    int chapters = bank.chapterCount;
    int questions = bank.questionTotal;
    int figures = bank.figureTotal;
    bank.close();
    if (!ok) return QWtoolFail(toTerminal(problem));
    std::printf("filled: %d chapters, %d questions, %d figures\n", chapters, questions, figures);
    return 0;
}

int runBank(const QWtoolArgs& args) {
    if (args.empty()) return QWtoolUsage(bankCommand);
    if (args[0] == "create") return create(args);
    if (args[0] == "dump") return dump(args);
    if (args[0] == "verify") return verify(args);
    if (args[0] == "fill") return fill(args);
    return QWtoolUsage(bankCommand);
}

}  // namespace
