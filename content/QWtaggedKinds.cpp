/*
 * Translates between two-letter tags and question types by searching one table, in which several
 * tags may share a type.
 */
#include "content/QWtaggedKinds.h"

#include "bank/QWbankRecords.h"

namespace {

// Each type in the table has one row marked as written, so QWtagOfType() has a single answer.
constexpr QWtaggedKind kKinds[] = {
    {"FF", kTypeEssay, false},
    {"TF", kTypeTrueFalse, true},
    {"MC", kTypeMultipleChoice, true},
    {"MA", kTypeMatchingQuestion, false},
    {"FI", kTypeFillInBlank, false},
    {"ES", kTypeEssay, true},
    {"SA", kTypeShortAnswer, true},
    {"FB", kTypeFillInBlank, true},
    {"ID", kTypeIdentification, true},
    {"MQ", kTypeMatchingQuestion, true},
};

}  // namespace

std::span<const QWtaggedKind> QWtaggedKinds() {
    return kKinds;
}

int QWtypeOfTag(std::string_view tag) {
    for (const QWtaggedKind& k : kKinds)
        if (k.tag == tag) return k.type;
    return -1;
}

std::string_view QWtagOfType(int type) {
    // No row has kTypeMatching, so without this the result would be empty.
    if (type == kTypeMatching) type = kTypeEssay;
    for (const QWtaggedKind& k : kKinds)
        if (k.written && k.type == type) return k.tag;
    return {};
}
