// Menu enabling: each menu's handler runs as the menu opens (and before one
// of its shortcuts fires) and enables exactly the items that can act now,
// by the items' command numbers or by their places in the menu.  An item
// whose handler is not bound to anything stays grey whatever the rules say.
#include "app/QWAppView.h"
#include "app/QWeditView.h"
#include "bank/QWbankRecords.h"
#include "content/QWVellumView.h"
#include "resources/GkMenus.h"
#include "resources/GkNamedCallback.h"
#include "resources/QWmenuCommands.h"
#include "resources/QWprogramResources.h"
#include "resources/QWquestionMenu.h"
#include "selection/QWgridView.h"
#include "selection/QWtest.h"
#include "selection/QWtestHeader.h"
#include "richtext/core/vlGlobals.h"

namespace {

// These objects are built during static initialization. The quoted names are plain text that the
// compiler does not compare with the member beside them.
const GkNamedCallback gFileSelected("QWAppView", "mFileSelected", GkMember(&QWAppView::mFileSelected));
const GkNamedCallback gEditSelected("QWAppView", "mEditSelected", GkMember(&QWAppView::mEditSelected));
const GkNamedCallback gQlayoutSelected("QWAppView", "mEditQlayoutSelected",
                                       GkMember(&QWAppView::mEditQlayoutSelected));
const GkNamedCallback gChapSelected("QWAppView", "mChapSelected", GkMember(&QWAppView::mChapSelected));
const GkNamedCallback gQuestSelected("QWAppView", "mQuestSelected", GkMember(&QWAppView::mQuestSelected));
const GkNamedCallback gColumnsSelected("QWAppView", "mQuestMCcplSelected", GkMember(&QWAppView::mQuestMCcplSelected));
const GkNamedCallback gMatchingSelected("QWAppView", "mQuestMAlayoutSelected",
                                        GkMember(&QWAppView::mQuestMAlayoutSelected));
const GkNamedCallback gFontSelected("QWAppView", "mQuestFontSelected", GkMember(&QWAppView::mQuestFontSelected));
const GkNamedCallback gSizeSelected("QWAppView", "mQuestSizeSelected", GkMember(&QWAppView::mQuestSizeSelected));
const GkNamedCallback gStyleSelected("QWAppView", "mQuestStyleSelected", GkMember(&QWAppView::mQuestStyleSelected));
const GkNamedCallback gUnderlineSelected("QWAppView", "mQuestUnderlineSelected",
                                         GkMember(&QWAppView::mQuestUnderlineSelected));
const GkNamedCallback gAlignSelected("QWAppView", "mQuestAlignSelected", GkMember(&QWAppView::mQuestAlignSelected));
const GkNamedCallback gTableSelected("QWAppView", "mTableSelected", GkMember(&QWAppView::mTableSelected));
const GkNamedCallback gColAlignSelected("QWAppView", "mTableColAlignSelected",
                                        GkMember(&QWAppView::mTableColAlignSelected));
const GkNamedCallback gTestSelected("QWAppView", "mTestSelected", GkMember(&QWAppView::mTestSelected));
const GkNamedCallback gSelSelected("QWAppView", "mSelSelected", GkMember(&QWAppView::mSelSelected));
const GkNamedCallback gWindSelected("QWAppView", "mWindSelected", GkMember(&QWAppView::mWindSelected));
const GkNamedCallback gHelpSelected("QWAppView", "mHelpSelected", GkMember(&QWAppView::mHelpSelected));

// Places in the Table, Test, Selection and Help menus (the Question menu's
// are in resources/QWquestionMenu.h).
constexpr size_t kTableInsert = 0, kTableBorders = 12;
// Places count from 0 and depend on the order of the menu's entries, so inserting or moving an
// entry shifts the ones after it. Places without a name here, such as 2, just take what setAll
// gives them.
constexpr size_t kTestCreate = 0, kTestByType = 1, kTestDelete = 3, kTestMove = 4;
constexpr size_t kSelOdd = 0, kSelEven = 1, kSelAll = 2, kSelDisplayed = 3, kSelAuto = 4, kSelReorder = 6,
                 kSelUnselect = 7;
constexpr size_t kHelpAssistant = 3, kHelpWeb = 5;
// Compared with both currentItemKind() and pieceKind() to tell whether the current item is text.
constexpr uint8_t kRichText = 1;

// An entry is either an item or a submenu, and each has its own setDisabled. Anything else is left
// as it is.
void setEntry(GkObject* entry, bool enabled) {
    if (auto* item = gkCast<GkMenuItem>(entry))
        item->setDisabled(!enabled);
    else if (auto* popup = gkCast<GkPopupMenu>(entry))
        popup->setDisabled(!enabled);
}

// Gives a menu its base state, which the rules then override entry by entry, so it has to come
// first. A submenu is switched as a whole; the entries inside it are not touched.
void setAll(GkPopupMenu& menu, bool enabled) {
    for (size_t i = 0; i < menu.entryCount(); ++i) setEntry(menu.entry(i), enabled);
}

void setPlace(GkPopupMenu& menu, size_t place, bool enabled) { setEntry(menu.entry(place), enabled); }

// Items are searched before submenus. A command found as neither is ignored, so a rule may name
// one that the menu lacks.
void setCommand(GkPopupMenu& menu, int command, bool enabled) {
    if (GkMenuItem* item = menu.findItem(command))
        item->setDisabled(!enabled);
    else if (GkPopupMenu* popup = menu.findPopup(command))
        popup->setDisabled(!enabled);
}

// An item with no handler to run, or whose handler has no window to run
// on, cannot act: it stays grey.
void greyUnbound(GkPopupMenu& menu) {
    // Only ever disables, so it has to run after the rules; before them, its work would be undone.
    // The null check passes over places that hold no item, submenus among them.
    for (size_t i = 0; i < menu.entryCount(); ++i)
        if (GkMenuItem* item = menu.item(i); item != nullptr && (!item->callback().member || item->client() == nullptr))
            item->setDisabled(true);
}

// Every enabling handler ends here: the unbound items go grey.
bool runRules(GkObject* sender, void (*rules)(GkPopupMenu&, QWAppView&), QWAppView& app) {
    // A sender that is no popup menu still returns true, with nothing changed. The rules come as a
    // plain function pointer, so the lambdas cannot capture, and the application reaches them as a
    // parameter. The closing pass covers this menu alone: a rule that fills a submenu must call
    // greyUnbound on it itself.
    auto* menu = gkCast<GkPopupMenu>(sender);
    if (menu == nullptr) return true;
    rules(*menu, app);
    greyUnbound(*menu);
    return true;
}

// Null both without an active editor and when the current item is some other kind of view; callers
// need only the one test.
QWVellumView* currentText(const QWAppView& app) {
    QWeditView* e = app.activeEditor();
    return e != nullptr ? dynamic_cast<QWVellumView*>(e->currentItemView()) : nullptr;
}

// The text rule of the Font, Size, Style and Underline menus.
bool textCommands(const QWAppView& app) {
    // In whole-question mode the commands are on whatever the kind of the current item; otherwise
    // that item has to be text.
    const QWeditView* e = app.activeEditor();
    return e != nullptr && (e->wholeQuestionMode() || e->currentItemKind() == kRichText);
}

bool currentChapterHasSelection(QWAppView& app) {
    const QWtest* t = app.test();
    // chapterCounts is indexed by chapter position. The range check covers a position below 0 and
    // a test with fewer counts than that position needs; both count as no selection.
    const int c = app.bank().currentChapterPosition();
    return t != nullptr && c >= 0 && c < static_cast<int>(t->chapterCounts.size()) &&
           t->chapterCounts[static_cast<size_t>(c)] > 0;
}

}  // namespace

bool QWAppView::mFileSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        // Everything starts grey and the state of bank and test switches items on. Exit is set
        // ahead of the splash check, so it is the one command left while the splash shows.
        setAll(m, false);
        setCommand(m, kCmdFileExit, true);
        if (app.splashShowing()) return;
        QWqBank& b = app.bank();
        if (b.isOpen()) {
            // A bank without questions can be closed and imported into, but no test can be started
            // from it or opened on it.
            const bool questions = b.questionTotal() > 0;
            for (int c : {kCmdFileCloseQuestionBank, kCmdFileImportText, kCmdFilePrintSetup}) setCommand(m, c, true);
            for (int c : {kCmdFileNewTest, kCmdFileNewTestFromTemplate, kCmdFileOpenTest, kCmdFilePrintQuestionBank})
                setCommand(m, c, questions);
            if (const QWtest* t = app.test()) {
                setCommand(m, kCmdFileCloseTest, true);
                // Save follows the modified flag alone, while printing and exporting need at least
                // one question in the test.
                setCommand(m, kCmdFileSaveTest, t->modified());
                for (int c : {kCmdFilePrintTest, kCmdFileTestToDisk, kCmdFileTestToWebCT})
                    setCommand(m, c, t->header().numberInUse > 0);
            }
        } else {
            // Open Test is available without a bank, though it is grey for an open bank that has
            // no questions.
            setCommand(m, kCmdFileOpenTest, true);
        }
        // Set on both paths, so another bank can be created or opened while one is already open.
        setCommand(m, kCmdFileNewQuestionBank, true);
        setCommand(m, kCmdFileOpenQuestionBank, true);
    }, *this);
}

bool QWAppView::mEditSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        setAll(m, false);
        if (!app.bank().isOpen()) return;
        // The editor sets its own items first; the five bank commands are set after it and win if
        // both touch the same item. Without a bank the editor is not asked at all.
        if (QWeditView* e = app.activeEditor()) e->updateEditMenu(m);
        for (int c : {kCmdEditQuestionLayout, kCmdEditKeyWords, kCmdEditDifficultyLevels,
                      kCmdEditQuestionBankInformation, kCmdEditDisplayOptions})
            setCommand(m, c, true);
    }, *this);
}

bool QWAppView::mEditQlayoutSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) { setAll(m, app.bank().isOpen()); }, *this);
}

bool QWAppView::mChapSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        QWqBank& b = app.bank();
        setAll(m, b.isOpen());
        if (!b.isOpen()) return;
        // Positions count from 0: of three chapters, position 2 greys Next and leaves Previous on.
        // In a bank without chapters the comparison is with -1.
        setCommand(m, kCmdChapterNextChapter, b.currentChapterPosition() != b.chapterCount() - 1);
        setCommand(m, kCmdChapterPreviousChapter, b.currentChapterPosition() > 0);
        // The same limit holds for a chapter added by hand and for an import, so a full bank greys
        // both.
        setCommand(m, kCmdChapterNewChapter, b.chapterCount() < kMaxChapters);
        setCommand(m, kCmdChapterImportChapters, b.chapterCount() < kMaxChapters);
        setCommand(m, kCmdChapterModifyChapter, b.chapterCount() >= 1);
        setCommand(m, kCmdChapterDeleteChapter, b.chapterCount() >= 1);
        // Renumbering needs at least two questions in the current chapter.
        setCommand(m, kCmdChapterRenumberQuestions, b.currentQuestions().size() > 1);
    }, *this);
}

bool QWAppView::mQuestSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        // With an active editor, the editor fills the menu and the places below are set on top of
        // its result, so this order matters. The early return keeps the setAll further down from
        // greying it all again.
        if (QWeditView* e = app.activeEditor()) {
            e->setupItemMenu(m);
            e->updateQuestionMenu(m);
            // The submenus open for what their items can act on.
            setPlace(m, kQuestChoiceColumns, e->questionType() == kTypeMultipleChoice);
            setPlace(m, kQuestMatchingLayout, e->questionType() == kTypeMatchingQuestion);
            for (size_t p : {kQuestFont, kQuestSize, kQuestStyle}) setPlace(m, p, textCommands(app));
            setPlace(m, kQuestAlignment, true);
            return;
        }
        // The question editor can exist without being the active one; Go To then stays on if there
        // is another question to go to. The grid comes last, because setAll would wipe out what it
        // sets.
        setAll(m, false);
        if (app.questionEditor() != nullptr) setPlace(m, kQuestGoTo, app.bank().currentQuestions().size() > 1);
        if (QWgridView* grid = app.gridWindow(); grid != nullptr && grid->enabled()) grid->setDeleteMenuItem(m);
    }, *this);
}

// Repeats the question type test that mQuestSelected makes for the whole submenu, as this handler
// can also run on its own before a shortcut.
bool QWAppView::mQuestMCcplSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        const QWeditView* e = app.activeEditor();
        setAll(m, e != nullptr && e->questionType() == kTypeMultipleChoice);
    }, *this);
}

bool QWAppView::mQuestMAlayoutSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        const QWeditView* e = app.activeEditor();
        // The base state comes first here too; setting the heading grey before it would have no
        // effect.
        setAll(m, e != nullptr && e->questionType() == kTypeMatchingQuestion);
        // The first item names the columns.
        setPlace(m, 0, false);
    }, *this);
}

bool QWAppView::mQuestFontSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) { setAll(m, textCommands(app)); }, *this);
}

bool QWAppView::mQuestSizeSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        setAll(m, textCommands(app));
        const QWVellumView* v = currentText(app);
        // A point size of 0 fails the test and greys Larger and Smaller, while the other sizes
        // keep to the text rule. The same happens in whole-question mode when the current item is
        // not text: the view is null, yet the rest of the menu is on.
        const bool oneSize = v != nullptr && v->pieceKind() == kRichText && v->currentPointSize() != 0;
        setPlace(m, kSizeLarger, oneSize);
        setPlace(m, kSizeSmaller, oneSize);
    }, *this);
}

bool QWAppView::mQuestStyleSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) { setAll(m, textCommands(app)); }, *this);
}

bool QWAppView::mQuestUnderlineSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) { setAll(m, textCommands(app)); }, *this);
}

bool QWAppView::mQuestAlignSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        const QWeditView* e = app.activeEditor();
        // Inside a table this menu is grey and the column alignment menu is on; outside it is the
        // other way round. So with an active editor just one of the two can act.
        if (e == nullptr || e->isInTable()) {
            setAll(m, false);
            return;
        }
        setAll(m, true);
        // Justify alone also needs the text rule; the other alignments work for any kind of item.
        setPlace(m, kAlignJustify, textCommands(app));
    }, *this);
}

bool QWAppView::mTableSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        const QWeditView* e = app.activeEditor();
        const bool table = e != nullptr && e->isInTable();
        const bool selection = e != nullptr && e->hasSelection();
        // The base rule is a cursor in a table with nothing selected. Insert turns it round:
        // outside a table, nothing selected, in text. With a selection inside a table only Borders
        // stays on.
        setAll(m, table && !selection);
        setPlace(m, kTableInsert, e != nullptr && !table && !selection && e->currentItemKind() == kRichText);
        setPlace(m, kTableBorders, e != nullptr);
        // The tick is copied from the global setting each time the menu opens, so it does not
        // belong to one table.
        if (GkMenuItem* borders = m.item(kTableBorders)) borders->setChecked(vlMainGlobals.gridBorder != 0);
    }, *this);
}

bool QWAppView::mTableColAlignSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        const QWeditView* e = app.activeEditor();
        setAll(m, e != nullptr && e->isInTable());
    }, *this);
}

bool QWAppView::mTestSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        const QWtest* t = app.test();
        const bool open = app.bank().isOpen() && t != nullptr;
        setAll(m, open);
        // Returning here keeps the header from being read through a null test.
        if (!open) return;
        const QWtestHeader& h = t->header();
        setPlace(m, kTestCreate, h.sectionCount < kMaxSections);
        // Needs three questions or more; two are not enough.
        setPlace(m, kTestByType, h.numberInUse > 2);
        // Delete and Move need a second section, so a test's only section cannot be deleted from
        // here.
        setPlace(m, kTestDelete, h.sectionCount > 1);
        setPlace(m, kTestMove, h.sectionCount > 1);
    }, *this);
}

bool QWAppView::mSelSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        const QWtest* t = app.test();
        QWqBank& b = app.bank();
        // This flag also guards the pointer: each later use of the test comes after a check of it,
        // so a null test is never read.
        const bool open = b.isOpen() && t != nullptr;
        const bool questions = open && !b.currentQuestions().empty();
        setAll(m, false);
        for (size_t p : {kSelOdd, kSelEven, kSelAll}) setPlace(m, p, questions);
        setPlace(m, kSelDisplayed, questions && app.questionEditor() != nullptr);
        setPlace(m, kSelAuto, open && b.questionTotal() > 0);
        bool reorder = false;
        // Goes through all kMaxSections blocks, not just the sections in use. One block with two
        // questions is enough, whichever section is current.
        if (open)
            for (int s = 0; s < kMaxSections; ++s) reorder = reorder || t->header().blocks[s].questionCount > 1;
        setPlace(m, kSelReorder, reorder);
        setPlace(m, kSelUnselect, open);
        // The submenu's entries are set from here, since setPlace above switches only the submenu
        // as a whole.
        GkPopupMenu* unselect = m.popup(kSelUnselect);
        if (unselect == nullptr) return;
        const bool inSection = open && t->header().blocks[t->header().currentSection].questionCount > 0;
        const bool inChapter = open && currentChapterHasSelection(app);
        // Place 0 needs selected questions in both the current section and the current chapter, 1
        // in the chapter, 2 in the section, and 3 anywhere in the test. If this chapter's
        // questions all lie in another section and the current one is empty, only 1 and 3 are on.
        setPlace(*unselect, 0, inSection && inChapter);
        setPlace(*unselect, 1, inChapter);
        setPlace(*unselect, 2, inSection);
        setPlace(*unselect, 3, open && t->header().numberInUse > 0);
        // runRules greys unbound items in the outer menu only.
        greyUnbound(*unselect);
    }, *this);
}

bool QWAppView::mWindSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        QWqBank& b = app.bank();
        // An open bank enables the whole menu; the three working windows also need a chapter to
        // show.
        setAll(m, b.isOpen());
        for (int c : {kCmdWindowEditQuestions, kCmdWindowEditFigures, kCmdWindowSelectQuestions})
            setCommand(m, c, b.isOpen() && b.chapterCount() >= 1);
    }, *this);
}

bool QWAppView::mHelpSelected(GkObject* sender) {
    return runRules(sender, [](GkPopupMenu& m, QWAppView& app) {
        const bool splash = app.splashShowing();
        setAll(m, !splash);
        if (GkPopupMenu* web = m.popup(kHelpWeb)) {
            // The outer setAll reaches the submenu but not its items, so they are set and checked
            // for handlers here.
            setAll(*web, !splash);
            greyUnbound(*web);
        }
        // Set after setAll, which would otherwise switch the item back on while the assistant is
        // running.
        setPlace(m, kHelpAssistant, !splash && !app.assistantRunning());
    }, *this);
}
