// QWheaderQuestion: one header item of the open test (a page header, a
// section header or the student answer sheet header), kept as a header
// block in the test file.  It has one rich-text element and type 10.
#pragma once

#include "content/QWheaderBlocks.h"
#include "content/QWquestion.h"

class QWheaderQuestion : public QWquestion {
public:
    // bank: options, labels and the codec of the pieces.
    QWheaderQuestion(QWqBank* bank, QWheaderBlocks* blocks, const QWdrawTarget& target = {}, GkWindow* owner = nullptr,
                     int16_t originX = 0, int16_t originY = 0);

    // Reads header block b (a new empty item when the block does not exist
    // yet).  False when its table cannot be read or a piece is damaged.
    [[nodiscard]] bool loadHeader(int block, void* measuring = nullptr);
    // Writes the block when it changed or is new; false when anything did
    // not reach the file (the item then stays modified).
    [[nodiscard]] bool storeHeader();

    QWheaderBlocks* blocks() const { return blocks_; }

private:
    // The test file's status after a write of it failed.
    QWstatusWord fileFailure() const;

    QWheaderBlocks* blocks_;
};
