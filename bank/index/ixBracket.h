// Read and update brackets: every engine operation runs inside one.  The
// outermost bracket of an update counts the change, and its end pushes the
// file to the disk as the write mode asks.
#pragma once

#include "bank/index/ixFileCore.h"

// Whether the block carries its tag letters and is open.
inline bool ixUsable(const ixFile* f) {
    return f != nullptr && f->tagV == 'V' && f->tagA1 == 'A' && f->tagL == 'L' && f->core->tagI == 'I' &&
           f->core->tagD == 'D' && f->core->tagA2 == 'A' && f->core->tagT == 'T' && f->core->tagE == 'E' &&
           f->state == 'O' && f->core->open && f->core->handle != nullptr;
}
void ixSetTags(ixFile* f, char state);

[[nodiscard]] ixStatus ixBeginRead(ixFile* f);
// Returns the deferred error at the outermost end, else 0.
[[nodiscard]] ixStatus ixEndRead(ixFile* f);
[[nodiscard]] ixStatus ixBeginUpdate(ixFile* f);
// Returns a write failure of the end, or the deferred error, else 0.
[[nodiscard]] ixStatus ixEndUpdate(ixFile* f);

// Runs body inside an update or read bracket; a failure of the bracket's
// end replaces the body's result.  The result is also left in lastStatus.
enum class ixBracketKind { Read, Update };
template <typename Body>
[[nodiscard]] ixStatus ixInBracket(ixFile* f, ixBracketKind kind, Body body) {
    const bool update = kind == ixBracketKind::Update;
    ixStatus st = update ? ixBeginUpdate(f) : ixBeginRead(f);
    if (st == kIxOk) {
        st = body();
        ixStatus end = update ? ixEndUpdate(f) : ixEndRead(f);
        if (end != kIxOk) st = end;
    }
    f->lastStatus = st;
    return st;
}

template <typename Body>
[[nodiscard]] ixStatus ixInRead(ixFile* f, Body body) {
    return ixInBracket(f, ixBracketKind::Read, body);
}

template <typename Body>
[[nodiscard]] ixStatus ixInUpdate(ixFile* f, Body body) {
    return ixInBracket(f, ixBracketKind::Update, body);
}
