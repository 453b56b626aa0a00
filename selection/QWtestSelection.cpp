// The open test's selection: adding and removing selection records, figure
// groups, whole chapters, and keeping the work tables of the bank's current
// chapter (position table, figure section sets, chapter counts) in step
// with the records and with edits of the bank.
#include <algorithm>
#include <string>

#include "bank/QWqBank.h"
#include "resources/QWstringIds.h"
#include "selection/QWtest.h"
#include "selection/QWversionOrder.h"

namespace {

// These values choose by the parity of the question's number, not by its place in the chapter.
// selectChapterQuestions filters for the first two; any other value lets both parities through.
enum : int { kOddNumbers = 0, kEvenNumbers = 1, kAllNumbers = 2 };
// unselect tests these in turn. The first two are bound to the bank's current chapter, the third
// takes the current section across chapters, and the last clears the selection without looking at
// records.
enum : int { kChapterInSection = 0, kChapterAll = 1, kWholeSection = 2, kEverything = 3 };

constexpr int32_t kWhite = 0xFFFFFF;

// One bit for each section, so that figureSections can note several sections for one figure:
// section 3 gives 8. The 16-bit result leaves room for sections 0 to 15; a higher number would
// give 0.
uint16_t sectionBit(int section) { return static_cast<uint16_t>(1u << section); }

}  // namespace

// ---- records ------------------------------------------------------------------------------

int QWtest::findRecord(int number, int chapterId) const {
    for (int i = 0; i < header_.numberInUse; ++i) {
        const QWselectionRecord& r = header_.selections[i];
        // The record keeps the chapter id in a signed 16-bit field, so the cast is needed for ids
        // above 32767: 40000 is stored as -25536, and the cast turns it back into 40000.
        if (r.number == number && static_cast<uint16_t>(r.chapterId) == chapterId) return i;
    }
    return -1;
}

// Drops one record and keeps the section's question count in step. The work tables are not
// touched: the caller either adjusts them itself, as toggleQuestion does, or runs recount
// afterwards. Indexes above the removed one are one too high after the call.
void QWtest::removeRecord(int index) {
    if (index < 0 || index >= header_.numberInUse) return;
    int section = header_.selections[index].section;
    // The section is tested before it is used as an index, and the count stops at zero.
    if (section < kMaxSections && header_.blocks[section].questionCount > 0) --header_.blocks[section].questionCount;
    // Closing the gap keeps the order of the remaining records: with four records, removing index
    // 1 moves 2 and 3 to 1 and 2. The ranges overlap, which std::copy allows because the
    // destination starts before the source.
    std::copy(header_.selections + index + 1, header_.selections + header_.numberInUse, header_.selections + index);
    --header_.numberInUse;
}

// Takes out the chapter's records in whatever section they are. The work tables still show the old
// state on return; followChapterList rebuilds them.
void QWtest::removeDeletedChapter(int chapterId) {
    bool removed = false;
    // Going from the end, removeRecord shifts down just the records that were already tested, so
    // none is skipped.
    for (int i = header_.numberInUse - 1; i >= 0; --i)
        if (static_cast<uint16_t>(header_.selections[i].chapterId) == chapterId) {
            removeRecord(i);
            removed = true;
        }
    if (removed) markModified();
}

// Asks the records, not positionSections, and counts a question held by any section. The position
// is looked up in the bank's current chapter, so chapterId has to be that chapter's id to give a
// sensible answer.
bool QWtest::isSelected(int position, int chapterId) const {
    if (bank_ == nullptr || position < 0 || position >= static_cast<int>(bank_->currentQuestions().size())) return false;
    return findRecord(bank_->currentQuestions()[static_cast<size_t>(position)].number, chapterId) >= 0;
}

// ---- single questions ---------------------------------------------------------------------

bool QWtest::addQuestion(int position) {
    // Appends a record for the question to the current section and updates the counts and tables
    // that depend on it. It does not test whether the question is already selected; callers do
    // that first. Redrawing and the modified mark are left to them as well.
    if (bank_ == nullptr || position < 0 || position >= static_cast<int>(bank_->currentQuestions().size()) ||
        bank_->currentChapterPosition() < 0)
        return false;
    // Tested before any count or table changes, so a refusal leaves the selection as it was.
    if (header_.numberInUse >= kMaxSelections) {
        host_.tell({kMsgSelectionFull, {std::to_string(kMaxSelections)}});
        return false;
    }
    const int section = header_.currentSection;
    const QWquestionEntry& q = bank_->currentQuestions()[static_cast<size_t>(position)];
    ++header_.blocks[section].questionCount;
    positionSections[static_cast<size_t>(position)] = static_cast<uint8_t>(section);
    ++chapterCounts[static_cast<size_t>(bank_->currentChapterPosition())];

    QWselectionRecord& r = header_.selections[header_.numberInUse];
    // The slot may still hold a record that was removed earlier, because removal merely lowers
    // numberInUse.
    r = QWselectionRecord{};
    r.number = q.number;
    r.chapterId = static_cast<int16_t>(bank_->currentChapterId());
    r.chapterPosition = bank_->currentChapterPosition();
    r.type = q.type;
    r.section = static_cast<uint8_t>(section);
    // A figure number beyond the limit is stored as 0, meaning no figure. This also keeps the
    // index into figureSections in range.
    r.figure = q.figure <= kMaxFigureNumber ? q.figure : 0;
    if (r.figure != 0) {
        figureSections[r.figure] |= sectionBit(section);
        // The record carries its own copy of the figure's flag, so a later change of the figure
        // has to be written to the records too; setFigureLinkFlag does that.
        r.keepOrder = bank_->figureEntry(r.figure).keepQuestionOrder;
    }
    ++header_.numberInUse;
    return true;
}

// Adds the question to the current section, or takes it out if that section holds it. False means
// nothing was switched: the position is invalid, the test is full, or another section has the
// question.
bool QWtest::toggleQuestion(int position, Refresh refresh, QWtableView* view) {
    if (bank_ == nullptr || position < 0 || position >= static_cast<int>(bank_->currentQuestions().size())) return false;
    const int section = header_.currentSection;
    const uint8_t holder = positionSections[static_cast<size_t>(position)];
    if (holder == kNotSelected) {
        if (!addQuestion(position)) return false;
    } else if (holder != section) {
        // A question held by another section is not moved; it has to be taken out while that
        // section is current.
        return false;
    } else {
        // Removal leaves the figure's section bit alone, since other questions of the section may
        // still use the figure. toggleFigureGroup decides when that bit goes.
        int index = findRecord(bank_->currentQuestions()[static_cast<size_t>(position)].number, bank_->currentChapterId());
        if (index >= 0) removeRecord(index);
        int16_t& count = chapterCounts[static_cast<size_t>(bank_->currentChapterPosition())];
        if (count > 0) --count;
        positionSections[static_cast<size_t>(position)] = kNotSelected;
    }
    // With Refresh::None the tile, the views and the modified mark are all left to the caller.
    if (refresh == Refresh::Views) {
        host_.redrawTile(position, view);
        refreshViews(QWviewChapters::kCurrent, QWviewUpdate::kLater);
        markModified();
    }
    return true;
}

// ---- figure groups ------------------------------------------------------------------------

int QWtest::collectFigureQuestions(int figure, int16_t* list) {
    // Lists the positions of the figure's questions that no section holds yet. It is all or
    // nothing: if the test has no room for the whole list, the user is told and the result is 0,
    // the same as for a figure with nothing left to add.
    if (bank_ == nullptr || figure <= 0) return 0;
    const int id = bank_->currentChapterId();
    int listed = 0;
    for (int p = 0; p < static_cast<int>(bank_->currentQuestions().size()); ++p) {
        if (bank_->currentQuestions()[static_cast<size_t>(p)].figure != figure || isSelected(p, id)) continue;
        // Tests whether one more fits. If the limit were 200, with 195 in use and 5 already
        // listed, the next would be number 201: 200 > 199, so the group is refused.
        if (header_.numberInUse + listed > kMaxSelections - 1) {
            host_.tell({kMsgLinkedGroupTooLarge, {std::to_string(kMaxSelections)}});
            return 0;
        }
        list[listed++] = static_cast<int16_t>(p);
    }
    return listed;
}

// The counterpart of collectFigureQuestions: it starts from the records of the current section and
// chapter and finds their positions in the bank. A null list asks for the count alone. The
// positions come in the order of the records, not of the chapter.
int QWtest::countFigureQuestionsInSection(int figure, int16_t* list) {
    if (bank_ == nullptr || figure <= 0) return 0;
    const int id = bank_->currentChapterId();
    int listed = 0;
    for (int i = 0; i < header_.numberInUse; ++i) {
        const QWselectionRecord& r = header_.selections[i];
        if (r.section != header_.currentSection || static_cast<uint16_t>(r.chapterId) != id) continue;
        if (r.number < 0 || r.number > kMaxQuestionNumber) continue;
        // A record's number may have no question in the chapter's list; such a record is passed
        // over.
        int p = bank_->questionPosition(r.number);
        if (p < 0 || p >= static_cast<int>(bank_->currentQuestions().size())) continue;
        if (bank_->currentQuestions()[static_cast<size_t>(p)].figure != figure) continue;
        if (list != nullptr) list[listed] = static_cast<int16_t>(p);
        ++listed;
    }
    return listed;
}

// Switches either one question or a figure's whole group. A position of -1 stands for the figure
// itself, which moves the group; so does a question whose figure has a strong link. A question
// without a figure, or with a weak link, is switched alone.
bool QWtest::toggleFigureGroup(int figurePosition, int position, QWtableView* view) {
    if (bank_ == nullptr) return false;
    const int questionCount = static_cast<int>(bank_->currentQuestions().size());
    const bool hasFigure = figurePosition >= 0 && figurePosition < static_cast<int>(bank_->currentFigures().size());
    const QWfigureEntry& fig = hasFigure ? bank_->currentFigures()[static_cast<size_t>(figurePosition)] : bank_->newFigureEntry();
    const int f = hasFigure ? fig.number : 0;
    const uint16_t bit = sectionBit(header_.currentSection);
    // Figure tiles follow the question tiles: with 40 questions, figure position 2 is tile 42.
    // tileColor divides the numbers the same way.
    const int figureTile = questionCount + figurePosition;

    if (position != -1 && (!hasFigure || fig.strongLink == 0)) {
        if (!hasFigure || f <= 0 || f > kMaxFigureNumber) return toggleQuestion(position, Refresh::Views, view);
        // Has to be read before the toggle, because addQuestion sets the bit. It tells whether the
        // figure's tile is about to gain its colour.
        bool lacked = (figureSections[f] & bit) == 0;
        if (!toggleQuestion(position, Refresh::Views, view)) return false;
        bool redraw = lacked;
        // After a removal the figure keeps its mark as long as another of its questions is in the
        // section. The count has to follow the toggle, or it would include the question just taken
        // out.
        if (positionSections[static_cast<size_t>(position)] == kNotSelected &&
            countFigureQuestionsInSection(f, nullptr) == 0) {
            figureSections[f] &= static_cast<uint16_t>(~bit);
            redraw = true;
        }
        if (redraw) host_.redrawTile(figureTile, view);
        return true;
    }
    if (!hasFigure || f <= 0 || f > kMaxFigureNumber) return false;
    // The figure's bit for the current section sets the direction for the whole group: set means
    // take out, clear means add.
    if ((figureSections[f] & bit) != 0) {
        // The list is complete before the first toggle, because each removal shifts the records
        // that this count walks through.
        int n = countFigureQuestionsInSection(f, workList.data());
        if (n == 0) return false;
        for (int i = 0; i < n; ++i)
            if (!toggleQuestion(workList[static_cast<size_t>(i)], Refresh::Views, view)) return false;
        // toggleQuestion does not clear this bit. The adding branch needs no matching line, since
        // addQuestion sets it.
        figureSections[f] &= static_cast<uint16_t>(~bit);
    } else {
        // Questions of the figure that another section holds are not in this list and stay where
        // they are.
        int n = collectFigureQuestions(f, workList.data());
        if (n == 0) return false;
        for (int i = 0; i < n; ++i)
            if (!toggleQuestion(workList[static_cast<size_t>(i)], Refresh::Views, view)) return false;
    }
    host_.redrawTile(figureTile, view);
    return true;
}

void QWtest::toggleQuestionByNumber(int number) {
    if (bank_ == nullptr || number < 1 || number > kMaxQuestionNumber) return;
    int p = bank_->questionPosition(number);
    if (p < 0 || p >= static_cast<int>(bank_->currentQuestions().size())) return;
    int figure = bank_->currentQuestions()[static_cast<size_t>(p)].figure;
    // An unlinked question gets figure position -1, which toggleFigureGroup treats as a plain
    // toggle. A question with a strong link takes its whole group along.
    int fpos = figure > 0 && figure <= kMaxFigureNumber ? bank_->figurePosition(figure) : -1;
    (void)toggleFigureGroup(fpos, p, nullptr);  // whether the group changed is not needed here
}

// Adds the figure's unselected questions to the current section without redrawing or marking the
// test modified; that is the caller's part. False also comes back when there was nothing left to
// add.
bool QWtest::addFigureQuestions(int figure) {
    int n = collectFigureQuestions(figure, workList.data());
    if (n == 0) return false;
    for (int i = 0; i < n; ++i)
        if (!addQuestion(workList[static_cast<size_t>(i)])) return false;
    return true;
}

// Completes a figure that is already in the test: nothing happens unless some section has its
// mark. The missing questions go into the current section, even when the mark belongs to another
// one.
void QWtest::selectFigureQuestions(int figure) {
    if (figure <= 0 || figure > kMaxFigureNumber || figureSections[figure] == 0) return;
    int n = collectFigureQuestions(figure, workList.data());
    for (int i = 0; i < n; ++i)
        if (!toggleQuestion(workList[static_cast<size_t>(i)], Refresh::Views, nullptr)) return;
}

void QWtest::followStoredQuestion(const StoredQuestion& stored) {
    const int position = stored.position;
    if (bank_ == nullptr || position < 0) return;
    const int chapter = bank_->currentChapterId();
    const auto positionOf = [this](int figure) {
        return figure >= 1 && figure <= kMaxFigureNumber ? bank_->figurePosition(figure) : -1;
    };
    const auto strongAt = [this](int figurePosition) {
        return figurePosition >= 0 && figurePosition < static_cast<int>(bank_->currentFigures().size()) &&
               bank_->currentFigures()[static_cast<size_t>(figurePosition)].strongLink != 0;
    };
    const auto inSection = [this](int figure) {
        return figure >= 1 && figure <= kMaxFigureNumber &&
               (figureSections[static_cast<size_t>(figure)] & sectionBit(header_.currentSection)) != 0;
    };
    const int figurePosition = positionOf(stored.newFigure);
    const bool strong = strongAt(figurePosition);
    // An existing question that kept its figure needs no change of the selection, so neither
    // branch below applies to it.
    const bool figureChanged = stored.newFigure != stored.oldFigure;
    if (stored.isNew) {
        if (stored.newFigure == 0) {
            if (stored.wanted) toggleQuestion(position, Refresh::Views, nullptr);
        } else if (strong) {
            // Taken out and back in: the group is whole again with the new question.
            if (inSection(stored.newFigure)) toggleFigureGroup(figurePosition, position, nullptr);
            toggleFigureGroup(figurePosition, position, nullptr);
        } else if (stored.wanted) {
            toggleFigureGroup(figurePosition, position, nullptr);
        }
    } else if (figureChanged) {
        if (isSelected(position, chapter)) {
            const int oldPosition = positionOf(stored.oldFigure);
            if (stored.oldFigure > 0 && inSection(stored.oldFigure) &&
                (strongAt(oldPosition) || stored.oldFigureQuestions == 1))
                toggleFigureGroup(oldPosition, position, nullptr);
            else
                toggleQuestion(position, Refresh::None, nullptr);
        }
        if (stored.newFigure > 0 && (stored.wanted || (inSection(stored.newFigure) && strong)))
            toggleFigureGroup(figurePosition, position, nullptr);
        else if (stored.newFigure == 0 && stored.wanted && !isSelected(position, chapter))
            toggleQuestion(position, Refresh::Views, nullptr);
    }
}

// The question's record takes its new link, so that it prints with its new
// figure; the figures' marks are then those the records give.
void QWtest::updateFigureAfterEdit(int position) {
    if (bank_ == nullptr || position < 0 || position >= static_cast<int>(bank_->currentQuestions().size())) return;
    const QWquestionEntry& q = bank_->currentQuestions()[static_cast<size_t>(position)];
    // The same limit as in addQuestion, so that an edited record and a newly added one agree.
    const int f = q.figure <= kMaxFigureNumber ? q.figure : 0;
    int index = findRecord(q.number, bank_->currentChapterId());
    if (index >= 0) {
        QWselectionRecord& r = header_.selections[index];
        uint8_t keep = f != 0 ? bank_->figureEntry(f).keepQuestionOrder : 0;
        if (r.figure != f || r.keepOrder != keep) {
            r.figure = static_cast<uint8_t>(f);
            r.keepOrder = keep;
            markModified();
        }
    }
    // recount rebuilds figureSections from the records, so the old marks are copied first;
    // comparing the two shows which figure tiles changed colour.
    const auto before = figureSections;
    recount(QWviewChapters::kCurrent);
    const int questionCount = static_cast<int>(bank_->currentQuestions().size());
    for (int g = 1; g <= kMaxFigureNumber; ++g) {
        if (before[static_cast<size_t>(g)] == figureSections[static_cast<size_t>(g)]) continue;
        int fpos = bank_->figurePosition(g);
        // A figure that is not in the chapter's list has no tile to redraw.
        if (fpos >= 0) host_.redrawTile(questionCount + fpos, nullptr);
    }
}

// The questions stay in the test and lose just their link and the order flag that came from it.
// Records are matched by chapter id as well, since figure numbers are compared within the current
// chapter.
void QWtest::unlinkDeletedFigure(int figure) {
    if (bank_ == nullptr || figure <= 0 || figure > kMaxFigureNumber) return;
    figureSections[figure] = 0;
    const int id = bank_->currentChapterId();
    bool changed = false;
    for (int i = 0; i < header_.numberInUse; ++i) {
        QWselectionRecord& r = header_.selections[i];
        if (static_cast<uint16_t>(r.chapterId) != id || r.figure != figure) continue;
        r.figure = 0;
        r.keepOrder = 0;
        changed = true;
    }
    if (changed) markModified();
}

// Brings the keepOrder copies in the records into line with the figure, in whichever section they
// are. Records that already have the value are passed over, so the test is marked modified just
// when something changed.
void QWtest::setFigureLinkFlag(int figure, uint8_t value) {
    if (bank_ == nullptr || figure <= 0 || figure > kMaxFigureNumber) return;
    const int id = bank_->currentChapterId();
    bool changed = false;
    for (int i = 0; i < header_.numberInUse; ++i) {
        QWselectionRecord& r = header_.selections[i];
        if (static_cast<uint16_t>(r.chapterId) != id || r.figure != figure || r.keepOrder == value) continue;
        r.keepOrder = value;
        changed = true;
    }
    if (changed) markModified();
}

// ---- whole chapters and unselecting ---------------------------------------------------------

void QWtest::selectChapterQuestions(int kind) {
    if (bank_ == nullptr || bank_->currentChapterPosition() < 0) return;
    bool warned = false;
    for (int p = 0; p < static_cast<int>(bank_->currentQuestions().size()); ++p) {
        // Questions already in the test are left alone, also when another section holds them.
        if (positionSections[static_cast<size_t>(p)] != kNotSelected) continue;
        const QWquestionEntry& q = bank_->currentQuestions()[static_cast<size_t>(p)];
        bool odd = (q.number & 1) != 0;
        if ((kind == kOddNumbers && !odd) || (kind == kEvenNumbers && odd)) continue;
        // Picking odd or even numbers would tear a strongly linked group apart, so its questions
        // are left out and the user is told once per call. With kAllNumbers both parities are
        // taken and the test is not needed.
        if ((kind == kOddNumbers || kind == kEvenNumbers) && q.figure != 0 && q.figure <= kMaxFigureNumber &&
            bank_->figurePosition(q.figure) >= 0 && bank_->figureEntry(q.figure).strongLink != 0) {
            if (!warned) host_.tell({kMsgHardLinkedChapter, {}});
            warned = true;
            continue;
        }
        // A refusal ends the loop, but the questions added so far stay selected.
        if (!addQuestion(p)) break;
    }
    refreshViews(QWviewChapters::kCurrent, QWviewUpdate::kNow);
    markModified();
}

// Takes out the records that match the kind. With Refresh::None the work tables keep their old
// contents, so such a caller has to see to a recount itself.
void QWtest::unselect(int kind, Refresh refresh) {
    const bool quiet = refresh == Refresh::None;
    if (bank_ == nullptr) return;
    const int id = bank_->currentChapterId();
    const int section = header_.currentSection;
    bool changed = header_.numberInUse > 0;
    // Clearing everything needs no search, but the section counts have to be reset by hand because
    // removeRecord is not used.
    if (kind == kEverything) {
        for (int s = 0; s < kMaxSections; ++s) header_.blocks[s].questionCount = 0;
        header_.numberInUse = 0;
    } else {
        changed = false;
        for (int i = header_.numberInUse - 1; i >= 0; --i) {
            const QWselectionRecord& r = header_.selections[i];
            bool inChapter = static_cast<uint16_t>(r.chapterId) == id;
            bool inSection = r.section == section;
            // An unknown kind matches no record, so nothing is taken out.
            bool match = kind == kChapterInSection ? inChapter && inSection
                         : kind == kChapterAll     ? inChapter
                         : kind == kWholeSection   ? inSection
                                                   : false;
            if (!match) continue;
            removeRecord(i);
            changed = true;
        }
    }
    if (!quiet) {
        recount(QWviewChapters::kAll);
        host_.refreshInTestBox();
    }
    if (changed || !quiet) markModified();
}

// ---- edits of the bank ----------------------------------------------------------------------

bool QWtest::deleteQuestionFromBank(int position) {
    if (bank_ == nullptr || position < 0 || position >= static_cast<int>(bank_->currentQuestions().size())) return false;
    // Read before the deletion, since the chapter's list is read again below and this position may
    // then belong to another question.
    const int number = bank_->currentQuestions()[static_cast<size_t>(position)].number;
    const bool deleted = bank_->deleteQuestion(number);
    // The chapter's lists follow the bank either way.
    bank_->readChapter(kCurrentChapter);
    if (!deleted) return false;
    if (findRecord(number, bank_->currentChapterId()) >= 0) {
        removeDeletedQuestion(number);
        markModified();
    }
    // Deleting a question can shift the positions after it, so positionSections has to be rebuilt
    // even when the deleted question was not in the test.
    recount(QWviewChapters::kCurrent);
    return true;
}

// Removes the record and lowers the section's count, nothing more; deleteQuestionFromBank follows
// it with the modified mark and a recount.
void QWtest::removeDeletedQuestion(int number) {
    if (bank_ == nullptr) return;
    int index = findRecord(number, bank_->currentChapterId());
    if (index >= 0) removeRecord(index);
}

// The table is indexed by the old number and gives the new one. Each record is changed once, in
// place, so swaps come out right: with 5 to 6 and 6 to 5, a record of 5 becomes 6 and is not
// looked up again.
void QWtest::renumberQuestions(const QWrenumberTable& table, int first) {
    if (bank_ == nullptr) return;
    const int id = bank_->currentChapterId();
    first = std::max(first, 1);
    bool changed = false;
    for (int i = 0; i < header_.numberInUse; ++i) {
        QWselectionRecord& r = header_.selections[i];
        // The range test comes before the lookup and keeps the index within the table. Numbers
        // below first stay as they are.
        if (static_cast<uint16_t>(r.chapterId) != id || r.number < first || r.number > kHighestQuestion) continue;
        int16_t to = table[r.number];
        if (to < 1 || to > kHighestQuestion || to == r.number) continue;
        r.number = to;
        changed = true;
    }
    if (changed) {
        recount(QWviewChapters::kCurrent);
        markModified();
    }
    host_.updateToolBar();
}

// Finds each record's chapter again by its id, as list positions may have moved. Records whose
// chapter is no longer found stay in the test but are not counted.
void QWtest::followChapterList() { recount(QWviewChapters::kAll); }

// ---- the work tables ------------------------------------------------------------------------

void QWtest::recount(QWviewChapters chapters) {
    // The records are the source and these three tables are derived from them, so they are emptied
    // and filled again. Without a bank they stay empty, and the views are still refreshed.
    chapterCounts.fill(0);
    positionSections.fill(kNotSelected);
    figureSections.fill(0);
    if (bank_ != nullptr) {
        const int id = bank_->currentChapterId();
        for (int i = 0; i < header_.numberInUse; ++i) {
            QWselectionRecord& r = header_.selections[i];
            int chapter = bank_->findChapter(static_cast<uint16_t>(r.chapterId));
            if (chapter < 0 || chapter >= kMaxChapters) continue;
            // A chapter added, deleted or imported moves the list positions
            // after it; ordering by chapter reads them.
            r.chapterPosition = static_cast<int16_t>(chapter);
            // Counted for every chapter that is found, while the position and figure tables below
            // describe the current chapter alone. That is why the chapter test comes after this
            // line.
            ++chapterCounts[static_cast<size_t>(chapter)];
            if (static_cast<uint16_t>(r.chapterId) != id || r.number < 0 || r.number > kMaxQuestionNumber) continue;
            int p = bank_->questionPosition(r.number);
            if (p < 0 || p >= static_cast<int>(bank_->currentQuestions().size()) || p >= kMaxQuestionNumber) continue;
            positionSections[static_cast<size_t>(p)] = r.section;
            int f = bank_->currentQuestions()[static_cast<size_t>(p)].figure;
            // The record's section is tested before it becomes a shift count.
            if (f > 0 && f <= kMaxFigureNumber && r.section < kMaxSections) figureSections[f] |= sectionBit(r.section);
        }
    }
    refreshViews(chapters, chapters == QWviewChapters::kAll ? QWviewUpdate::kNow : QWviewUpdate::kLater);
}

// White means not in the test, the bank's highlight colour means held by the current section, and
// the other colour means held by another section.
int32_t QWtest::tileColor(int tile) const {
    if (bank_ == nullptr || tile < 0) return kWhite;
    const int questionCount = static_cast<int>(bank_->currentQuestions().size());
    const int section = header_.currentSection;
    if (tile < questionCount) {
        if (tile >= kMaxQuestionNumber) return kWhite;
        uint8_t holder = positionSections[static_cast<size_t>(tile)];
        if (holder == kNotSelected) return kWhite;
        return holder == section ? bank_->header().highlightColor : otherSectionColor_;
    }
    int fpos = tile - questionCount;
    if (fpos >= static_cast<int>(bank_->currentFigures().size())) return kWhite;
    int f = bank_->currentFigures()[static_cast<size_t>(fpos)].number;
    if (f <= 0 || f > kMaxFigureNumber || figureSections[static_cast<size_t>(f)] == 0) return kWhite;
    // The current section wins when several share a figure. Sections 1 and 3 give 2 + 8 = 10: with
    // section 3 current, 10 & 8 is not zero and the tile is highlighted; with section 2 current,
    // 10 & 4 is 0 and it takes the other colour.
    return (figureSections[static_cast<size_t>(f)] & sectionBit(section)) != 0 ? bank_->header().highlightColor
                                                                              : otherSectionColor_;
}

// ---- reordering and export order ------------------------------------------------------------

std::vector<QWselectionRecord> QWtest::listBySection() const {
    // Groups copies of the records by section and keeps their order within each one. The records
    // in the test are not rearranged.
    std::vector<QWselectionRecord> out;
    for (int s = 0; s < header_.sectionCount; ++s) {
        if (header_.blocks[s].questionCount <= 0) continue;
        for (int i = 0; i < header_.numberInUse; ++i)
            if (header_.selections[i].section == s) out.push_back(header_.selections[i]);
    }
    return out;
}

// The dialog rearranges the records it was given; a list of another length,
// or one that moves a record into a section that does not exist, is not
// that.
bool QWtest::setSelectionRecords(const std::vector<QWselectionRecord>& records) {
    if (static_cast<int>(records.size()) != header_.numberInUse) return false;
    // The whole list is checked before anything is copied, so a refusal leaves the test unchanged.
    // The check also keeps the index into blocks in range further down.
    for (const QWselectionRecord& r : records)
        if (r.section >= header_.sectionCount) return false;
    std::copy(records.begin(), records.end(), header_.selections);
    // Records may have changed section, so the counts are made anew, including those of sections
    // that are now empty.
    for (int s = 0; s < kMaxSections; ++s) header_.blocks[s].questionCount = 0;
    for (const QWselectionRecord& r : records) ++header_.blocks[r.section].questionCount;
    recount(QWviewChapters::kCurrent);
    markModified();
    return true;
}

// Sorts indexes and leaves the records in place. The number of chapters comes from chapterCounts,
// so it is right as long as that table is in step with the records.
void QWtest::sortedSelection(std::vector<int16_t>& out, int& chapters) const {
    out.clear();
    for (int i = 0; i < header_.numberInUse; ++i) out.push_back(static_cast<int16_t>(i));
    QWsortByChapter(header_.selections, out.data(), static_cast<int>(out.size()));
    chapters = static_cast<int>(std::count_if(chapterCounts.begin(), chapterCounts.end(), [](int16_t c) { return c > 0; }));
}
