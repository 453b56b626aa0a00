// LZW expand with the program's limit: whatever the stream, expand returns 0
// with bytes that compress and expand back to themselves, or 776 with
// length 0.
#include <cstring>

#include "bank/QWlzwCodec.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "richtext/core/vlError.h"

namespace qwfuzz {

// The expanded bytes, not the input, are what the round trip must give back, since different LZW
// streams can expand to the same bytes.
int lzwExpand(const uint8_t* data, size_t size) {
    startEngine();
    // The program's own expand limit.
    static QWlzwCodec codec;
    vlMemGlobals* g = &vlMainMemGlobals;
    // Declared outside the error frame and null at first, so the disposal at the end can take
    // whichever blocks were made before an error or an early return.
    vlMemRef source = nullptr, expanded = nullptr, packed = nullptr, again = nullptr;
    uint16_t raised = vlCatchErrors(g, [&] {
        source = vlNewMemory(g, 1, static_cast<int32_t>(size), 0, 0);
        if (size > 0) std::memcpy(vlUseMemory(source), data, size);
        vlUnuseMemory(source);
        expanded = vlNewMemory(g, 1, 0, 512, 0);
        int32_t r = codec.expand(source, expanded);
        require(r == 0 || r == 776, "expand gave neither 0 nor 776");
        // A refused stream ends only the lambda here; packed and again stay null.
        if (r != 0) {
            require(vlGetMemoryCount(expanded) == 0, "a failed expand left bytes behind");
            return;
        }
        packed = vlNewMemory(g, 1, 0, 512, 0);
        require(codec.compress(expanded, packed) == 0, "compress failed");
        again = vlNewMemory(g, 1, 0, 512, 0);
        require(codec.expand(packed, again) == 0, "compressed bytes do not expand");
        const int32_t n = vlGetMemoryCount(expanded);
        // Lengths are compared first because memcmp reads n bytes from both blocks.
        require(vlGetMemoryCount(again) == n, "round trip changed the length");
        require(n == 0 || std::memcmp(vlUseMemory(expanded), vlUseMemory(again), static_cast<size_t>(n)) == 0,
                "round trip changed the bytes");
        // With n at 0 the comparison above stops before either vlUseMemory, so there is no use to
        // end.
        if (n > 0) {
            vlUnuseMemory(expanded);
            vlUnuseMemory(again);
        }
    });
    // No raised code is accepted here, not even memory running out.
    require(raised == 0, "the codec raised an error");
    for (vlMemRef r : {source, expanded, packed, again}) vlDisposeMemoryIfAny(r);
    return 0;
}

}  // namespace qwfuzz
