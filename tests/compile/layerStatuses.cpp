// An index status is no number of another layer: comparing it with a
// block-file status or keeping it as a plain number takes ixCode.  Each case
// other than 0 must not compile.
#include "bank/QWblockFile.h"
#include "bank/index/ixFile.h"

void check(ixFile* f, QWblockFile& file) {
#if QW_CHECK_CASE == 0
    const bool same = ixCode(ixFlush(f)) == file.flush();
    const int32_t code = ixCode(ixClose(f));
    (void)same, (void)code;
#elif QW_CHECK_CASE == 1
    const bool same = ixFlush(f) == file.flush();
    (void)same;
#elif QW_CHECK_CASE == 2
    const int32_t code = ixClose(f);
    (void)code;
#endif
    (void)f, (void)file;
}
