// The open test's sections: the current section and the Test menu's section
// items, storing, moving and deleting sections, and sections by question
// type.  Every selected question stays in exactly one existing section.
#include <algorithm>
#include <string>

#include "bank/QWbankRecords.h"
#include "content/QWinsetPage.h"
#include "resources/GkMenus.h"
#include "resources/GkNamedCallback.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"

namespace {

// Section s therefore sits at item 11 + s of the submenu; setCurrentSection finds its items by
// this sum, so the fixed items and this count must change together.
constexpr size_t kFixedTestItems = 11;  // the Test submenu's own items come first
// The header text of a section of one question type, by type.
constexpr int kTypeHeaderTexts[kQuestionTypes] = {kStrEssayHeaderText,          kStrShortAnswerHeaderText,
                                                  kStrFillInBlankHeaderText,    kStrMatchingHeaderText,
                                                  kStrIdentificationHeaderText, kStrTrueFalseHeaderText,
                                                  kStrMultipleChoiceHeaderText, kStrMatchingQuestionHeaderText};
constexpr size_t kMaxTitle = 19;
// The order of the sections by type: Matching, Identification, True or
// False, Multiple Choice, Essay, Short Answer, Fill in Blank, Matching
// Question.
constexpr char kTypeOrder[] = "34560127";

}  // namespace

// Returns copies, so editing them changes nothing in the test until they come back through
// storeSection or reorderSections. The clamp keeps a bad count from reaching the page header
// entries behind the sections.
std::vector<QWblockEntry> QWtest::getSections() const {
    int count = std::clamp<int>(header_.sectionCount, 0, kMaxSections);
    return std::vector<QWblockEntry>(header_.blocks, header_.blocks + count);
}

std::string QWtest::getSectionTitle(int section) const {
    // The limit is the table's size, not sectionCount, so an unused entry gives its stored title;
    // entries 16 to 18 are not sections and give an empty string.
    if (section < 0 || section >= kMaxSections) return {};
    return header_.blocks[section].title.str();
}

std::string QWtest::getCurrentSectionTitle() const { return getSectionTitle(header_.currentSection); }

// ---- the Test menu --------------------------------------------------------------------------

void QWtest::buildSectionMenu() {
    GkPopupMenu* items = menu_ != nullptr ? host_.testItemsMenu(*menu_) : nullptr;
    // A menu without all its fixed items is left alone, since the section items could not be
    // placed at their expected positions.
    if (items == nullptr || items->entryCount() < kFixedTestItems) return;
    while (items->entryCount() > kFixedTestItems) items->removeEntry(items->entryCount() - 1);
    // New section items take over the client of the first fixed item, so their callbacks go to the
    // same window.
    GkWindow* client = items->item(0) != nullptr ? items->item(0)->client() : nullptr;
    for (int s = 0; s < header_.sectionCount; ++s) {
        auto item = std::make_unique<GkMenuItem>();
        item->setText(getSectionTitle(s));
        item->setTag(s);
        item->callback().className = "QWAppView";
        item->callback().methodName = "sectionItemChosen";
        item->callback().member = GkCallbackList::instance().findMember("QWAppView", "sectionItemChosen");
        if (client != nullptr) item->setClient(client);
        item->setChecked(s == header_.currentSection);
        items->addItem(std::move(item));
    }
    host_.testMenuChanged(*menu_);
}

void QWtest::setCurrentSection(int section) {
    if (section < 0 || section >= header_.sectionCount || section == header_.currentSection) return;
    GkPopupMenu* items = menu_ != nullptr ? host_.testItemsMenu(*menu_) : nullptr;
    if (items != nullptr) {
        // The old check mark is found through currentSection, so this has to happen before that
        // field changes below.
        if (GkMenuItem* old = items->item(kFixedTestItems + static_cast<size_t>(header_.currentSection)))
            old->setChecked(false);
        if (GkMenuItem* now = items->item(kFixedTestItems + static_cast<size_t>(section))) now->setChecked(true);
        host_.testMenuChanged(*menu_);
    }
    header_.currentSection = static_cast<int16_t>(section);
    host_.refreshGridHeader();
    host_.reloadHeaderWindow(QWtestHost::kSectionHeaderWindow, section);
}

// ---- storing, moving, deleting ----------------------------------------------------------------

// A section's question count is that of its records, whatever a dialog's
// description says.
void QWtest::storeSection(const QWblockEntry& description, Section which) {
    if (which == Section::New) {
        const int at = header_.sectionCount;
        if (at >= kMaxSections) return;
        header_.blocks[at] = description;
        // No record can belong to the new section yet, whatever count the description carries.
        header_.blocks[at].questionCount = 0;
        // Raised before setCurrentSection, which refuses an index that is not below the count. The
        // menu is built with the old section still checked; setCurrentSection then moves the mark.
        ++header_.sectionCount;
        buildSectionMenu();
        setCurrentSection(at);
    } else {
        const int at = header_.currentSection;
        int16_t count = header_.blocks[at].questionCount;
        header_.blocks[at] = description;
        header_.blocks[at].questionCount = count;
        buildSectionMenu();
        host_.refreshGridHeader();
    }
    markModified();
}

// old[i] is the former index of the section now at place i, and now is its inverse. With old = {2,
// 0, 1}, now becomes {1, 2, 0}, so a question of former section 2 goes to section 0.
bool QWtest::reorderSections(const std::vector<QWblockEntry>& entries, const std::vector<int>& old) {
    const int n = header_.sectionCount;
    if (static_cast<int>(entries.size()) != n || static_cast<int>(old.size()) != n) return false;
    int now[kMaxSections];
    std::fill(now, now + kMaxSections, -1);
    for (int i = 0; i < n; ++i) {
        // An index out of range or used twice is refused before the header is touched. With n
        // entries and no duplicates, old is a full permutation and every former section has a new
        // place.
        if (old[static_cast<size_t>(i)] < 0 || old[static_cast<size_t>(i)] >= n || now[old[static_cast<size_t>(i)]] >= 0)
            return false;
        now[old[static_cast<size_t>(i)]] = i;
    }
    std::copy(entries.begin(), entries.end(), header_.blocks);
    header_.currentSection = static_cast<int16_t>(now[header_.currentSection]);
    // The counts that came with the entries are dropped and built again from the records as they
    // are renumbered.
    for (int s = 0; s < n; ++s) header_.blocks[s].questionCount = 0;
    for (int i = 0; i < header_.numberInUse; ++i) {
        QWselectionRecord& r = header_.selections[i];
        r.section = static_cast<uint8_t>(now[r.section]);
        ++header_.blocks[r.section].questionCount;
    }
    recount(QWviewChapters::kAll);
    buildSectionMenu();
    markModified();
    return true;
}

// Takes the section's questions out of the selection along with it. Deleting section 1 of three
// drops its records and renumbers those of section 2 to 1; the remaining records keep their order.
// The last remaining section cannot be deleted.
bool QWtest::deleteSection(int section) {
    if (header_.sectionCount <= 1 || section < 0 || section >= header_.sectionCount) return false;
    int kept = 0;
    for (int i = 0; i < header_.numberInUse; ++i) {
        QWselectionRecord r = header_.selections[i];
        if (r.section == section) continue;
        if (r.section > section) --r.section;
        // kept never passes i, so compacting in place overwrites only records already read.
        header_.selections[kept++] = r;
    }
    header_.numberInUse = static_cast<int16_t>(kept);
    --header_.sectionCount;
    if (header_.currentSection >= header_.sectionCount) --header_.currentSection;
    // sectionCount is already lowered, so the + 1 gives the old end. Deleting section 0 of three
    // copies entries 1 and 2 down to 0 and 1.
    std::copy(header_.blocks + section + 1, header_.blocks + header_.sectionCount + 1, header_.blocks + section);
    // Clears the leftover duplicate of the last entry; QWfirstFitBlock would otherwise go on
    // counting its extent as used.
    header_.blocks[header_.sectionCount] = QWblockEntry{};
    recount(QWviewChapters::kAll);
    buildSectionMenu();
    markModified();
    host_.reloadHeaderWindow(QWtestHost::kSectionHeaderWindow, kLoadReloadFromStore);
    return true;
}

// ---- sections by type -------------------------------------------------------------------------

void QWtest::resetSections() {
    for (int i = 0; i < header_.numberInUse; ++i) header_.selections[i].section = 0;
    header_.sectionCount = 1;
    header_.currentSection = 0;
    // All records are now in section 0, so its count is the whole selection. The entry keeps its
    // title and header block, while the other sections' entries are cleared and no longer hold
    // space in the file.
    header_.blocks[0].questionCount = header_.numberInUse;
    for (int s = 1; s < kMaxSections; ++s) header_.blocks[s] = QWblockEntry{};
    markModified();
}

// Goes through the types in kTypeOrder and gives each type that occurs the next section. With
// records of types 6, 0, 6, type 6 comes first and gets section 0 with two questions, then type 0
// gets section 1 with one. The records themselves are not reordered; only their section numbers
// change.
void QWtest::makeSectionsByType() {
    if (header_.sectionCount != 1) resetSections();
    int section = 0;
    for (const char* t = kTypeOrder; *t != '\0'; ++t) {
        const int type = *t - '0';
        int count = 0;
        for (int i = 0; i < header_.numberInUse; ++i) {
            QWselectionRecord& r = header_.selections[i];
            if (r.type != type) continue;
            r.section = static_cast<uint8_t>(section);
            ++count;
        }
        // A type without questions uses up no section number, so the sections stay consecutive.
        if (count == 0) continue;
        QWblockEntry d;
        d.questionCount = static_cast<int16_t>(count);
        // The type names are looked up as consecutive string ids in type order, so those ids must
        // stay together.
        std::string title(QWgetString(kStrFirstTypeName + type));
        d.title.set(title.substr(0, kMaxTitle));
        if (section == 0) {
            header_.blocks[0] = d;
        } else {
            // The count starts at 1 and section 0 reuses the existing entry, so here sectionCount
            // equals section.
            header_.blocks[header_.sectionCount] = d;
            ++header_.sectionCount;
        }
        setDefaultHeaderText(section, kTypeHeaderTexts[type]);
        ++section;
    }
    // Records of no known type stay in the first section.
    for (int s = 0; s < kMaxSections; ++s) header_.blocks[s].questionCount = 0;
    // Counting again from the records includes those of unknown type in section 0, which the count
    // per type left out.
    for (int i = 0; i < header_.numberInUse; ++i) ++header_.blocks[header_.selections[i].section].questionCount;
    buildSectionMenu();
    recount(QWviewChapters::kAll);
    host_.reloadChapterGrid();
    host_.refreshGridHeader();
    markModified();
    // The section header editor shows the new current section's header.
    host_.reloadHeaderWindow(QWtestHost::kSectionHeaderWindow, kLoadReloadFromStore);
}
