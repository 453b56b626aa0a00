/*
 * Goes through the bank chapter by chapter and rewrites the items whose rich text uses the old
 * face. run() drives the pass and hands the items one by one to replaceInItem(), which reads the
 * element table, skips an item without rich text, loads the others and stores those that
 * replaceIn() changed. For each document replaceIn() first lets collectRanges() fill ranges_ and
 * then applies the new size and face to those ranges. stopped_ and failed_ are the flags that end
 * the loops and decide the outcome.
 */
#include "content/QWfontReplacer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "bank/QWbankBatch.h"
#include "bank/QWbankBusy.h"
#include "bank/QWbodyPieces.h"
#include "bank/QWelementTable.h"
#include "content/QWqElement.h"
#include "content/QWqItem.h"
#include "content/QWquestion.h"
#include "content/QWtextFormat.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlDisplay.h"

namespace {

// Run sizes are 16.16 fixed point, so 12 points are 12 * 65536 = 786432.
constexpr int32_t kOnePoint = 65536;

// Whether an item has a rich-text piece, from its table alone.  A piece of
// any stored length but 0 counts (raw text is stored with a negative one).
bool hasRichText(const QWelementTable& table) {
    for (int i = 0; i < table.entryCount(); ++i)
        if (table.entries[i].pieceKind == kPieceRichText && table.entries[i].length != 0) return true;
    return false;
}

}  // namespace

QWfontReplacer::QWfontReplacer(QWfontReplaceHost& host, QWquestionFont oldFont, QWquestionFont newFont)
    : host_(host), bank_(host.bank()), old_(std::move(oldFont)), new_(std::move(newFont)) {}

QWfontReplacer::~QWfontReplacer() = default;

std::vector<QWtextRun> QWfontReplacer::runsOf(vlDocRef doc) {
    std::vector<QWtextRun> runs;
    vlUsing<vlDoc> d(doc);
    // The walk is a do-while and would take a first step even in an empty document, so that case
    // leaves here.
    if (!d || d->textSize <= 0) return runs;
    vlWalkScope scope(d.get(), 0, false);
    vlStyleWalk& w = scope.walk;
    do {
        QWtextRun r;
        r.start = w.offset;
        r.end = std::min(vlWalkStyleEnd(&w), w.textSize);
        vlNameView name = vlFontName(w.font, false);
        // A negative length counts as 0; cast to size_t it would become a huge count.
        r.face.assign(name.text, static_cast<size_t>(std::max<int32_t>(name.length, 0)));
        r.size = w.style->size;
        r.superscript = w.style->attr[vlWordSuperscript] != 0;
        r.subscript = w.style->attr[vlWordSubscript] != 0;
        runs.push_back(std::move(r));
    } while (vlWalkNextStyle(&w) != 0);
    return runs;
}

void QWfontReplacer::collectRanges(vlDocRef doc, int32_t oldSize, int32_t newSize) {
    // ranges_ is reused from item to item, so it is emptied before the early return, or
    // replaceIn() would apply the previous item's ranges.
    ranges_.clear();
    vlUsing<vlDoc> d(doc);
    if (!d || d->textSize <= 0) return;
    // One walk over the runs, their faces compared where they are kept.
    vlWalkScope scope(d.get(), 0, false);
    vlStyleWalk& w = scope.walk;
    QWtextRun run;
    do {
        run.start = w.offset;
        run.end = std::min(vlWalkStyleEnd(&w), w.textSize);
        const vlNameView name = vlFontName(w.font, false);
        const std::string_view face(name.text, static_cast<size_t>(std::max<int32_t>(name.length, 0)));
        // The continue goes to the loop condition, so the walk still moves on to the next style.
        if (run.start >= run.end || face != old_.face) continue;
        run.size = w.style->size;
        run.superscript = w.style->attr[vlWordSuperscript] != 0;
        run.subscript = w.style->attr[vlWordSubscript] != 0;
        const int32_t size = newRunSize(run, oldSize, newSize);
        // Size 0 leaves the run out altogether: with an old size of 12 points, a plain 18-point
        // heading keeps its face as well as its size. When only the face changes, oldSize equals
        // newSize and a matching run still gets a nonzero size, so it is collected.
        if (size != 0) ranges_.push_back({run.start, run.end, size});
    } while (vlWalkNextStyle(&w) != 0);
}

int32_t QWfontReplacer::newRunSize(const QWtextRun& run, int32_t oldSize, int32_t newSize) {
    if (run.size == oldSize) return newSize;
    if (!run.superscript && !run.subscript) return 0;
    // A small raised or lowered run shrinks with the text around it, but
    // never below a point.
    const int64_t shifted = static_cast<int64_t>(run.size) + newSize - oldSize;
    // From 12 to 10 points, an 8-point superscript becomes 6; from 12 to 2 it would come to -2 and
    // is held at 1. The sum is made in 64 bits, so it cannot overflow before the clamp.
    return static_cast<int32_t>(std::clamp<int64_t>(shifted, kOnePoint, INT32_MAX));
}

bool QWfontReplacer::replaceIn(QWquestion& q) {
    const int32_t oldSize = old_.points * kOnePoint;
    const int32_t newSize = new_.points * kOnePoint;
    bool changed = false;
    for (int e = 0; e < q.elementCount(); ++e) {
        const QWqElement* element = q.getElement(e);
        if (element == nullptr) continue;
        for (int i = 0; i < element->itemCount(); ++i) {
            const QWqItem* item = element->getItem(i);
            if (item == nullptr || item->pieceKind() != kPieceRichText || item->document() == nullptr) continue;
            vlDocRef doc = item->document();
            collectRanges(doc, oldSize, newSize);
            if (ranges_.empty()) continue;
            q.markItemChanged(e, i);
            changed = true;
            // The walk is over before the runs change under it.
            for (const Range& r : ranges_) {
                // Size and face changes move no text, so the offsets gathered earlier stay right
                // while the runs are changed one after another.
                const vlSelectPair pair{r.start, r.end};
                // In 16.16: a run of a fractional size keeps its fraction.
                vlStyleInfo style, mask;
                vlFillStyleInfo(&style, 0);
                vlFillStyleInfo(&mask, 0);
                style.size = r.size;
                // The mask names the fields to apply: with size alone set, the run keeps its other
                // attributes, such as superscript. The face follows in a call of its own.
                mask.size = -1;
                vlSetStyleInfo(doc, &pair, &style, &mask, vlDrawNone);
                setTextFont(doc, new_.face, &pair, vlDrawNone);
            }
        }
    }
    return changed;
}

void QWfontReplacer::fail(int32_t status) {
    failed_ = true;
    QWshowMessage(kMsgFontReplacementFailed, {std::to_string(status)}, QWbuttons::Ok, QWicon::Stop);
}

bool QWfontReplacer::replaceInItem(QWitemKind kind, int number) {
    const bool figure = kind == QWitemKind::Figure;
    int16_t barDone = 0, barTotal = 0;
    // scale() brings the 32-bit item counts into the 16-bit pair the progress bar takes. visited_
    // already includes this item.
    QWbankBusy::scale(visited_, total_, barDone, barTotal);
    if (progress_) progress_->setProgress(barDone, barTotal);

    // The table is read once: an item without rich text goes no further,
    // and the others are built from the pieces that follow it.
    QWstoredBody body;
    int32_t offset = 0;
    const bool read = figure ? bank_.readFigureTable(number, body.table, offset)
                             : bank_.readQuestionTable(number, body.table, offset);
    // The comma operator shows the failure first and then yields false, which ends the pass.
    if (!read) return fail(bank_.status()), false;
    if (offset < 0 || !hasRichText(body.table)) return true;
    body.stored = true;
    // A failed read of the pieces does not end the pass here: the result goes to the load, and an
    // item that does not load is passed over.
    const bool piecesRead = bank_.readBodyPieces(offset, body);

    QWquestion q(&bank_);
    // An item that cannot be loaded has been reported by the load.
    if (!(figure ? q.loadFigure(number, body, piecesRead) : q.loadQuestion(number, body, piecesRead))) return true;
    bool changed = false;
    const uint16_t err = vlCatchErrors(bank_.getMemoryGlobals(), [&] { changed = replaceIn(q); });
    // The changes so far are in q alone, and returning before the store keeps a half-changed item
    // out of the bank.
    if (err != 0) return fail(err), false;
    if (!changed) return true;
    const bool stored = figure ? q.storeFigure() : q.storeQuestion(-1, -1, -1, -1);
    if (!stored) return fail(bank_.status()), false;
    ++(figure ? figuresStored_ : questionsStored_);
    host_.itemStored(kind, bank_.currentChapterPosition(), number);
    return true;
}

QWfontReplacer::Outcome QWfontReplacer::run() {
    stopped_ = failed_ = false;
    visited_ = questionsStored_ = figuresStored_ = 0;
    total_ = bank_.questionTotal() + bank_.figureTotal();
    const int previous = bank_.currentChapterPosition();
    progress_ = host_.openProgress(QWgetString(kStrFontReplacementTitle), "Stop");
    {
        // Both files are flushed once per chapter, not once per item.
        QWbankBatch batch(bank_);
        for (int c = 0; c < bank_.chapterCount() && !stopped_ && !failed_; ++c) {
            bank_.readChapter(c);
            // Whether the chapter was read shows in the current position: if it is not c, the pass
            // fails here instead of working on another chapter's items.
            if (bank_.currentChapterPosition() != c) {
                fail(bank_.status());
                break;
            }
            // Copies: a load that drops an unreadable item reads the chapter again.
            std::vector<int> questions, figures;
            for (const QWquestionEntry& e : bank_.currentQuestions()) questions.push_back(e.number);
            for (const QWfigureEntry& e : bank_.currentFigures()) figures.push_back(e.number);
            for (QWitemKind kind : {QWitemKind::Question, QWitemKind::Figure}) {
                for (int number : kind == QWitemKind::Question ? questions : figures) {
                    // A break leaves the inner loop alone, so the flags are tested again: after a
                    // Stop among the questions, the figures loop ends at its first item.
                    if (stopped_ || failed_) break;
                    if (progress_ && progress_->stopped()) {
                        stopped_ = true;
                        break;
                    }
                    ++visited_;
                    if (!replaceInItem(kind, number)) break;
                }
            }
            // A failure skips the checkpoint, but a Stop still reaches it, so the items already
            // stored in this chapter are flushed.
            if (failed_) break;
            if (!batch.checkpoint()) fail(bank_.status());
        }
        // finish() is called after a failure too, but its own error is shown only when none was
        // shown before.
        if (!batch.finish() && !failed_) fail(bank_.status());
    }
    progress_.reset();
    if (previous >= 0 && previous < bank_.chapterCount()) host_.goToChapter(previous, QWchapterRefresh::kGridOnly);
    // A failure outranks a Stop when both flags are set.
    return failed_ ? Outcome::Failed : stopped_ ? Outcome::Stopped : Outcome::Finished;
}
