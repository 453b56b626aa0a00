// How the typed statuses show in a failed expectation: by their number.
#pragma once

#include <ostream>

#include "bank/QWblockFile.h"
#include "bank/QWstatusWord.h"
#include "bank/index/ixStatus.h"

inline void PrintTo(ixStatus s, std::ostream* os) { *os << "index status " << ixCode(s); }
inline void PrintTo(QWblockStatus s, std::ostream* os) { *os << "block-file status " << QWblockCode(s); }
inline void PrintTo(QWstatusWord s, std::ostream* os) { *os << QWstatusNote(s); }
