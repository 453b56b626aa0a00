/*
 * Keeps the items of one question element in order and hands loading, placing, storing and text
 * requests down to them. An item carries copies of its element's position and of its own index, so
 * inserting, removing and shifting renumber the items as well. layout stacks the items and sums
 * their heights; shiftItems afterwards corrects the same coordinates without a new layout. Storing
 * takes two passes: storedSize prepares the bytes and gives their total, then storeItems writes
 * what was prepared, so no edit may come between them.
 */
#include "content/QWqElement.h"

#include <algorithm>
#include <cctype>

#include "bank/QWqBank.h"
#include "content/QWquestion.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlBlockLayout.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlTextEdit.h"

GK_DEFINE_CLASS(QWqElement, GkObject)

namespace {

// The characters of an item's text (empty for pictures and empty texts).
std::string textOf(const QWqItem& item, int32_t limit = INT32_MAX) {
    std::string text;
    if (item.document() == nullptr) return text;
    vlUsing<vlDoc> doc(item.document());
    int32_t n = std::min(doc->textSize, limit);
    text.resize(static_cast<size_t>(n));
    text.resize(static_cast<size_t>(vlCopyTextBytes(doc.get(), 0, n, reinterpret_cast<uint8_t*>(text.data()))));
    return text;
}

bool textItem(const QWqItem& item) {
    return QWpieceIsText(item.pieceKind());
}

}  // namespace

QWqElement::QWqElement(int position, int kind, QWquestion* question, QWqBank* bank)
    : position_(position), kind_(kind), question_(question), bank_(bank) {}

QWqElement::~QWqElement() = default;

// Appends to the items already there. When a piece fails to load, the ones loaded before it stay,
// so a false result can leave a partly filled element.
bool QWqElement::loadItems(QWblockFile* file, const QWstoredBody& body, int first, int last, void* measuring) {
    const QWelementTable& table = body.table;
    if (first < 0 || last > static_cast<int>(body.pieces.size())) return false;
    for (int i = first; i < last; ++i) {
        auto item = std::make_unique<QWqItem>(file, position_, itemCount(), bank_,
                                              static_cast<uint8_t>(table.entries[i].elementKind));
        // Both are needed before load: the item makes its document through the page, and asks the
        // target whether the measuring device applies.
        if (question_ != nullptr) {
            item->setTarget(question_->target());
            item->setPage(question_->insetPage());
        }
        item->setElementBox(x_, y_, width_);
        if (!item->load(body.pieces[static_cast<size_t>(i)], table, i, measuring)) return false;
        // load copies the sequence of the table entry into the item; the element's own position
        // takes its place here.
        item->setElementIndex(position_);
        items_.push_back(std::move(item));
    }
    return true;
}

QWqItem* QWqElement::insertNewItem(int index, int pieceKind) {
    if (index < 0 || index > itemCount()) return nullptr;
    auto item = std::make_unique<QWqItem>(question_ != nullptr ? question_->itemFile() : nullptr, position_, index,
                                          bank_, static_cast<uint8_t>(kind_));
    if (question_ != nullptr) {
        item->setTarget(question_->target());
        item->setPage(question_->insetPage());
    }
    item->setElementBox(x_, y_, width_);
    QWqItem* made = item.get();
    // Put in place before createEmpty, so the item already has its index when its view is made and
    // becomes current. Moving the unique_ptr leaves the item where it is in memory, so made stays
    // good.
    insertItem(std::move(item), index);
    made->createEmpty(pieceKind, index > 0 ? items_[static_cast<size_t>(index - 1)].get() : nullptr);
    return made;
}

// An index out of range drops the item, since the function owns it by then. Otherwise the items
// from index on are renumbered: inserting at 1 among three sets the indexes 1 to 3.
void QWqElement::insertItem(std::unique_ptr<QWqItem> item, int index) {
    if (index < 0 || index > itemCount() || !item) return;
    items_.insert(items_.begin() + index, std::move(item));
    for (int i = index; i < itemCount(); ++i) items_[static_cast<size_t>(i)]->setIndexInElement(i);
}

void QWqElement::removeItem(int index) {
    if (index < 0 || index >= itemCount()) return;
    items_.erase(items_.begin() + index);
    for (int i = index; i < itemCount(); ++i) items_[static_cast<size_t>(i)]->setIndexInElement(i);
}

QWqItem* QWqElement::getItem(int index) const {
    if (index < 0 || index >= itemCount()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

void QWqElement::shiftIndex(int delta) {
    position_ += delta;
    for (auto& item : items_) item->setElementIndex(position_);
}

void QWqElement::setKind(int kind) {
    kind_ = kind;
    for (auto& item : items_) item->setElementKind(static_cast<uint8_t>(kind));
}

void QWqElement::markItemChanged(int index) {
    if (QWqItem* item = getItem(index)) item->setChanged(true);
}

// Corrects coordinates without a new layout. If item 1 of this element grows by 12, its height and
// height_ gain 12 and the items behind it move down 12; for another element's change the items and
// y_ all move. Whether this element lies below the change is not tested, so the caller must pick
// the elements.
void QWqElement::shiftItems(int e, int i, int32_t delta) {
    const bool own = e == position_;
    const int from = own ? std::max(i, 0) : 0;
    if (from >= itemCount()) return;
    // Moved away from the change first, so that nothing overlaps on the way.
    if (delta <= 0) {
        for (int k = from; k < itemCount(); ++k) items_[static_cast<size_t>(k)]->shift(e, i, delta);
    } else {
        for (int k = itemCount() - 1; k >= from; --k) items_[static_cast<size_t>(k)]->shift(e, i, delta);
    }
    if (own) {
        height_ += delta;
        return;
    }
    const int32_t oldY = y_;
    y_ += delta;
    invalidateLabelStrip(oldY);
}

void QWqElement::invalidateLabelStrip(int32_t oldY) const {
    QWinsetPage* page = question_ != nullptr ? question_->insetPage() : nullptr;
    if (page == nullptr) return;
    // The label stands left of the items: from the page's edge, or from the
    // printable edge when the editor shows the left margin.
    int32_t left = 0;
    const QWbankHeader* header = question_->header();
    if (header != nullptr && header->layout.showLeftMargin != 0)
        left = question_->metrics().printerToScreen(question_->metrics().printablePage().left + 1);
    // Covers the label's old and new place at once: moved from 100 to 120 with a height of 30, the
    // strip runs from 100 to 150. The scroll position is then taken off.
    GkRectangle strip{left, std::min(oldY, y_), x_, std::max(oldY, y_) + height_};
    strip.left -= page->scrollX();
    strip.right -= page->scrollX();
    strip.top -= page->scrollY();
    strip.bottom -= page->scrollY();
    page->invalidate(strip);
}

int64_t QWqElement::storedSize(const QWelementTable* table) {
    int64_t total = 0;
    for (auto& item : items_) {
        // Refreshed before preparing, because the item checks its index and kind against the table
        // to decide whether a one-letter answer can be left out.
        item->setElementIndex(position_);
        item->setElementKind(static_cast<uint8_t>(kind_));
        int32_t n = item->prepareStore(table);
        if (n < 0) return -1;
        total += n;
    }
    return total;
}

// entry and position are the caller's, so they can run on from one element to the next. After a
// failure they stand behind the last item that succeeded, and what was written stays in the file.
bool QWqElement::storeItems(int32_t& position, QWelementTable& table, int& entry) {
    for (auto& item : items_) {
        if (entry >= kMaxElementEntries) return false;
        if (!item->store(position, table, entry)) return false;
        ++entry;
    }
    return true;
}

// "A" alone gives 65, "12" gives 49 + 50 * 256 = 12849. The casts to unsigned keep characters from
// 128 up from spreading their sign bit over the rest of the value.
int32_t QWqElement::answerText() const {
    if (kind_ != kElementAnswer) return 0;
    for (const auto& item : items_) {
        if (!textItem(*item)) continue;
        std::string text = textOf(*item, 2);
        if (text.empty()) continue;
        int32_t packed = static_cast<uint8_t>(text[0]);
        if (text.size() > 1) packed |= static_cast<int32_t>(static_cast<uint8_t>(text[1])) << 8;
        return packed;
    }
    return 0;
}

// A picture item counts as content even when it holds no image; an element with no items is empty.
bool QWqElement::isEmpty() const {
    for (const auto& item : items_) {
        if (!textItem(*item)) return false;
        if (item->document() != nullptr && vlGetTextSize(item->document()) > 0) return false;
    }
    return true;
}

void QWqElement::collectValidation(QWvalidationTable& work) const {
    if (position_ < 0 || position_ >= kMaxElementEntries) return;
    QWvalidationTable::Slot& slot = work.slots[position_];
    slot.kind = kind_;
    const bool answerKind =
        kind_ == kElementAnswer && (work.type == kTypeTrueFalse || work.type == kTypeMultipleChoice);
    for (const auto& item : items_) {
        bool filled = !textItem(*item) || (item->document() != nullptr && vlGetTextSize(item->document()) > 0);
        if (!filled) continue;
        slot.filled = true;
        ++work.nonEmpty;
        if (!answerKind || !textItem(*item) || work.answer != 0) continue;
        // 255 stands when the text names no known answer, and being nonzero it keeps later items
        // from being read as the answer.
        work.answer = 255;
        std::string text = textOf(*item, 2);
        auto c1 = static_cast<uint8_t>(text[0]);
        auto c2 = static_cast<uint8_t>(text.size() > 1 ? text[1] : 0);
        if (c1 < 0x80) c1 = static_cast<uint8_t>(std::toupper(c1));
        const QWlayoutRecord& layout = bank_->header().layout;
        if (work.type == kTypeTrueFalse) {
            if (c1 == layout.trueLetter)
                work.answer = 1;
            else if (c1 == layout.falseLetter)
                work.answer = 2;
        } else if (layout.mcNumberLabels != 0) {
            // The second digit extends the first: "12" gives 1, then 1 * 10 + 2 = 12, while "1x"
            // stays 1.
            if (c1 >= '0' && c1 <= '9') {
                work.answer = c1 - '0';
                if (c2 >= '0' && c2 <= '9') work.answer = work.answer * 10 + (c2 - '0');
            }
        } else if (c1 >= 'A' && c1 <= 'Z') {
            // A "c" was raised to C, code 67, so the answer is 67 - 64 = 3.
            work.answer = c1 - 64;
        }
    }
}

std::string QWqElement::text() const {
    std::string out;
    for (const auto& item : items_)
        if (textItem(*item)) out += textOf(*item) + "\r\n";
    return out;
}

int64_t QWqElement::writeText(int part, std::string& out, int layoutKind) const {
    const size_t before = out.size();
    if (part == kPartAll || part == kPartQuestion) {
        out += label_;
        if (layoutKind != 2) out += '\t';
    }
    bool byLines = false;
    for (const auto& item : items_) {
        if (QWpieceIsPicture(item->pieceKind())) {
            out += "< pict >";
        } else if (item->document() != nullptr && layoutKind == 1) {
            // Split as the lines are laid out, each line ending in CR LF.
            vlDocRef doc = item->document();
            uint32_t attributes = vlGetDocAttributes(doc);
            vlSetDocAttributes(doc, attributes | vlAttrCountLines);
            // Lines built before counting was on carry no counts: built again.
            if ((attributes & vlAttrCountLines) == 0) vlInvalidateDocument(doc, {.text = true});
            // Called for the layout it brings about, not for the height: the counting below works
            // on laid-out lines.
            vlGetDocHeight(doc, 1);
            int32_t lines = vlCountLines(doc);
            for (int32_t line = 1; line <= lines; ++line) {
                int32_t start = 0, end = 0;
                vlLineNumberToOffsets(doc, line, &start, &end);
                std::string text(static_cast<size_t>(std::max(end - start, 0)), '\0');
                {
                    vlUsing<vlDoc> d(doc);
                    text.resize(static_cast<size_t>(
                        vlCopyTextBytes(d.get(), start, end - start, reinterpret_cast<uint8_t*>(text.data()))));
                }
                while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
                out += text;
                out += "\r\n";
            }
            vlSetDocAttributes(doc, attributes);
            byLines = true;
            continue;
        } else {
            out += textOf(*item);
        }
        if (!byLines) out += "\r\n";
    }
    return static_cast<int64_t>(out.size() - before);
}

// --- Layout -------------------------------------------------------------------------------

namespace {

// Characters [0, count) of the document give way to the bytes.
void replaceLeading(vlDocRef doc, int32_t count, const std::string& bytes) {
    if (count > 0) {
        const vlSelectPair range{0, count};
        vlDeleteText(doc, &range, vlDrawNone);
    }
    vlInsertText(doc, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), 0,
                 vlInsertModeData, 0, vlDrawNone);
}

}  // namespace

int32_t QWqElement::layout(const std::string& label, int32_t answerText, int32_t x, int32_t y, int32_t width) {
    label_ = label;
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = 0;
    // True when nothing is to be replaced; otherwise the first rich text item with a document
    // takes the new label and later items are left alone.
    bool replaced = answerText == 0 || kind_ != kElementAnswer;
    for (auto& item : items_) {
        if (!replaced && item->pieceKind() == kPieceRichText && item->document() != nullptr) {
            replaced = true;
            // The whole label the answer begins with gives way to the new
            // one: one character, or the digits of a numbered choice.
            std::string old = textOf(*item, 2);
            // How many old characters go: none for an empty answer, else one, or two for a
            // numbered choice such as 12. Changing 12 to 3 therefore deletes two characters and
            // inserts one; leaving the 2 behind would make it 32.
            int32_t count = old.empty() ? 0 : 1;
            bool numbered = bank_ != nullptr && bank_->header().layout.mcNumberLabels != 0 && question_ != nullptr &&
                            question_->type() == kTypeMultipleChoice;
            if (numbered && count == 1 && std::isdigit(static_cast<uint8_t>(old[0])) && old.size() > 1 &&
                std::isdigit(static_cast<uint8_t>(old[1])))
                count = 2;
            std::string now = QWlabelText(answerText);
            if (!numbered) now = now.substr(0, 1);
            replaceLeading(item->document(), count, now);
        }
        item->setElementBox(x, y, width);
        // height_ is the running offset: items 20 and 30 high at y 100 land at 100 and 120, and
        // the element ends up 50 high.
        height_ += item->layout(x, y + height_, width);
    }
    return height_;
}
