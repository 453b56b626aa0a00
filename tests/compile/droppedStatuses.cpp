// Statuses of the bank store and the index engine cannot be dropped: each
// case other than 0 ignores one and must not compile (warnings are errors).
#include "bank/QWqBank.h"
#include "bank/index/ixFile.h"

void check(QWqBank& bank, ixFile* f, QWelementTable& table) {
#if QW_CHECK_CASE == 0
    bool ok = bank.deleteFigure(1) && bank.writeHeader();
    ok = bank.storeBody(QWitemKind::Figure, 1, table, {}, QWnumberUse::New) && ok;
    ixStatus st = ixFlush(f);
    st = ixUpdateCurrent(f, 1, "x", 1) != kIxOk ? st : ixSetWriteMode(f, 3);
    (void)ok, (void)st;
#elif QW_CHECK_CASE == 1
    bank.deleteFigure(1);
#elif QW_CHECK_CASE == 2
    bank.storeBody(QWitemKind::Figure, 1, table, {}, QWnumberUse::New);
#elif QW_CHECK_CASE == 3
    ixFlush(f);
#elif QW_CHECK_CASE == 4
    ixUpdateCurrent(f, 1, "x", 1);
#endif
    (void)bank, (void)f, (void)table;
}
