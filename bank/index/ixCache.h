// A bounded cache of clean node images under the pool of node buffers: a
// node the pool gives up is copied back from here instead of being read from
// the file again.  It holds only images equal to the file's bytes: a node the
// pool makes dirty leaves the cache until it is written, and an opening that
// is closed, or whose file another opener changed, loses all its images.
// Images are keyed by the opening, as the pool's buffers are.
//
// The cache takes kIxCacheBytes in all, its bookkeeping included.  Of each
// image it keeps the node's header fields and only the entry bytes in use
// (the file holds zeros after them), in chunks of kIxCacheChunk bytes:
// nodes filled to two thirds, as random insertions leave them, fit about a
// quarter again as many as whole images would.
#pragma once

#include <cstdint>

#include "bank/index/ixFileCore.h"
#include "bank/index/ixFormat.h"

inline constexpr int kIxCacheBytes = 8 << 20;
inline constexpr int kIxCacheChunk = 128;

// Copies the clean image of node n into node: false when it is not kept.
bool ixCacheLoad(const ixFile* f, int32_t n, ixNode& node);
// Keeps an image that equals the node's bytes in the file.
void ixCachePut(const ixFile* f, int32_t n, const ixNode& node);
void ixCacheDrop(const ixFile* f, int32_t n);
void ixCacheDropFile(const ixFile* f);
// Gives the memory back (with the pool).
void ixCacheRelease();
