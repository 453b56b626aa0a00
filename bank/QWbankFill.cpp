/*
 * Fills a bank with random sample chapters, figures and questions. QWfillBank adds a chapter,
 * makes it current and then stores its items one by one; each item sets its index entry first and
 * then has storeSample build the body and hand it to the bank. One random generator is passed
 * through all the steps, so an added or removed draw changes the content made after it.
 */
#include "bank/QWbankFill.h"

#include <vector>

#include "bank/QWqBank.h"

namespace {

const char* const kWords[] = {"cell",   "energy", "matter",  "force",  "planet", "river",  "number", "graph",
                              "theory", "motion", "climate", "enzyme", "vector", "light",  "signal", "market",
                              "atom",   "poem",   "history", "map",    "ocean",  "system", "growth", "wave"};

std::string sentence(std::mt19937& rng, int words) {
    std::uniform_int_distribution<size_t> pick(0, std::size(kWords) - 1);
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i > 0) s += ' ';
        s += kWords[pick(rng)];
    }
    s += '.';
    // Works because the words in kWords are lower case: 'e' - 'a' + 'A' is 'E'.
    if (!s.empty()) s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

bool storeSample(QWqBank& bank, bool figure, int number, int type, int words, std::mt19937& rng, bool isNew,
                 const QWtextPieceMaker& textPiece) {
    QWelementTable table;
    bank.initElementTable(type, table);
    // One piece for each table entry, at the same index; an entry that gets no text still has its
    // empty piece.
    std::vector<QWstoredPiece> pieces(static_cast<size_t>(table.entryCount()));
    for (int i = 0; i < table.entryCount(); ++i) {
        QWelementEntry& e = table.entries[i];
        e.pieceKind = kPiecePlainText;
        std::string& text = pieces[static_cast<size_t>(i)].bytes;
        // Only the stem takes the requested length. Answers get three words, an explanation is
        // left empty about half the time, and other elements get two to five words.
        if (e.elementKind == kElementStem)
            text = sentence(rng, words);
        else if (e.elementKind == kElementAnswer)
            // A true/false or multiple-choice answer is the table's answer byte.
            text = type == kTypeTrueFalse || type == kTypeMultipleChoice ? "" : sentence(rng, 3);
        else if (e.elementKind != kElementExplanation || rng() % 2 == 0)
            text = sentence(rng, 2 + static_cast<int>(rng() % 4));
        // The maker gets a copy of the text because text refers to the bytes of the very piece it
        // is to fill. Empty texts skip the maker and stay plain.
        if (textPiece && !text.empty()) textPiece(std::string(text), rng, e, pieces[static_cast<size_t>(i)]);
    }
    if (type == kTypeTrueFalse) table.answer = static_cast<uint8_t>(1 + rng() % 2);
    // Answers count from 1: 1 or 2 for true/false, 1 to 4 for multiple choice.
    if (type == kTypeMultipleChoice) table.answer = static_cast<uint8_t>(1 + rng() % 4);
    return bank.storeBody(figure, number, table, pieces, isNew);
}

}  // namespace

bool QWstoreSampleQuestion(QWqBank& bank, int number, int type, int words, std::mt19937& rng, bool isNew,
                           const QWtextPieceMaker& textPiece) {
    // The reset comes before the type and layout are set, so it cannot undo them.
    if (isNew) bank.resetQuestionIndex(number);
    QWquestionEntry& e = bank.questionEntry(number);
    e.type = static_cast<uint8_t>(type);
    // Replacing an existing question changes its type but leaves its layout alone.
    if (isNew) {
        e.layout = 0;
        if (type == kTypeMultipleChoice) e.layout = static_cast<uint8_t>(bank.header.layout.mcChoiceColumns);
        if (type == kTypeMatchingQuestion) e.layout = static_cast<uint8_t>(bank.header.layout.defaultMatchingLayout);
    }
    return storeSample(bank, false, number, type, words, rng, isNew, textPiece);
}

bool QWstoreSampleFigure(QWqBank& bank, int number, int words, std::mt19937& rng, bool isNew,
                         const QWtextPieceMaker& textPiece) {
    if (isNew) bank.resetFigureIndex(number);
    bank.figureEntry(number).title.set(sentence(rng, 2));
    return storeSample(bank, true, number, kTypeFigure, words, rng, isNew, textPiece);
}

bool QWfillBank(QWqBank& bank, const QWfillOptions& options, std::string* problem) {
    // Generated content is cheap to make again: the index is written at the
    // end (or when its buffers are needed) rather than at every update.
    ixWriteBatch batch(&bank.indexFile(), kIxWriteDeferred);
    auto fail = [&](const std::string& what) {
        if (problem) *problem = what + " (status " + std::to_string(bank.status()) + ")";
        return false;
    };
    std::mt19937 rng(options.seed);
    for (int c = 0; c < options.chapters; ++c) {
        int number = bank.nextChapterNumber();
        int position = bank.addChapter(number, "", sentence(rng, 3));
        if (position < 0) return fail("chapter " + std::to_string(number) + " could not be added");
        // The item functions take no chapter and store into the current one, so the new chapter
        // must be read first.
        bank.readChapter(position);
        for (int f = 1; f <= options.figures; ++f)
            if (!QWstoreSampleFigure(bank, f, 8, rng, true, options.textPiece))
                return fail("figure " + std::to_string(f) + " of chapter " + std::to_string(number));
        // Types go round in turn: with eight types, questions 1 and 9 both get type 0 and question
        // 8 gets type 7. Stems have 10 to 49 words.
        for (int q = 1; q <= options.questions; ++q)
            if (!QWstoreSampleQuestion(bank, q, (q - 1) % kQuestionTypes, 10 + static_cast<int>(rng() % 40), rng, true,
                                       options.textPiece))
                return fail("question " + std::to_string(q) + " of chapter " + std::to_string(number));
    }
    // Deferred index writes can still fail here, after each item was stored without error, so
    // success is reported only once this returns 0.
    int r = batch.finish();
    if (r != 0) {
        if (problem) *problem = "the index could not be flushed (status " + std::to_string(r) + ")";
        return false;
    }
    return true;
}
