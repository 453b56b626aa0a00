// One libFuzzer program per target: QW_FUZZ_TARGET names the target's function.
#include "fuzz/QWfuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return qwfuzz::QW_FUZZ_TARGET(data, size); }
