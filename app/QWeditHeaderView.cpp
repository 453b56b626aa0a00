/*
 * Edits one header block of the open test: the page shows the block's text, and edits go back into
 * the test's header table, not into the bank. The window's kind picks the block through block(),
 * loadItem shows it, and checkSave or the Save button send it back through storeNow. The item
 * number is a block index here, and a negative one means that no block is loaded. Delete, cut and
 * paste change the stored entry first and then reload the page from it, so that order has to stay.
 */
#include "app/QWeditHeaderView.h"

#include <filesystem>

#include "app/QWAppView.h"
#include "bank/QWqBank.h"
#include "content/QWclipboard.h"
#include "content/QWinsetPage.h"
#include "content/QWitemView.h"
#include "content/QWheaderQuestion.h"
#include "content/QWpastedItem.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkMenus.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWquestionMenu.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"
#include "system/QWsysText.h"

GK_DEFINE_CLASS(QWeditHeaderView, QWeditView)

namespace {

constexpr int kItemTypeHeader = 10;

std::string headerString(int id) { return std::string(QWgetString(id)); }


}  // namespace

QWeditHeaderView::QWeditHeaderView() = default;

QWeditHeaderView::QWeditHeaderView(GkMdiAppView& frame, QWAppView& app, int kind)
    : QWeditView(frame, app, kStripHeight, kind) {
    // Save is moved so that its lower edge ends one pixel above the strip's: a button 24 high
    // would sit at 32 - 1 - 24 = 7.
    GkBitMapButton* save = makeButton(kSave, 0);
    const GkRectangle f = gk::frame(*save);
    gk::move(*save, 2, kStripHeight - 1 - f.height());
    createEditButtons(kSave, this);
    // The Print combo is placed from the last edit button's frame, so the edit buttons must exist
    // first. For a section header print_ stays null, and the methods below test for that.
    if (kind != kSectionHeader) {
        const GkRectangle last = gk::frame(*button(kSubscript));
        addTextBox("", "Print:", GkRectangle::fromSize(last.right + 2, last.top + 3, 128, 18), GkTextBox::kRight);
        print_ = addComboBox("print", GkRectangle::fromSize(last.right + 132, last.top, 145, 22),
                             GkMember(&QWeditHeaderView::stripCommand));
        gk::setEntries(*print_, {"On All Pages", "On First Page Only"});
    }
    createInsetBox();
    loadItem(block());
}

// Builds no strip, so print_ stays null unless setPrintCombo supplies one. No block is loaded
// either.
QWeditHeaderView::QWeditHeaderView(QWAppView& app, GkWindow& host, const GkRectangle& pageFrame, int kind,
                                   std::unique_ptr<QWvlScroller> scroller)
    : QWeditView(app, host, pageFrame, kind, std::move(scroller)) {}

QWeditHeaderView::~QWeditHeaderView() = default;

// For a section header the answer follows the test's current section and can change between two
// calls; without a test it is 0.
int QWeditHeaderView::block() const {
    switch (kind()) {
        case kPageHeader1: return kPageHeader1Block;
        case kPageHeader2: return kPageHeader2Block;
        case kAnswerSheetHeader: return kAnswerSheetBlock;
        default: return test() != nullptr ? test()->header().currentSection : 0;
    }
}

// A new Print choice needs no note here: checkSave and storeNow find it by comparing the combo
// with the block entry.
bool QWeditHeaderView::stripCommand(GkObject*) { return true; }

void QWeditHeaderView::updateNavigation(int, bool) {
    if (GkBitMapButton* b = button(kSave)) gk::enable(*b);
}

void QWeditHeaderView::disableControls() {
    if (GkBitMapButton* b = button(kSave)) gk::enable(*b, false);
    enableToolButtons(true);
}

void QWeditHeaderView::buttonClicked(int b) {
    if (b == kSave)
        storeNow();
    else
        QWeditView::buttonClicked(b);
}

// Takes a block index or one of the kLoad codes, which lie at or below kLoadRelayout. An index
// already shown returns false and changes nothing; a code goes on even for the same block.
bool QWeditHeaderView::loadItem(int b) {
    QWtest* t = test();
    if (t == nullptr) return false;
    bool relayout = false;
    if (b <= kLoadRelayout) {
        // The section header follows the test's current section, which a
        // deleted or moved section may have put at another block.
        const int shown = kind() == kSectionHeader || itemNumber() < 0 ? block() : itemNumber();
        // A relayout turns into a real load when the block has changed. If block 2 is shown and
        // the current section is now 1, kLoadRelayout reads block 1 instead of laying out the old
        // text under a new number.
        const bool reload = b == kLoadReloadFromStore || b == kLoadReload || shown != itemNumber();
        relayout = !reload && question() != nullptr;
        b = shown;
    } else if (b == itemNumber()) {
        return false;
    }
    cancelKeyRepeat();
    if (wholeQuestionMode()) setWholeQuestionMode(false);
    setItemNumber(b);
    if (relayout) {
        page().relayout();
    } else if (!page().showHeader(*t, b)) {
        // A damaged block was reported; the page stays empty.
    }
    // Any nonzero stored place shows as the second entry.
    if (print_ != nullptr) gk::select(*print_, t->header().blocks[b].printPlace != 0 ? 1 : 0);
    updateNavigation(b, true);
    startActivationTimer();
    updateTitle();
    return true;
}

// Returns false when nothing is loaded or the text could not be stored. The Print choice goes into
// the test's own entry first, so it is marked as a change of the test even if storing the text
// then fails.
bool QWeditHeaderView::storeNow() {
    QWtest* t = test();
    QWquestion* q = question();
    if (t == nullptr || q == nullptr || itemNumber() < 0) return false;
    QWblockEntry& entry = t->header().blocks[itemNumber()];
    if (print_ != nullptr) {
        const auto place = static_cast<uint8_t>(gk::selection(*print_) == 1 ? 1 : 0);
        if (place != entry.printPlace) {
            entry.printPlace = place;
            t->markModified();
        }
    }
    // A failure is told there; the header's edits stay shown for Save.
    return t->storeHeaderItem(*static_cast<QWheaderQuestion*>(q));
}

// Returns true when the caller may go on, false when the user cancelled or the store failed.
bool QWeditHeaderView::checkSave(SaveMode mode) {
    QWtest* t = test();
    QWquestion* q = question();
    if (t == nullptr || q == nullptr || itemNumber() < 0) return true;
    const QWblockEntry& entry = t->header().blocks[itemNumber()];
    const bool changed =
        q->modified() || (print_ != nullptr && (gk::selection(*print_) == 1 ? 1 : 0) != entry.printPlace);
    // Edits in the header lead to a store. With no edits here but a modified test, only the test's
    // file needs saving; with neither, nothing is left to do.
    enum { kStoreIt, kSaveTest, kReload } outcome = changed ? kStoreIt : t->modified() ? kSaveTest : kReload;
    if (mode == kAsk && outcome != kReload) {
        int answer = 0;
        // When the test has changes of its own, the question names the test's file, because Yes
        // saves them too. Answers are 1 for yes, 2 for no and 0 for cancel.
        if (t->modified()) {
            const std::string name = qwsys::pathToText(std::filesystem::path(t->path()).filename().string());
            const QWanswer a = QWshowMessage(kMsgSaveTestChanges, {name}, QWbuttons::YesNoCancel, QWicon::Question);
            answer = a == kAnswerYes ? 1 : a == kAnswerNo ? 2 : 0;
        } else {
            answer = askSave(kStrWordHeader);
        }
        if (answer == 0) return false;
        // No discards the header's edits; the test keeps its own changes.
        if (answer == 2) outcome = kReload;
    }
    if (outcome == kReload) {
        // Reading the block again is what drops the edits; an unchanged header needs no reload.
        if (changed) loadItem(kLoadReloadFromStore);
        return true;
    }
    if (changed && !storeNow()) return false;
    // The modified flag is read only now, because storeNow may have just set it.
    if (t->modified() && t->isTestOpen()) t->save();
    return true;
}

void QWeditHeaderView::setupItemMenu(GkPopupMenu& menu) {
    greyTypeItems(menu);
    enableTextItems(menu);
    enableItem(menu, kQuestAddChoice, false);
    enableItem(menu, kQuestGoTo, false);
    QWtest* t = test();
    bindDeleteItem(menu, kStrMenuDeleteHeader,
                   t != nullptr && itemNumber() >= 0 && t->header().blocks[itemNumber()].hasBlock());
}

// Zeroes only the count, offset and size. The section settings and the print place in the same
// entry stay as they were.
void QWeditHeaderView::clearBlock() {
    QWtest* t = test();
    if (t == nullptr || itemNumber() < 0) return;
    QWblockEntry& entry = t->header().blocks[itemNumber()];
    entry.elementCount = 0;
    entry.offset = 0;
    entry.size = 0;
    t->markModified();
    loadItem(kLoadReloadFromStore);
}

void QWeditHeaderView::deleteItem() {
    const std::string word = headerString(kStrWordHeader);
    if (QWshowMessage(kMsgDeleteItem, {word}, QWbuttons::YesNo, QWicon::Warning) != kAnswerYes) return;
    cancelKeyRepeat();
    clearBlock();
}

// The copy must come first: it reads the stored block, which clearBlock empties.
void QWeditHeaderView::cutItem() {
    if (!confirmDelete(kStrWordHeader)) return;
    copyItem();
    cancelKeyRepeat();
    clearBlock();
}

void QWeditHeaderView::copyItem() {
    if (!confirmCopy(kStrWordHeader)) return;
    QWtest* t = test();
    if (t == nullptr) return;
    vlMemRef body = nullptr;
    QWblockEntry entry;
    if (!t->readBlock(itemNumber(), body, entry) || body == nullptr) return;
    QWquestionInfo info = QWnewItemInfo(entry.elementCount, kItemTypeHeader, entry.size, bank().header().created);
    // Slots 10 to 12 carry the block's settings; pasteItem reads them back from the same places.
    info[10] = entry.printInOrder;
    info[11] = entry.newPage;
    info[12] = entry.printPlace;
    QWclipboard::instance().putQuestion(body, info);
}

void QWeditHeaderView::pasteItem() {
    QWtest* t = test();
    if (t == nullptr) return;
    QWpastedItem item;
    vlMemRef body = QWclipboard::instance().getQuestion(&item.info);
    if (body == nullptr) return;
    // The bytes are copied into the item so that the clipboard's memory block can be disposed at
    // once, before any of the later returns.
    item.body = QWmemoryBytes(body);
    vlDisposeMemory(body);
    if (!QWpasteAsHeader(item)) return;
    // This is a copy: the table's own entry is not touched by the assignments below, and
    // writeBlock gets the new values together with the data.
    QWblockEntry entry = t->header().blocks[itemNumber()];
    // A section's own settings (bytes 2 and 3) describe the section, not its
    // header's text: they stay.
    if (kind() != kSectionHeader) {
        entry.printInOrder = item.info[10];
        entry.newPage = item.info[11];
    }
    entry.printPlace = item.info[12];
    entry.elementCount = item.entryCount;
    // The body's own length: a header item's record may say more or less.
    entry.size = static_cast<int32_t>(item.body.size());
    vlMemRef data = QWnewMemoryBytes(item.body);
    // The data block is disposed whether or not the write succeeds, and the page reloads only
    // after a successful write.
    const bool stored = data != nullptr && t->writeBlock(itemNumber(), data, entry);
    vlDisposeMemoryIfAny(data);
    if (stored) loadItem(kLoadReloadFromStore);
}
