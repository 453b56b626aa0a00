/*
 * Plans which chapters of another bank are copied into the open one, then runs the copy. The
 * constructor asks for the bank file, opens it and fills the source list; Import, Import As and
 * double clicks add chapters to the plan, and Remove takes them out. The plan, the destination
 * lines, the per-chapter marks and the running totals describe the same choice, so plan() and
 * remove() change them together. Continue only ends the dialog; import() does the copying
 * afterwards, while the source bank is still open.
 */
#include "app/importChapsDlg.h"

#include <filesystem>
#include <string>

#include "app/QWAppView.h"
#include "app/QWframeImportHost.h"
#include "app/duplicateChapsinImportDlg.h"
#include "bank/QWqBank.h"
#include "content/QWchapterImporter.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "system/QWsysText.h"

namespace {

std::string fileName(const std::string& path) {
    return qwsys::pathToText(std::filesystem::path(path).filename().string());
}

}  // namespace

importChapsDlg::importChapsDlg(QWAppView& app) : QWDialog(&app), app_(app) {
    std::string path;
    // A cancelled chooser or a source that does not open returns before markLoaded(), and the
    // dialog stays without a layout.
    if (!GkFileSelect::choose(GkFileSelect::kOpen | GkFileSelect::kMustExist, QWgetString(kStrImportBankChooserTitle),
                              path, &app_, QWgetString(kStrBankFileFilter)))
        return;
    source_ = QWchapterImporter::openSource(app_.bank(), path);
    if (!source_) return;
    if (!loadLayoutByName(std::string(QWgetString(kStrImportChapsDlog)), nullptr)) return;

    continueButton_ = gkCast<GkPushButton>(findChildByName("continueButton"));
    importButton_ = gkCast<GkPushButton>(findChildByName("importButton"));
    importAsButton_ = gkCast<GkPushButton>(findChildByName("importAsButton"));
    removeButton_ = gkCast<GkPushButton>(findChildByName("removeButton"));
    sourceList_ = gkCast<GkListBox>(findChildByName("sourceListBox"));
    destList_ = gkCast<GkListBox>(findChildByName("destListBox"));
    namesBox_ = gkCast<GkCheckBox>(findChildByName("importKeyWdDiffCkBox"));
    totalsText_ = findTextBox("hmToImportTextBox");
    bindClick(importButton_, GkMember(&importChapsDlg::importClicked));
    bindClick(importAsButton_, GkMember(&importChapsDlg::importAsClicked));
    bindClick(removeButton_, GkMember(&importChapsDlg::removeClicked));
    bindClick(continueButton_, GkMember(&importChapsDlg::continueClicked));
    if (continueButton_ != nullptr) gk::setDefaultButton(*this, continueButton_);
    bindChoice(sourceList_, GkMember(&importChapsDlg::sourceChosen));
    if (sourceList_ != nullptr) sourceList_->doubleClickCallback().set(GkMember(&importChapsDlg::sourceDoubleClicked));
    if (destList_ != nullptr) {
        destList_->setClient(this);
        destList_->doubleClickCallback().set(GkMember(&importChapsDlg::destinationDoubleClicked));
    }
    if (namesBox_ != nullptr) gk::setChecked(*namesBox_, 1);

    plan_.start(app_.bank());
    // There is one mark for each source chapter, at the same index as its list line. It must be
    // sized before updateButtons() reads it through selectedSource().
    marked_.assign(source_->chapters().size(), false);
    if (sourceList_ != nullptr) {
        gk::clearEntries(*sourceList_);
        for (int p = 0; p < static_cast<int>(source_->chapters().size()); ++p)
            gk::addEntry(*sourceList_, QWchapterPlan::sourceLine(*source_, p, false));
        if (!source_->chapters().empty()) gk::select(*sourceList_, 0);
    }
    if (GkTextBox* from = findTextBox("sourceQbankTextBox")) gk::setText(*from, fileName(source_->dataPath()));
    if (GkTextBox* to = findTextBox("destQbankTextBox")) gk::setText(*to, fileName(app_.bank().dataPath()));
    updateButtons(false);
    markLoaded();
}

importChapsDlg::~importChapsDlg() {
    // The source is null when the chooser was cancelled or the bank did not open.
    if (source_) source_->close();
}

// Gives the selected chapter's index, or -1 when there is no list or the selection lies outside
// marked_, so callers may index marked_ with any result that is not negative.
int importChapsDlg::selectedSource() const {
    if (sourceList_ == nullptr) return -1;
    const int s = gk::selection(*sourceList_);
    return s >= 0 && s < static_cast<int>(marked_.size()) ? s : -1;
}

// Redraws one source line after its mark changed, by taking the entry out and putting a new one in
// the same place. The selection is saved first and set again because the selected entry may be the
// one removed. Set marked_ before calling this, since the new text is made from it.
void importChapsDlg::setSourceLine(int position) {
    if (sourceList_ == nullptr) return;
    const int selected = gk::selection(*sourceList_);
    gk::removeEntry(*sourceList_, position);
    gk::insertEntry(*sourceList_, position, QWchapterPlan::sourceLine(*source_, position, marked_[position]));
    gk::select(*sourceList_, selected);
}

void importChapsDlg::updateButtons(bool advance) {
    const int count = static_cast<int>(marked_.size());
    if (advance && sourceList_ != nullptr) {
        // The next chapter not planned after the last one chosen; from the
        // first again only when the last chosen was the last.
        const int from = lastChosen_ >= count - 1 ? 0 : lastChosen_ + 1;
        // With five chapters and chapter index 2 chosen last, the search covers 3 and 4 only. If
        // both are planned, next stays -1 even when 0 or 1 is free; with index 4 chosen last it
        // starts at 0.
        int next = -1;
        for (int p = from; p < count && next < 0; ++p)
            if (!marked_[p]) next = p;
        gk::select(*sourceList_, next);
    }
    // The selection is read again here because the advance above may have moved it.
    const int selected = selectedSource();
    const bool canPlan = selected >= 0 && !marked_[selected];
    setControlDisabled(importButton_, !canPlan);
    setControlDisabled(importAsButton_, !canPlan);
    setControlDisabled(removeButton_, lines_.empty());
    setControlDisabled(continueButton_, lines_.empty());
    if (totalsText_ != nullptr)
        gk::setText(*totalsText_, QWchapterPlan::totalsText(static_cast<int>(lines_.size()), plannedQuestions_));
}

// Adds the selected source chapter to the plan. The Import and Import As buttons and a double
// click in the source list all come here, so the tests are repeated whatever state the buttons are
// in.
void importChapsDlg::plan(bool as) {
    const int selected = selectedSource();
    if (selected < 0) return;
    // Noted even for a chapter already planned, so the next advance starts after the chapter the
    // user touched last.
    lastChosen_ = selected;
    if (marked_[selected]) return;
    if (plan_.full()) {
        QWshowMessage(kMsgImportChaptersFull, {}, QWbuttons::Ok, QWicon::Stop);
        return;
    }
    QWplanEntry entry{selected, source_->chapters()[static_cast<size_t>(selected)].number, source_->chapterSuffix(selected)};
    // The number dialog runs when the user asked for it, or when the plan does not take the entry
    // under its own number and suffix.
    const bool chosen = as || !plan_.takesAsItIs(entry);
    if (chosen) {
        duplicateChapsinImportDlg dialog(app_, plan_, *source_, entry);
        // Nothing has been recorded yet, so leaving the number dialog without its OK result needs
        // no undoing.
        if (dialog.run() != 1) return;
    }
    plan_.add(entry);
    // The line goes into lines_ in the same order as into the list box; remove() relies on both
    // having the same index.
    lines_.push_back({entry, chosen});
    if (destList_ != nullptr) {
        gk::addEntry(*destList_, QWchapterPlan::destinationLine(*source_, entry, chosen));
        gk::select(*destList_, static_cast<int>(lines_.size()) - 1);
    }
    marked_[selected] = true;
    setSourceLine(selected);
    const QWchapterRecord& r = source_->chapters()[static_cast<size_t>(selected)].record;
    plannedQuestions_ += r.questionCount;
    plannedFigures_ += r.figureCount;
    updateButtons(true);
}

// Undoes plan() for one destination line: plan entry, mark, totals and line. An index outside
// lines_, such as -1 for no selection, does nothing.
void importChapsDlg::remove(int line) {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return;
    // Each line keeps its plan entry: nothing is read back from its text.
    const QWplanEntry entry = lines_[static_cast<size_t>(line)].entry;
    static_cast<void>(plan_.remove(entry));  // an entry not in the plan is nothing to remove
    // Cleared before the source line is rebuilt, or the line would still show the chapter as
    // planned.
    marked_[entry.source] = false;
    setSourceLine(entry.source);
    const QWchapterRecord& r = source_->chapters()[static_cast<size_t>(entry.source)].record;
    plannedQuestions_ -= r.questionCount;
    plannedFigures_ -= r.figureCount;
    lines_.erase(lines_.begin() + line);
    if (destList_ != nullptr) {
        gk::removeEntry(*destList_, line);
        // After the last line is removed this index is -1.
        gk::select(*destList_, static_cast<int>(lines_.size()) - 1);
    }
    // lastChosen_ is unchanged, so the search for the next chapter starts after the one chosen
    // last, not at the one just freed.
    updateButtons(true);
}

bool importChapsDlg::importClicked(GkObject*) {
    plan(false);
    return true;
}

bool importChapsDlg::importAsClicked(GkObject*) {
    plan(true);
    return true;
}

bool importChapsDlg::removeClicked(GkObject*) {
    if (destList_ != nullptr) remove(gk::selection(*destList_));
    return true;
}

bool importChapsDlg::sourceChosen(long) {
    updateButtons(false);
    return true;
}

bool importChapsDlg::sourceDoubleClicked(long index) {
    // The clicked line is selected first because plan() works on the selection, not on an index.
    if (sourceList_ != nullptr) gk::select(*sourceList_, static_cast<int>(index));
    plan(false);
    return true;
}

bool importChapsDlg::destinationDoubleClicked(long index) {
    remove(static_cast<int>(index));
    return true;
}

bool importChapsDlg::continueClicked(GkObject*) {
    // An empty plan keeps the dialog open, so continued() is true only with at least one planned
    // chapter.
    if (lines_.empty()) return true;
    continued_ = true;
    endModal(1);
    return true;
}

// Copies the planned chapters. It reads the names check box, so the dialog object must still exist
// after run() has ended. The names step comes first, and when it returns false no chapter is
// copied.
void importChapsDlg::import() {
    QWframeImportHost host(app_);
    QWchapterImporter importer(host, *source_);
    const bool merge = namesBox_ != nullptr && namesBox_->checked();
    if (!importer.mergeNames(merge)) return;
    // Every way the import ends has been shown to the user.
    static_cast<void>(importer.run(plan_));
}
