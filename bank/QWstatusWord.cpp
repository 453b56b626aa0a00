/*
 * Builds the text by which messages show a status word: the note names the layer and any system
 * error beneath, and the cause puts the bare number before that note.
 */
#include "bank/QWstatusWord.h"

#include "system/QWsysFile.h"

std::string QWstatusNote(QWstatusWord s) {
    const char* what = "status";
    switch (s.layer) {
    case QWstatusLayer::Bank: break;
    case QWstatusLayer::System: what = "system error"; break;
    case QWstatusLayer::Index: what = "index status"; break;
    case QWstatusLayer::BlockFile: what = "block-file status"; break;
    case QWstatusLayer::Memory: what = "memory error"; break;
    }
    std::string note = std::string("(") + what + " " + std::to_string(s.code);
    // A System word already carries the system's error as its code, so only other layers add one,
    // and only when it is nonzero.
    if (s.layer != QWstatusLayer::System && s.systemError != 0)
        note += ", system error " + std::to_string(s.systemError) + ": " + qwsys::errorText(s.systemError);
    return note + ")";
}

std::string QWstatusCause(QWstatusWord s) { return std::to_string(s.code) + " " + QWstatusNote(s); }
