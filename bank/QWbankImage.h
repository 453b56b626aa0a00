// A bank as it lies on disk, read whole and without changing a byte, for the
// developers' tool and the tests: the header, every record of the index,
// the data file's bytes; and the check that the two files agree.
//
// The check expands compressed pieces with the bank codec, so the memory
// manager (vlMainMemGlobals) must be started.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bank/QWbankHeader.h"
#include "bank/QWbankRecords.h"

struct QWbankImage {
    struct Chapter {
        std::string key;  // without its NUL
        QWchapterRecord record;
        int length = 0;
    };
    struct Question {
        int32_t key = 0;
        QWquestionIndex record;
        int length = 0;
    };
    struct Figure {
        int32_t key = 0;
        QWfigureIndex record;
        int length = 0;
    };
    struct Name {
        int16_t key = 0;
        std::string text;
    };

    std::vector<uint8_t> data;  // the whole data file
    QWbankHeader header;
    uint8_t keyTypes[22] = {};  // of the index file, by key number
    std::vector<Chapter> chapters;
    std::vector<Question> questions;
    std::vector<Figure> figures;
    std::vector<Name> keyWords;
    std::vector<Name> difficulties;
    std::vector<QWfreeExtent> bySize;   // key 7, in key order
    std::vector<QWfreeExtent> byPlace;  // key 8, in key order
    int extraRecords = 0;  // keys 3 and 9
    int statsRecords = 0;  // key 10
};

// Reads both files (the index by the data file's name with extension "i").
// False with the problem when either cannot be read at all.
bool QWloadBankImage(std::string_view dataPath, QWbankImage& image, std::string* problem);

// A check of one piece's contents as the program will use them: the piece
// kind and its bytes (expanded when stored compressed); what is wrong with
// them, empty when nothing is.  The bank knows what its pieces hold only as
// far as their layout goes; what draws them brings the check.
using QWpieceContentCheck = std::function<std::string(int pieceKind, std::string_view bytes)>;

// Everything found wrong, each as one line: the index tree, the header, the
// chapter counts, every body (inside the file, no two sharing a block, its
// table sound, every compressed piece expanding and, with a content check,
// every piece passing it) and the free lists (twins matching, inside the
// file, touching no body and no other free extent).  Empty when the bank is
// sound.
std::vector<std::string> QWverifyBank(std::string_view dataPath, QWbankImage* loaded = nullptr,
                                      const QWpieceContentCheck& contents = {});
