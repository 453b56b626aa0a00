// What the tagged text import needs of the application around it, kept to
// a narrow interface so that the importer stays below the windows: the
// chapter the views show, their refreshes, the open test's records, the
// progress window and the duplicate-number dialog.  The application
// implements it; the tools and the tests bring their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "content/QWchapterHost.h"

class QWbankProgress;

// How an imported question whose number is taken in its chapter is placed.
enum class QWduplicateOption : int {
    MoveToUnused = 0,  // the free number proposed
    Replace = 1,       // the question that has the number goes
    MoveToNumber = 2,  // a number typed in (replacing the question there)
    None = 4,          // not asked yet
};

struct QWduplicateQuestion {
    int number = 0;         // the question's number
    int chapterNumber = 0;  // of the current chapter
    int freeNumber = 0;     // the first unused number after it
    QWduplicateOption selected = QWduplicateOption::MoveToUnused;  // at opening
};

struct QWduplicateAnswer {
    QWduplicateOption option = QWduplicateOption::MoveToUnused;
    int number = 0;  // for MoveToNumber: 1-400
};

// One question as the import stored it.
struct QWimportedQuestion {
    std::string chapter;  // display name
    int number = 0;
    int type = 0;
    int keyWord = 0;
    int difficulty = 0;
    int scramble = 0;
    int choices = 0;  // choices (items of both columns) found in the body
};

// bank() is the open bank the questions go into; goToChapter makes the
// chapters the import fills current in it and in the views.
class QWtextImportHost : public QWchapterHost {
public:
    // A chapter was added to the bank: the table of contents fits its title
    // column and status strip, and the open test's selection records take
    // their chapters' new list positions.
    virtual void chapterAdded() {}
    // The key-word or difficulty list grew: the question editor fills its
    // combo again.
    virtual void nameListsGrew(bool keyWords, bool difficulties) {
        (void)keyWords;
        (void)difficulties;
    }
    // The import has ended and the views show the current chapter again:
    // the table of contents redraws and the question editor reloads its
    // question.
    virtual void importEnded() {}
    // Shows the progress window (a QWprogressWindow by default); null for none.
    virtual std::unique_ptr<QWbankProgress> openProgress(std::string_view title, const char* buttonText);
    // Asks how to place a question whose number is taken (the
    // duplicate-number dialog by default); false when cancelled.
    virtual bool askDuplicate(const QWduplicateQuestion& question, QWduplicateAnswer& answer);
    // Told of every question stored, in file order.
    virtual void questionStored(const QWimportedQuestion& question) { (void)question; }
};
