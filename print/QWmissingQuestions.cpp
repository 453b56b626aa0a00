/*
 * Collects what a run left out and turns it into one warning text. The add methods search their
 * list before appending, which drops duplicates and keeps the order of arrival. Questions and
 * figures share missing_, while header names have their own list. Chapter names are looked up in
 * the bank only when lines() builds the text for report().
 */
#include "print/QWmissingQuestions.h"

#include <algorithm>
#include <cstring>

#include "bank/QWbankLabels.h"
#include "bank/QWqBank.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

void QWmissingQuestions::add(int chapterId, int number) {
    // The figure flag stays false here, so question 3 and figure 3 of one chapter are separate
    // entries.
    const Question q{chapterId, number};
    if (std::find(missing_.begin(), missing_.end(), q) == missing_.end()) missing_.push_back(q);
}

void QWmissingQuestions::addFigure(int chapterId, int number) {
    const Question f{chapterId, number, true};
    if (std::find(missing_.begin(), missing_.end(), f) == missing_.end()) missing_.push_back(f);
}

void QWmissingQuestions::addHeader(const std::string& name) {
    if (std::find(headers_.begin(), headers_.end(), name) == headers_.end()) headers_.push_back(name);
}

std::string QWmissingQuestions::lines(const QWqBank& bank) const {
    std::string out;
    for (const Question& q : missing_) {
        const int position = bank.findChapter(q.chapterId);
        std::string chapter = "#" + std::to_string(q.chapterId);
        if (position >= 0 && position < static_cast<int>(bank.chapters().size())) {
            const char* name = bank.chapters()[static_cast<size_t>(position)].displayName;
            // Bounded by the array's size, so a name that fills displayName without a terminating
            // zero is not read past its end.
            chapter.assign(name, strnlen(name, sizeof bank.chapters()[0].displayName));
        }
        if (!out.empty()) out += "\n";
        if (q.figure)
            out += QWfillPlaceholders(QWgetString(kStrSkippedFigure),
                                      {chapter, QWlabelText(QWqBank::figureLabel(q.number)), {}, {}});
        else if (q.number == 0)
            out += QWfillPlaceholders(QWgetString(kStrMissingChapter), {chapter, {}, {}, {}});
        else
            out += QWfillPlaceholders(QWgetString(kStrMissingQuestion), {chapter, std::to_string(q.number), {}, {}});
    }
    // With no questions or figures listed, the first header starts the text without a line break.
    for (const std::string& header : headers_) out += (out.empty() ? "" : "\n") + header;
    return out;
}

// The lists stay filled after the message; a caller that reuses the object must clear() it, or the
// same entries are told again.
void QWmissingQuestions::report(const QWqBank& bank) const {
    if (empty()) return;
    QWshowMessage(kMsgQuestionsMissing, {lines(bank)}, QWbuttons::Ok, QWicon::Warning);
}
