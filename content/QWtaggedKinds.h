// The question kinds of tagged text: the two-letter tags that head a
// question in a tagged import file and the question types they stand for.
// The import reads every tag below; Test to Disk writes one tag per type,
// so that what it writes reads back with its type (Matching, which has no
// tag of its own, is written as an essay).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct QWtaggedKind {
    std::string_view tag;
    uint8_t type;  // QWquestionType
    bool written;  // the tag Test to Disk writes for the type
};

// Every tag, in the order the import's keyword table lists them.
std::span<const QWtaggedKind> QWtaggedKinds();
// The type a tag (upper case) stands for; -1 when it is no kind.
int QWtypeOfTag(std::string_view tag);
// The tag written for a question type ("ES" for essays and Matching).
std::string_view QWtagOfType(int type);
