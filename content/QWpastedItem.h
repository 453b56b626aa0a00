// A whole item taken from the clipboard (a question, figure or test header
// item: its stored body and its information record) made into what the
// editor pastes it as: a question of the shown type, a figure, or a test
// header item.  Each conversion rewrites the body's element table in the
// byte order of the file it goes into and says how large the body is; the
// body must have passed QWcheckClipboardItem.
#pragma once

#include <cstdint>
#include <string>

#include "content/QWclipboard.h"
#include "resources/QWstringIds.h"

class QWqBank;

struct QWpastedItem {
    std::string body;   // the element table, then the pieces
    QWquestionInfo info{};
    // What the index record (or block entry) of the pasted item takes.
    uint8_t type = 0;
    uint8_t entryCount = 0;
    uint8_t keyWord = 0;
    uint8_t difficulty = 0;
    uint8_t layout = 0;
    uint8_t scramble = 0;
    int16_t blockCount = 0;  // 128-byte blocks of the body
};

// Into a new question of shownType in the chapter: a question of another
// type has its choices taken into the stem, a figure or header item gets an
// empty answer.  A multiple-choice or matching question takes no question
// of another type: it is pasted as its own type (item.type), with
// kMsgPasteIncompatible in message for the teacher (^0 that type, ^1 the
// type shown).  Key word and difficulty numbers the bank has no name for
// become 0.  False when the body is damaged.
bool QWpasteAsQuestion(QWpastedItem& item, int shownType, int16_t chapterId, const QWqBank& bank, int* message);
// Into a new figure: every piece belongs to its one element.
bool QWpasteAsFigure(QWpastedItem& item, int16_t chapterId);
// Into a test header block (little-endian table, type 10); the block's
// size in bytes is the body's length.
bool QWpasteAsHeader(QWpastedItem& item);
