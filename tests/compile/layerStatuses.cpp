// A status of one layer is no number of another: comparing an index status
// with a block-file status, comparing either with a plain number or keeping
// either as one takes ixCode or QWblockCode, and a block-file status cannot
// be dropped.  Each case other than 0 must not compile.
#include "bank/QWblockFile.h"
#include "bank/index/ixFile.h"

void check(ixFile* f, QWblockFile& file) {
#if QW_CHECK_CASE == 0
    const bool same = ixCode(ixFlush(f)) == QWblockCode(file.flush());
    const int32_t code = ixCode(ixClose(f));
    const int32_t blockCode = QWblockCode(file.close());
    const bool ok = file.seek(0) == kBlockOk;
    (void)same, (void)code, (void)blockCode, (void)ok;
#elif QW_CHECK_CASE == 1
    const bool same = ixFlush(f) == file.flush();
    (void)same;
#elif QW_CHECK_CASE == 2
    const int32_t code = ixClose(f);
    (void)code;
#elif QW_CHECK_CASE == 3
    file.flush();
#elif QW_CHECK_CASE == 4
    const bool same = file.close() == kIxOk;
    (void)same;
#elif QW_CHECK_CASE == 5
    const int32_t code = file.close();
    (void)code;
#elif QW_CHECK_CASE == 6
    const bool ok = file.seek(0) == 0;
    (void)ok;
#endif
    (void)f, (void)file;
}
