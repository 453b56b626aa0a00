// Builds banks of the previous program generation (header versions 12, 13
// and 14) the way that program stored them: the old header layouts, old
// chapter records and old question type codes, big-endian like every bank.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bank/QWbankHeader.h"
#include "bank/QWbankRecords.h"

namespace oldbank {

struct Question {
    Question() = default;
    Question(int n, int type, std::string t) : number(n), oldType(type), text(std::move(t)) {}

    int number = 1;
    int oldType = 0;  // 0 essay, 1 true/false, 2 multiple choice, 3 matching
    std::string text;
    // Multiple choice: the choices; matching: left and right items in turn.
    // Each is an element of its own, its text a piece.
    std::vector<std::string> elements;
    uint8_t answer = 0xFF;  // the table's answer byte
    uint8_t scramble = 0;
    uint8_t keyWord = 0;
    uint8_t difficulty = 0;
    uint8_t figure = 0;
    bool hasStats = false;
    QWitemStats stats;
    std::string extra3;          // a key-3 record when not empty
    bool extentOutside = false;  // the record points beyond the end of the file
    bool foreignTable = false;   // the body's table names another chapter
    bool damagedPiece = false;   // the stem is stored as compressed bytes that do not expand
};

struct Figure {
    Figure() = default;
    Figure(int n, std::string t, std::string body) : number(n), title(std::move(t)), text(std::move(body)) {}

    int number = 1;
    std::string title;
    std::string text;
    bool extentOutside = false;
};

struct Chapter {
    Chapter() = default;
    Chapter(int n, std::string s, std::string t, uint16_t i, std::vector<Question> q = {}, std::vector<Figure> f = {})
        : number(n), suffix(std::move(s)), title(std::move(t)), id(i), questions(std::move(q)), figures(std::move(f)) {}

    int number = 1;
    std::string suffix;
    std::string title;
    uint16_t id = 1;
    std::vector<Question> questions;
    std::vector<Figure> figures;
    int storedQuestionCount = -1;  // -1: the true count
};

struct Bank {
    int version = 13;
    // The values to store, given in today's layout; written at their old places.
    QWbankHeader header;
    std::vector<Chapter> chapters;
    std::vector<std::string> keyWords;
    std::vector<std::string> difficulties;
};

// A header of today's defaults with recognisable texts and options.
QWbankHeader sampleHeader();

// The 870 old header bytes of the version holding these values.
std::vector<uint8_t> oldHeaderBytes(int version, const QWbankHeader& header);

// Writes dataPath (extension "1") and the index beside it (extension "i").
void write(const std::string& dataPath, const Bank& bank);

// A small bank of every kind of item: two chapters (1 and 3.a), questions of
// the four old types, a figure, key words, difficulties, statistics.
Bank sampleBank(int version);

}  // namespace oldbank
