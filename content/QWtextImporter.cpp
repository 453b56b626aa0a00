/*
 * Imports a tagged text file into the open bank, question by question. After the first tag is
 * found, a loop reads a header into the member fields and then makes a question of the body behind
 * it. Type, chapter, number and affixes carry over from header to header. Each step answers Go,
 * Finish for a normal end, or End to stop, and a message to be shown waits in endMessage_ until
 * finish. tagPending_ tells that a tag line was read ahead and is still to be used, so whoever
 * uses the line must clear it.
 */
#include "content/QWtextImporter.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "bank/QWbankBatch.h"
#include "bank/QWbankMessages.h"
#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "content/QWtaggedKinds.h"
#include "content/QWvalidationMessage.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/display/vlTextEdit.h"

namespace {

constexpr const char* kStopButton = "Stop";
constexpr int kMaxChapterName = 9;
constexpr int kMaxNameValue = 52;
constexpr int kMaxSize = 24;
// Stands for all choices until their number is known; importQuestion then lowers it, so a question
// with 4 choices scrambles 4.
constexpr int kAllChoices = 15;
// Numbers a duplicate may move to: 1-399, counted round from the one above.
constexpr int kHighestFreeNumber = 399;

const char* const kEmptyStem = "<Empty Stem>";
const char* const kEmptyChoice = "<Empty Choice>";

bool hasChoices(int type) {
    return type == kTypeMultipleChoice || type == kTypeMatchingQuestion;
}

// Takes spaces off both ends, and no other characters; text of spaces alone gives an empty string.
std::string trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') + 1 - first));
}

// Appends text at the end of the element's first item.
void appendText(QWquestion& q, int element, std::string_view text) {
    // A missing element, item or document, or an empty text, is passed over without a word, so a
    // caller that must know has to check for itself.
    QWqElement* e = q.getElement(element);
    QWqItem* item = e != nullptr ? e->getItem(0) : nullptr;
    if (item == nullptr || item->document() == nullptr || text.empty()) return;
    vlDocRef doc = item->document();
    vlInsertText(doc, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()),
                 vlGetTextSize(doc), vlInsertModeData, 0, vlDrawNone);
    // The text goes straight into the document, so item and question are marked as changed by
    // hand.
    item->setChanged(true);
    q.setModified(true);
}

// Searches from the end and stops before element 0, which holds the stem; -1 means the question
// has no such element.
int lastElementOfKind(const QWquestion& q, int kind) {
    for (int p = q.elementCount() - 1; p >= 1; --p)
        if (q.getElement(p)->kind() == kind) return p;
    return -1;
}

}  // namespace

QWtextImporter::QWtextImporter(QWtextImportHost& host) : host_(host), bank_(host.bank()) {}

QWtextImporter::~QWtextImporter() = default;

// --- The run ---------------------------------------------------------------------------

QWimportOutcome QWtextImporter::run(std::string_view path) {
    path_ = std::string(path);
    file_.reset(qwsys::fileOpenExisting(path, qwsys::kAccessRead, qwsys::kShareRead));
    if (!file_) {
        QWshowMessage(kMsgImportCannotOpen, {}, QWbuttons::Ok, QWicon::Stop);
        return QWimportOutcome::FileNotOpened;
    }
    QWimportOutcome outcome = QWimportOutcome::Ended;
    if (start()) {
        // The questions reach the disk together at the end, not one by one.
        QWbankBatch batch(bank_);
        outcome = importAll();
        // A message already waiting tells the first cause and is kept. Otherwise the failure is
        // told with the number of the last question stored.
        if (!batch.finish() && endMessage_.id == 0) {
            static_cast<void>(notStored(lastStored_));  // shows the message of the questions not stored
        }
    }
    finish();
    // Read after finish, which can still set diskFailed_ when the name lists are not stored. A
    // disk failure outweighs the outcome of the loop.
    return diskFailed_ ? QWimportOutcome::Failed : outcome;
}

bool QWtextImporter::start() {
    // A read the user gave up has been told; no tag was looked for past it.
    if (!findFirstTag()) return readStopped_ ? false : (endWith(kMsgImportTagNotFound, {"\\", path_}), false);
    fileSize_ = std::max<int64_t>(qwsys::fileSize(file_.get()), 0);
    // No body can be longer than the file, so a small file reserves little more than its own size.
    capacity_ = static_cast<int32_t>(std::min<int64_t>(fileSize_, kMaxBodyLength));
    try {
        // One line end may stand over the capacity until the next character.
        body_.reserve(static_cast<size_t>(capacity_) + 1);
    } catch (const std::bad_alloc&) {
        return endWith(kMsgImportNoMemory), false;
    }
    progress_ = host_.openProgress(QWgetString(kStrImportProgressTitle), kStopButton);
    return true;
}

QWimportOutcome QWtextImporter::importAll() {
    for (;;) {
        Step step = parseHeader();
        if (step == Step::Go) step = takeQuestion();
        if (step == Step::Finish) return QWimportOutcome::Finished;
        if (step == Step::End) return QWimportOutcome::Ended;
        // Stop is looked at between questions, so the question in hand is completed first. The
        // host may give no progress window at all.
        if (progress_ != nullptr) {
            if (progress_->stopped()) return QWimportOutcome::Stopped;
            // The bar takes 16 bits: a larger file is shown in proportion.
            const int64_t scale = fileSize_ / INT16_MAX + 1;
            // A file of 100,000 bytes has scale 4 and a full bar of 25,000; below 32,767 bytes the
            // scale is 1 and the bar counts single bytes.
            progress_->setProgress(static_cast<int16_t>(bytesRead_ / scale), static_cast<int16_t>(fileSize_ / scale));
        }
        // The end of the data is not enough to finish, since a tag line read just before it may
        // still wait for its turn.
        if (dataEnded_ && !tagPending_) return QWimportOutcome::Finished;
    }
}

// Only notes the message, which finish shows once the progress window is gone. The returned End
// lets callers note and stop in one statement.
QWtextImporter::Step QWtextImporter::endWith(int id, std::array<std::string, 4> params) {
    endMessage_ = {id, std::move(params)};
    return Step::End;
}

// Also used when a chapter cannot be made current. Setting diskFailed_ makes the whole run report
// Failed.
QWtextImporter::Step QWtextImporter::chapterNotAdded() {
    diskFailed_ = true;
    return endWith(kMsgImportChapterNotAdded, {chapterName_, QWstatusCause(bank_.statusWord())});
}

QWtextImporter::Step QWtextImporter::notStored(int number) {
    diskFailed_ = true;
    return endWith(kMsgImportQuestionNotStored,
                   {std::to_string(number), chapterName_, QWstatusCause(bank_.statusWord())});
}

// Closes the file and the progress window, shows the message that ended
// the import, names the key words and difficulty levels that questions now
// use, and has the views show the bank as it is.
void QWtextImporter::finish() {
    // The closing work is done once, however often this is called.
    if (finished_) return;
    finished_ = true;
    file_.reset();
    progress_.reset();
    // The swap gives the buffer's memory back, which clear() need not do.
    std::string().swap(body_);
    if (endMessage_.id != 0) {
        const auto& p = endMessage_.params;
        QWshowMessage(endMessage_.id, {p[0], p[1], p[2], p[3]}, QWbuttons::Ok, QWicon::Stop);
    }
    // With no byte read the bank has taken nothing from the file, so lists and views are left
    // alone.
    if (bytesRead_ == 0) return;
    // Adds a one-character name for each number up to the highest used and keeps the names that
    // exist: with 3 names and highest 5, names 4 and 5 are made. False means that nothing was
    // missing, so the list is not stored.
    auto grow = [](std::vector<std::string>& names, int highest) {
        if (highest <= static_cast<int>(names.size())) return false;
        for (int n = static_cast<int>(names.size()) + 1; n <= highest; ++n)
            names.emplace_back(1, static_cast<char>(QWqBank::figureLabel(n) & 0xFF));
        return true;
    };
    // A list the bank could not store is told (an earlier failure has had
    // its message already).
    const bool earlierFailure = bank_.statusWord().failed();
    QWstatusWord failure;
    std::vector<std::string> keyWordList = bank_.keyWords();
    const bool keyWords = grow(keyWordList, highestKeyWord_);
    if (keyWords) failure = bank_.storeKeyWords(std::move(keyWordList)).status;
    std::vector<std::string> difficultyList = bank_.difficultyNames();
    const bool difficulties = grow(difficultyList, highestDifficulty_);
    if (difficulties) {
        const QWbankResult stored = bank_.storeDifficulties(std::move(difficultyList));
        // Both lists are tried even if the first fails, and the first failure is the one reported.
        if (!failure.failed()) failure = stored.status;
    }
    if (!earlierFailure && QWreportWriteFailure(failure)) diskFailed_ = true;
    if (keyWords || difficulties) host_.nameListsGrew(keyWords, difficulties);
    // Done after a failed or stopped import too, because questions stored before the end stay in
    // the bank.
    host_.rereadCurrentChapter(QWchapterRefresh::kAllViews);
    host_.importEnded();
}

// --- Headers ------------------------------------------------------------------------------

QWtextImporter::Step QWtextImporter::parseHeader() {
    // These four start anew for each question; '?' means that the header named no answer. The
    // scrambling falls back to the last ALL or NONE, not to a number given for one question.
    answer_ = '?';
    scramble_ = allScrambled_ ? kAllChoices : 0;
    keyWord_ = 0;
    difficulty_ = 0;
    // Only the first header is read here, as findFirstTag stops at the tag itself. Later tag lines
    // were read ahead by the body before them.
    if (!tagPending_) readTagLine();
    // A header cut short by a read the user gave up is not read.
    if (readStopped_) return Step::End;
    tagPending_ = false;
    tagLine_.rewind();
    std::string_view word = tagLine_.nextWord();
    QWtagCode first = keywords_.code(word);
    // An omitted question is skipped with its answer and explanation. Its other header words are
    // not taken, so its number, chapter and type leave the fields as they were.
    while (first == QWtagCode::Omit) {
        skipQuestion(kind_);
        if (readStopped_) return Step::End;
        if (!tagPending_) return Step::Finish;
        tagPending_ = false;
        tagLine_.rewind();
        word = tagLine_.nextWord();
        first = keywords_.code(word);
    }
    if (first == QWtagCode::Stop) return Step::Finish;
    bool questionSeen = false;
    for (; !word.empty(); word = tagLine_.nextWord())
        if (headerWord(word, questionSeen) == Step::End) return Step::End;
    // Without a QUESTION word the number counts on from the last one; after a change of chapter it
    // was set to 0, so the first question becomes 1.
    if (!questionSeen) ++number_;
    // The type carries over from earlier headers, so this fails only while no header has named
    // one.
    if (kind_ < 0) return endWith(kMsgImportNoQuestionType, {tagLine_.text()});
    return Step::Go;
}

QWtextImporter::Step QWtextImporter::headerWord(std::string_view word, bool& questionSeen) {
    const QWtagKeyword* keyword = keywords_.select(word);
    const QWtagCode code = keyword != nullptr ? keyword->code : QWtagCode::None;
    // A type word may still name a type this import does not know; the user is then asked, as for
    // any strange word.
    if (keyword != nullptr && keyword->isKind()) {
        const int type = QWtypeOfTag(keyword->text);
        if (type >= 0) {
            kind_ = type;
            return Step::Go;
        }
        return notUnderstood(word);
    }
    switch (code) {
        case QWtagCode::Answer: {
            const std::string_view value = tagLine_.nextWord();
            // Only the first letter counts, in upper case; with no value the answer stays '?'.
            if (!value.empty()) answer_ = static_cast<uint8_t>(QWtagUpper(value.substr(0, 1))[0]);
            return Step::Go;
        }
        case QWtagCode::Chapter:
            return readChapterName(tagLine_.nextWord(), questionSeen);
        case QWtagCode::Question: {
            int n = 0;
            if (readSmallNumber(word, kHighestQuestion, n) == Step::End) return Step::End;
            number_ = n;
            // Tells parseHeader not to count on, and a CHAPTER word later in the same line not to
            // reset the number.
            questionSeen = true;
            return Step::Go;
        }
        case QWtagCode::Prefix:
        case QWtagCode::Suffix: {
            std::string quoted;
            // Cut to four characters first and trimmed afterwards, so leading spaces use up room:
            // two spaces and "(ab" leave "(a". Without a quoted text the old affix stays.
            if (tagLine_.takeQuoted(quoted)) (code == QWtagCode::Prefix ? prefix_ : suffix_) = trimmed(quoted.substr(0, 4));
            return Step::Go;
        }
        case QWtagCode::UseLineBreaks:
        case QWtagCode::RemoveLineBreaks:
            keepQuestionBreaks_ = code == QWtagCode::UseLineBreaks;
            return Step::Go;
        case QWtagCode::Difficulty:
            return readNameValue(tagLine_.nextWord(), kStrDifficultyHeading, difficulty_);
        case QWtagCode::KeyWord:
            return readNameValue(tagLine_.nextWord(), kStrKeyWordHeading, keyWord_);
        case QWtagCode::Scramble: {
            const std::string_view value = tagLine_.nextWord();
            const QWtagCode valueCode = keywords_.code(value);
            // ALL and NONE also hold for the headers that follow, while a number holds for this
            // question alone. A count of 1 or less becomes 0, as a single choice has nothing to
            // change places with.
            if (valueCode == QWtagCode::All || valueCode == QWtagCode::NoneValue) {
                allScrambled_ = valueCode == QWtagCode::All;
                scramble_ = allScrambled_ ? kAllChoices : 0;
            } else {
                const int32_t count = QWtagValue(value);
                scramble_ = count <= 1 ? 0 : count;
            }
            return Step::Go;
        }
        case QWtagCode::SubSuperSize:
            return readSmallNumber(word, kMaxSize, sizes_[0]);
        case QWtagCode::SymbolSize:
            return readSmallNumber(word, kMaxSize, sizes_[1]);
        default:
            return notUnderstood(word);
    }
}

QWtextImporter::Step QWtextImporter::notUnderstood(std::string_view word) {
    const QWanswer a =
        QWshowMessage(kMsgImportWordNotUnderstood, {std::to_string(number_), chapterName_, word, tagLine_.text()},
                      QWbuttons::OkCancel, QWicon::Stop);
    // OK passes over the word and goes on with the line. Cancel ends the import without a further
    // message, since none is noted.
    return a == kAnswerOk ? Step::Go : Step::End;
}

// The number after QUESTION, SUBSUPERSIZE or SYMBOLSIZE: 0 to highest; a
// word that is neither a keyword nor a number counts as 0.
QWtextImporter::Step QWtextImporter::readSmallNumber(std::string_view keyword, int highest, int& out) {
    const std::string_view value = tagLine_.nextWord();
    // A keyword standing where the number belongs gives -1 and fails the range test, which catches
    // a forgotten number. A 0 passes here; after QUESTION it is takeQuestion that objects to it.
    const int32_t n = keywords_.select(value) != nullptr ? -1 : QWtagNumber(value).value_or(0);
    if (n < 0 || n > highest)
        return endWith(kMsgImportBadNumber,
                       {std::to_string(highest), tagLine_.text(), QWtagUpper(keyword), std::string(value)});
    out = n;
    return Step::Go;
}

// A key word or difficulty level: 1-52, as a number or a letter.
QWtextImporter::Step QWtextImporter::readNameValue(std::string_view word, int stringId, int& value) {
    const int32_t v = QWtagValue(word);
    if (v >= 1 && v <= kMaxNameValue) {
        value = v;
        return Step::Go;
    }
    const QWanswer a = QWshowMessage(
        kMsgImportBadValue, {std::to_string(number_), std::to_string(chapterNumber_), QWgetString(stringId), word},
        QWbuttons::OkCancel, QWicon::Stop);
    // OK goes on with the value the field had before, which is 0 unless the same header set it
    // earlier.
    return a == kAnswerOk ? Step::Go : Step::End;
}

// The chapter's name is kept as the display name its number and suffix
// make, so that "03" and "3." name chapter 3.
QWtextImporter::Step QWtextImporter::readChapterName(std::string_view word, bool questionSeen) {
    // The limit of nine goes with the ten bytes of name below, which leave one for the ending
    // zero.
    if (word.size() > kMaxChapterName)
        return endWith(kMsgImportChapterNameChars, {std::to_string(kMaxChapterName), std::string(word)});
    // "12.A" gives number 12 and suffix "A". Without a dot the whole word is the number and the
    // suffix is empty.
    const size_t dot = word.find('.');
    const std::string_view numberPart = word.substr(0, dot);
    const std::optional<int32_t> n = QWtagNumber(numberPart);
    if (!n || *n < 1 || *n > kMaxChapterNumber)
        return endWith(kMsgImportBadNumber,
                       {std::to_string(kMaxChapterNumber), tagLine_.text(), "C", std::string(numberPart)});
    const std::string suffix(dot == std::string_view::npos ? std::string_view() : word.substr(dot + 1));
    char name[10] = {};
    QWqBank::formatChapterName(name, *n, suffix);
    // A new chapter starts its numbering afresh, unless this header has already given the number.
    if (!questionSeen && chapterName_ != name) number_ = 0;
    chapterName_ = name;
    chapterSuffix_ = suffix;
    chapterNumber_ = *n;
    return Step::Go;
}

// --- Questions ---------------------------------------------------------------------------

QWtextImporter::Step QWtextImporter::takeQuestion() {
    if (number_ >= 1 && number_ <= kHighestQuestion) return importQuestion();
    const QWanswer a = QWshowMessage(kMsgImportNumberOutOfRange,
                                     {std::to_string(kHighestQuestion), std::to_string(number_), chapterName_},
                                     QWbuttons::OkCancel, QWicon::Stop);
    if (a != kAnswerOk) return Step::End;
    // The rejected question must still be read past, with its answer and explanation, so that the
    // next header is the pending tag line.
    skipQuestion(kind_);
    return readStopped_ ? Step::End : Step::Go;
}

// Follows the order in the file: body, answer, explanation. An ANSWER line whose value could be an
// answer, such as T for a true/false question, opens the next header instead and is left pending.
void QWtextImporter::skipQuestion(int type) {
    skipBody();
    if (tagPending_ && isAnswerLine(type)) skipBody();
    if (tagPending_ && isExplanationLine()) skipBody();
}

QWtextImporter::Step QWtextImporter::importQuestion() {
    if (readBody() == Step::End) return Step::End;
    // A copy, because a question without choices becomes an essay below while kind_ must stay as
    // it is for the headers that follow.
    int type = kind_;
    std::vector<QWimportRegion> regions{{0, static_cast<int32_t>(body_.size())}};
    if (hasChoices(type)) {
        const bool pairs = type == kTypeMatchingQuestion;
        QWchoiceRules rules{prefix_, suffix_, pairs ? 26 : 15, pairs ? 52 : 15, pairs};
        regions = QWfindChoices(body_, rules);
        // The first region is the stem, so it is not counted. One choice is enough for a matching
        // question but not for multiple choice.
        const int found = static_cast<int>(regions.size()) - 1;
        if (found == 0 || (type == kTypeMultipleChoice && found < 2)) {
            const QWanswer a = QWshowMessage(
                kMsgImportNoChoices, {std::to_string(number_), chapterName_, QWgetString(kStrFirstTypeName + type)},
                QWbuttons::OkCancel, QWicon::Stop);
            if (a != kAnswerOk) return Step::End;
            type = kTypeEssay;
            regions = {{0, static_cast<int32_t>(body_.size())}};
        }
    }
    // The pieces are copied out now because reading the answer and explanation reuses body_. Line
    // breaks are joined piece by piece, so no choice runs into the next.
    std::vector<std::string> texts;
    for (const QWimportRegion& r : regions) {
        texts.push_back(body_.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.length)));
        if (!keepQuestionBreaks_) QWjoinLineBreaks(texts.back());
    }
    const int choices = static_cast<int>(regions.size()) - 1;

    // Must come before the duplicate check, which looks the number up in the current chapter.
    if (selectChapter() == Step::End) return Step::End;
    int number = number_, loadNumber = number_;
    bool replace = false;
    if (resolveDuplicate(number, replace, loadNumber) == Step::End) return Step::End;
    // No more choices can be scrambled than were found; an essay has none and gets 0.
    scramble_ = std::min(scramble_, choices);

    QWquestion q(&bank_);
    if (!loadNew(q, type, choices, loadNumber)) return notStored(number);
    for (int i = 0; i <= choices; ++i)
        appendText(q, i, texts[static_cast<size_t>(i)].empty() ? (i == 0 ? kEmptyStem : kEmptyChoice)
                                                               : texts[static_cast<size_t>(i)]);
    if (addAnswerAndExplanation(q, type) == Step::End) return Step::End;
    // The tag line after it may have been cut short (an answer or
    // explanation taken for none): the question is not stored whole.
    if (readStopped_) return Step::End;
    return store(q, type, choices, number, replace, loadNumber);
}

// A new question of the type, with room for the choices, made by loading
// an unused number under the bank's defaults for new questions (which are
// put back at once).
bool QWtextImporter::loadNew(QWquestion& q, int type, int choices, int number) {
    const QWlayoutRecord saved = bank_.header().layout;
    QWlayoutRecord layout = saved;
    layout.defaultQuestionType = static_cast<uint8_t>(type);
    if (type == kTypeMultipleChoice) layout.mcChoiceCount = static_cast<int16_t>(choices);
    // Rounds up, so that 7 choices get columns of 4.
    if (type == kTypeMatchingQuestion) layout.maChoicesPerColumn = static_cast<uint16_t>((choices + 1) / 2);
    bank_.setLayout(layout);
    const bool loaded = q.loadQuestion(number);
    bank_.setLayout(saved);
    // isNew refuses a question that already stands under the number, which would otherwise receive
    // the imported text on top of its own.
    return loaded && q.type() == type && q.isNew();
}

QWtextImporter::Step QWtextImporter::addAnswerAndExplanation(QWquestion& q, int type) {
    const int answer = lastElementOfKind(q, kElementAnswer);
    if (answer >= 0) {
        QWqItem* item = q.getElement(answer)->getItem(0);
        // The answer of a new question may already hold a character. The first one is taken out,
        // so that the imported answer does not stand behind it.
        if (item != nullptr && item->document() != nullptr && vlGetTextSize(item->document()) > 0) {
            const vlSelectPair first{0, 1};
            vlDeleteText(item->document(), &first, vlDrawNone);
        }
    }
    // From here body_ holds the answer's text. It is read even when the type has no answer
    // element, since the reader must get past it to the next tag line. The letter from the header
    // serves only when no such line follows.
    if (tagPending_ && isAnswerLine(type)) {
        tagPending_ = false;
        if (readBody() == Step::End) return Step::End;
        if (!body_.empty() && answer >= 0) {
            if (!keepAnswerBreaks_) QWjoinLineBreaks(body_);
            appendText(q, answer, body_);
        }
    } else if (answer_ != '?' && answer >= 0) {
        appendText(q, answer, std::string(1, static_cast<char>(answer_)));
    }
    // Reading the answer has set tagPending_ anew if another tag line follows, so this tests the
    // line after the answer.
    if (tagPending_ && isExplanationLine()) {
        tagPending_ = false;
        if (readBody() == Step::End) return Step::End;
        const int explanation = lastElementOfKind(q, kElementExplanation);
        if (!body_.empty() && explanation >= 0) {
            if (!keepExplanationBreaks_) QWjoinLineBreaks(body_);
            appendText(q, explanation, body_);
        }
    }
    return Step::Go;
}

// The chapter the header names becomes current, added when the bank has
// none of that name.
QWtextImporter::Step QWtextImporter::selectChapter() {
    const int current = bank_.currentChapterPosition();
    // Questions of the same chapter in a row need no new lookup. The first one always takes the
    // long way, so that the chapter is read at least once.
    if (chapterLookedUp_ && current >= 0 && current < static_cast<int>(bank_.chapters().size()) &&
        chapterName_ == bank_.chapters()[static_cast<size_t>(current)].displayName)
        return Step::Go;
    chapterLookedUp_ = true;
    int position = bank_.findChapterByName(chapterName_);
    if (position < 0) {
        if (bank_.chapterCount() >= kMaxChapters) return endWith(kMsgImportChaptersFull);
        position = bank_.addChapter(chapterNumber_, chapterSuffix_, "");
        if (position < 0) return chapterNotAdded();
        host_.goToChapter(position, QWchapterRefresh::kAllViews);
        host_.chapterAdded();
    }
    bank_.readChapter(position);
    // The current position shows whether the read succeeded. Going on without this check would put
    // the questions into another chapter.
    if (bank_.currentChapterPosition() != position) return chapterNotAdded();
    return Step::Go;
}

// A number taken in the chapter: the free number, the number kept (the
// question there replaced), or one typed in, as the user answers or as the
// last answer was when it was one of the first two.
QWtextImporter::Step QWtextImporter::resolveDuplicate(int& number, bool& replace, int& loadNumber) {
    auto taken = [&](int n) { return bank_.questionPosition(n) >= 0; };
    replace = false;
    loadNumber = number;
    if (!taken(number)) return Step::Go;
    int free = 0;
    for (int i = 0, n = number; i < kHighestFreeNumber && free == 0; ++i) {
        // Tries the numbers above first and goes round to 1 after 399: from 398, with 399 taken,
        // the next one tried is 1.
        n = n >= kHighestFreeNumber ? 1 : n + 1;
        if (!taken(n)) free = n;
    }
    const int chapterNumber = bank_.chapters()[static_cast<size_t>(bank_.currentChapterPosition())].number;
    // Ends the import even if the user would replace the question, because the replacement too is
    // first made under a free number.
    if (free == 0) return endWith(kMsgImportNumbersUsedUp, {std::to_string(chapterNumber)});
    QWduplicateAnswer answer{lastDuplicate_, 0};
    // Moving to a free number and replacing are remembered and applied to later duplicates without
    // asking. A typed number suits one question only, so the next duplicate asks again.
    if (lastDuplicate_ != QWduplicateOption::MoveToUnused && lastDuplicate_ != QWduplicateOption::Replace) {
        const QWduplicateQuestion question{number, chapterNumber, free,
                                           lastDuplicate_ == QWduplicateOption::MoveToNumber
                                               ? QWduplicateOption::Replace
                                               : QWduplicateOption::MoveToUnused};
        if (!host_.askDuplicate(question, answer)) return Step::End;
        lastDuplicate_ = answer.option;
    }
    // With 12 taken and 13 free, moving gives number 13, made under 13. Replacing keeps number 12
    // but makes the question under 13. Typing 20 gives 20, and replaces only if 20 is taken.
    switch (answer.option) {
        case QWduplicateOption::MoveToUnused:
            number = free;
            break;
        case QWduplicateOption::Replace:
            replace = true;
            break;
        case QWduplicateOption::MoveToNumber:
            if (answer.number < 1 || answer.number > kHighestQuestion) return Step::End;
            number = answer.number;
            replace = taken(number);
            break;
        default:
            return Step::End;
    }
    // A question that replaces another is made under the free number, and
    // the other goes only when the new one is sound, just before the store.
    loadNumber = replace ? free : number;
    return Step::Go;
}

QWtextImporter::Step QWtextImporter::store(QWquestion& q, int type, int choices, int number, bool replace,
                                           int loadNumber) {
    // Checked before anything is stored or deleted, so a question that fails here leaves the one
    // it was to replace in place.
    const int16_t result = q.validate(static_cast<int8_t>(scramble_));
    if (result != 0) {
        const QWvalidationMessage message = QWvalidationMessageOf(q, result);
        return endWith(message.stringId, message.params);
    }
    if (!q.storeQuestion(static_cast<int8_t>(keyWord_), static_cast<int8_t>(difficulty_), 0,
                         static_cast<int8_t>(scramble_)))
        return notStored(number);
    // Kept for run, which names this number if the batch cannot be written at the end.
    lastStored_ = number;
    // The names of the key words and difficulties stored are made at the end.
    highestKeyWord_ = std::max(highestKeyWord_, keyWord_);
    highestDifficulty_ = std::max(highestDifficulty_, difficulty_);
    // The replaced question goes only now that its successor is stored
    // (under the free number, whence it moves to its own).
    if (replace) {
        // The old question must go before the move below, which needs its number vacant. The
        // chapter is read again before the result is tested, after a failure as well.
        const bool deleted = bank_.deleteQuestion(number);
        bank_.readChapter(kCurrentChapter);
        if (!deleted) return notStored(number);
    }
    // Completes a replacement: a question made under 13 in place of 12 now moves from 13 to 12.
    if (loadNumber != number) {
        const bool moved = bank_.moveQuestion(loadNumber, number);
        bank_.readChapter(kCurrentChapter);
        if (!moved) return notStored(number);
    }
    ++imported_;
    // Later headers without a number count on from where this question landed: if 12 was moved to
    // 13, the next is 14.
    number_ = number;
    host_.questionStored({chapterName_, number, type, keyWord_, difficulty_, scramble_, choices});
    return Step::Go;
}
