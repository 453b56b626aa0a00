/*
 * Fills a question bank with random chapters, figures and questions, all drawn from one generator
 * seeded by the options. QWcreateSampleBank creates and opens the bank, then hands over to
 * QWfillBank, which stores a chapter's figures before its questions, so that a question can link
 * to a figure already there. The store functions load a record into a QWquestion, replace its
 * texts through the putText helpers and write it back. Since one generator runs through
 * everything, an added or dropped draw changes the content made after it.
 */
#include "content/QWsampleFill.h"

#include <algorithm>

#include "bank/QWbankBatch.h"
#include "bank/QWqBank.h"
#include "content/QWbitMap.h"
#include "content/QWclipboard.h"
#include "content/QWquestion.h"
#include "content/QWtextFormat.h"
#include "platform/gui/GkPort.h"
#include "richtext/core/vlDoc.h"
#include "richtext/display/vlTextEdit.h"

namespace {

// Each entry must begin with a lower-case ASCII letter, because sentence() capitalises by
// arithmetic.
const char* const kWords[] = {"cell",   "energy", "matter",  "force",  "planet", "river",  "number", "graph",
                              "theory", "motion", "climate", "enzyme", "vector", "light",  "signal", "market",
                              "atom",   "poem",   "history", "map",    "ocean",  "system", "growth", "wave"};

// Draws the words independently, so one may repeat. The count must be at least 1: the capital is
// made from the first word's first letter.
std::string sentence(std::mt19937& rng, int words) {
    // Both bounds are inclusive, hence the size less one. The standard leaves the distribution's
    // algorithm open, so a seed repeats its words only with the same library.
    std::uniform_int_distribution<size_t> pick(0, std::size(kWords) - 1);
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i > 0) s += ' ';
        s += kWords[pick(rng)];
    }
    s += '.';
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// The item's text becomes the text; now and then a few words turn bold or
// italic.
void putText(QWqItem* item, const std::string& text, std::mt19937& rng) {
    // Leaves before any draw, so a skipped item does not advance the generator.
    if (item == nullptr || item->document() == nullptr) return;
    vlDocRef doc = item->document();
    const int32_t old = vlGetTextSize(doc);
    if (old > 0) {
        const vlSelectPair all{0, old};
        vlDeleteText(doc, &all, vlDrawNone);
    }
    const auto size = static_cast<int32_t>(text.size());
    vlInsertText(doc, reinterpret_cast<const uint8_t*>(text.data()), size, 0, vlInsertModeData, 0, vlDrawNone);
    item->setChanged(true);
    // About one text in three gets a style. Texts under two characters must leave here, since the
    // next line divides by size - 1.
    if (size < 2 || rng() % 3 != 0) return;
    // The start lies in 0 to size - 2 and the end 1 to 12 characters after it, cut at the text's
    // end, so the range is not empty. With size 20, start 15 and a draw of 9, the end is min(20,
    // 25), which styles 15 to 20.
    const auto begin = static_cast<int32_t>(rng() % static_cast<uint32_t>(size - 1));
    const vlSelectPair words{begin, std::min(size, begin + 1 + static_cast<int32_t>(rng() % 12))};
    const uint32_t bit = rng() % 2 == 0 ? kTextBold : kTextItalic;
    setTextStyle(doc, bit, bit, &words, vlDrawNone);
}

// Rewrites the element's first item only; a question without that element stays unmodified.
void putText(QWquestion& q, int element, const std::string& text, std::mt19937& rng) {
    if (QWqElement* e = q.getElement(element)) {
        putText(e->getItem(0), text, rng);
        q.setModified(true);
    }
}

// A small picture of stripes: through the clipboard manager as a bitmap,
// or as a PICT frame where there is no clipboard.
void putPicture(QWqItem* item, std::mt19937& rng) {
    if (item == nullptr) return;
    // The width is 80 to 199 and the height 40 to 99. Both must stay below 256, as the PICT frame
    // below stores each in a single byte.
    const int w = 80 + static_cast<int>(rng() % 120), h = 40 + static_cast<int>(rng() % 60);
    QWbitMap picture(w, h, GkBitDepth::Screen);
    if (picture.hasImage()) {
        GkPort port;
        if (port.openOn(picture)) {
            // Stripes are 4 wide and start every 8; the last is cut at the edge, so at width 83 it
            // runs from 80 to 83.
            for (int x = 0; x < w; x += 8)
                port.fill(GkRectangle{x, 0, std::min(w, x + 4), h}, GkBrush{GkRgb(40, 90, 160), false});
            port.close();
        }
    }
    QWclipboard clipboard;
    clipboard.putBitmap(picture);
    // Reads back what was just put there: the bitmap counts only if it can be fetched as a picture
    // of the graphic kind.
    if (clipboard.fetch(QWclipboard::kPicture, kPieceGraphic) && clipboard.pictureKind() == kPieceGraphic) {
        item->setPicture(nullptr, QWqItem::PictureKind::Picture, clipboard);
    } else {
        // Size word, then the frame: top, left, bottom, right.
        std::string pict(10, '\0');
        // The frame is made of big-endian 16-bit words, so the bottom is bytes 6 and 7 and the
        // right side bytes 8 and 9. Only the low bytes need setting; the high bytes, top and left
        // stay 0.
        pict[7] = static_cast<char>(h);
        pict[9] = static_cast<char>(w);
        item->setPicture(&pict, QWqItem::PictureKind::Picture, clipboard);
    }
    clipboard.clear();
}

// Gives the position of the first element of the kind, or -1, which callers test before writing.
int elementOfKind(const QWquestion& q, int kind) {
    for (int p = 0; p < q.elementCount(); ++p)
        if (q.getElement(p)->kind() == kind) return p;
    return -1;
}

}  // namespace

bool QWstoreSampleQuestion(QWqBank& bank, int number, int type, int words, std::mt19937& rng, QWnumberUse use,
                           int figures) {
    const bool isNew = use == QWnumberUse::New;
    // A number without a question loads as a new one of the default type.
    const uint8_t defaultType = bank.header().layout.defaultQuestionType;
    // The wanted type is the bank's default only during the load, which is how a new number gets
    // it. The old default is put back before the result is tested, so a failed load does not leave
    // it changed.
    if (isNew) bank.setDefaultQuestionType(type);
    QWquestion q(&bank);
    bool loaded = q.loadQuestion(number);
    bank.setDefaultQuestionType(defaultType);
    // A stored question of another type is refused here, before its texts are touched.
    if (!loaded || q.type() != type) return false;

    putText(q, 0, sentence(rng, words), rng);
    int scramble = 0;
    int figure = -1;
    if (type == kTypeMultipleChoice) {
        // Two to five choices, or fewer if the question has fewer.
        const int choices = std::min(q.countChoices(), 2 + static_cast<int>(rng() % 4));
        for (int k = 1; k <= choices; ++k) putText(q, k, sentence(rng, 1 + static_cast<int>(rng() % 5)), rng);
        // Empties the remaining choices, so a question written anew keeps none of its old texts
        // there.
        for (int k = choices + 1; k <= q.countChoices(); ++k) putText(q, k, "", rng);
        // The answer is drawn from the filled choices only, so it cannot name an emptied one.
        if (int a = elementOfKind(q, kElementAnswer); a >= 0)
            putText(q, a, QWlabelText(bank.answerLabel(type, 1 + static_cast<int>(rng() % choices))), rng);
        scramble = static_cast<int>(rng() % (choices + 1));
    } else if (type == kTypeMatchingQuestion) {
        const int pairs = 2 + static_cast<int>(rng() % 4);
        for (int p = 1; p < q.elementCount(); ++p) {
            int k = q.getElement(p)->kind();
            // Left entries have kinds from 1, right entries from kElementRightFirst. With 3 pairs,
            // kinds 1 to 3 and the first three on the right are filled and the others emptied, so
            // both columns match in length.
            bool used = (k >= 1 && k <= pairs) || (k >= kElementRightFirst && k < kElementRightFirst + pairs);
            if (k < kElementAnswer) putText(q, p, used ? sentence(rng, 1 + static_cast<int>(rng() % 3)) : "", rng);
        }
    } else if (int a = elementOfKind(q, kElementAnswer); a >= 0) {
        putText(q, a,
                type == kTypeTrueFalse ? QWlabelText(bank.answerLabel(type, 1 + static_cast<int>(rng() % 2)))
                                       : sentence(rng, 3),
                rng);
    }
    // Half the time the explanation is emptied, which also removes an old one.
    if (int e = elementOfKind(q, kElementExplanation); e >= 0)
        putText(q, e, rng() % 2 == 0 ? sentence(rng, 6) : std::string(), rng);
    // About one question in four links to a figure from 1 to figures; the others keep -1. Without
    // figures nothing is drawn.
    if (figures > 0 && rng() % 4 == 0) figure = 1 + static_cast<int>(rng() % figures);
    if (q.validate(static_cast<int8_t>(scramble)) != 0) return false;
    return q.storeQuestion(-1, -1, static_cast<int8_t>(figure), static_cast<int8_t>(scramble));
}

bool QWstoreSampleFigure(QWqBank& bank, int number, int words, std::mt19937& rng, QWnumberUse use) {
    const bool isNew = use == QWnumberUse::New;
    // Has to come before loadFigure(), which reads the figure by this number.
    if (isNew) bank.resetFigureIndex(number);
    QWquestion f(&bank);
    if (!f.loadFigure(number)) return false;
    QWfigureEntry entry = bank.figureEntry(number);
    entry.title.set(sentence(rng, 2));
    bank.setFigureAttributes(number, entry);
    putText(f, 0, sentence(rng, words), rng);
    if (f.getElement(0) != nullptr) {
        // Removes from the end so that the positions still to be visited do not shift; item 0, the
        // text, stays.
        for (int i = f.getElement(0)->itemCount() - 1; i >= 1; --i) f.removeItem(0, i);
        // Laid out first, so the picture knows the width it may take.
        f.layoutFigureOrHeader(nullptr);
        putPicture(f.insertNewItem(0, 1, kPieceGraphic), rng);
    }
    f.setModified(true);
    return f.storeFigure();
}

bool QWfillBank(QWqBank& bank, const QWfillOptions& options, std::string* problem) {
    // The whole fill is one batch: both files are flushed at its end.
    QWbankBatch batch(bank);
    // The bank's status is read at the moment of failure; the caller may pass no string for the
    // problem.
    auto fail = [&](const std::string& what) {
        if (problem) *problem = what + " " + QWstatusNote(bank.statusWord());
        return false;
    };
    std::mt19937 rng(options.seed);
    for (int c = 0; c < options.chapters; ++c) {
        int number = bank.nextChapterNumber();
        int position = bank.addChapter(number, "", sentence(rng, 3));
        if (position < 0) return fail("chapter " + std::to_string(number) + " could not be added");
        // Takes the position addChapter() returned, not the chapter number. The store functions
        // below name no chapter and work on the current one.
        bank.readChapter(position);
        for (int f = 1; f <= options.figures; ++f)
            if (!QWstoreSampleFigure(bank, f, 8, rng, QWnumberUse::New))
                return fail("figure " + std::to_string(f) + " of chapter " + std::to_string(number));
        for (int q = 1; q <= options.questions; ++q)
            if (!QWstoreSampleQuestion(bank, q, (q - 1) % kQuestionTypes, 10 + static_cast<int>(rng() % 40), rng,
                                       QWnumberUse::New, options.figures))
                return fail("question " + std::to_string(q) + " of chapter " + std::to_string(number));
    }
    // Finished explicitly so that a failed flush is reported as a failed fill.
    if (!batch.finish()) return fail("the bank could not be flushed");
    return true;
}

// The path is taken by value because create() rewrites it; open() and the later messages use the
// rewritten form.
bool QWcreateSampleBank(QWqBank& bank, std::string path, const QWfillOptions& options, std::string* problem) {
    auto fail = [&](const std::string& what) {
        if (problem) *problem = what + " " + QWstatusNote(bank.statusWord());
        return false;
    };
    bank.setDefaults();
    // create() turns the path into the data file's.
    if (!bank.create(path)) return fail(path + " could not be created");
    if (!bank.open(path, QWbankOpen::Quiet)) return fail("the new bank " + path + " does not open");
    if (!bank.loadChapterList()) return fail("the chapters of the new bank " + path + " do not read");
    return QWfillBank(bank, options, problem);
}
