// The selected questions an output left out because their chapter or their
// body could not be read, the figures it could not read, and the test's
// header items it could not read:
// gathered while printing, Test to Disk or Test to WebCT runs, and told to
// the teacher once, at the end, by chapter and number or by the header's
// name.
#pragma once

#include <string>
#include <vector>

class QWqBank;

class QWmissingQuestions {
public:
    // Question `number` of the chapter with this id, 0 for the whole
    // chapter (each is listed once).
    void add(int chapterId, int number);
    // Figure `number` of the chapter with this id (each is listed once).
    void addFigure(int chapterId, int number);
    // A header item of the test, by its name ("Page Header 1"; each once).
    void addHeader(const std::string& name);
    bool empty() const { return missing_.empty() && headers_.empty(); }
    size_t size() const { return missing_.size() + headers_.size(); }
    void clear() {
        missing_.clear();
        headers_.clear();
    }
    // "Chapter 1.2, question 5" (or "figure a)") lines, in the order they
    // were left out, then
    // the header items' names; a chapter the bank no longer holds is named
    // by its id.
    std::string lines(const QWqBank& bank) const;
    // The message naming them, when any.
    void report(const QWqBank& bank) const;

private:
    struct Question {
        int chapterId = 0;
        int number = 0;
        bool figure = false;
        bool operator==(const Question&) const = default;
    };
    std::vector<Question> missing_;
    std::vector<std::string> headers_;
};
