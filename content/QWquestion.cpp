/*
 * Builds a question or a figure from its stored body as a row of elements, checks and edits that
 * row, and writes it back through the bank. An element's position in elements_ is its index in the
 * rest of the code, so insertions and removals renumber what follows. Loading records in isNew_,
 * modified_ and leftOut_ whether the body must be written whole, and a successful store clears
 * them. Before a store, empty pictures go first, then the items are counted, then each prepares
 * its bytes against the table. The later methods place new choices, find the item under a click
 * and move elements when an item changes height.
 */
#include "content/QWquestion.h"

#include <algorithm>

#include "bank/QWbankLabels.h"
#include "bank/QWbankMessages.h"
#include "bank/QWqBank.h"
#include "content/QWitemView.h"
#include "resources/QWmessage.h"
#include "resources/QWpageMetrics.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"

namespace {

// One set of metrics, made on first use and shared by the questions whose target brings none. It
// is handed out by plain reference, so a change made through it would show in those other
// questions too.
QWpageMetrics& defaultMetrics() {
    static QWpageMetrics metrics = [] {
        QWpageMetrics m;
        m.setPrinterPage(0, 0, {}, 0);
        return m;
    }();
    return metrics;
}


}  // namespace

// Works out the gaps between elements in two steps: the header's thousandths become screen pixels
// by the metrics, then toTarget converts them for the target. metrics_ must therefore be chosen
// first. Without a bank there is no header, and the gaps keep their initial values.
QWquestion::QWquestion(QWqBank* bank, const QWdrawTarget& target, GkWindow* owner, int16_t originX, int16_t originY)
    : originX_(originX), originY_(originY), target_(target), owner_(owner), bank_(bank) {
    metrics_ = target_.hasMetrics() ? &target_.metrics() : &defaultMetrics();
    header_ = bank_ != nullptr ? &bank_->header() : nullptr;
    if (header_ != nullptr) {
        const QWlayoutRecord& l = header_->layout;
        gapToFirstChoice_ = metrics_->thousandthsToScreen(l.mcGapToChoices);
        gapBetweenChoices_ = metrics_->thousandthsToScreen(l.mcGapBetweenChoices);
        gapToFirstPair_ = metrics_->thousandthsToScreen(l.maGapToMatches);
        gapBetweenPairs_ = metrics_->thousandthsToScreen(l.maGapBetweenMatches);
        gapBeforeAnswer_ = metrics_->thousandthsToScreen(l.questionGap);
    }
    gapToFirstChoice_ = toTarget(gapToFirstChoice_);
    gapBetweenChoices_ = toTarget(gapBetweenChoices_);
    gapToFirstPair_ = toTarget(gapToFirstPair_);
    gapBetweenPairs_ = toTarget(gapBetweenPairs_);
    gapBeforeAnswer_ = toTarget(gapBeforeAnswer_);
}

QWquestion::~QWquestion() = default;

// Takes the code from the high byte of validate's result and ignores the low byte, which holds the
// value that goes with it. A result of 0, or a code with no message here, gives 0.
int QWquestion::validationMessage(int16_t result) {
    switch (result >> 8) {
        case kInvalidEmptyStem:
            return kMsgEmptyStem;
        case kInvalidAnswerChoice:
            return kMsgAnswerNotAChoice;
        case kInvalidTrueFalse:
            return kMsgAnswerNotTrueOrFalse;
        case kInvalidNoAnswer:
            return kMsgNoCorrectAnswer;
        case kInvalidGap:
            return kMsgGapInChoices;
        case kInvalidTooFewChoices:
            return kMsgTooFewChoices;
        case kInvalidScramble:
            return kMsgScrambleTooMany;
        default:
            return 0;
    }
}

// Empties the built content but leaves number_, type_, answer_, isNew_ and modified_ as they are;
// the loaders set those themselves. buildElements calls this too, so whatever is reset here has to
// be set after the build.
void QWquestion::clear() {
    elements_.clear();
    entryCount_ = 0;
    leftOut_ = false;
    answerPresent_ = false;
    quickTimeCount_ = 0;
    lastLeftPosition_ = lastRightPosition_ = 0;
}

// --- Loading -----------------------------------------------------------------------

QWstoredBody QWquestion::usedElements(const QWstoredBody& stored, int type) {
    QWstoredBody body;
    std::vector<int> kept;
    body.table = QWusedElementTable(stored.table, type, &kept);
    body.stored = stored.stored;
    // kept lists the stored indexes of the entries that stay. Pieces are copied in that order,
    // with an empty piece where the body has too few, so that piece i still belongs to entry i of
    // the new table.
    for (int i : kept)
        body.pieces.push_back(static_cast<size_t>(i) < stored.pieces.size() ? stored.pieces[static_cast<size_t>(i)]
                                                                           : QWbodyPiece{});
    return body;
}

// Makes one element from each run of entries with the same sequence number, or a single element
// from the whole table when oneElement is set. Sequences 0, 0, 1, 2, 2 give the entry ranges 0-1,
// 2 and 3-4. An element that does not load empties the question again, so no half-built one is
// left.
bool QWquestion::buildElements(const QWstoredBody& body, QWblockFile* file, bool oneElement, void* measuring) {
    clear();
    const QWelementTable& table = body.table;
    const int n = table.entryCount();
    // For a single element, an item type of 8 in the table is checked as kTypeFigure; other types
    // are checked as they stand.
    const int type = oneElement ? (table.itemType == 8 ? int(kTypeFigure) : int(table.itemType)) : table.itemType;
    if (!QWvalidElementTable(table, type)) return false;
    // An element's entries are next to each other, so the elements take
    // them in table order.
    int first = 0;
    // first advances to last after each element, so a table without entries skips the loop. With
    // oneElement the loop ends after its first pass.
    while (first < n && (!oneElement || elements_.empty())) {
        int last = first + 1;
        if (oneElement) {
            last = n;
        } else {
            while (last < n && table.entries[last].sequence == table.entries[first].sequence) ++last;
        }
        const QWelementEntry& e = table.entries[first];
        auto element = std::make_unique<QWqElement>(elementCount(), e.elementKind, this, bank_);
        if (!element->loadItems(file, body, first, last, measuring)) {
            clear();
            return false;
        }
        // An answer counts as absent when its one entry has length 0. Two entries, or one with
        // bytes, make it present.
        if (e.elementKind == kElementAnswer) answerPresent_ = !(e.length == 0 && last - first <= 1);
        elements_.push_back(std::move(element));
        first = last;
    }
    // A table without entries still gives a figure one element to hold new items, at position 0.
    if (oneElement && elements_.empty())
        elements_.push_back(std::make_unique<QWqElement>(0, kElementStem, this, bank_));
    // These describe the body as stored. storeBody later compares its own count of QuickTime
    // pieces with quickTimeCount_ and passes the difference to the bank.
    entryCount_ = n;
    for (int i = 0; i < n; ++i)
        if (table.entries[i].pieceKind == kPieceQuickTime) ++quickTimeCount_;
    return true;
}

// Reads the body from the bank and leaves the outcome to the other overload, which also deals with
// a failed read or no bank.
bool QWquestion::loadQuestion(int number, void* measuring) {
    QWstoredBody body;
    const bool read = bank_ != nullptr && bank_->readQuestionBody(number, body, target_.isWindow());
    return loadQuestion(number, body, read, measuring);
}

// The table's fields are taken over before the outcome of the read is looked at, so number_, type_
// and the layout are set even when this returns false.
bool QWquestion::loadQuestion(int number, const QWstoredBody& body, bool read, void* measuring) {
    clear();
    number_ = static_cast<int16_t>(number);
    if (bank_ == nullptr) return false;
    const QWelementTable& table = body.table;
    isNew_ = !body.stored;
    modified_ = false;
    type_ = table.itemType;
    layoutOption_ = storedLayout_ = table.layout;
    scrambleCount_ = table.scramble;
    answer_ = table.answer;
    // A read the disk failed leaves the question as it is stored.
    if (!read && bank_->readFailed()) return false;
    // Elements the type does not use (a damaged table's) are left out: the
    // question is built from the others, and stored whole when it is stored
    // again, as the store still holds them.
    const QWstoredBody used = usedElements(body, type_);
    // Reached with read false only when the bank reports no disk failure, so the body itself is at
    // fault and the item is dropped as unreadable. The tests run in this order so that elements
    // are built only from a body that was read and whose type is in range.
    if (!read || type_ > kTypeMatchingQuestion || !buildElements(used, itemFile_, false, measuring)) {
        bank_->dropUnreadable(QWitemKind::Question, number);
        return false;
    }
    // Set after buildElements, whose clear() resets it. With 7 entries stored and 5 used it
    // becomes true, and storeQuestion then writes the body whole even if nothing was edited.
    leftOut_ = used.table.count != table.entryCount();
    reportDamagedPictures(std::string(QWgetString(kStrUnreadableQuestion)) + " " + std::to_string(number));
    if (type_ == kTypeMatchingQuestion) buildFieldOrder();
    return true;
}

bool QWquestion::loadFigure(int number, void* measuring) {
    QWstoredBody body;
    const bool read = bank_ != nullptr && bank_->readFigureBody(number, body);
    return loadFigure(number, body, read, measuring);
}

// Follows loadQuestion, but a figure has one element and no layout, scramble count or answer, so
// those fields become 0 instead of being read from the table.
bool QWquestion::loadFigure(int number, const QWstoredBody& body, bool read, void* measuring) {
    clear();
    number_ = static_cast<int16_t>(number);
    if (bank_ == nullptr) return false;
    isNew_ = !body.stored;
    modified_ = false;
    type_ = kTypeFigure;
    layoutOption_ = storedLayout_ = scrambleCount_ = answer_ = 0;
    if (!read && bank_->readFailed()) return false;
    const QWstoredBody used = usedElements(body, kTypeFigure);
    if (!read || !buildElements(used, itemFile_, true, measuring)) {
        bank_->dropUnreadable(QWitemKind::Figure, number);
        return false;
    }
    leftOut_ = used.table.count != body.table.entryCount();
    reportDamagedPictures(std::string(QWgetString(kStrUnreadableFigure)) + " " +
                          QWlabelText(QWqBank::figureLabel(number)));
    return true;
}

// One damaged picture in one element is enough. Positions without an item are passed over.
bool QWquestion::hasDamagedPicture() const {
    for (const auto& e : elements_)
        for (int i = 0; i < e->itemCount(); ++i)
            if (e->getItem(i) != nullptr && e->getItem(i)->pictureDamaged()) return true;
    return false;
}

void QWquestion::reportDamagedPictures(const std::string& which) const {
    if (hasDamagedPicture()) QWshowMessage(kMsgDamagedPicture, {which}, QWbuttons::Ok, QWicon::Warning);
}

void QWquestion::reportDamagedHeaderPictures() const { reportDamagedPictures(std::string(QWgetString(kStrTheHeader))); }

// --- Validation ------------------------------------------------------------------------

int16_t QWquestion::validate(int8_t scrambleCount) {
    QWvalidationTable work;
    work.type = type_;
    for (const auto& e : elements_) e->collectValidation(work);
    const int count = elementCount();
    const bool answerRequired = header_ != nullptr && header_->layout.answerRequired != 0;
    auto slot = [&](int p) -> const QWvalidationTable::Slot& { return work.slots[p]; };
    int code = 0, value = 0;
    // The stem is tested before anything else, as the other checks are pointless without it.
    if (count == 0 || !slot(0).filled) {
        code = kInvalidEmptyStem;
    } else if (type_ == kTypeMultipleChoice) {
        // An empty choice is a fault only when a filled one follows it. With choice 1 filled, 2
        // empty and 3 filled the result is kInvalidGap with value 2; with 2 and 3 both empty there
        // is no gap, and the count of filled choices decides.
        int firstEmpty = 0, filled = 0;
        for (int p = 1; p < count && slot(p).kind < 64; ++p) {
            if (!slot(p).filled) {
                if (firstEmpty == 0) firstEmpty = p;
                continue;
            }
            ++filled;
            if (firstEmpty != 0) {
                code = kInvalidGap;
                value = firstEmpty;
                break;
            }
        }
        if (code == 0) {
            if (filled < 2) {
                code = kInvalidTooFewChoices;
            } else if (answerRequired && work.answer != 0) {
                // The answer is used as an element position, so it has to lie inside the question
                // and name a filled element whose kind is a choice, at most 63.
                int a = work.answer;
                if (a >= count || !slot(a).filled || slot(a).kind > 63) code = kInvalidAnswerChoice, value = a;
            }
            // This test also runs after the checks above have set a code, and replaces it. With
            // one filled choice and a scramble count of 3 the result is kInvalidScramble with
            // value 1, not kInvalidTooFewChoices.
            if (scrambleCount > filled) code = kInvalidScramble, value = filled;
        }
    } else if (type_ == kTypeMatchingQuestion) {
        int filledLeft = 0, filledRight = 0;
        // Left and right items alternate in the question, so each side is walked on its own with a
        // fresh firstEmpty. Here firstEmpty holds the element's kind, not its position, and that
        // kind is the value returned for a gap.
        for (bool right : {false, true}) {
            int firstEmpty = 0;
            for (int p = 1; p < count && code == 0; ++p) {
                int k = slot(p).kind;
                if (right ? !QWisRightKind(k) : !QWisChoiceKind(k)) continue;
                if (!slot(p).filled) {
                    if (firstEmpty == 0) firstEmpty = k;
                    continue;
                }
                ++(right ? filledRight : filledLeft);
                if (firstEmpty != 0) code = kInvalidGap, value = firstEmpty;
            }
        }
        // Each side needs two filled items, but the sides may differ in number.
        if (code == 0 && (filledLeft < 2 || filledRight < 2)) code = kInvalidTooFewChoices;
    } else if (type_ == kTypeTrueFalse && answerRequired && work.answer > 2) {
        code = kInvalidTrueFalse;
        value = work.answer;
    }
    // Applies to whichever type passed its own checks: when the bank requires answers, an answer
    // element with nothing in it is refused, and its position is the value.
    if (code == 0 && answerRequired) {
        for (int p = 0; p < count; ++p)
            if (slot(p).kind == kElementAnswer && !slot(p).filled) {
                code = kInvalidNoAnswer;
                value = p;
                break;
            }
    }
    // Walks down from the end because removeElement renumbers what follows: the slots were
    // collected before the removals and still match the lower positions. The stem at 0 and answer
    // elements stay. A question with a fault keeps its empty fields.
    if (code == 0) {
        for (int p = count - 1; p >= 1; --p)
            if (slot(p).kind != kElementAnswer && !slot(p).filled) removeElement(p);
    }
    answer_ = static_cast<uint8_t>(work.answer);
    // Code 5 with value 3 would give 0x0503; validationMessage shifts the code back out.
    return static_cast<int16_t>(code << 8 | (value & 0xFF));
}

// --- Storing ------------------------------------------------------------------------------

int QWquestion::totalItems() const {
    int n = 0;
    for (const auto& e : elements_) n += e->itemCount();
    return n;
}

// Removes picture items whose displayed width or height is 0. Items are taken from the last to the
// first, so a removal does not move those still to be looked at. A removal sets modified_, which
// makes the store write the body again.
void QWquestion::dropEmptyPictures() {
    for (const auto& e : elements_) {
        for (int i = e->itemCount() - 1; i >= 0; --i) {
            QWqItem* item = e->getItem(i);
            // A damaged picture keeps its stored bytes until it is replaced.
            if (!QWpieceIsPicture(item->pieceKind()) || item->pictureDamaged()) continue;
            int32_t w = 0, h = 0;
            item->getDisplaySize(&w, &h);
            if (w != 0 && h != 0) continue;
            e->removeItem(i);
            modified_ = true;
        }
    }
}

// Starts a fresh table with a sequence number and kind for each item; the callers add the other
// fields they need. Items beyond kMaxElementEntries are left out, which matters to storedSize, as
// the two store methods refuse such a question beforehand.
void QWquestion::prepareTable(QWelementTable& table, int type) const {
    table = QWelementTable{};
    table.count = static_cast<uint8_t>(std::min(totalItems(), kMaxElementEntries));
    table.itemType = static_cast<uint8_t>(type);
    int entry = 0;
    for (const auto& e : elements_)
        for (int i = 0; i < e->itemCount() && entry < kMaxElementEntries; ++i, ++entry) {
            table.entries[entry].sequence = static_cast<uint8_t>(e->position());
            table.entries[entry].elementKind = static_cast<uint8_t>(e->kind());
        }
}

// Has the elements prepare their bytes against a table like the one a store would use, and adds up
// the lengths without writing. Returns -1 as soon as one element cannot be prepared.
int64_t QWquestion::storedSize() {
    QWelementTable table;
    prepareTable(table, type_);
    table.answer = answer_;
    int64_t total = 0;
    for (const auto& e : elements_) {
        int64_t n = e->storedSize(&table);
        if (n < 0) return -1;
        total += n;
    }
    return total;
}

// Writes the body and index through the bank, then brings the QuickTime count up to date. The
// callers must have checked that the items fit the table, as the entries are filled here without a
// limit.
bool QWquestion::storeBody(QWitemKind kind, QWelementTable& table) {
    // Every item prepares its bytes against the table as it will be stored.
    std::vector<QWstoredPiece> pieces;
    for (const auto& e : elements_) {
        // Must come before preparedEntry and preparedBytes, which hand out what this call has the
        // items prepare.
        if (e->storedSize(&table) < 0) return storeFailed(pieceFailure());
        for (int i = 0; i < e->itemCount(); ++i) {
            const QWqItem* item = e->getItem(i);
            QWelementEntry entry = item->preparedEntry();
            // The item's entry replaces the whole one from prepareTable. pieces.size() is the
            // entry's index, so entries and pieces stay in step across the elements.
            table.entries[pieces.size()] = entry;
            pieces.push_back({item->preparedBytes(), entry.length > 0});
        }
    }
    const int quickTime =
        static_cast<int>(std::count_if(table.entries, table.entries + table.entryCount(),
                                       [](const QWelementEntry& e) { return e.pieceKind == kPieceQuickTime; }));
    // isNew_ tells the bank whether the number is being taken or already in use.
    if (!bank_->storeBody(kind, number_, table, pieces, isNew_ ? QWnumberUse::New : QWnumberUse::Existing)) {
        // An existing item whose new body could not be written has lost its
        // record: storing again makes it anew.
        if (!isNew_ &&
            (kind == QWitemKind::Figure ? bank_->figurePosition(number_) : bank_->questionPosition(number_)) < 0)
            isNew_ = true;
        return storeFailed(bankFailure());
    }
    // The body is stored; a count the header did not take is told, as any
    // header write that failed.
    if (!bank_->addQuickTimeCount(quickTime - quickTimeCount_)) QWreportWriteFailure(bank_->statusWord());
    quickTimeCount_ = static_cast<uint16_t>(quickTime);
    // Done once the body is stored, so after a failed store the items are still marked as changed.
    for (const auto& e : elements_)
        for (int i = 0; i < e->itemCount(); ++i) e->getItem(i)->setChanged(false);
    return true;
}

// Gives the bank's own failure when it holds one, else a general write failure, so that the caller
// does not report success as the reason.
QWstatusWord QWquestion::bankFailure() const {
    const QWstatusWord s = bank_->statusWord();
    return s.failed() ? s : QWstatusWord::index(kIxWriteFailed);
}

// Uses the last error raised in the bank's memory globals; without a bank or a raised error it
// reports lack of memory.
QWstatusWord QWquestion::pieceFailure() const {
    const uint16_t raised = bank_ != nullptr ? bank_->getMemoryGlobals()->lastError : 0;
    return QWstatusWord::memory(raised != 0 ? raised : static_cast<uint16_t>(vlErrNoMemory));
}

// A negative argument leaves that attribute as the bank has it. What is written depends on the
// change: the whole body, the table header with the index, or the index alone. On failure the
// flags stay set, so another attempt takes the same or a fuller path.
bool QWquestion::storeQuestion(int8_t keyWord, int8_t difficulty, int8_t figure, int8_t scramble) {
    if (bank_ == nullptr || number_ < 1 || number_ > kMaxQuestionNumber)
        return storeFailed(QWstatusWord::index(kIxBadArgument));
    // The bank's attributes of the question, changed here and handed back
    // before the store writes them.
    QWquestionEntry entry = bank_->questionEntry(number_);
    // Comes before the items are counted and before modified_ is tested, because it can change
    // both.
    dropEmptyPictures();
    // A table holds at most 59 entries: more items cannot be stored.
    if (totalItems() > kMaxElementEntries) return storeFailed(QWstatusWord::bank(kBankTooLarge));
    entryCount_ = totalItems();
    if (keyWord >= 0) entry.keyWord = static_cast<uint8_t>(keyWord);
    if (difficulty >= 0) entry.difficulty = static_cast<uint8_t>(difficulty);
    if (figure >= 0) entry.figure = static_cast<uint8_t>(figure);
    if (scramble >= 0) entry.scramble = static_cast<uint8_t>(scramble);
    // Handed back at once because prepareTable below uses the same entry, and the index written on
    // the lighter paths goes with these attributes.
    bank_->setQuestionAttributes(number_, entry);
    QWelementTable table;
    prepareTable(table, entry.type);
    table.chapterId = static_cast<int16_t>(bank_->currentChapterId());
    table.scramble = entry.scramble;
    table.answer = answer_;
    table.layout = layoutOption_;
    // leftOut_ forces this path because the stored body still has entries the question no longer
    // holds.
    if (modified_ || isNew_ || leftOut_) {
        entry.layout = layoutOption_;
        bank_->setQuestionAttributes(number_, entry);
        if (!storeBody(QWitemKind::Question, table)) return false;
    } else if (entry.layout != layoutOption_ || scramble >= 0) {
        // The elements are unchanged, so rewriting the table's header in place is enough for a new
        // layout or scramble count. A question without a positive offset has no header to rewrite
        // and just gets its index written.
        entry.layout = layoutOption_;
        bank_->setQuestionAttributes(number_, entry);
        int32_t offset = bank_->questionOffset(number_);
        if (offset > 0 && !bank_->writeElementTableHeader(table, offset)) return storeFailed(bankFailure());
        if (!bank_->writeQuestionIndex(0, -1, entryCount_, number_, QWnumberUse::Existing))
            return storeFailed(bankFailure());
    } else if (!bank_->writeQuestionIndex(0, 0, entryCount_, number_, QWnumberUse::Existing)) {
        return storeFailed(bankFailure());
    }
    // Reached when the chosen writes have succeeded; the fields now match what is stored.
    scrambleCount_ = entry.scramble;
    storedLayout_ = layoutOption_;
    isNew_ = modified_ = leftOut_ = false;
    return true;
}

// As storeQuestion, but a figure has no attributes or layout of its own, so the choice is between
// the whole body and the index alone.
bool QWquestion::storeFigure() {
    if (bank_ == nullptr || number_ < 1 || number_ > kMaxFigureNumber)
        return storeFailed(QWstatusWord::index(kIxBadArgument));
    dropEmptyPictures();
    if (totalItems() > kMaxElementEntries) return storeFailed(QWstatusWord::bank(kBankTooLarge));
    entryCount_ = totalItems();
    if (modified_ || isNew_ || leftOut_) {
        QWelementTable table;
        prepareTable(table, kTypeFigure);
        if (!storeBody(QWitemKind::Figure, table)) return false;
    } else if (!bank_->writeFigureIndex(0, 0, entryCount_, number_, QWnumberUse::Existing)) {
        return storeFailed(bankFailure());
    }
    isNew_ = modified_ = leftOut_ = false;
    return true;
}

// --- Elements and items ------------------------------------------------------------------

QWqElement* QWquestion::getElement(int position) const {
    if (position < 0 || position >= elementCount()) return nullptr;
    return elements_[static_cast<size_t>(position)].get();
}

int QWquestion::countChoices() const {
    return static_cast<int>(
        std::count_if(elements_.begin(), elements_.end(), [](const auto& e) { return QWisChoiceKind(e->kind()); }));
}

// Searches from the end and returns the first value other than 0 that an element gives; 0 means
// that none has one.
int32_t QWquestion::answerText() const {
    for (int p = elementCount() - 1; p >= 0; --p)
        if (int32_t t = elements_[static_cast<size_t>(p)]->answerText()) return t;
    return 0;
}

// Tells the user when the items would not fit the table. With a limit of 59, 58 items and 2 more
// make 60 and are refused, while 1 more fits.
bool QWquestion::roomForItems(int count) const {
    if (totalItems() + count <= kMaxElementEntries) return true;
    QWshowMessage(kMsgQuestionItemsFull);
    return false;
}

QWqItem* QWquestion::insertNewItem(int element, int index, int pieceKind) {
    QWqElement* e = getElement(element);
    if (e == nullptr || !roomForItems(1)) return nullptr;
    return e->insertNewItem(index, pieceKind);
}

void QWquestion::removeItem(int element, int index) {
    if (QWqElement* e = getElement(element)) e->removeItem(index);
}

// Takes ownership. A position equal to the element count appends; outside the range the element is
// discarded. Inserting at 2 among four elements first renumbers 2 and 3 to 3 and 4, then sets the
// new element's own index to 2, so indexes and places in elements_ agree.
void QWquestion::insertElement(std::unique_ptr<QWqElement> element, int position) {
    if (!element || position < 0 || position > elementCount()) return;
    for (int p = position; p < elementCount(); ++p) elements_[static_cast<size_t>(p)]->shiftIndex(1);
    element->shiftIndex(position - element->position());
    elements_.insert(elements_.begin() + position, std::move(element));
}

// Destroys the element and its items; pointers to them are invalid afterwards. Those behind it
// move down by one.
void QWquestion::removeElement(int position) {
    if (position < 0 || position >= elementCount()) return;
    elements_.erase(elements_.begin() + position);
    for (int p = position; p < elementCount(); ++p) elements_[static_cast<size_t>(p)]->shiftIndex(-1);
}

void QWquestion::markItemChanged(int element, int index) {
    modified_ = true;
    if (QWqElement* e = getElement(element)) e->markItemChanged(index);
}

// Works out the order in which the fields of a matching question are visited when its items stand
// in columns: stem, left side, right side, answer, explanation. For stem 0, left 1 and 3, right 2
// and 4, answer 5 and explanation 6 the order is 0, 1, 3, 2, 4, 5, 6 and back to 0. It must be run
// again when elements are added.
void QWquestion::buildFieldOrder() {
    std::fill(std::begin(fieldNext_), std::end(fieldNext_), 0);
    std::fill(std::begin(fieldPrevious_), std::end(fieldPrevious_), 0);
    lastLeftPosition_ = lastRightPosition_ = 0;
    const int count = std::min(elementCount(), kMaxElementEntries);
    // Runs from the end so that the first left and right items met are the last of their sides.
    // Left and right alternate, hence the steps of 2 within a side.
    for (int p = count - 1; p >= 0; --p) {
        int k = elements_[static_cast<size_t>(p)]->kind();
        int next = 0, previous = 0;
        if (k == kElementAnswer) {
            next = p + 1, previous = p - 1;
        } else if (k == kElementExplanation) {
            next = 0, previous = p - 1;
        } else if (k == kElementStem) {
            next = 1, previous = count - 1;
        } else if (QWisChoiceKind(k)) {
            next = p + 2, previous = p - 2;
            if (p == 1) previous = 0;
            if (lastLeftPosition_ == 0) lastLeftPosition_ = static_cast<uint8_t>(p);
        } else {
            next = p + 2, previous = p - 2;
            if (lastRightPosition_ == 0) {
                lastRightPosition_ = static_cast<uint8_t>(p);
                // The last right item leads on to what stands behind the pairs, not two positions
                // further.
                next = p + 1;
            }
        }
        // Keeps the steps inside the question, as p + 2 and p - 2 can pass either end.
        fieldNext_[p] = static_cast<uint8_t>(std::clamp(next, 0, count - 1));
        fieldPrevious_[p] = static_cast<uint8_t>(std::clamp(previous, 0, count - 1));
    }
    // Joins the two sides: from the last left item to the first right item at position 2, and
    // back.
    if (lastLeftPosition_ != 0 && count > 2) {
        fieldNext_[lastLeftPosition_] = 2;
        fieldPrevious_[2] = lastLeftPosition_;
    }
}

// Uses the tables of buildFieldOrder for a matching question whose header sets an arrangement
// other than 0. Otherwise it goes by position and wraps round at both ends. An empty question
// gives 0.
int QWquestion::nextField(int element, FieldStep step) const {
    const bool backwards = step == FieldStep::Backward;
    const int count = elementCount();
    if (count == 0) return 0;
    if (type_ == kTypeMatchingQuestion && header_ != nullptr && header_->layout.maArrangement != 0 && element >= 0 &&
        element < std::min(count, kMaxElementEntries))
        return backwards ? fieldPrevious_[element] : fieldNext_[element];
    if (backwards) return element <= 0 ? count - 1 : element - 1;
    return element >= count - 1 ? 0 : element + 1;
}

// --- Text ---------------------------------------------------------------------------------

int64_t QWquestion::writeText(int part, std::string& out, int layoutKind) const {
    int64_t written = 0;
    bool first = true;
    for (const auto& e : elements_) {
        int k = e->kind();
        if (part == kPartQuestion && (k == kElementAnswer || k == kElementExplanation)) continue;
        if (part == kPartAnswer && k != kElementAnswer) continue;
        if (part == kPartExplanation && k != kElementExplanation) continue;
        if (layoutKind == 1) {
            if (part != kPartAnswer) {
                out += '\t';
                ++written;
            }
            // With layoutKind 1 an element after the first written one, of a kind below
            // kElementAnswer, gets two more tabs. So outside the answer part a choice after the
            // stem starts with three tabs and the stem with one.
            if (!first && k < kElementAnswer) {
                out += "\t\t";
                written += 2;
            }
        }
        written += e->writeText(part, out, layoutKind);
        first = false;
    }
    return written;
}

// --- Editing the layout ---------------------------------------------------------------------

void QWquestion::addChoice() {
    int answer = -1;
    for (int p = 0; p < elementCount(); ++p)
        if (elements_[static_cast<size_t>(p)]->kind() == kElementAnswer) answer = p;
    if (answer < 1 || header_ == nullptr) return;
    const bool pair = type_ == kTypeMatchingQuestion;
    if (type_ != kTypeMultipleChoice && !pair) return;
    if (!roomForItems(pair ? 2 : 1)) return;
    // Modelled on the last choice (or the last left and right items).
    auto last = [&](bool right) -> QWqElement* {
        for (int p = answer - 1; p >= 1; --p) {
            QWqElement* e = elements_[static_cast<size_t>(p)].get();
            if (right ? QWisRightKind(e->kind()) : QWisChoiceKind(e->kind())) return e;
        }
        return nullptr;
    };
    // The new element stands below its model at the same x and width: a model at y 100 with height
    // 20 and a gap of 6 puts it at 126. made stays valid after the move, since ownership passes on
    // but the object stays where it is. The layout comes before the item, which takes its place
    // from the element.
    auto add = [&](QWqElement* model, int kind, int position) {
        auto e = std::make_unique<QWqElement>(position, kind, this, bank_);
        int32_t x = model != nullptr ? model->x() : 0;
        int32_t width = model != nullptr ? model->width() : stemWidth_;
        int32_t y = model != nullptr ? model->y() + model->height() + gapBetweenChoices_ : originY_;
        QWqElement* made = e.get();
        insertElement(std::move(e), position);
        made->layout(choiceLabel(kind), 0, x, y, width);
        made->insertNewItem(0, kPieceRichText);
    };
    QWqElement* left = last(false);
    const int kind = left != nullptr ? left->kind() + 1 : 1;
    // Kinds up to 63 are choices; the next would fall outside them.
    if (kind > 63) return;
    add(left, kind, answer);
    if (pair) {
        QWqElement* right = last(true);
        // The left item has pushed the answer back by one, so the right item goes to answer + 1,
        // directly behind its partner. With the answer at 5, the new pair takes 5 and 6 and the
        // answer ends at 7.
        add(right, right != nullptr ? right->kind() + 1 : kElementRightFirst, answer + 1);
        buildFieldOrder();
    }
    modified_ = true;
}

// Finds the item by going back from the last element to the first whose top is not below the
// point. Bottom edges are not tested, so a click in the space under an item goes to that item.
// Null when the point lies above them all.
QWqItem* QWquestion::hitTest(int32_t x, int32_t y, int modifiers) {
    // Item positions are on the page as laid out for the editor (its origin
    // included), so only the box's scrolling separates a click from them.
    if (insetPage_ != nullptr) {
        x += insetPage_->scrollX();
        y += insetPage_->scrollY();
    }
    const int columns = choiceColumns();
    for (int p = elementCount() - 1; p >= 0; --p) {
        QWqElement& e = *elements_[static_cast<size_t>(p)];
        if (e.y() > y) continue;
        // An item in a later column owns neither the label area in front of
        // it (label gap and label width) nor what lies further left: a click
        // there belongs to its left neighbour, found further on.
        const int k = e.kind();
        // With 3 columns, choice kind 4 gives 3 % 3 = 0 and starts a row, while kind 5 gives 1 and
        // stands in a later column.
        const bool laterColumn = QWisRightKind(k) || (type_ == kTypeMultipleChoice && QWisChoiceKind(k) &&
                                                    (k - 1) % columns != 0);
        for (int i = e.itemCount() - 1; i >= 0; --i) {
            QWqItem* item = e.getItem(i);
            if (item->y() > y) continue;
            if (laterColumn && x < item->x()) break;
            if (item->view() != nullptr) {
                // The view takes the focus before it handles the click, and gets the point
                // relative to the item's top left corner.
                item->view()->takeFocus();
                item->view()->mouseDown(GkPoint{x - item->x(), y - item->y()}, modifiers);
            }
            return item;
        }
    }
    return nullptr;
}

// The height of the tallest other element in the same row, or 0 when the element has the row to
// itself. reflow uses it to tell how far the row itself changes.
int32_t QWquestion::rowPartnerHeight(int e) const {
    const QWqElement* element = getElement(e);
    if (element == nullptr) return 0;
    const int k = element->kind();
    if (k < 1 || k > 127 || k == 64) return 0;
    int32_t tallest = 0;
    if (type_ == kTypeMultipleChoice && layoutOption_ > 1) {
        const int C = choiceColumns();
        // Choices start at position 1. With 3 columns, element 5 gives 5 - (4 % 3) = 4, so its row
        // is 4 to 6, cut short at the first element that is no choice.
        const int first = e - ((e - 1) % C);
        for (int p = first; p <= first + C - 1 && p < elementCount(); ++p) {
            if (elements_[static_cast<size_t>(p)]->kind() >= 64) break;
            if (p != e) tallest = std::max(tallest, elements_[static_cast<size_t>(p)]->height());
        }
    } else if (type_ == kTypeMatchingQuestion) {
        // A left item's partner is the next element, a right item's the one before it, and the
        // pair must really consist of a left and a right item.
        const int partner = QWisChoiceKind(k) ? e + 1 : e - 1;
        const QWqElement* other = getElement(partner);
        if (other != nullptr && QWisPairKind(other->kind()) &&
            (QWisChoiceKind(k) || QWisChoiceKind(other->kind())))
            tallest = other->height();
    }
    return tallest;
}

// Moves what lies below an item whose height changed by delta, and corrects the page's heights.
// The row grows or shrinks only as far as its tallest element does, so rowChange can be smaller
// than delta.
void QWquestion::reflow(int element, int index, int32_t delta) {
    QWqElement* changed = getElement(element);
    if (changed == nullptr || delta == 0) return;
    const int32_t other = rowPartnerHeight(element);
    const int32_t before = changed->height(), after = before + delta;
    int32_t rowChange = delta;
    // The last position of the changed element's row.
    int rowEnd = element;
    if (other != 0) {
        // A neighbour at least as tall before and after hides the change: from 40 to 50 beside 60
        // the row stays 60, and only the items of this element move.
        if (other >= before && other >= after) {
            changed->shiftItems(element, index, delta);
            return;
        }
        // The neighbour's height lies between the two. Growing from 40 to 60 beside 45 moves the
        // rest by 60 - 45 = 15, shrinking from 60 to 40 by 45 - 60 = -15.
        if (other > std::min(before, after) && other < std::max(before, after))
            rowChange = delta > 0 ? after - other : other - before;
        if (type_ == kTypeMatchingQuestion) {
            rowEnd = QWisChoiceKind(changed->kind()) ? element + 1 : element;
        } else {
            const int C = choiceColumns();
            // The row's last column, held within the question and then moved back past elements
            // that are no choices. With 3 columns, element 4 and the answer at 5 as the last
            // element, min(5, 6) gives 5 and the loop steps back to 4.
            rowEnd = std::min(elementCount() - 1, element - ((element - 1) % C) + C - 1);
            while (rowEnd > element && elements_[static_cast<size_t>(rowEnd)]->kind() >= 64) --rowEnd;
        }
    }
    // Away from the change first: shrinking moves from the top down,
    // growing from the bottom up (the changed element itself last).
    changed->shiftItems(element, index, delta);
    if (rowChange < 0) {
        for (int p = rowEnd + 1; p < elementCount(); ++p)
            elements_[static_cast<size_t>(p)]->shiftItems(element, index, rowChange);
    } else {
        for (int p = elementCount() - 1; p > rowEnd; --p)
            elements_[static_cast<size_t>(p)]->shiftItems(element, index, rowChange);
    }
    // The totals follow the row's change, not delta. A change in the answer or explanation goes to
    // its own height; one further up moves the top of the answer instead.
    height_ += rowChange;
    if (changed->kind() == kElementAnswer)
        answerHeight_ += rowChange;
    else if (changed->kind() == kElementExplanation)
        explanationHeight_ += rowChange;
    else
        answerTop_ += rowChange;
}
