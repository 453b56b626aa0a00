/*
 * Computes window rectangles and tool-bar contents as plain values, without touching a window.
 * Placements are worked out in int and narrowed to 16-bit records, which the fit check and the
 * clamp then compare with a client size. The tool-bar layout walks the bank's pairs through one
 * constant table that turns a button type into its string ids. Nothing is kept between calls, so
 * their order does not matter.
 */
#include "app/QWwindowArrangement.h"

#include <algorithm>

#include <array>
#include <cstdint>

namespace {

constexpr std::array<QWtoolButtonInfo, 10> kToolButtons{{
    {kToolNewBank, 987, 976},
    {kToolOpenBank, 988, 977},
    {kToolNewTest, 990, 980},
    {kToolOpenTest, 991, 979},
    {kToolSaveTest, 992, 981},
    {kToolAutoSelect, 995, 984},
    {kToolPrintTest, 993, 982},
    {kToolExit, 989, 978},
    {kToolTileWindows, 994, 983},
    {kToolHelp, 986, 985},
}};

// Saturates instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536 and put
// the window on the far side.
int16_t clampToRecord(int v) {
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

}  // namespace

QWwindowRecord QWdefaultPlacement(int kind, int clientWidth, int clientHeight, bool toolBarOption,
                                  bool statusBarOption) {
    const int W = clientWidth;
    // The bars' room comes off the height only: with both options on, a client height of 456
    // leaves 400 for the tiles.
    int H = clientHeight;
    if (toolBarOption) H -= kToolBarRoom;
    if (statusBarOption) H -= kStatusBarRoom;
    int left = 0, top = 0, width = 0, height = 0;
    switch (kind) {
        case kWindowTableOfContents:
            width = W / 2;
            height = H / 2;
            break;
        case kWindowChapterGrid:
            left = W / 2;
            // Takes what the halving leaves over: a width of 801 gives 400 on the left and 401
            // here, so no column stays uncovered.
            width = W - W / 2;
            height = H / 2;
            break;
        case kWindowQuestionEditor:
        case kWindowFigureEditor:
            top = H / 2;
            width = W;
            height = H - H / 2;
            break;
        case kWindowPageHeader1:
        case kWindowPageHeader2:
        case kWindowSectionHeader:
        case kWindowAnswerSheetHeader:
            // One strip for each header kind: with H at 400 the section header, kind 6, starts at
            // 2 * 100 = 200.
            top = (kind - kWindowPageHeader1) * (H / 4);
            width = W;
            height = H / 4;
            break;
        default:
            return {};
    }
    return QWrecordOf(left, top, width, height);
}

QWwindowRecord QWrecordOf(int left, int top, int width, int height) {
    QWwindowRecord r;
    r.top = clampToRecord(top);
    r.left = clampToRecord(left);
    r.height = clampToRecord(height);
    r.width = clampToRecord(width);
    return r;
}

bool QWplacementFits(const QWwindowRecord& record, int clientWidth, int clientHeight) {
    if (record.width <= 0 || record.height <= 0) return false;
    // An edge that only touches the area does not count: left -100 with width 100 gives right 0
    // and is refused.
    const int right = record.left + record.width, bottom = record.top + record.height;
    return record.left < clientWidth && record.top < clientHeight && right > 0 && bottom > 0;
}

QWwindowRecord QWclampToArea(const QWwindowRecord& record, int clientWidth, int clientHeight) {
    QWwindowRecord r = record;
    if (r.width > clientWidth) {
        r.left = 0;
        r.width = clampToRecord(clientWidth);
    }
    if (r.height > clientHeight) {
        r.top = 0;
        r.height = clampToRecord(clientHeight);
    }
    // Wholly inside: a place saved on a larger screen moves in from the
    // right and bottom edges (and from the left and top).
    r.left = clampToRecord(std::clamp<int>(r.left, 0, std::max(0, clientWidth - r.width)));
    // std::clamp needs a low bound no greater than the high one; the max with 0 keeps that true
    // even for a negative client size.
    r.top = clampToRecord(std::clamp<int>(r.top, 0, std::max(0, clientHeight - r.height)));
    return r;
}

const QWtoolButtonInfo* QWtoolButtonFor(int type) {
    for (const QWtoolButtonInfo& b : kToolButtons)
        if (b.type == type) return &b;
    return nullptr;
}

std::vector<QWtoolButtonPlace> QWlayOutToolBar(const QWtoolBarSlot (&pairs)[kToolBarSlots],
                                               const std::function<bool(int bitmapString)>& bitmapPresent) {
    std::vector<QWtoolButtonPlace> placed;
    int x = kToolButtonLeft;
    for (int i = 0; i < kToolBarPairsUsed; ++i) {
        const QWtoolButtonInfo* info = QWtoolButtonFor(pairs[i].button);
        if (info == nullptr || !bitmapPresent(info->bitmapString)) continue;
        placed.push_back({info->type, info->bitmapString - kFirstToolBitmapString, x});
        // Only a placed button moves x, so a skipped pair's gap is dropped with it. Starting at 2,
        // a pair without a gap puts the next button at 28, and a pair with one puts the button
        // after that at 61.
        x += pairs[i].gap != 0 ? kToolButtonGapStep : kToolButtonStep;
    }
    return placed;
}

bool QWtoolButtonEnabled(int type, const QWtoolBarState& s) {
    switch (type) {
        case kToolNewBank:
        case kToolOpenBank:
        case kToolExit:
            return true;
        case kToolNewTest:
        case kToolOpenTest:
            return s.bankOpen && s.bankHasQuestions;
        case kToolSaveTest:
            return s.testOpen && s.testChanged;
        case kToolAutoSelect:
            return s.bankOpen && s.bankHasQuestions && s.testOpen;
        case kToolPrintTest:
            return s.testOpen && s.testHasSelection;
        case kToolTileWindows:
            return s.bankOpen;
        case kToolHelp:
            return s.hasHelp;
        default:
            return false;
    }
}
