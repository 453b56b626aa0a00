// Drawing a laid-out question on printed pages (or a preview or bitmap
// page): labels, pictures and rich text, page breaks through the page state,
// the gaps of the layout replayed; and the answer key's placement.
#include <algorithm>

#include "bank/QWqBank.h"
#include "content/QWpageState.h"
#include "content/QWquestion.h"
#include "platform/gui/GkPort.h"
#include "resources/GkBitMap.h"
#include "resources/QWpageMetrics.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlCaretMoves.h"
#include "richtext/display/vlDocAreas.h"
#include "richtext/display/vlPagePrint.h"
#include "richtext/display/vlTextEdit.h"

namespace {

// draw() places a picture with this alignment by its own offset alone, leaving out the item's x
// and with it the shift to the second column.
constexpr uint8_t kAbsoluteAlignment = 17;

// The height of the text from the offset to its end, in the document's pixels.
int32_t heightFrom(vlDocRef doc, int32_t offset) {
    vlRect line{};
    vlGetCharRect(doc, offset, {}, &line);
    return std::max<int32_t>(0, vlGetDocHeight(doc, 0) - line.top);
}

}  // namespace

// --- Elements ---------------------------------------------------------------------------

int32_t QWqElement::draw(int part, GkPort& port, vlDevice* device, QWpageState& page, int32_t a, int32_t b) {
    // Returns the height used on the page where the element ends, not its whole height, or -1 when
    // a page break asks to stop. Positions come from the page state, so the y values of the layout
    // play no part here.
    QWquestion& q = *question_;
    const QWdrawTarget& target = q.target();
    const QWpageMetrics& metrics = q.metrics();
    // Screen pixels across to the device's.
    auto across = [&](int32_t x) { return target.isPrinter() ? metrics.screenToPrinter(x) : x; };
    int32_t used = 0;
    int32_t top = page.currentY();
    bool fresh = false;  // a page was just started for this element
    // Starting a page resets used and top together, since the two are only meaningful as a pair.
    // Code that holds a position across this call has to compute it again.
    auto turnPage = [&]() -> bool {
        const QWbreakResult r = page.newPage(a, b);
        if (r == kBreakStop) return false;
        if (r == kBreakDrawn) q.setDrawEnabled(true);
        used = 0;
        top = page.currentY();
        fresh = true;
        return true;
    };
    for (int i = 0; i < itemCount(); ++i) {
        QWqItem& item = *items_[static_cast<size_t>(i)];
        const bool picture = QWpieceIsPicture(item.pieceKind());
        // A picture cannot be split, so it moves whole to the next page. Text moves only when its
        // first line does not fit, and otherwise breaks inside vlPrintPage. With the bottom at 700
        // and the item starting at 650, an 80 high picture turns the page (730), while 80 of text
        // with a 20 high first line stays (670).
        if (top + used + item.height() > page.pageBottom() && !fresh) {
            bool breaks = picture;
            if (!picture && item.document() != nullptr) {
                vlRect line{};
                vlGetCharRect(item.document(), 0, {}, &line);
                breaks = top + used + q.toTarget(line.bottom - line.top) > page.pageBottom();
            }
            if (breaks && !turnPage()) return -1;
        }
        // Asked after the break check, so that the reported start is on the page where the first
        // item really lands.
        if (i == 0 && q.takeStart()) page.questionStartsAt(top + used);
        const bool second = page.secondColumn();
        if (i == 0 && (part == kPartAll || part == kPartQuestion) && !label_.empty() && q.drawEnabled()) {
            int32_t right = x_ + (second ? q.secondColumnX() : 0);
            // The label's right edge is scaled first and the unprintable strip taken off in
            // printer units; itemPrintX() takes it off in screen pixels before across() scales.
            if (target.isPrinter()) right = metrics.screenToPrinter(right) - target.printableLeft();
            int32_t baseline = item.baselineOffset(port);
            port.text(right - port.getTextExtent(label_), top + used + std::max(0, baseline), label_);
        }
        // The column can change at a page break inside the item.
        auto itemX = [&] { return across(itemPrintX(i, page.secondColumn())); };
        const int32_t x = itemX();
        if (picture) {
            const int32_t px = across(item.offsetX()) + (item.alignment() != kAbsoluteAlignment ? x : 0);
            // The item's size is in the device's units already.
            const GkRectangle r{px, top + used, px + item.width(), top + used + item.height()};
            // With drawing off the height is still added below, so page breaks fall in the same
            // places whether or not the picture is shown.
            if (q.drawEnabled()) {
                // A picture that does not draw shows as an empty frame.
                bool drawn = false;
                const bool damaged = item.pictureDamaged();
                if (!damaged && item.pieceKind() == kPieceGraphic && item.bitmap() != nullptr) {
                    port.stretchBitmap(*item.bitmap(), r);
                    drawn = true;
                } else if (!damaged && item.pieceKind() == kPieceMetafile) {
                    // The metafile handed over here belongs to this block, which deletes it
                    // whether or not it played.
                    qwdraw::MetafilePicture picture = item.metafilePicture();
                    drawn = picture.metafile && port.playMetafile(picture, r);
                    qwdraw::deleteObject(picture.metafile);
                }
                if (!drawn) port.drawPlaceholder(r);
            }
            used += item.height();
            fresh = false;
            continue;
        }
        vlDocRef doc = item.document();
        if (doc == nullptr) continue;
        // The page rectangle in the document's own units.
        auto pageRect = [&](int32_t left) {
            // The rectangle runs from the current position to the page bottom. GkRectangle is
            // ordered left, top, right, bottom and vlRect top, left, bottom, right, hence the
            // reordering.
            const GkRectangle r = target.toDocument({left, top + used, left + item.width(), page.pageBottom()});
            return vlRect{r.top, r.left, r.bottom, r.right};
        };
        int32_t start = 0;
        for (;;) {
            // Built anew on each pass, because turning the page changes top and used and may
            // change the column.
            vlRect r = pageRect(itemX());
            qwdraw::Context* context = port.context();
            const int saved = context != nullptr ? context->save() : 0;
            // A positive result is the offset where the next page's text begins; zero or less
            // means the text is finished. With vlDrawNone the call still yields that offset, so
            // skipped pages are counted too.
            const int32_t next = vlPrintPage(doc, device, start, &r, q.drawEnabled() ? vlDrawTyping : vlDrawNone);
            if (context != nullptr && saved > 0) context->restore(saved);
            if (next <= 0) {
                // Text that was never split takes its laid-out height; split text counts only the
                // part from the last break on, as used restarted with the page.
                used += start == 0 ? item.height() : q.toTarget(heightFrom(doc, start));
                break;
            }
            if (!turnPage()) return -1;
            // A paragraph end at the top of a page would show as an empty line.
            {
                vlUsing<vlDoc> d(doc);
                if (vlByteAt(d.get(), next) == 13) {
                    const uint8_t space = ' ';
                    // The space goes into the document itself at offset next and pushes the
                    // paragraph end to next + 1, so printing resumes at the space.
                    vlInsertText(doc, &space, 1, next, vlInsertModeData, 0, vlDrawNone);
                }
            }
            start = next;
        }
        fresh = false;
    }
    return used;
}

// --- Questions ----------------------------------------------------------------------------

int32_t QWquestion::drawElements(int part, GkPort& port, vlDevice* device, QWpageState& page, int32_t a, int32_t b) {
    const bool gaps = part == kPartAll || part == kPartQuestion;
    // Lets the first item drawn report the question's start through takeStart(). Answers and
    // explanations drawn alone report none.
    startPending_ = gaps;
    const int C = std::clamp<int>(layoutOption_, 1, 6);
    int32_t result = 0, pending = 0;
    bool rowPending = false;
    // Page position and result move together, so every gap and height has to go through here.
    auto add = [&](int32_t dy) {
        page.advance(dy);
        result += dy;
    };
    for (int p = 0; p < elementCount(); ++p) {
        QWqElement& e = *elements_[static_cast<size_t>(p)];
        const int k = e.kind();
        if (part == kPartQuestion && (k == kElementAnswer || k == kElementExplanation)) continue;
        if (part == kPartAnswer && k != kElementAnswer) continue;
        if (part == kPartExplanation && k != kElementExplanation) continue;
        const bool pair = QWisPairKind(k);
        if (gaps) {
            if (k == kElementAnswer) {
                // A closed row has already added the gap that follows it, which is taken back so
                // that only the gap before the answer remains: with 12 before the answer and 5
                // between choices, 7 is added. A row still open has added nothing, so a 40 high
                // one adds 40 + 12.
                int32_t gap = pending + gapBeforeAnswer_;
                if (!rowPending) {
                    if (type_ == kTypeMultipleChoice) gap -= gapBetweenChoices_;
                    if (type_ == kTypeMatchingQuestion) gap -= gapBetweenPairs_;
                }
                add(gap);
                pending = 0;
                rowPending = false;
            } else if (k == 1) {
                add(type_ == kTypeMultipleChoice ? gapToFirstChoice_ : gapToFirstPair_);
            }
        }
        const int32_t h = e.draw(part, port, device, page, a, b);
        if (h < 0) return -1;
        if (gaps && pair && (type_ == kTypeMultipleChoice || type_ == kTypeMatchingQuestion)) {
            // The elements of a row share its top; the row adds its tallest.
            pending = std::max(pending, h);
            bool open = false;
            // With two columns and five choices, 2 and 4 close their rows and 5 leaves its row
            // open; its height is then added before the answer or after the loop.
            if (type_ == kTypeMultipleChoice) open = C > 1 && k % C != 0;
            // A left element holds its row open only when a right one follows directly; the right
            // element closes it.
            if (type_ == kTypeMatchingQuestion)
                open = k < kElementRightFirst && p + 1 < elementCount() &&
                       QWisRightKind(elements_[static_cast<size_t>(p + 1)]->kind());
            rowPending = open;
            if (!open) {
                add(pending + (type_ == kTypeMultipleChoice ? gapBetweenChoices_ : gapBetweenPairs_));
                pending = 0;
            }
        } else {
            add(h);
        }
    }
    if (part == kPartQuestion) add(gapBeforeAnswer_);
    add(pending);
    startPending_ = false;
    return result;
}
