// The words of a tag line of tagged import text: a tag line cut into words
// at blanks, the keyword table that words select by abbreviation, and the
// numbers and letters that header values are written as.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a keyword means in a header (its code in the keyword table).  Codes
// 1-4 are question kinds; the kind's type comes from the tag itself
// (QWtaggedKinds.h), as several tags share code 1.
enum class QWtagCode : uint8_t {
    None = 0,
    Kind = 1,
    TrueFalse = 2,
    MultipleChoice = 3,
    Matching = 4,
    Answer = 5,
    Chapter = 6,
    Question = 7,
    Prefix = 8,
    Suffix = 9,
    Stop = 10,
    Omit = 11,
    UseLineBreaks = 12,
    RemoveLineBreaks = 13,
    Difficulty = 14,
    KeyWord = 15,
    Explanation = 16,
    Scramble = 17,
    All = 18,
    NoneValue = 19,
    SubSuperSize = 20,
    SymbolSize = 21,
};

struct QWtagKeyword {
    QWtagCode code = QWtagCode::None;
    std::string text;  // upper case
    bool isKind() const { return code >= QWtagCode::Kind && code <= QWtagCode::Matching; }
};

// The keyword table of string 576: blank-separated entries "CODE=KEYWORD",
// in the order that decides abbreviations.
class QWtagKeywords {
public:
    QWtagKeywords();  // from the string table
    explicit QWtagKeywords(std::string_view table);
    // The first keyword, in table order, that begins with the word (compared
    // in upper case); null when none does.
    const QWtagKeyword* select(std::string_view word) const;
    QWtagCode code(std::string_view word) const {
        const QWtagKeyword* k = select(word);
        return k != nullptr ? k->code : QWtagCode::None;
    }
    const std::vector<QWtagKeyword>& entries() const { return entries_; }

private:
    std::vector<QWtagKeyword> entries_;
};

// The characters below 128 upper-cased, the others as they are.
std::string QWtagUpper(std::string_view word);
bool QWtagIsLetter(uint8_t c);  // ASCII A-Z and a-z, whatever the locale

// A word read as a decimal number: an optional sign, then digits only.
// Beyond 16 bits the value saturates at -32769 or 32768, which every range
// of the format refuses.  None when the word is no number.
std::optional<int32_t> QWtagNumber(std::string_view word);
// A value written as a positive number or as a letter (A or a 1, ... Z or z
// 26); 0 when it is neither.
int32_t QWtagValue(std::string_view word);

// A tag line: the characters after the tag character up to the line's end,
// at most 255 kept, read word by word.
class QWtagLine {
public:
    static constexpr size_t kMaxLength = 255;

    void assign(std::string_view text);
    const std::string& text() const { return text_; }
    void rewind() { at_ = 0; }
    // The next word, empty at the end of the line.
    std::string_view nextWord();
    // The quoted text of PREFIX and SUFFIX: from the first opening quote
    // (34 or 210) on the rest of the line to the next closing quote (34 or
    // 211) or the line's end; words are read on after it.  False, with
    // nothing read, when the rest of the line has no opening quote.
    bool takeQuoted(std::string& out);

private:
    std::string text_;
    size_t at_ = 0;
};
