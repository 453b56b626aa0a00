// QWqElement: one element of a question, figure or test header item: the
// stem, a choice or left-column item, a right-column item, the answer or the
// explanation.  It holds its label and its items (QWqItem, one stored piece
// each); its question creates, orders, lays out and stores it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bank/QWelementTable.h"
#include "content/QWqItem.h"
#include "resources/GkObject.h"

class GkPort;
class QWblockFile;
class QWpageState;
class QWqBank;
class QWquestion;
struct vlDevice;

// The work table validation fills: byte 0 counts non-empty items, byte 1 is
// the answer number, byte 2 the type, then per element position a non-empty
// flag and the kind.
struct QWvalidationTable {
    int nonEmpty = 0;
    int answer = 0;
    int type = 0;
    struct Slot {
        bool filled = false;
        int kind = 0;
    } slots[kMaxElementEntries];
};

class QWqElement : public GkObject {
    GK_CLASS(QWqElement)
public:
    QWqElement() = default;
    QWqElement(int position, int kind, QWquestion* question, QWqBank* bank);
    ~QWqElement() override;
    QWqElement(const QWqElement&) = delete;
    QWqElement& operator=(const QWqElement&) = delete;

    // One item per table entry first..last-1 (the entries of this element),
    // built from the body's pieces.  False when a piece is damaged (the
    // caller reports the item).
    [[nodiscard]] bool loadItems(QWblockFile* file, const QWstoredBody& body, int first, int last,
                                 void* measuring = nullptr);

    // A new empty item of the piece kind at index (at most itemCount()).
    QWqItem* insertNewItem(int index, int pieceKind);
    // Takes the item at index; later items move up one place.
    void insertItem(std::unique_ptr<QWqItem> item, int index);
    // Negative indexes are ignored.
    void removeItem(int index);
    QWqItem* getItem(int index) const;
    int itemCount() const { return static_cast<int>(items_.size()); }
    void shiftIndex(int delta);
    void markItemChanged(int index);
    // After item i of element e changed height by delta: this element's
    // items from i on (all of them when e is another element) move down or
    // grow.
    void shiftItems(int e, int i, int32_t delta);

    // Sets the label, places the items below one another at x, y with the
    // width, and returns the element's height.  answerText (a packed label,
    // 0 none) replaces the answer's leading label in the answer element.
    int32_t layout(const std::string& label, int32_t answerText, int32_t x, int32_t y, int32_t width);

    // Prepares every item's stored bytes; their sum, or -1 when an item
    // could not be prepared.  table: the question's table as it will be
    // stored (its type, answer and entries decide about the answer letter).
    int64_t storedSize(const QWelementTable* table);
    // Each item fills entry `entry` (which advances) and writes its bytes at
    // the position (which advances).  False when a write failed.
    [[nodiscard]] bool storeItems(int32_t& position, QWelementTable& table, int& entry);

    // The answer element: the first one or two characters of its first
    // non-empty text, packed (first in the low byte); 0 otherwise.
    int32_t answerText() const;
    void collectValidation(QWvalidationTable& work) const;
    // Whether anything but an empty text is in the element.
    bool isEmpty() const;

    // Draws (or measures) the element on the page: its label for parts 0
    // and 1, then its items, starting new pages through the page state as
    // they need.  The height used, negative when drawing was stopped.
    // device: the engine's device on the port's context.
    int32_t draw(int part, GkPort& port, vlDevice* device, QWpageState& page, int32_t a, int32_t b);
    // The editor's label, right-aligned in front of the first item.
    void drawLabel(GkPort& port) const;
    // Relays the element's first item at x and width for the answer key:
    // 256 + its baseline offset, 0 when refused.
    int32_t placeAt(int32_t x, int32_t width, GkPort& port, int mode, int32_t y);
    // x of item index on a printed page, in screen pixels.
    int32_t itemPrintX(int index, bool secondColumn) const;
    // The element as text; the characters written.
    int64_t writeText(int part, std::string& out, int layoutKind) const;
    // The characters of its text items, each item's ending a line (CR LF);
    // pictures give none.
    std::string text() const;

    int position() const { return position_; }
    int kind() const { return kind_; }
    void setKind(int kind);
    int32_t x() const { return x_; }
    int32_t y() const { return y_; }
    int32_t height() const { return height_; }
    void setHeight(int32_t h) { height_ = h; }
    int32_t width() const { return width_; }
    const std::string& label() const { return label_; }
    QWquestion* question() const { return question_; }

private:
    // Asks the editor's page to repaint the label in front of the element
    // after it moved down from oldY.
    void invalidateLabelStrip(int32_t oldY) const;

    int position_ = 0;
    int kind_ = 0;
    int32_t x_ = 0, y_ = 0, height_ = 0, width_ = 0;
    std::vector<std::unique_ptr<QWqItem>> items_;
    QWquestion* question_ = nullptr;
    QWqBank* bank_ = nullptr;
    std::string label_;
};
