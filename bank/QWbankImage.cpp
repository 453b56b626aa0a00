/*
 * Loads a bank's data file and index into one in-memory image, then compares the two and returns
 * the disagreements as lines of text. QWverifyBank first lets the store finish an interrupted
 * change, then has the index tree checked, loads the image and hands it to Checker. Checker
 * gathers chapter ids, item counts and block extents while it walks the records, and compares the
 * totals afterwards. Problems collect in one shared list, so a single run can report many. If the
 * list is still empty at the end, the bank is also opened through QWqBank and its counts are
 * compared with the image.
 */
#include "bank/QWbankImage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "bank/QWbankBlocks.h"
#include "bank/QWbigEndian.h"
#include "bank/QWbodyPieces.h"
#include "bank/QWelementTable.h"
#include "bank/QWlzwCodec.h"
#include "bank/QWpieceCheck.h"
#include "bank/QWqBank.h"
#include "bank/index/ixFile.h"
#include "bank/index/ixVerify.h"
#include "system/QWsysFile.h"
#include "richtext/core/vlError.h"

namespace {

// INT32_MAX caps the size, so a larger file is refused, not loaded in part. The problem pointer
// may be null, in which case the caller learns only that reading failed.
bool readDataFile(std::string_view path, std::vector<uint8_t>& out, std::string* problem) {
    // Read beside other readers (a bank on read-only files too); writers are kept out meanwhile.
    switch (qwsys::readWholeFile(path, out, INT32_MAX, qwsys::kShareRead)) {
        case qwsys::ReadWhole::kOk:
            return true;
        case qwsys::ReadWhole::kCannotOpen:
            if (problem)
                *problem = "cannot open " + std::string(path) + " (error " + std::to_string(qwsys::lastError()) + ")";
            return false;
        case qwsys::ReadWhole::kTooLarge:
        case qwsys::ReadWhole::kCannotRead:
            break;
    }
    if (problem) *problem = "cannot read " + std::string(path);
    return false;
}

// Splits the key into its halves: the high half is the chapter id, the low half the item number,
// giving text such as "question 12 of chapter id 3".
std::string itemName(const char* what, int32_t key) {
    return std::string(what) + " " + std::to_string(QWkeyLow(key)) + " of chapter id " + std::to_string(QWkeyHigh(key));
}

}  // namespace

bool QWloadBankImage(std::string_view dataPath, QWbankImage& image, std::string* problem) {
    // Clearing first keeps records of an earlier load out of a reused image. After a false return
    // the image may still hold whatever was read before the failure.
    image = QWbankImage{};
    if (!readDataFile(dataPath, image.data, problem)) return false;
    // A file too short for a header is no load failure: the header keeps its defaults, and
    // Checker::header() reports the length.
    if (image.data.size() >= static_cast<size_t>(kBankHeaderSize)) image.header = QWdecodeBankHeader(image.data.data());

    ixFile ix;
    // A list with no keys in it: its one entry has key number 0, the value that ends a descriptor
    // list. The key types come from the index file itself further down, so that a wrong type can
    // be reported.
    static const ixKeyDesc kNoKeys[] = {{0, 0, nullptr}};
    std::string indexPath = QWbankFilePath(dataPath, "i");
    // The index as its log leaves it, read without writing.
    ix.readThroughLog = QWbankFilePath(dataPath, "j");
    ixStatus r = ixOpen(&ix, indexPath, 'D', kIxAccessRead, kNoKeys);
    if (r != kIxOk) {
        if (problem) *problem = "cannot open the index " + indexPath + " " + QWstatusNote(QWstatusWord::index(r));
        return false;
    }
    std::memcpy(image.keyTypes, ixFileHeader(&ix).keyTypes, sizeof image.keyTypes);
    // One buffer serves all the walks, and the next record overwrites it, so a take function must
    // copy or decode what it needs before it returns.
    uint8_t buf[256];
    // A walk ends at the key number's last record; any other status (a
    // damaged node, a failed read) is no end and the image is not whole.
    ixStatus walkStatus = kIxOk;
    int walkKey = 0;
    // Steps through the records of one key number in key order and calls take for each. A failure
    // does not stop the later walks, but the first failing status and its key number are the ones
    // kept for the message.
    auto walk = [&](int key, auto&& take) {
        ixStatus s = ixFirst(&ix, key, buf, sizeof buf);
        // kIxBadSegments still counts as a delivered record here, so the walk takes it and goes
        // on.
        for (; s == kIxOk || s == kIxBadSegments; s = ixNext(&ix, key, buf, sizeof buf)) take();
        // A key number without records must therefore answer kIxNoMoreRecords from ixFirst, or the
        // whole load fails.
        if (s != kIxNoMoreRecords && walkStatus == kIxOk) {
            walkStatus = s;
            walkKey = key;
        }
    };
    // Copies the key's four bytes instead of casting the pointer, as they need not be aligned for
    // an int32_t. A null key reads as 0.
    auto key32 = [&] {
        int32_t v = 0;
        if (ix.key) std::memcpy(&v, ix.key, 4);
        return v;
    };
    // The chapter key is text, and building the string relies on its terminating NUL.
    walk(kKeyChapter, [&] {
        image.chapters.push_back({std::string(reinterpret_cast<const char*>(ix.key)),
                                  QWchapterRecord::decode(buf, ix.dataLength), ix.totalLength});
    });
    walk(kKeyQuestion, [&] {
        // This decode is given no length, so the record goes through a zeroed block of full size.
        // A short record then reads as zeros at its end, not as leftovers of the previous record
        // in buf, and a long one is cut. The stored length is kept beside it.
        uint8_t q[QWquestionIndex::kSize] = {};
        std::memcpy(q, buf, static_cast<size_t>(std::min(ix.dataLength, QWquestionIndex::kSize)));
        image.questions.push_back({key32(), QWquestionIndex::decode(q), ix.totalLength});
    });
    walk(kKeyFigure,
         [&] { image.figures.push_back({key32(), QWfigureIndex::decode(buf, ix.dataLength), ix.totalLength}); });
    // Makes the take function for a list of names: a two-byte key, and text bounded by the
    // record's length, since no NUL is looked for.
    auto names = [&](std::vector<QWbankImage::Name>& list) {
        return [&] {
            int16_t k = 0;
            if (ix.key) std::memcpy(&k, ix.key, 2);
            list.push_back({k, std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(ix.dataLength))});
        };
    };
    walk(kKeyKeyWord, names(image.keyWords));
    walk(kKeyDifficulty, names(image.difficulties));
    // Both the first block and the count come out of the key in this list; the record's data is
    // not looked at.
    walk(kKeyFreeBySize, [&] { image.bySize.push_back(QWdecodeFreeBySizeKey(ix.key)); });
    walk(kKeyFreeByPlace, [&] {
        // Here the key is the first block and the data holds the count, high byte first. Data
        // under two bytes gives the count -1, which freeLists() reports because a count must be at
        // least 1.
        image.byPlace.push_back({key32(), ix.dataLength >= 2 ? qwbe::get16(buf) : int16_t(-1)});
    });
    walk(kKeyQuestionExtra, [&] { ++image.extraRecords; });
    walk(kKeyQuestionExtra2, [&] { ++image.extraRecords; });
    walk(kKeyItemStats, [&] { ++image.statsRecords; });
    // Read only: closing writes nothing that could fail.
    static_cast<void>(ixClose(&ix));
    // Tested after the close, so a failed walk does not leave the index open.
    if (walkStatus != kIxOk) {
        if (problem)
            *problem = "cannot read the records of key " + std::to_string(walkKey) + " from the index " + indexPath +
                       " " + QWstatusNote(QWstatusWord::index(walkStatus));
        return false;
    }
    return true;
}

namespace {

// A run of blocks with the name to print for it. The 64-bit fields let first + count be formed
// from the records' narrower values without overflow.
struct Extent {
    int64_t first, count;
    std::string owner;
};

// Runs the checks over one loaded image, which it does not change. It holds references to the
// image, the problem list and the content check, so these must outlive it.
class Checker {
public:
    Checker(const QWbankImage& image, std::vector<std::string>& problems, const QWpieceContentCheck& contents)
        : img_(image), problems_(problems), blocks_(QWfileBlocks(static_cast<int64_t>(image.data.size()))),
          contents_(contents) {}

    // The order matters: chapters() collects the ids that body() looks up, body() counts the items
    // that counts() compares, and overlaps() needs the extents from both body() and freeLists().
    void run() {
        header();
        keyTypes();
        chapters();
        for (const auto& q : img_.questions)
            body(itemName("question", q.key), q.key, q.record.firstBlock, q.record.blockCount, q.record.elementCount,
                 q.record.type, QWitemKind::Question);
        for (const auto& f : img_.figures)
            body(itemName("figure", f.key), f.key, f.record.firstBlock, f.record.blockCount, f.record.elementCount,
                 kTypeFigure, QWitemKind::Figure);
        counts();
        freeLists();
        overlaps();
    }

private:
    void problem(std::string s) { problems_.push_back(std::move(s)); }

    void header() {
        if (img_.data.size() < static_cast<size_t>(kBankHeaderSize)) {
            problem("data file is " + std::to_string(img_.data.size()) + " bytes, shorter than its header");
            // The header was not decoded in this case, so testing its default fields would only
            // add misleading lines.
            return;
        }
        if (img_.data.size() < static_cast<size_t>(kFirstBodyBlock * kBlockSize))
            problem("data file is not padded to its first body block");
        if (img_.header.version != kBankVersion) problem("header version is " + std::to_string(img_.header.version));
        if (img_.header.chapterCount < 0 || img_.header.chapterCount > kMaxChapters)
            problem("header counts " + std::to_string(img_.header.chapterCount) + " chapters");
        if (img_.header.chapterCount != static_cast<int>(img_.chapters.size()))
            problem("header counts " + std::to_string(img_.header.chapterCount) + " chapters, the index holds " +
                    std::to_string(img_.chapters.size()));
        for (int i = 0; i < kWindowRecords; ++i) {
            const QWwindowRecord& w = img_.header.windows[i];
            if (QWlargerThanAnyScreen(w))
                problem("window record " + std::to_string(i) + " is " + std::to_string(w.width) + " x " +
                        std::to_string(w.height) + ", larger than any screen");
        }
    }

    void keyTypes() {
        // The descriptor list ends at key number 0. Its key numbers index keyTypes, so they must
        // stay below that array's 22 entries.
        for (const ixKeyDesc* d = QWqBank::buildKeyDescriptor(); d->keyNumber != 0; ++d)
            if (img_.keyTypes[d->keyNumber] != d->keyType)
                problem("index key " + std::to_string(d->keyNumber) + " has type " +
                        std::to_string(img_.keyTypes[d->keyNumber]) + ", not " + std::to_string(d->keyType));
    }

    void chapters() {
        for (const auto& c : img_.chapters) {
            int n = QWchapterKeyNumber(c.key.c_str());
            if (n < 1 || n > kMaxChapterNumber) problem("chapter key with number " + std::to_string(n));
            // insert() reports false in second when the id is already there, which catches two
            // chapters claiming the same id.
            if (!ids_.insert(c.record.chapterId).second)
                problem("chapter id " + std::to_string(c.record.chapterId) + " used twice");
            if (c.length > QWchapterRecord::kSize)
                problem("chapter " + std::to_string(n) + " record is " + std::to_string(c.length) + " bytes");
        }
    }

    // Checks one question or figure from its index record down to its pieces. A return ends the
    // checks of this item alone; run() goes on with the next.
    void body(const std::string& name, int32_t key, int64_t first, int64_t count, int elementCount, int type,
              QWitemKind kind) {
        const bool figure = kind == QWitemKind::Figure;
        int id = QWkeyHigh(key);
        int n = QWkeyLow(key);
        // count() is used so that an unknown id is not added to the set. The cast matches the
        // 16-bit ids that chapters() stored.
        if (ids_.count(static_cast<uint16_t>(id)) == 0) problem(name + " belongs to no chapter");
        if (n < 1 || n > (figure ? kMaxFigureNumber : kMaxQuestionNumber)) problem(name + " has no valid number");
        // Counted before the body is examined, so an item with a damaged body does not also cause
        // a false count mismatch for its chapter.
        if (figure)
            ++figures_[id];
        else {
            ++questions_[id];
            if (type < kQuestionTypes) ++types_[{id, type}];
        }
        if (!QWextentInFile(first, count, blocks_) || count < 1) {
            problem(name + " has the extent (" + std::to_string(first) + ", " + std::to_string(count) +
                    ") outside the file");
            return;
        }
        // Recorded before the table is read, so that overlaps() still sees the blocks of an item
        // whose contents prove bad. Extents outside the file never get here.
        extents_.push_back({first, count, name});
        const int64_t at = first * kBlockSize;
        // Reads must stop at the end of the extent or of the file, whichever comes first.
        const int64_t limit = std::min<int64_t>(at + count * kBlockSize, static_cast<int64_t>(img_.data.size()));
        const int tableBytes = QWelementTableSize(static_cast<uint8_t>(elementCount));
        if (at + tableBytes > limit) return problem(name + ": element table cut short");
        // Room for the largest table, zeroed, because the decoder gets no length: entries beyond
        // tableBytes read as zeros and not as the piece data that follows on disk.
        uint8_t raw[kElementTableHeaderSize + kElementEntrySize * kMaxElementEntries] = {};
        std::memcpy(raw, &img_.data[static_cast<size_t>(at)], static_cast<size_t>(tableBytes));
        QWelementTable table = QWdecodeElementTable(raw);
        // The check is given a copy, so the walk over the pieces uses the lengths exactly as
        // decoded from disk.
        QWelementTable checked = table;
        if (!QWcheckElementTable(checked, elementCount, static_cast<int16_t>(id), type))
            return problem(name + ": element table does not match its record");
        int64_t pos = at + table.byteSize();
        // Compares the total of the pieces with the room in the extent first; the loop then holds
        // each piece to the bytes really present.
        if (pos + table.pieceBytes() > at + count * kBlockSize) return problem(name + ": pieces overrun the extent");
        for (int i = 0; i < table.entryCount(); ++i) {
            // A length can be negative, and its absolute value is the number of bytes stored: -300
            // takes up 300. The entry is passed on whole, so its sign still reaches
            // QWtakeBodyPiece.
            int64_t len = std::llabs(static_cast<int64_t>(table.entries[i].length));
            if (pos + len > limit) return problem(name + ": piece " + std::to_string(i) + " runs past the file");
            QWbodyPiece piece;
            if (!QWtakeBodyPiece(codec_, table.entries[i], reinterpret_cast<const char*>(&img_.data[static_cast<size_t>(pos)]), len,
                                 piece)) {
                problem(name + ": piece " + std::to_string(i) + " does not expand");
            } else if (contents_) {
                // The content check sees a piece only once it has been taken successfully, and it
                // receives the resulting bytes, not those on disk.
                std::string wrong = contents_(table.entries[i].pieceKind, piece.bytes());
                if (!wrong.empty()) problem(name + ": piece " + std::to_string(i) + ": " + wrong);
            }
            // Advances by the stored length even after a bad piece, so the next one is still read
            // from its proper place.
            pos += len;
        }
    }

    // Compares the chapter records with what body() counted. Looking up a missing map entry
    // creates it as 0, so a chapter without items is correctly compared with zero.
    void counts() {
        for (const auto& c : img_.chapters) {
            int id = c.record.chapterId;
            std::string name = "chapter " + std::to_string(QWchapterKeyNumber(c.key.c_str()));
            if (c.record.questionCount != questions_[id])
                problem(name + " counts " + std::to_string(c.record.questionCount) + " questions, holds " +
                        std::to_string(questions_[id]));
            for (int t = 0; t < kQuestionTypes; ++t)
                if (c.record.typeCounts[t] != types_[{id, t}])
                    problem(name + " counts " + std::to_string(c.record.typeCounts[t]) + " questions of type " +
                            std::to_string(t) + ", holds " + std::to_string(types_[{id, t}]));
            if (c.record.figureCount != figures_[id])
                problem(name + " counts " + std::to_string(c.record.figureCount) + " figures, holds " +
                        std::to_string(figures_[id]));
        }
    }

    void freeLists() {
        // Sets of (first, count) pairs, so a twin must agree in both values: (40, 3) by size and
        // (40, 2) by place are reported once from each side.
        std::set<std::pair<int32_t, int16_t>> size, place;
        for (const auto& e : img_.bySize) size.insert({e.first, e.count});
        for (const auto& e : img_.byPlace) place.insert({e.first, e.count});
        for (const auto& e : img_.byPlace) {
            std::string name = "free extent (" + std::to_string(e.first) + ", " + std::to_string(e.count) + ")";
            if (size.count({e.first, e.count}) == 0) problem(name + " is listed by place only");
            if (e.count < 1 || !QWextentInFile(e.first, e.count, blocks_))
                problem(name + " lies outside the file");
            else
                extents_.push_back({e.first, e.count, name});
        }
        for (const auto& e : img_.bySize)
            if (place.count({e.first, e.count}) == 0)
                problem("free extent (" + std::to_string(e.first) + ", " + std::to_string(e.count) +
                        ") is listed by size only");
    }

    // After sorting by first block, (10, 4) followed by (13, 2) is reported since 14 > 13, while
    // (14, 2) merely touches. Neighbours suffice to detect sharing: if an extent reaches into a
    // later one, it also reaches into the one right after it. Not every overlapping pair gets its
    // own line.
    void overlaps() {
        std::sort(extents_.begin(), extents_.end(),
                  [](const Extent& a, const Extent& b) { return std::tie(a.first, a.count) < std::tie(b.first, b.count); });
        for (size_t i = 1; i < extents_.size(); ++i) {
            const Extent& a = extents_[i - 1];
            const Extent& b = extents_[i];
            if (a.first + a.count > b.first) problem(a.owner + " and " + b.owner + " share blocks");
        }
    }

    const QWbankImage& img_;
    std::vector<std::string>& problems_;
    int64_t blocks_;
    QWlzwCodec& codec_ = QWqBank::codec();
    const QWpieceContentCheck& contents_;
    // Chapter ids from the index; filled by chapters().
    std::set<uint16_t> ids_;
    // Items found per chapter id.
    std::map<int, int> questions_, figures_;
    // Questions found per chapter id and type.
    std::map<std::pair<int, int>, int> types_;
    // Bodies and free extents together, so one pass finds any clash between them.
    std::vector<Extent> extents_;
};

// A sound bank opened by the store shows every count as the records give it.
void reopen(std::string_view dataPath, const QWbankImage& image, std::vector<std::string>& problems) {
    // Opened without a host and read only, as this is a comparison and should leave the files
    // alone.
    QWqBank bank(nullptr);
    if (!bank.open(dataPath, QWbankOpen::ReadOnly)) {
        problems.push_back("the bank store cannot open the bank " + QWstatusNote(bank.statusWord()));
        return;
    }
    if (!bank.loadChapterList()) {
        problems.push_back("the bank store cannot read the chapter list " + QWstatusNote(bank.statusWord()));
        return;
    }
    // Recounted from the image by the chapter id in the high half of each key, independently of
    // the counts stored in the chapter records.
    std::map<int, int> questions, figures;
    for (const auto& q : image.questions) ++questions[QWkeyHigh(q.key)];
    for (const auto& f : image.figures) ++figures[QWkeyHigh(f.key)];
    if (bank.chapterCount() != static_cast<int>(image.chapters.size()) ||
        bank.questionTotal() != static_cast<int>(image.questions.size()) ||
        bank.figureTotal() != static_cast<int>(image.figures.size()))
        problems.push_back("the bank store counts " + std::to_string(bank.chapterCount()) + " chapters, " +
                           std::to_string(bank.questionTotal()) + " questions and " + std::to_string(bank.figureTotal()) +
                           " figures");
    for (int c = 0; c < bank.chapterCount(); ++c) {
        bank.readChapter(c);
        int id = bank.chapters()[static_cast<size_t>(c)].record.chapterId;
        // A position other than c shows that the chapter did not become the current one; the lists
        // would then belong to something else.
        if (bank.currentChapterPosition() != c || static_cast<int>(bank.currentQuestions().size()) != questions[id] ||
            static_cast<int>(bank.currentFigures().size()) != figures[id])
            problems.push_back(std::string("the bank store reads chapter ") + bank.chapters()[static_cast<size_t>(c)].displayName +
                               " with " + std::to_string(bank.currentQuestions().size()) + " questions and " +
                               std::to_string(bank.currentFigures().size()) + " figures");
    }
}

}  // namespace

namespace {

// The header is written after the index it counts: a write the disk
// failed, or a power cut, can leave it behind the chapters, and the next
// open matches it to them (QWqBank::matchHeaderToChapters).
bool headerBehindIndex(std::string_view dataPath) {
    QWbankImage image;
    std::string problem;
    // A bank that cannot be loaded is not called behind. QWverifyBank loads it again and reports
    // the reason.
    if (!QWloadBankImage(dataPath, image, &problem)) return false;
    if (image.header.chapterCount != static_cast<int>(image.chapters.size())) return true;
    // The next id to hand out must lie above those in use: with nextChapterId 5, a chapter of id 5
    // means the header missed an update.
    for (const QWbankImage::Chapter& c : image.chapters)
        if (c.record.chapterId >= image.header.nextChapterId) return true;
    return false;
}

}  // namespace

// The open for recovery may change the files; the steps after it read them. The order therefore
// counts: checking before recovery would report faults that the next open removes.
std::vector<std::string> QWverifyBank(std::string_view dataPath, QWbankImage* loaded, const QWpieceContentCheck& contents) {
    std::vector<std::string> problems;
    // A change that a failed write or flush cut short is taken back first
    // by an open as the program's (from the undo log beside the index, the
    // header matched to the chapters again), and so is a header left behind
    // its index: what is checked is the bank the program will find.
    const std::string undoLog = QWbankFilePath(dataPath, "j");
    if (qwsys::fileExists(undoLog) || headerBehindIndex(dataPath)) {
        // The store lives in this block alone, so it is gone before the index is opened again for
        // the checks. A failed open is not reported here, as the steps below describe the bank's
        // state in more detail.
        QWqBank bank(nullptr);
        if (bank.open(dataPath, QWbankOpen::Quiet)) bank.close();
        // A log still present after the open means the change was not undone. The checks continue
        // regardless.
        if (qwsys::fileExists(undoLog))
            problems.push_back("index: a change the disk cut short cannot be taken back from " + QWfileNameOf(undoLog));
    }
    std::string indexProblem;
    // A damaged tree does not end the run, since the load may still reach the records and show
    // more.
    if (ixVerifyFile(QWbankFilePath(dataPath, "i"), &indexProblem) != kIxOk) problems.push_back("index: " + indexProblem);
    QWbankImage local;
    // The caller's image is filled when one is given, so it can be inspected even if problems are
    // found.
    QWbankImage& image = loaded != nullptr ? *loaded : local;
    std::string problem;
    if (!QWloadBankImage(dataPath, image, &problem)) {
        problems.push_back(problem);
        return problems;
    }
    Checker(image, problems, contents).run();
    // Left out once something is wrong, as the store's own count would mostly repeat known
    // problems.
    if (problems.empty()) reopen(dataPath, image, problems);
    return problems;
}
