// The print job's own state, for the tests of its page state and its
// drawing steps: the job keeps them private and names this probe its friend.
// Each member stands for the job's field or step of the same name.
#pragma once

#include "print/QWprintJob.h"

// Every member but job is a reference bound to the job's own field at construction, so reads show
// the current state and writes change the job directly. The job must outlive the probe, and a
// copied probe still refers to the same job. Since these references are not const, each type must
// match the job's field: changing an int16_t there to int32_t stops this from compiling until the
// member here follows.
struct QWprintJobProbe {
    explicit QWprintJobProbe(QWprintJob& j)
        : job(j),
          mode(j.mode),
          runResult(j.runResult),
          version(j.version),
          versionIndex(j.versionIndex),
          page(j.page),
          pageRect(j.pageRect),
          area(j.area),
          onFirstPage(j.onFirstPage),
          inSecondColumn(j.inSecondColumn),
          headerBottom(j.headerBottom),
          columnGap(j.columnGap),
          ruleGap(j.ruleGap),
          rowGap(j.rowGap),
          lineGap(j.lineGap),
          minSpace(j.minSpace),
          nextNumber(j.nextNumber),
          questionsOnPage(j.questionsOnPage),
          bank(j.bank),
          test(j.test),
          dateText(j.dateText),
          timeText(j.timeText),
          dateTimeText(j.dateTimeText),
          printedList(j.printedList),
          printedCount(j.printedCount) {}

    // The steps run on the real job and return its result unchanged, so their effects can be read
    // through the members straight afterwards.
    int newPage() { return job.newPage(); }
    int pageBreak() { return job.pageBreak(); }
    int pageBreakPlain() { return job.pageBreakPlain(); }
    [[nodiscard]] bool claimPage() { return job.claimPage(); }
    void drawPageNumber(int place) { job.drawPageNumber(place); }
    void drawRunningHeaders() { job.drawRunningHeaders(); }
    void formatDateTime() { job.formatDateTime(); }
    void resetPrintedList() { job.resetPrintedList(); }
    void resetStatistics() { job.resetStatistics(); }
    void countQuestion(int number) { job.countQuestion(number); }
    [[nodiscard]] int printStatistics(int kind) { return job.printStatistics(kind); }

    QWprintJob& job;
    uint8_t& mode;
    uint8_t& runResult;
    QWversionRecord& version;
    int16_t& versionIndex;
    int32_t& page;
    GkRectangle& pageRect;
    GkRectangle& area;
    bool& onFirstPage;
    bool& inSecondColumn;
    int32_t& headerBottom;
    int16_t& columnGap;
    int16_t& ruleGap;
    int16_t& rowGap;
    int16_t& lineGap;
    int16_t& minSpace;
    int16_t& nextNumber;
    int16_t& questionsOnPage;
    // A reference to the pointer itself, so assigning here points the job at another bank; the
    // same holds for test.
    QWqBank*& bank;
    QWtest*& test;
    std::string& dateText;
    std::string& timeText;
    std::string& dateTimeText;
    // The array's length is part of its type, so it follows kMaxPrinted without a number repeated
    // here.
    std::array<QWprintedRecord, QWprintJob::kMaxPrinted>& printedList;
    int16_t& printedCount;
};
