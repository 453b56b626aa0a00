// The header blocks of a test file as the test header items need them: the
// open test implements this; the tests and the tools bring their own.
//
// A block is an element table in the file's own byte order
// (little-endian) followed by its pieces, kept at an offset and a reserved
// size that the block's directory entry records.
#pragma once

#include <cstdint>

#include "bank/QWelementTable.h"

class QWblockFile;

class QWheaderBlocks {
public:
    virtual ~QWheaderBlocks() = default;

    // The file the blocks and their pieces are in.
    virtual QWblockFile* blockFile() = 0;
    // Reads block b's table.  offset out: where its pieces begin, -1 for a
    // block that does not exist yet (the table is then the empty table of a
    // test header item).  False when the table cannot be read.
    virtual bool readBlockTable(int block, QWelementTable& table, int32_t& offset) = 0;
    // Where block b goes when it needs size bytes: its own place when large
    // enough, else the first gap that fits, else behind the last block.
    // Negative when there is no such place.
    virtual int32_t allocateBlock(int block, int32_t size) = 0;
    // After block b was written there: its directory entry takes the element
    // count, offset and size, the test is marked modified and its header
    // saved.  False when the header could not be written.
    virtual bool recordBlock(int block, int elementCount, int32_t offset, int32_t size) = 0;
};
