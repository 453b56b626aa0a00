// QWfontReplacer: a new question font carried into every stored item.  When
// the bank's question font (face or size) changes, every question and figure
// whose rich text uses the old font is loaded, its runs in the old face take
// the new face and size, and it is stored again.  A progress window with a
// Stop button shows the pass; what was stored before a Stop or a failure
// stays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bank/QWbankHost.h"
#include "bank/QWqBank.h"
#include "content/QWchapterHost.h"
#include "richtext/core/vlDoc.h"

class QWquestion;

// A question font: face name and point size.
struct QWquestionFont {
    std::string face;
    int points = 12;
};

// What the replacement needs of the application around it: the bank and its
// chapters (QWchapterHost), a progress window.
class QWfontReplaceHost : public QWchapterHost {
public:
    virtual std::unique_ptr<QWbankProgress> openProgress(std::string_view title, const char* buttonText) = 0;
    // Told of each item stored (its chapter's list position).
    virtual void itemStored(QWitemKind kind, int chapter, int number) {
        (void)kind;
        (void)chapter;
        (void)number;
    }
};

// One run of an item's text as the replacement sees it.
struct QWtextRun {
    int32_t start = 0;
    int32_t end = 0;
    std::string face;
    int32_t size = 0;  // points, 16.16
    bool superscript = false;
    bool subscript = false;
};

class QWfontReplacer {
public:
    enum class Outcome { Finished, Stopped, Failed };

    QWfontReplacer(QWfontReplaceHost& host, QWquestionFont oldFont, QWquestionFont newFont);
    ~QWfontReplacer();
    QWfontReplacer(const QWfontReplacer&) = delete;
    QWfontReplacer& operator=(const QWfontReplacer&) = delete;

    // The whole pass.  A failed read or store is shown (message 371) and
    // ends it; the previous chapter is current again afterwards.
    Outcome run();

    int32_t visited() const { return visited_; }
    int32_t questionsStored() const { return questionsStored_; }
    int32_t figuresStored() const { return figuresStored_; }

    // Changes the runs of every rich-text item of the object; true when one
    // changed (the item is marked changed).
    bool replaceIn(QWquestion& q);

    // The style runs of a document, in order.
    static std::vector<QWtextRun> runsOf(vlDocRef doc);
    // The size a run in the old face takes: the new size for the old size,
    // shifted by the difference for super- and subscript (never below one
    // point), 0 for a run that keeps its size.
    static int32_t newRunSize(const QWtextRun& run, int32_t oldSize, int32_t newSize);

private:
    struct Range {
        int32_t start;
        int32_t end;
        int32_t size;  // 16.16
    };
    // ranges_ becomes the runs of the document in the old face that take
    // another size or face, each with its new size.
    void collectRanges(vlDocRef doc, int32_t oldSize, int32_t newSize);
    // false when the pass ends (Stop, a failure).
    bool replaceInItem(QWitemKind kind, int number);
    void fail(int32_t status);

    QWfontReplaceHost& host_;
    QWqBank& bank_;
    QWquestionFont old_;
    QWquestionFont new_;
    std::unique_ptr<QWbankProgress> progress_;
    std::vector<Range> ranges_;
    int32_t visited_ = 0;
    int32_t total_ = 0;
    int32_t questionsStored_ = 0;
    int32_t figuresStored_ = 0;
    bool stopped_ = false;
    bool failed_ = false;
};
