/*
 * Turns a Bank held in memory into an index file and a data file that tests can open. write
 * gathers the header and the item bodies in one byte vector; the block position that append
 * returns for a body goes into that item's index record. The index is closed before the vector is
 * written to disk in a single call. Chapters are keyed by number and suffix, but their questions
 * and figures by chapter id.
 */
#include "tests/bank/QWoldBankBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "bank/QWbigEndian.h"
#include "bank/QWblockFile.h"
#include "bank/QWelementTable.h"
#include "bank/QWoldBankFormat.h"
#include "bank/QWqBank.h"
#include "bank/index/ixFile.h"

namespace oldbank {

namespace {

using Bytes = std::vector<uint8_t>;

void copy(Bytes& to, int at, const Bytes& from, int fromAt, int length) {
    std::memcpy(to.data() + at, from.data() + fromAt, static_cast<size_t>(length));
}

// A body: the element table (stem, a question's own elements, answer,
// explanation; a figure only its stem) and the texts of the stem and the
// elements as raw plain-text pieces (the stem damaged: its bytes claimed to
// be compressed rich text).  The table carries the type code it is given.
Bytes body(int type, uint16_t chapterId, const std::string& text, bool figure, bool damaged = false,
           const Question& q = Question()) {
    QWelementTable t;
    const int own = static_cast<int>(q.elements.size());
    // A question with three choices gets 6 entries: stem at 0, choices at 1 to 3, answer at 4,
    // explanation at 5. A figure has entry 0 alone.
    t.count = static_cast<uint8_t>(figure ? 1 : 3 + own);
    t.itemType = static_cast<uint8_t>(type);
    t.answer = q.answer;
    t.scramble = q.scramble;
    t.chapterId = static_cast<int16_t>(chapterId);
    for (int i = 0; i < t.count; ++i) {
        QWelementEntry& e = t.entries[i];
        e.pieceKind = kPieceRichText;
        e.sequence = static_cast<uint8_t>(i);
        e.scaleX = e.scaleY = 1000;
    }
    t.entries[0].pieceKind = damaged ? kPieceRichText : kPiecePlainText;
    // The sign tells the storage form: 13 bytes of plain text are entered as -13, a damaged stem
    // of the same size as +13 though its bytes are unchanged.
    t.entries[0].length = (damaged ? 1 : -1) * static_cast<int32_t>(text.size());
    std::string pieces = text;
    for (int i = 1; i <= own; ++i) {
        // For matching, four elements get the kinds 1, kElementRightFirst, 2 and
        // kElementRightFirst + 1, so a left item and its partner hold the same place in their
        // series.
        QWelementEntry& e = t.entries[i];
        // Old multiple choice (2) numbers its choices; old matching (3)
        // pairs a left item with a right one.
        if (q.oldType == 2)
            e.elementKind = static_cast<uint8_t>(i);
        else
            e.elementKind = static_cast<uint8_t>(i % 2 == 1 ? (i + 1) / 2 : i / 2 - 1 + kElementRightFirst);
        e.pieceKind = kPiecePlainText;
        e.length = -static_cast<int32_t>(q.elements[static_cast<size_t>(i - 1)].size());
        pieces += q.elements[static_cast<size_t>(i - 1)];
    }
    if (!figure) {
        t.entries[own + 1].elementKind = kElementAnswer;
        t.entries[own + 2].elementKind = kElementExplanation;
    }
    Bytes b(static_cast<size_t>(t.byteSize()));
    QWencodeElementTable(t, b.data());
    b.insert(b.end(), pieces.begin(), pieces.end());
    // Rounds up to whole 128-byte blocks: 130 bytes become 256, and 256 stay 256. append divides
    // by 128 and relies on this.
    b.resize((b.size() + 127) / 128 * 128, 0);
    return b;
}

// Appends a body to the data file; its first block and block count.
std::pair<int32_t, int16_t> append(Bytes& file, const Bytes& b) {
    // Taken before the insert, while the size still marks where the body will start. After the 896
    // header bytes the first body lands at block 7.
    int32_t first = static_cast<int32_t>(file.size() / 128);
    file.insert(file.end(), b.begin(), b.end());
    return {first, static_cast<int16_t>(b.size() / 128)};
}

// A failed ASSERT_EQ returns from this function only; the test is marked as failed but the caller
// runs on.
void check(ixStatus status, const char* what) {
    ASSERT_EQ(status, kIxOk) << what;
}

void add(ixFile& ix, int key, const void* value, const void* data, int length) {
    check(ixNewRecordNumber(&ix), "record number");
    check(ixAdd(&ix, key, value, ix.recordNumber, data, length), "add");
}

// Takes the chapter's id, not its number. A question's statistics and extra record use the same
// item key as the question itself, under other key kinds.
void addItem(ixFile& ix, int key, uint16_t chapter, int number, const void* data, int length) {
    int32_t k = QWitemKey(chapter, number);
    add(ix, key, &k, data, length);
}

}  // namespace

QWbankHeader sampleHeader() {
    QWbankHeader h;
    QWsetBankDefaults(h, 0x12345678);
    h.bankTitle.set("Old Biology");
    h.bankAuthor.set("A. Author");
    h.bankPublisher.set("Publisher\rLine two");
    // Each window record starts with a different value, counting up from 10, so a record that
    // lands in the wrong slot can be recognised.
    for (int i = 0; i < kWindowRecords; ++i) h.windows[i] = {static_cast<int16_t>(10 + i), 20, 300, 400, 1, 0};
    h.layout.leftMargin = 1100;
    h.layout.questionFont.set("Arial");
    h.layout.trueLetter = 'V';
    h.layout.falseLetter = 'N';
    h.layout.mcChoiceColumns = 3;
    h.layout.columnGap = 250;
    h.highlightColor = 0x00FF00;
    h.showToolBar = 0;
    h.showStatusBar = 1;
    h.publisherURL.set("www.example.com");
    h.publisherCode.set("XYZ");
    h.answerLocation = 2;
    return h;
}

// Encodes today's layout, stamps the version into the first two bytes, then moves ranges to their
// older places; version 12 is made from the version 13 result. The stamp travels with the first
// copy. Any version other than 13 or 14 ends in the version 12 layout.
std::vector<uint8_t> oldHeaderBytes(int version, const QWbankHeader& header) {
    Bytes now(kBankHeaderSize);
    QWencodeBankHeader(header, now.data());
    qwbe::put16(now.data(), static_cast<int16_t>(version));
    if (version == 14) return now;

    // Version 13: seven window records, the layout ten bytes earlier, the
    // bars, slots and web texts eight bytes earlier.
    Bytes v13(kBankHeaderSize, 0);
    copy(v13, 0, now, 0, 386);      // texts, window records 0-2
    copy(v13, 416, now, 386, 10);   // the old seventh record is today's fourth
    copy(v13, 386, now, 396, 30);   // the old fourth to sixth are today's fifth to seventh
    // Bytes 426 to 435 of today's header, the eighth window record, have no place in version 13
    // and are dropped. The shift falls from ten bytes to eight after this range, which leaves
    // bytes 768 and 769 zero.
    copy(v13, 426, now, 436, 342);  // layout and highlight colour
    copy(v13, 770, now, 778, 2);
    copy(v13, 772, now, 780, 40);
    copy(v13, 812, now, 820, 24);
    copy(v13, 836, now, 844, 16);
    v13[852] = now[860];
    if (version == 13) return v13;

    // Version 12: the layout fields (those it had) right after the texts, the
    // window records behind them, nothing after.
    Bytes v12(kBankHeaderSize, 0);
    copy(v12, 0, v13, 0, 356);
    copy(v12, 356, v13, 426, 306);
    copy(v12, 662, v13, 356, 70);
    return v12;
}

void write(const std::string& dataPath, const Bank& bank) {
    Bytes file = oldHeaderBytes(bank.version, bank.header);
    file.resize(896, 0);

    std::string indexPath = dataPath.substr(0, dataPath.size() - 1) + "i";
    ixFile ix;
    check(ixCreate(&ix, indexPath, 'E', kIxBigEndian, QWqBank::buildKeyDescriptor()), "create index");

    for (const Chapter& c : bank.chapters) {
        QWoldChapterRecord r;
        r.chapterId = c.id;
        // A storedQuestionCount of 0 or more overrides the real count, so a chapter record can
        // disagree with its questions.
        r.questionCount = static_cast<int16_t>(c.storedQuestionCount >= 0 ? c.storedQuestionCount : c.questions.size());
        for (const Question& q : c.questions)
            if (q.oldType >= 0 && q.oldType < 4) ++r.typeCounts[q.oldType];
        r.figureCount = static_cast<uint8_t>(c.figures.size());
        r.title.set(c.title);
        uint8_t data[QWoldChapterRecord::kSize];
        r.encode(data);
        std::string key = QWchapterKey(c.number, c.suffix);
        add(ix, kKeyChapter, key.c_str(), data, r.storedLength());

        for (const Figure& f : c.figures) {
            auto [first, count] = append(file, body(kTypeFigure, c.id, f.text, true));
            QWfigureIndex rec;
            rec.elementCount = 1;
            // The body is still appended; only the record points at block 100000, which is byte
            // 12,800,000.
            rec.firstBlock = f.extentOutside ? 100000 : first;
            rec.blockCount = count;
            rec.title.set(f.title);
            uint8_t data[QWfigureIndex::kBufferSize];
            rec.encode(data);
            addItem(ix, kKeyFigure, c.id, f.number, data, rec.storedLength());
        }
        for (const Question& q : c.questions) {
            // Only the body's table gets the other id, for example 104 for chapter 4; the index
            // key below keeps c.id.
            uint16_t tableChapter = q.foreignTable ? static_cast<uint16_t>(c.id + 100) : c.id;
            auto [first, count] = append(file, body(q.oldType, tableChapter, q.text, false, q.damagedPiece, q));
            QWquestionIndex rec;
            rec.elementCount = static_cast<uint8_t>(3 + q.elements.size());
            rec.keyWord = q.keyWord;
            rec.difficulty = q.difficulty;
            rec.type = static_cast<uint8_t>(q.oldType);
            rec.figure = q.figure;
            rec.firstBlock = q.extentOutside ? 100000 : first;
            rec.blockCount = count;
            uint8_t data[QWquestionIndex::kSize];
            rec.encode(data);
            addItem(ix, kKeyQuestion, c.id, q.number, data, sizeof data);
            if (q.hasStats) {
                uint8_t s[QWitemStats::kSize];
                q.stats.encode(s);
                addItem(ix, kKeyItemStats, c.id, q.number, s, sizeof s);
            }
            if (!q.extra3.empty())
                addItem(ix, kKeyQuestionExtra, c.id, q.number, q.extra3.data(), static_cast<int>(q.extra3.size()));
        }
    }
    for (size_t i = 0; i < bank.keyWords.size(); ++i) {
        // Keys count from 1, so a question's keyWord of 0 matches no record stored here.
        int16_t k = static_cast<int16_t>(i + 1);
        add(ix, kKeyKeyWord, &k, bank.keyWords[i].data(), static_cast<int>(bank.keyWords[i].size()));
    }
    for (size_t i = 0; i < bank.difficulties.size(); ++i) {
        int16_t k = static_cast<int16_t>(i + 1);
        add(ix, kKeyDifficulty, &k, bank.difficulties[i].data(), static_cast<int>(bank.difficulties[i].size()));
    }
    check(ixClose(&ix), "close index");

    QWblockFile f;
    ASSERT_EQ(f.create(dataPath, "ZQDB", "QWRT"), kBlockOk);
    ASSERT_EQ(f.write(0, static_cast<int32_t>(file.size()), file.data()), kBlockOk);
    ASSERT_EQ(f.close(), kBlockOk);
}

Bank sampleBank(int version) {
    Bank b;
    b.version = version;
    b.header = sampleHeader();
    b.keyWords = {"cells", "genes"};
    b.difficulties = {"easy", "hard"};
    Chapter one;
    one.number = 1;
    one.title = "Cells";
    // The ids 4 and 2 differ from the chapter numbers 1 and 3, so confusing id and number gives
    // different keys.
    one.id = 4;
    one.figures = {{1, "A cell", "figure a text"}, {2, "Nucleus", "figure b text"}};
    Question essay{1, 0, "Describe a cell."};
    essay.keyWord = 1;
    essay.difficulty = 2;
    essay.hasStats = true;
    essay.stats = {50, 12, 3, 1, 0, 1000, {}};
    essay.extra3 = std::string(64, 'x');
    Question tf{2, 1, "Cells divide."};
    tf.figure = 2;
    tf.answer = 1;
    Question mc{3, 2, "Which organelle?"};
    mc.keyWord = 2;
    mc.elements = {"Nucleus", "Ribosome", "Vacuole"};
    mc.answer = 2;
    mc.scramble = 3;
    Question ma{5, 3, "Match them."};
    ma.elements = {"DNA", "genes", "ATP", "energy"};
    ma.answer = 0;
    // Copies the four questions, so they must be complete by this line.
    one.questions = {essay, tf, mc, ma};
    Chapter three;
    three.number = 3;
    three.suffix = "a";
    three.title = "Genes";
    three.id = 2;
    Question base{1, 2, "Which base?"};
    base.elements = {"Adenine", "Uracil"};
    base.answer = 1;
    three.questions = {base, {2, 0, "Explain DNA."}};
    b.chapters = {one, three};
    // write stores these fields as given and derives none from the chapters, so they must be kept
    // in step by hand. The next id, 5, lies above the highest one used, 4.
    b.header.chapterCount = 2;
    b.header.nextChapterId = 5;
    b.header.currentChapter = 1;
    return b;
}

}  // namespace oldbank
