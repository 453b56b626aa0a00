// Laying a question out on its page: labels measured in the bank's number
// font, the choices of a printed version scrambled, every element placed.
#include <algorithm>
#include <memory>

#include "bank/QWqBank.h"
#include "content/QWbitMap.h"
#include "content/QWquestion.h"
#include "content/QWrandom.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkPrinter.h"
#include "resources/GkWindow.h"
#include "resources/QWpageMetrics.h"

namespace {

// Set by placeAt() on pictures, which draw() then positions by their offset without adding the
// item's x.
constexpr uint8_t kAbsoluteItemAlignment = 17;
constexpr int kMaxChoiceColumns = 6;
// Each layout is a group of three values in customMatchingLayouts, so the clamped index L picks
// entries 3 * L to 3 * L + 2.
constexpr int kMatchingLayouts = 5;

// The least width of a matching right column, in thousandths of an inch.
constexpr int32_t kLeastRightColumn = 500;

// All in screen pixels. After fitMatchingColumns() the four add up to the room it was given.
struct MatchingColumns {
    int32_t leftMargin, rightMargin, leftWidth, rightWidth;
};

// A custom matching layout is set for the whole paper. On a page column, or
// with margins and a left column that leave no room, its right column would
// come out too narrow to hold a word or of no width at all, and text of no
// width is printed a line to a page. Such a right column shares the room with
// the left one evenly, and when that still leaves either below the least
// width the margins give way. Room is what the margins and the two columns
// share; a layout that fits is kept as it is.
void fitMatchingColumns(MatchingColumns& m, int32_t room, int32_t least) {
    // In a narrow room the least width drops to a quarter of it, but not below one pixel. The
    // caller's least must be at least 1 for the clamp to be valid.
    least = std::clamp<int32_t>(room / 4, 1, least);
    m.rightWidth = room - m.leftMargin - m.rightMargin - m.leftWidth;
    if (m.rightWidth >= least) return;
    // The two widths together are the room less the margins, so lack is what the margins must
    // yield for two least columns. With room 400, least 50, margins 170 and 170 and a left width
    // of 50, the right gets 10 and lack is 40; each margin gives 20 and both columns end at 50.
    // When lack is not positive the margins stay and the columns only share evenly.
    int32_t lack = 2 * least - (m.leftWidth + m.rightWidth);
    if (lack > 0) {
        const int32_t fromRight = std::min(m.rightMargin, lack / 2);
        m.rightMargin -= fromRight;
        lack -= fromRight;
        const int32_t fromLeft = std::min(m.leftMargin, lack);
        m.leftMargin -= fromLeft;
        lack -= fromLeft;
        // Whatever the left margin was too small to give is asked of the right one again, down to
        // zero.
        m.rightMargin -= std::min(m.rightMargin, lack);
    }
    const int32_t shared = room - m.leftMargin - m.rightMargin;
    m.rightWidth = shared / 2;
    // Taken as the remainder, so an odd pixel goes to the left column and the sum stays exact.
    m.leftWidth = shared - m.rightWidth;
}

// A port for measuring labels: the caller's, or one opened on the target
// (on a small bitmap when there is none).
class LabelPort {
public:
    LabelPort(GkPort* given, const QWdrawTarget& target, const QWbankHeader& header) {
        if (given != nullptr) {
            port_ = given;
        } else {
            own_ = std::make_unique<GkPort>();
            bool open = false;
            if (target.isWindow())
                open = own_->openOn(*target.window());
            else if (target.isPrinter())
                open = own_->openOn(*target.printer());
            else if (target.isBitmap())
                open = own_->openOn(*target.bitmap());
            // Also reached when opening on the target fails. Only text widths are wanted, so the
            // tiny size of the bitmap does not matter.
            if (!open) {
                scratch_ = std::make_unique<QWbitMap>(8, 8, GkBitDepth::Screen);
                open = own_->openOn(*scratch_);
            }
            port_ = own_.get();
        }
        // The port may be the caller's, so its font is kept here and put back by the destructor.
        saved_ = port_->font();
        const QWlayoutRecord& l = header.layout;
        port_->setFont(GkFont(l.numberFont.view(), l.numberFontSize, l.numberFontStyle & 7));
    }
    // The own port is closed explicitly because members are destroyed in reverse order, which
    // would release the scratch bitmap before the port opened on it.
    ~LabelPort() {
        port_->setFont(saved_);
        if (own_) own_->close();
    }
    int width(const std::string& text) const { return port_->getTextExtent(text); }

private:
    GkPort* port_ = nullptr;
    std::unique_ptr<GkPort> own_;
    std::unique_ptr<QWbitMap> scratch_;
    GkFont saved_;
};

}  // namespace

// Returns the room for a choice label, 0 for types without choices or pairs, and sets numberWidth
// to the room for the question number. Both are measured on the fixed samples "123" and "15", so
// the text keeps its left edge whatever number is shown.
int QWquestion::labelWidths(GkPort* port, int32_t& numberWidth) {
    const QWlayoutRecord& l = header_->layout;
    LabelPort labels(port, target_, *header_);
    std::string number = "123" + std::string(l.numberSuffix.view());
    // Only a prompt that follows the number is given room. One in front of it sticks out to the
    // left, which editorHiddenMargin() allows for.
    if (type_ == kTypeTrueFalse && l.tfPrefixKind != 0) number += l.tfPrefix.view();
    numberWidth = labels.width(number);
    int32_t choice = 0;
    if (type_ == kTypeMultipleChoice)
        choice = labels.width(std::string(l.mcChoicePrefix.view()) + "15" + std::string(l.mcChoiceSuffix.view()));
    else if (type_ == kTypeMatchingQuestion)
        choice = labels.width(std::string(l.maChoicePrefix.view()) + "15" + std::string(l.maChoiceSuffix.view()));
    // A printer port measures in printer units, while the layout reckons in screen pixels.
    if (target_.isPrinter()) {
        numberWidth = metrics_->printerToScreen(numberWidth);
        choice = metrics_->printerToScreen(choice);
    }
    return choice;
}

std::string QWquestion::choiceLabel(int kind) const {
    const QWlayoutRecord& l = header_->layout;
    // Kinds of the right column run 64 above the number the bank looks their label up by.
    if (kind >= kElementRightFirst)
        return std::string(l.maChoicePrefix.view()) + QWlabelText(bank_->rightColumnLabel(type_, kind - 64)) +
               std::string(l.maChoiceSuffix.view());
    const std::string mark = QWlabelText(bank_->answerLabel(type_, kind));
    if (type_ == kTypeMultipleChoice)
        return std::string(l.mcChoicePrefix.view()) + mark + std::string(l.mcChoiceSuffix.view());
    return std::string(l.maColumnOnePrefix.view()) + std::string(l.maChoicePrefix.view()) + mark +
           std::string(l.maChoiceSuffix.view());
}

// A stored option of 0 gives one column and one above 6 gives six, so callers can divide by the
// result.
int QWquestion::choiceColumns() const {
    return type_ == kTypeMultipleChoice ? std::clamp<int>(layoutOption_, 1, kMaxChoiceColumns) : 1;
}

// Only a window gets absolute positions, from the origin less the hidden margin. For other targets
// x and y stay relative to the question, and draw() adds the page position later.
void QWquestion::placeElement(QWqElement& e, const std::string& label, int32_t answerText, int32_t x, int32_t y,
                              int32_t width, int32_t& result) {
    int32_t top = y;
    if (target_.isWindow()) {
        x += originX_ - hiddenMargin_;
        top = originY_ + y;
    }
    result = e.layout(label, answerText, x, top, width);
}

int32_t QWquestion::editorHiddenMargin(const std::vector<ElementPlace>& places, GkPort* port) const {
    const QWlayoutRecord& l = header_->layout;
    if (!target_.isWindow() || l.showLeftMargin != 0) return 0;
    // The editor hides the left margin, but never a label standing in it: a
    // true-or-false prompt in front of the number reaches further left than
    // the number's room.
    int32_t hidden = metrics_->thousandthsToScreen(l.leftMargin);
    LabelPort labels(port, target_, *header_);
    // Labels end at their element's x, so p.x less the label width is where a label begins. With a
    // margin of 96 and a 120 wide label ending at 130, only 10 can be hidden; a label that would
    // begin left of 0 makes it 0.
    for (const ElementPlace& p : places)
        if (!p.label.empty()) hidden = std::min(hidden, p.x - labels.width(p.label));
    return std::max<int32_t>(hidden, 0);
}

// Works in two passes: labels, x positions and widths first, then heights from top to bottom.
// Scrambling comes before both, since labels and the answer depend on the final order. It changes
// elements_ and answer_ for good, so a second call with the flag shuffles the shuffled choices
// again.
void QWquestion::layoutQuestion(int shownNumber, int flags, GkPort* port) {
    if (header_ == nullptr || bank_ == nullptr) return;
    const QWlayoutRecord& l = header_->layout;
    int32_t numberWidth = 0;
    choiceLabelWidth_ = labelWidths(port, numberWidth);

    // Scrambling: the leading choices change places, each then labelled by
    // its new position, and the answer follows its choice.
    bool scrambled = false;
    if ((flags & kLayoutScramble) != 0 && type_ == kTypeMultipleChoice && scrambleCount_ > 1) {
        const int n = countChoices();
        // Slot 0 is left out of the shuffle, so the choices are expected in slots 1 to n, and the
        // count can never reach past the last element.
        const int count = std::min<int>(scrambleCount_, std::min(n, elementCount() - 1));
        scrambleCount_ = static_cast<uint8_t>(std::min<int>(scrambleCount_, n));
        // Swaps from the end down, one draw for each k even when nothing moves, so a given seed
        // and count replay the same order. For k = 4 a draw of 20000 gives 80000 / 32768 + 1 = 3,
        // and slots 3 and 4 change places.
        for (int k = count; k > 1; --k) {
            int j = QWrandom::next() * k / QWrandom::kRange + 1;
            if (j < k) {
                std::swap(elements_[static_cast<size_t>(j)], elements_[static_cast<size_t>(k)]);
                // shiftIndex() takes a difference, so each swapped element is moved by the
                // distance from its old position to its new slot.
                elements_[static_cast<size_t>(j)]->shiftIndex(j - elements_[static_cast<size_t>(j)]->position());
                elements_[static_cast<size_t>(k)]->shiftIndex(k - elements_[static_cast<size_t>(k)]->position());
            }
        }
        int newAnswer = answer_;
        for (int i = 1; i <= count; ++i) {
            QWqElement& e = *elements_[static_cast<size_t>(i)];
            // Until setKind() runs, kind() still holds the choice's old number, so the comparison
            // has to come first. If choice 2 was the answer and now stands in slot 4, newAnswer
            // becomes 4. answer_ itself waits until after the loop, or a later element could match
            // the new value.
            if (e.kind() == answer_) newAnswer = i;
            e.setKind(i);
        }
        answer_ = static_cast<uint8_t>(newAnswer);
        scrambled = count > 1;
    }

    answerLabel_ = 0;
    if (type_ == kTypeMultipleChoice || (type_ == kTypeTrueFalse && answer_ != 255))
        answerLabel_ = bank_->answerLabel(type_, answer_);
    // An answer of 0 is none: its text stays as it is.
    const int32_t answerText = (flags & kLayoutStoredAnswer) != 0 || answer_ == 0 ? 0 : answerLabel_;

    // Widths, horizontal values in screen pixels.
    const int32_t LM = metrics_->thousandthsToScreen(l.leftMargin);
    const int32_t RM = metrics_->thousandthsToScreen(l.rightMargin);
    const QWpageRect& paper = metrics_->paperPage();
    const int32_t page = metrics_->printerToScreen(paper.right - paper.left);
    int32_t W = page - LM - RM;
    secondColumnX_ = 0;
    if (l.twoColumns != 0 && columns_ == Columns::AsLayout) {
        const int32_t G = metrics_->thousandthsToScreen(l.columnGap);
        // Two columns share what is left after the gap, and the second starts one column and one
        // gap further right: 640 with a gap of 40 gives columns of 300 and a shift of 340. From
        // here on W is the width of one column.
        W = (W - G) / 2;
        secondColumnX_ = static_cast<uint16_t>(G + W);
    }
    const int32_t LG = metrics_->thousandthsToScreen(l.numberGap);
    const int32_t CW = choiceLabelWidth_;
    // Stored options outside their range are used clamped.
    const int C = choiceColumns();
    const int L = std::clamp<int>(layoutOption_, 0, kMatchingLayouts - 1);
    const int32_t CL = metrics_->thousandthsToScreen(l.mcLeftMargin);
    const int32_t CR = metrics_->thousandthsToScreen(l.mcRightMargin);
    // Adding LM and RM back gives the full column, since choices have margins of their own. With
    // 700 in all, margins of 50, labels of 30, a gap of 10 and two columns, each choice gets (600
    // - 70) / 2 = 265. The texts then start at 80 and 385, and the second ends at 650, just at the
    // right margin.
    const auto choiceWidth = static_cast<int16_t>(
        static_cast<int16_t>(W + LM + RM - CL - CR - ((LG + CW) * (C - 1) + CW)) / static_cast<int16_t>(C));
    MatchingColumns m{metrics_->thousandthsToScreen(l.customMatchingLayouts[3 * L]),
                      metrics_->thousandthsToScreen(l.customMatchingLayouts[3 * L + 1]),
                      metrics_->thousandthsToScreen(l.customMatchingLayouts[3 * L + 2]), 0};
    // The room leaves out both label widths and the gap between the columns, which are the same
    // terms that the right column's x adds below.
    fitMatchingColumns(m, W + LM + RM - (2 * CW + LG), metrics_->thousandthsToScreen(kLeastRightColumn));
    const int32_t ML = m.leftMargin, LC = m.leftWidth, rightWidth = m.rightWidth;

    const std::string suffix(l.numberSuffix.view());
    // Each element's label, x and width first: the editor hides as much of
    // the left margin as the labels leave free.
    std::vector<ElementPlace> places(static_cast<size_t>(elementCount()));
    for (int p = 0; p < elementCount(); ++p) {
        int k = elements_[static_cast<size_t>(p)]->kind();
        // After a scramble the choices behind the shuffled ones are labelled by position as well.
        // The second pass reads place.kind, so labels and rows agree.
        if (scrambled && QWisChoiceKind(k)) k = p;
        ElementPlace& place = places[static_cast<size_t>(p)];
        place.kind = k;
        int32_t& x = place.x;
        int32_t& width = place.width;
        std::string& label = place.label;
        // The default for stem, answer and explanation: text starts after the number's room, and
        // the label stands to the left of it.
        x = LM + numberWidth;
        width = W - numberWidth;
        if (k == kElementExplanation) {
            label = "Exp" + suffix;
        } else if (k == kElementAnswer) {
            label = "Ans" + suffix;
        } else if (k == kElementStem) {
            // A number of 0 or less leaves the stem without any label, prefixes included.
            if (shownNumber > 0) {
                label = std::string(l.numberPrefix.view()) + std::to_string(shownNumber) + suffix;
                if (type_ == kTypeMultipleChoice) label = std::string(l.mcNumberPrefix.view()) + label;
                if (type_ == kTypeMatching || type_ == kTypeIdentification)
                    label = std::string(l.maidNumberPrefix.view()) + label;
                // The prompt goes after the number under the same condition by which labelWidths()
                // reserves room for it.
                if (type_ == kTypeTrueFalse)
                    label = l.tfPrefixKind != 0 ? label + std::string(l.tfPrefix.view())
                                                : std::string(l.tfPrefix.view()) + label;
            }
        } else if (k >= kElementRightFirst) {
            x = ML + CW + LC + LG + CW;
            width = rightWidth;
            label = choiceLabel(k);
        } else {
            label = choiceLabel(k);
            if (type_ == kTypeMultipleChoice) {
                x = CL + CW;
                // Choices fill the rows from left to right: with three columns choice 5 gives 4 %
                // 3 = 1, the second column.
                if (C > 1) x += ((k - 1) % C) * (choiceWidth + LG + CW);
                width = choiceWidth;
            } else {
                x = ML + CW;
                width = LC;
            }
        }
    }
    // Needs every label and x from the pass above, and has to be set before placeElement()
    // subtracts it below.
    hiddenMargin_ = editorHiddenMargin(places, port);
    stemWidth_ = W - hiddenMargin_;

    // y is the top of the current row and rowHeight its tallest element so far; a rowHeight of 0
    // means that no row is open.
    int32_t y = 0, rowHeight = 0;
    height_ = 0;
    answerTop_ = answerHeight_ = explanationTop_ = explanationHeight_ = 0;
    for (int p = 0; p < elementCount(); ++p) {
        QWqElement& e = *elements_[static_cast<size_t>(p)];
        const ElementPlace& place = places[static_cast<size_t>(p)];
        const int k = place.kind;
        if (k == kElementExplanation) {
            explanationTop_ = y;
        } else if (k == kElementAnswer) {
            // A last row that was not filled has not moved y yet, so its height is added before
            // the gap.
            y += rowHeight + gapBeforeAnswer_;
            rowHeight = 0;
            // The gap is added only by the element that opens a row, and right-hand elements never
            // open one. Here gaps come before a row, whereas drawElements() adds them after it and
            // takes the last one back before the answer.
            answerTop_ = y;
        } else if (k != kElementStem && k < kElementRightFirst && rowHeight == 0) {
            if (type_ == kTypeMultipleChoice)
                y += k == 1 ? gapToFirstChoice_ : gapBetweenChoices_;
            else
                y += k == 1 ? gapToFirstPair_ : gapBetweenPairs_;
        }
        int32_t h = 0;
        placeElement(e, place.label, k == kElementAnswer ? answerText : 0, place.x, y, place.width, h);
        // Advancing: rows of choices and of matching pairs take their tallest.
        if (k == kElementStem || k == kElementAnswer || k == kElementExplanation) {
            y += h;
            rowHeight = 0;
        } else if (type_ == kTypeMultipleChoice && C > 1) {
            rowHeight = std::max(rowHeight, h);
            // A full row moves y on. An incomplete last one keeps its height in rowHeight until
            // the answer or the end of the loop adds it.
            if (k % C == 0) {
                y += rowHeight;
                rowHeight = 0;
            }
        } else if (type_ == kTypeMatchingQuestion) {
            rowHeight = std::max(rowHeight, h);
            bool closes = k >= kElementRightFirst;
            // A left element followed directly by the next left one has no partner, so its row
            // closes at once.
            if (!closes && p + 1 < elementCount()) closes = elements_[static_cast<size_t>(p + 1)]->kind() == k + 1;
            if (closes) {
                y += rowHeight;
                rowHeight = 0;
            }
        } else {
            y += h;
        }
        if (k == kElementExplanation) explanationHeight_ = y - explanationTop_;
        if (k == kElementAnswer) answerHeight_ = y - answerTop_;
    }
    // Adds a row that was still open after the last element.
    height_ = y + rowHeight;
}

// Places a single unlabelled element, the first, and needs no bank. The hidden margin is set
// before placeElement(), which uses it for windows.
void QWquestion::layoutFigureOrHeader(GkPort* port) {
    if (header_ == nullptr) return;
    const QWlayoutRecord& l = header_->layout;
    int32_t numberWidth = 0;
    // Without a target there is nothing to measure on, and the number's room stays 0.
    if (target_.kind() != QWdrawTarget::kNone) labelWidths(port, numberWidth);
    const int32_t LM = metrics_->thousandthsToScreen(l.leftMargin);
    const int32_t RM = metrics_->thousandthsToScreen(l.rightMargin);
    const QWpageRect& paper = metrics_->paperPage();
    int32_t W = metrics_->printerToScreen(paper.right - paper.left) - LM - RM;
    secondColumnX_ = 0;
    // Test header items numbered 16 and up span the page even when the layout has two columns.
    const bool fullWidth = type_ == kTypeTestHeader && number_ >= 16;
    if (l.twoColumns != 0 && columns_ == Columns::AsLayout && !fullWidth) {
        const int32_t G = metrics_->thousandthsToScreen(l.columnGap);
        W = (W - G) / 2;
        secondColumnX_ = static_cast<uint16_t>(G + W);
    }
    // A figure or header item has no label: the editor hides the whole margin.
    hiddenMargin_ = target_.isWindow() && l.showLeftMargin == 0 ? LM : 0;
    stemWidth_ = W;
    if (elements_.empty()) {
        height_ = gapBeforeAnswer_;
        return;
    }
    int32_t h = 0;
    // The element starts after the number's room, in line with the text of the question stems.
    placeElement(*elements_[0], std::string(), 0, LM + numberWidth, 0, W - numberWidth, h);
    height_ = h + gapBeforeAnswer_;
}

// --- Placing for the answer key, labels in the editor ------------------------------------

int32_t QWqElement::itemPrintX(int index, bool secondColumn) const {
    const QWqItem* item = getItem(index);
    if (item == nullptr || question_ == nullptr) return 0;
    int32_t x = item->x();
    if (secondColumn) x += question_->secondColumnX();
    if (question_->target().isPrinter()) x -= question_->metrics().printerToScreen(question_->target().printableLeft());
    return x;
}

// Uses the positions stored by the last layout, unlike draw(), which follows the page. The label
// is set to end where the first item begins, on that item's baseline.
void QWqElement::drawLabel(GkPort& port) const {
    if (items_.empty() || label_.empty()) return;
    const QWqItem& first = *items_.front();
    int32_t top = first.y() + first.baselineOffset(port);
    const int w = port.getTextExtent(label_);
    port.text(first.x() - w, top, label_);
}

// Only the first item is placed. The result is 0 when there is none or it does not fit, and
// otherwise 256 plus the baseline offset, so a baseline of 0 still differs from failure; an offset
// of 14 returns 270.
int32_t QWqElement::placeAt(int32_t x, int32_t width, GkPort& port, int mode, int32_t y) {
    (void)y;
    QWqItem* first = getItem(0);
    if (first == nullptr) return 0;
    if (QWpieceIsPicture(first->pieceKind())) {
        // A picture too wide for the space is refused, not scaled down.
        if (first->width() > width) return 0;
        // What is passed is the distance from the picture's present offset to x: for x 300 and an
        // offset of 40 it is 260.
        first->setAlignment(kAbsoluteItemAlignment, x - first->offsetX());
    } else if (!first->layoutAt(x, width, mode)) {
        return 0;
    }
    return 256 + first->baselineOffset(port);
}

// Hands the first answer element to placeAt() and passes its coded result on; a question without
// an answer element gives 0, the same as one that does not fit.
int32_t QWquestion::drawAnswer(int32_t x, int32_t width, GkPort& port, int mode, int32_t y) {
    for (auto& e : elements_)
        if (e->kind() == kElementAnswer) return e->placeAt(x, width, port, mode, y);
    return 0;
}

int32_t QWquestion::drawExplanation(int32_t x, int32_t width, GkPort& port, int mode, int32_t y) {
    for (auto& e : elements_)
        if (e->kind() == kElementExplanation) return e->placeAt(x, width, port, mode, y);
    return 0;
}

void QWquestion::drawLabels(GkPort& port) {
    for (auto& e : elements_) e->drawLabel(port);
}
