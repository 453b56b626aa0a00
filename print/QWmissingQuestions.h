// The selected questions an output left out because their chapter or their
// body could not be read: gathered while printing, Test to Disk or Test to
// WebCT runs, and told to the teacher once, at the end, by chapter and
// number.
#pragma once

#include <string>
#include <vector>

class QWqBank;

class QWmissingQuestions {
public:
    // Question `number` of the chapter with this id, 0 for the whole
    // chapter (each is listed once).
    void add(int chapterId, int number);
    bool empty() const { return missing_.empty(); }
    size_t size() const { return missing_.size(); }
    void clear() { missing_.clear(); }
    // "Chapter 1.2, question 5" lines, in the order they were left out; a
    // chapter the bank no longer holds is named by its id.
    std::string lines(const QWqBank& bank) const;
    // The message naming them, when any.
    void report(const QWqBank& bank) const;

private:
    struct Question {
        int chapterId = 0;
        int number = 0;
        bool operator==(const Question&) const = default;
    };
    std::vector<Question> missing_;
};
