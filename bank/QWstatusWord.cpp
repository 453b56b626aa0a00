#include "bank/QWstatusWord.h"

std::string QWstatusNote(QWstatusWord s) {
    const char* what = "status";
    switch (s.layer) {
    case QWstatusLayer::Bank: break;
    case QWstatusLayer::System: what = "system error"; break;
    case QWstatusLayer::Index: what = "index status"; break;
    case QWstatusLayer::BlockFile: what = "block-file status"; break;
    case QWstatusLayer::Memory: what = "memory error"; break;
    }
    return std::string("(") + what + " " + std::to_string(s.code) + ")";
}
