// qwtool bank: make, inspect, check, fill and edit question banks, and
// convert old ones.  PATH is the data file (".1"); the index file lies
// beside it; CHAPTER is a chapter's display name.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bank/QWbankBlocks.h"
#include "bank/QWbankConverter.h"
#include "bank/QWbankImage.h"
#include "bank/QWbankMessages.h"
#include "bank/QWqBank.h"
#include "content/QWqItem.h"
#include "content/QWsampleFill.h"
#include "platform/gui/GkLive.h"
#include "system/QWsysText.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlMemory.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/display/vlDisplayServices.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextInsert.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/QWtoolPrint.h"

namespace {

// Declared ahead because bankCommand needs its address, while the functions between here and its
// body need bankCommand for their usage text.
int runBank(const QWtoolArgs& args);
QWtoolCommand bankCommand{"bank",
                          "bank create PATH [TITLE] | dump PATH [--pieces] | header PATH | verify PATH | "
                          "fill PATH --chapters C --questions Q [--figures F] [--seed S] | convert OLD NEW | "
                          "renumber PATH CHAPTER FROM=TO... | delete PATH CHAPTER [question N | figure N] | "
                          "pieces PATH CHAPTER N [--figure] [--store-back] | "
                          "import PATH FILE [--cancel ID]... [--duplicates move|replace|N] | "
                          "replace-font PATH FACE SIZE NEWFACE NEWSIZE [--stop-after N] | "
                          "import-chapters PATH OTHER CH[=NEW]... [--no-names] [--stop-after N] | "
                          "print BANK OUT.pdf [SCRIPT] [--pages A-B] [--preview DIR] [--now \"YYYY-MM-DD HH:MM\"]",
                          "make, show, check, fill, edit, convert and import into question banks (PATH: the bank's name, with or without "
                          "an extension)",
                          runBank};

std::string toProgram(const std::string& s) { return QWtoolToProgram(s); }
std::string toTerminal(std::string_view s) { return QWtoolToTerminal(s); }
using MemoryManager = QWtoolMemory;
using Engine = QWtoolEngine;

// One piece as the question code loads it: expanded when compressed, read as
// a stored document when rich text.  Its own bytes only, also when raw.
std::string describePiece(const QWelementEntry& e, const uint8_t* bytes, int64_t length) {
    // Indexed by the piece kind, so the order must match the kPiece constants up to
    // kPieceQuickTime; a larger kind prints as unknown.
    const char* kinds[] = {"none", "rich text", "PICT", "bitmap", "plain text", "metafile", "QuickTime"};
    // The sign of the entry's length tells how the piece is stored, and `length` is its size
    // without the sign. An entry of 300 prints `300 bytes LZW`, one of -300 prints `300 bytes`.
    std::string line = std::string(e.pieceKind <= kPieceQuickTime ? kinds[e.pieceKind] : "unknown") + ", " +
                       std::to_string(length) + (e.length > 0 ? " bytes LZW" : " bytes");
    if (e.pieceKind != kPieceRichText && e.pieceKind != kPiecePlainText) return line;
    // These live outside the guarded block, so that whatever was made before an error can still be
    // disposed of after it.
    vlMemRef raw = nullptr, expanded = nullptr;
    vlDocRef doc = nullptr;
    std::string text;
    int32_t readCode = 0;
    bool expandedOk = true;
    // An error raised anywhere inside ends the block and comes back as a nonzero code. A plain
    // `return` inside leaves only the block, so the clean-up below runs on each path.
    uint16_t code = vlCatchErrors(&vlMainMemGlobals, [&] {
        raw = vlNewMemory(&vlMainMemGlobals, 1, static_cast<int32_t>(length), 0, 0);
        if (length > 0) std::memcpy(vlUseMemory(raw), bytes, static_cast<size_t>(length));
        vlUnuseMemory(raw);
        // The readers below work on `source`: the raw bytes, or the expanded ones when the piece
        // is compressed.
        vlMemRef source = raw;
        if (e.length > 0) {
            expanded = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
            QWlzwCodec codec;
            expandedOk = codec.expand(raw, expanded) == 0;
            source = expanded;
            // Added before the result is looked at, so a damaged stream also shows how many bytes
            // came out of it.
            line += " -> " + std::to_string(vlGetMemoryCount(expanded));
        }
        if (!expandedOk) return;
        if (e.pieceKind == kPiecePlainText) {
            text.assign(static_cast<const char*>(vlUseMemory(source)), static_cast<size_t>(vlGetMemoryCount(source)));
            vlUnuseMemory(source);
            return;
        }
        doc = vlNewDefaultDoc(&vlMainGlobals);
        // A missing document is turned into a raised error, which takes the same way out as a
        // failed allocation.
        if (doc == nullptr) vlRaiseError(&vlMainMemGlobals, vlErrNoMemory, 0);
        int32_t position = 0;
        // The reader's code is kept apart from raised errors: a nonzero code is reported as
        // damage, and the text and counts found in the document are printed with it.
        readCode = vlReadDoc(doc, &position, nullptr, 0, vlMemoryReadProc, source);
        vlUsing<vlDoc> d(doc);
        vlUsing<vlTextBlock> blocks(d->blocks);
        for (int32_t i = 0; i < blocks.count(); ++i) {
            vlUsing<char> chars(blocks[i].text);
            text.append(chars.get(), static_cast<size_t>(chars.count()));
        }
        line += ", " + std::to_string(vlGetMemoryCount(d->styles)) + " styles, " +
                std::to_string(vlGetMemoryCount(d->fonts)) + " fonts, " + std::to_string(vlGetMemoryCount(d->pars)) +
                " paragraph formats";
    });
    vlDisposeMemoryIfAny(raw);
    vlDisposeMemoryIfAny(expanded);
    if (doc != nullptr) vlDisposeDoc(doc);
    if (code != 0) return line + ": out of memory";
    if (!expandedOk) return line + ": damaged LZW stream";
    if (readCode != 0) line += ": damaged stored document (error " + std::to_string(readCode) + ")";
    // Rich text separates its paragraphs with carriage returns; shown as bars they keep the piece
    // on one line of output.
    for (char& c : text)
        if (c == '\r') c = '|';
    return line + ": \"" + toTerminal(text) + "\"";
}

// The pieces of the body at the extent, each on its own line.
void printPieces(const QWbankImage& image, int32_t firstBlock, int32_t blockCount, int elementCount) {
    // Widened to 64 bits before multiplying, so a large block number from a damaged record cannot
    // overflow.
    const int64_t at = static_cast<int64_t>(firstBlock) * kBlockSize;
    // The limit is the end of the extent or the end of the file, whichever comes first, so an
    // extent that points past a short file is not read beyond its data.
    const int64_t limit =
        std::min<int64_t>(at + static_cast<int64_t>(blockCount) * kBlockSize, static_cast<int64_t>(image.data.size()));
    const int tableBytes = QWelementTableSize(static_cast<uint8_t>(elementCount));
    // Checked before the copy below: the table must start inside the file and fit whole into the
    // limit.
    if (firstBlock < 0 || at + tableBytes > limit) {
        std::printf("    (no element table inside the file)\n");
        return;
    }
    // The buffer has room for the largest table and starts as zeros; only this table's bytes are
    // copied, so the decoder finds zeros after them.
    uint8_t raw[kElementTableHeaderSize + kElementEntrySize * kMaxElementEntries] = {};
    std::memcpy(raw, &image.data[static_cast<size_t>(at)], static_cast<size_t>(tableBytes));
    QWelementTable table = QWdecodeElementTable(raw);
    // The pieces follow the table without gaps, so each one's place is the sum of the lengths
    // before it.
    int64_t pos = at + table.byteSize();
    for (int i = 0; i < table.entryCount(); ++i) {
        const QWelementEntry& e = table.entries[i];
        int64_t length = std::llabs(static_cast<int64_t>(e.length));
        std::printf("    piece %d, element %d: ", i, e.elementKind);
        if (pos + length > limit) {
            std::printf("runs past its extent\n");
            // The listing ends here, because the places of later pieces depend on this length.
            return;
        }
        std::printf("%s\n", describePiece(e, &image.data[static_cast<size_t>(pos)], length).c_str());
        pos += length;
    }
}

// A bank named on the command line: its name with or without an extension,
// or either file's path, stands for its data file.
std::string bankPath(const std::string& arg) { return QWtoolBankPath(arg); }

int create(const QWtoolArgs& args) {
    if (args.size() < 2 || args.size() > 3) return QWtoolUsage(bankCommand);
    QWqBank bank(QWtoolBankHost());
    bank.setDefaults();
    if (args.size() == 3) {
        // The header is copied, changed and set back before the bank is created, so the title
        // belongs to the new bank from the start.
        QWbankHeader header = bank.header();
        header.bankTitle.set(toProgram(args[2]));
        bank.setHeader(header);
    }
    std::string path = args[1];
    if (!bank.create(path)) return QWtoolFail("cannot create " + args[1] + " " + QWstatusNote(bank.statusWord()));
    std::printf("created %s\n", path.c_str());
    return 0;
}

void printText(const char* name, std::string_view text) {
    std::printf("%s: \"%s\"\n", name, toTerminal(text).c_str());
}

// Prints the bank's file image record by record: header, chapters with their figures and
// questions, names, and the free extents. It works on the loaded image and does not open the bank
// as QWqBank does.
int dump(const QWtoolArgs& args) {
    bool pieces = args.size() == 3 && args[2] == "--pieces";
    if (args.size() != 2 && !pieces) return QWtoolUsage(bankCommand);
    MemoryManager memory;
    std::optional<Engine> engine;
    // The engine is started only for --pieces, the one form that decodes rich text; without the
    // option the && leaves it empty.
    if (pieces && !engine.emplace().started) return QWtoolFail("the rich-text engine could not be started");
    QWbankImage image;
    std::string problem;
    if (!QWloadBankImage(bankPath(args[1]), image, &problem)) return QWtoolFail(toTerminal(problem));
    const QWbankHeader& h = image.header;
    // Blocks are counted upwards: 300 bytes give (300 + 127) / 128 = 3 blocks, the last one partly
    // filled.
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

    // Serves only to find questions whose chapter is missing, further down. The pointers stay
    // valid because the image's chapters do not change here.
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
            // The key's high part is the id of the owning chapter and its low part the item's
            // number. Each chapter goes through the full list and picks its own.
            if (QWkeyHigh(f.key) != r.chapterId) continue;
            int label = QWqBank::figureLabel(QWkeyLow(f.key));
            // The label holds two characters, the first in the low byte: 0x4231 prints as `1B`.
            std::printf("  figure %d %c%c: %d elements, blocks %d+%d, attributes %d %d %d, \"%s\"\n", QWkeyLow(f.key),
                        label & 0xFF, label >> 8, f.record.elementCount, f.record.firstBlock, f.record.blockCount,
                        f.record.attributes[0], f.record.attributes[1], f.record.attributes[2],
                        toTerminal(f.record.title.view()).c_str());
            if (pieces) printPieces(image, f.record.firstBlock, f.record.blockCount, f.record.elementCount);
        }
        for (const auto& q : image.questions) {
            if (QWkeyHigh(q.key) != r.chapterId) continue;
            const QWquestionIndex& x = q.record;
            std::printf("  question %d: type %d, %d elements, blocks %d+%d, key word %d, difficulty %d, layout %d, "
                        "figure %d, scramble %d\n",
                        QWkeyLow(q.key), x.type, x.elementCount, x.firstBlock, x.blockCount, x.keyWord, x.difficulty,
                        x.layout, x.figure, x.scramble);
            if (pieces) printPieces(image, x.firstBlock, x.blockCount, x.elementCount);
        }
    }
    // The loops above print a question only under its chapter, so one with an unknown chapter id
    // would otherwise not appear at all.
    for (const auto& q : image.questions)
        if (byId.count(QWkeyHigh(q.key)) == 0)
            std::printf("question %d of unknown chapter id %d\n", QWkeyLow(q.key), QWkeyHigh(q.key));
    for (const auto& n : image.keyWords) std::printf("key word %d: \"%s\"\n", n.key, toTerminal(n.text).c_str());
    for (const auto& n : image.difficulties) std::printf("difficulty %d: \"%s\"\n", n.key, toTerminal(n.text).c_str());
    // Each free extent prints as first block and count, so 40+3 is blocks 40 to 42. The two lists
    // are the same kind of entry from two separate indexes, printed as the file holds them.
    std::printf("free by place:");
    for (const auto& e : image.byPlace) std::printf(" %d+%d", e.first, e.count);
    std::printf("\nfree by size:");
    for (const auto& e : image.bySize) std::printf(" %d+%d", e.first, e.count);
    std::printf("\nper-question records: %d of keys 3 and 9, %d statistics\n", image.extraRecords, image.statsRecords);
    return 0;
}

// Checks the files twice over: first the structure with the picture test, then an ordinary
// read-only open. The exit code is 0 only when the check lists no problem and the open succeeds.
int verify(const QWtoolArgs& args) {
    if (args.size() != 2) return QWtoolUsage(bankCommand);
    MemoryManager memory;
    // Pictures are checked as drawing draws them.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Must follow the setenv, since Qt picks its platform when it starts. The last argument 0
    // there leaves a platform already set in the environment as it is.
    gk::start();
    // The check comes first: it takes back a change the disk cut short, as
    // the program's next open would, before the read-only open below.
    QWbankImage image;
    // The callback answers with an empty string for a picture that can be drawn and with the
    // reason for one that cannot.
    std::vector<std::string> problems =
        QWverifyBank(bankPath(args[1]), &image, [](int kind, std::string_view bytes) {
            std::string why;
            return QWpictureDrawable(kind, bytes, &why) ? std::string() : why;
        });
    // What the program says of the file is printed first; the details of a
    // damaged bank follow it.
    bool refused = false;
    {
        QWqBank bank(QWtoolBankHost());
        if (!bank.open(bankPath(args[1]), QWbankOpen::ReadOnly)) {
            std::fprintf(stderr, "qwtool: %s\n", QWtoolOpenFailure(bank).c_str());
            // The function goes on after a refusal, so that the problems found by the check are
            // printed as well.
            refused = true;
        } else {
            QWtoolReportOpened(bank);
        }
    }
    // Either sign is enough to fail: a bank may open and still have problems, or be refused with
    // none listed.
    if (!problems.empty() || refused) {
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

int fill(const QWtoolArgs& args) {
    if (args.size() < 2) return QWtoolUsage(bankCommand);
    QWfillOptions options;
    // -1 marks the two counts that must be given. 0 is a valid count, so it could not show that an
    // option is missing.
    options.chapters = -1;
    options.questions = -1;
    // Options come in pairs of name and value, hence the step of two; a name without its value
    // gives the usage.
    for (size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return QWtoolUsage(bankCommand);
        const std::string& name = args[i];
        const std::string& value = args[i + 1];
        int v = 0;
        bool ok = false;
        // An unknown name matches none of the tests and leaves ok false, the same as a value out
        // of range.
        if (name == "--chapters") ok = QWtoolNumber(value, 0, kMaxChapters, options.chapters);
        if (name == "--questions") ok = QWtoolNumber(value, 0, kMaxQuestionNumber, options.questions);
        if (name == "--figures") ok = QWtoolNumber(value, 0, kMaxFigureNumber, options.figures);
        // The comma lets one test do two things: ok takes the result of the parse, then the seed
        // takes v. The number is read as an int first, so the largest seed is INT32_MAX.
        if (name == "--seed") ok = QWtoolNumber(value, 0, INT32_MAX, v), options.seed = static_cast<uint32_t>(v);
        if (!ok) return QWtoolUsage(bankCommand);
    }
    if (options.chapters < 0 || options.questions < 0) return QWtoolUsage(bankCommand);
    MemoryManager memory;
    Engine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine could not be started");
    QWqBank bank(QWtoolBankHost());
    int exitCode = 0;
    if (!QWtoolOpenBank(bank, args[1], exitCode)) return exitCode;
    std::string problem;
    bool ok = QWfillBank(bank, options, &problem);
    // The counts are taken while the bank is still open, for the line printed after the close.
    int chapters = bank.chapterCount();
    int questions = bank.questionTotal();
    int figures = bank.figureTotal();
    // The close writes back what the fill left held: its failure is the fill's.
    const std::string notClosed = QWtoolCloseFailure(bank);
    // The bank is closed in either case, but the fill's own problem is reported ahead of a failed
    // close.
    if (!ok) return QWtoolFail(toTerminal(problem));
    if (!notClosed.empty()) return QWtoolFail(notClosed);
    std::printf("filled: %d chapters, %d questions, %d figures\n", chapters, questions, figures);
    return 0;
}

// The application as far as a conversion needs one: the file chooser
// answers with the name given on the command line.
class ConvertHost : public QWwindowlessBankHost {
public:
    // The host carries the output name from the command line and gives it each time a save file is
    // asked for.
    explicit ConvertHost(std::string chosen) : chosen_(std::move(chosen)) {}
    std::unique_ptr<QWbankProgress> openProgress(std::string_view title, const char*) override {
        return std::make_unique<QWtoolProgress>(title);
    }
    bool chooseSaveFile(std::string& path) override {
        path = chosen_;
        // True stands for a file having been chosen; this chooser has no cancel.
        return true;
    }
    // On the terminal: the default answer keeps an existing file.
    bool confirmReplace(const std::string& path) override { return QWaskReplaceFile(path); }

private:
    std::string chosen_;
};

int convert(const QWtoolArgs& args) {
    if (args.size() != 3) return QWtoolUsage(bankCommand);
    MemoryManager memory;
    // The bank below gets a pointer to the host, so the host is declared first and is destroyed
    // after it.
    ConvertHost host(toProgram(args[2]));
    QWqBank target(&host);
    std::string path = bankPath(args[1]);
    QWbankConverter converter(target);
    // The result is kept rather than acted on at once, so the converter's messages are printed
    // ahead of the final success or failure line.
    const bool converted = converter.convert(path);
    {
        // What the program would show: items passed over, why it failed.
        QWtoolMessagePrinter printer;
        QWreportConversion(converter);
    }
    if (!converted)
        return QWtoolFail("conversion of " + args[1] + " failed " + QWstatusNote(converter.statusWord()));
    std::printf("converted %s to %s\n", args[1].c_str(), path.c_str());
    return 0;
}

// Opens the bank and makes the chapter with the display name current.
bool openChapter(QWqBank& bank, const std::string& path, const std::string& chapter, int& exitCode) {
    return QWtoolOpenChapter(bank, path, chapter, exitCode);
}

// Closes the bank after a change, which writes what is still held.
int closeAfter(QWqBank& bank, const std::string& done) {
    // The success line waits for the close: changes still held are written there, so a failed
    // close means the change cannot be reported as done.
    if (QWtoolCloseBank(bank, 0) != 0) return 1;
    std::printf("%s\n", done.c_str());
    return 0;
}

// Gathers the FROM=TO pairs in a table indexed by the old number, then hands the range it spans to
// the bank in one call. Numbers can therefore be swapped: `5=9 9=5` sets table[5] to 9 and
// table[9] to 5 before anything moves.
int renumber(const QWtoolArgs& args) {
    if (args.size() < 4) return QWtoolUsage(bankCommand);
    QWrenumberTable table;
    // Starts as an empty range turned inside out, so the first pair sets both ends. `5=7 9=5`
    // gives first 5 and last 9.
    int first = kHighestQuestion, last = 1;
    for (size_t i = 3; i < args.size(); ++i) {
        size_t eq = args[i].find('=');
        int from = 0, to = 0;
        if (eq == std::string::npos || !QWtoolNumber(args[i].substr(0, eq), 1, kHighestQuestion, from) ||
            !QWtoolNumber(args[i].substr(eq + 1), 1, kHighestQuestion, to))
            return QWtoolUsage(bankCommand);
        // Zero in the table stands for a number not named, which is why TO must be at least 1. If
        // a FROM is given twice, the later pair counts.
        table[from] = static_cast<int16_t>(to);
        first = std::min(first, from);
        last = std::max(last, from);
    }
    QWqBank bank(QWtoolBankHost());
    int exitCode = 0;
    if (!openChapter(bank, args[1], args[2], exitCode)) return exitCode;
    // The named questions must all exist before the bank is asked to move any; numbers between
    // them that were not named are passed over.
    for (int n = first; n <= last; ++n)
        if (table[n] != 0 && bank.questionPosition(n) < 0)
            return QWtoolFail("chapter " + args[2] + " has no question " + std::to_string(n));
    if (!bank.renumberQuestions(first, last, table)) {
        if (bank.statusWord() == QWstatusWord::bank(kBankBadRenumbering))
            return QWtoolFail("refused: two questions would share a number; nothing moved");
        return QWtoolFail("renumbering failed " + QWstatusNote(bank.statusWord()));
    }
    std::string done = "chapter " + args[2] + ": questions";
    // Read back from the bank after the change, so the line shows the numbers the chapter now has.
    for (const QWquestionEntry& q : bank.currentQuestions()) done += " " + std::to_string(q.number);
    return closeAfter(bank, done);
}

int deleteItems(const QWtoolArgs& args) {
    // Three words delete the whole chapter and five a single item; four would be a kind without
    // its number.
    if (args.size() != 3 && args.size() != 5) return QWtoolUsage(bankCommand);
    int n = 0;
    bool figure = false;
    if (args.size() == 5) {
        figure = args[3] == "figure";
        if ((!figure && args[3] != "question") || !QWtoolNumber(args[4], 1, figure ? kMaxFigureNumber : kMaxQuestionNumber, n))
            return QWtoolUsage(bankCommand);
    }
    QWqBank bank(QWtoolBankHost());
    int exitCode = 0;
    if (!openChapter(bank, args[1], args[2], exitCode)) return exitCode;
    std::string what = "chapter " + args[2];
    if (n != 0) what = (figure ? "figure " : "question ") + args[4] + " of " + what;
    // n stays 0 only in the form without an item, because the parser above takes numbers from 1.
    // So 0 can stand for the whole chapter.
    bool ok = n == 0 ? bank.deleteChapter() : figure ? bank.deleteFigure(n) : bank.deleteQuestion(n);
    if (!ok) return QWtoolFail("cannot delete " + what + " " + QWstatusNote(bank.statusWord()));
    return closeAfter(bank, "deleted " + what);
}

// Loads question n through the items and lists its pieces; with storeBack
// each is prepared again and compared with what the bank holds.
int pieces(const QWtoolArgs& args) {
    // The options are read before the number, since --figure decides which upper limit N has. An
    // option given twice is refused.
    bool storeBack = false, figure = false;
    for (size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "--store-back" && !storeBack)
            storeBack = true;
        else if (args[i] == "--figure" && !figure)
            figure = true;
        else
            return QWtoolUsage(bankCommand);
    }
    int n = 0;
    // The count is tested before args[3] is read; with fewer than four words the loop above does
    // not run at all.
    if (args.size() < 4 || !QWtoolNumber(args[3], 1, figure ? kMaxFigureNumber : kMaxQuestionNumber, n))
        return QWtoolUsage(bankCommand);
    MemoryManager memory;
    Engine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine could not be started");
    QWqBank bank(QWtoolBankHost());
    int exitCode = 0;
    if (!openChapter(bank, args[1], args[2], exitCode)) return exitCode;
    const std::string what = std::string(figure ? "figure " : "question ") + args[3];
    // A negative position means the chapter has no such item. Asking here keeps a wrong number
    // apart from an item that exists but is damaged.
    if ((figure ? bank.figurePosition(n) : bank.questionPosition(n)) < 0)
        return QWtoolFail("chapter " + args[2] + " has no " + what);
    QWstoredBody body;
    const bool read = figure ? bank.readFigureBody(n, body) : bank.readQuestionBody(n, body, false);
    // Two cases are told apart: a body read without error but not stored ends the command here,
    // while a failed read goes on to the damage report below.
    if (read && !body.stored) return QWtoolFail(what + " has no readable body");
    bool damaged = !read;
    if (damaged) {
        std::fprintf(stderr, "%s: a piece cannot be read or does not expand\n", what.c_str());
        exitCode = 1;
    }
    const QWelementTable& table = body.table;
    // After a failed read the loop is skipped, so no entry of the table is used.
    for (int i = 0; read && i < table.entryCount(); ++i) {
        const QWelementEntry& e = table.entries[i];
        const QWbodyPiece& piece = body.pieces[static_cast<size_t>(i)];
        QWqItem item(nullptr, e.sequence, i, &bank, e.elementKind);
        bool loaded = item.load(piece, table, i);
        std::printf("piece %d kind %d element %d alignment %d offset %d scale %d %d stored %d loaded ", i, e.pieceKind,
                    e.sequence, e.alignment, e.offsetX, e.scaleX, e.scaleY, e.length);
        if (!loaded) {
            std::printf("damaged\n");
            damaged = true;
            exitCode = 1;
            // A damaged piece does not end the listing; the ones after it are still loaded and
            // printed.
            continue;
        }
        std::printf("%d", item.pieceKind());
        if (storeBack) {
            // The order matters: the prepared entry and bytes are looked at only when prepareStore
            // succeeded. The bytes are compared in stored form, so a compressed piece must come
            // out compressed to the very same bytes.
            bool same = item.prepareStore(&table) >= 0 && item.preparedEntry() == e && item.preparedBytes() == piece.stored;
            std::printf(same ? " same" : " differs");
            // A difference alone gives exit code 1 but is not damage, so the message below is not
            // shown for it.
            if (!same) exitCode = 1;
        }
        std::printf("\n");
    }
    // What the program says of such an item (message 190).
    if (damaged) QWshowBankMessage(QWqBank::itemMessage(190, figure ? 13 : 12, n, nullptr));
    bank.close();
    return exitCode;
}

// Picks the subcommand by its first word. The arguments are passed on whole, so in each subcommand
// args[0] is its own name and the bank's path is args[1].
int runBank(const QWtoolArgs& args) {
    if (args.empty()) return QWtoolUsage(bankCommand);
    if (args[0] == "pieces") return pieces(args);
    if (args[0] == "create") return create(args);
    if (args[0] == "dump") return dump(args);
    if (args[0] == "header") return args.size() == 2 ? QWtoolBankHeader(args[1]) : QWtoolUsage(bankCommand);
    if (args[0] == "verify") return verify(args);
    if (args[0] == "fill") return fill(args);
    if (args[0] == "convert") return convert(args);
    if (args[0] == "renumber") return renumber(args);
    if (args[0] == "delete") return deleteItems(args);
    if (args[0] == "print") {
        const int exitCode = QWtoolBankPrint(args);
        // The commands kept in other sources cannot reach bankCommand, which is local to this one.
        // They return a negative code for bad arguments, and the usage is printed here instead.
        return exitCode < 0 ? QWtoolUsage(bankCommand) : exitCode;
    }
    if (args[0] == "import") {
        const int exitCode = QWtoolBankImport(args);
        return exitCode < 0 ? QWtoolUsage(bankCommand) : exitCode;
    }
    if (args[0] == "import-chapters") {
        const int exitCode = QWtoolBankImportChapters(args);
        return exitCode < 0 ? QWtoolUsage(bankCommand) : exitCode;
    }
    if (args[0] == "replace-font") {
        const int exitCode = QWtoolBankReplaceFont(args);
        return exitCode < 0 ? QWtoolUsage(bankCommand) : exitCode;
    }
    // A first word that matches nothing ends here with the usage.
    return QWtoolUsage(bankCommand);
}

}  // namespace
