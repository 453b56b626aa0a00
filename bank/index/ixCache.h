// A bounded cache of clean node images under the pool of node buffers: a
// node the pool gives up is copied back from here instead of being read from
// the file again.  It holds only images equal to the file's bytes: the image
// of a node the pool makes dirty stays what the file holds (and is not asked
// for while the pool holds the node) until the write replaces it, and an
// opening that is closed, or whose file another opener changed, loses all
// its images.  Images are keyed by the opening, as the pool's buffers are.
//
// The cache takes kIxCacheBytes in all, its bookkeeping included.  Each
// image lies in one piece in a ring of bytes, newest at the head; room is
// made at the tail, where an image looked up since the tail last passed it
// gets a second round instead of going; while everything fits, an image
// the pool wrote is given room to grow, so that the node's next writes take
// its place again.  An image keeps the node's header fields and its entry
// bytes up to the zeros that end the node in the file.  Once the ring has
// had to give images up, the entries of a node that shares enough between
// neighbouring entries are kept in the short form of ixCacheCoder.h, which
// fits about twice as many leaves.
#pragma once

#include <cstdint>

#include "bank/index/ixFileCore.h"
#include "bank/index/ixFormat.h"

inline constexpr int kIxCacheBytes = 8 << 20;
inline constexpr int kIxCacheMostImages = 24576;  // images kept at most, however small

// What the file holds after a node's entries: zeros (an image the engine
// wrote), or the bytes the image holds there (an image read from the file).
enum class ixTailIs { Zeros, AsHeld };

// Copies the clean image of node n into node, whose entry bytes from `had`
// on are zeros: the entry bytes that may be other than zeros past the used
// ones then, or -1 when the image is not kept.
int ixCacheLoad(const ixFile* f, int32_t n, ixNode& node, int had);
// Whether an image of node n is kept.
bool ixCacheHolds(const ixFile* f, int32_t n);
// Asks the processor for the lines of node n's image, when kept, without
// waiting for them: an ixCacheLoad of it soon after finds them at hand.
void ixCachePrefetch(const ixFile* f, int32_t n);
// Keeps an image that equals the node's bytes in the file.
void ixCachePut(const ixFile* f, int32_t n, const ixNode& node, ixTailIs tail);
void ixCacheDrop(const ixFile* f, int32_t n);
void ixCacheDropFile(const ixFile* f);
// Gives the memory back (with the pool).
void ixCacheRelease();
