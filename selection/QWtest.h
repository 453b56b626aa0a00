// QWtest: the open test.  The test file (QWtestHeader.h) is the object's own
// file; its header record is held in memory and written back whole.  The
// object ties the selection to the bank (identity, chapters, questions),
// keeps the work tables the selection windows read, and runs the file's
// lifecycle: create, create from a template, open, reconcile, save, close.
//
// A test file is outside input: every count, index and block extent is
// checked when it is read, and a file that fails is refused (message 180)
// or, for a block outside the file, has the block dropped (message 175).
// A file written on a Macintosh is converted in memory only; the file is
// rewritten little-endian by the first save, which puts every block in new
// space before the header that points to them, so a save that fails leaves
// the old file as it was.
//
// The test shows no message itself: what it has to tell and to ask the
// teacher goes to its host (QWtestHost::tell and the questions there).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bank/QWblockFile.h"
#include "bank/QWbankRecords.h"
#include "bank/QWelementTable.h"
#include "bank/QWrenumberTable.h"
#include "bank/QWstatusWord.h"
#include "content/QWheaderBlocks.h"
#include "richtext/core/vlMemory.h"
#include "selection/QWtestHeader.h"
#include "selection/QWtestHost.h"

class GkMenu;
class QWtableView;
class QWqBank;
class QWheaderQuestion;

// The test header items (QWheaderQuestion) read and store their blocks
// through the QWheaderBlocks side.
class QWtest : public QWblockFile, public QWheaderBlocks {
public:
    static constexpr uint8_t kNotSelected = 255;  // position table: no record

    // Sets the test up for the host's bank and loads the Test menu.  kCreate
    // makes the file (from the template when one is given) and saves it:
    // the test is then open, or not when anything failed.  Otherwise open()
    // reads the file.  Without the menu (message 198) the object is
    // unusable: bank() is null.
    enum Opening { kOpenLater, kCreate };
    QWtest(QWtestHost& host, std::string_view path, const char* templatePath, Opening opening);
    // Deletes the menu; closing the file is close()'s.
    ~QWtest() override;

    [[nodiscard]] bool open();
    // Closes the header editors, offers to save a changed test (message 178)
    // and closes the file.  False when an editor or the user kept it open.
    [[nodiscard]] bool close();
    // Writes the header (and, the first time after a Macintosh file was
    // opened, every block in the file's own byte order).  A failure is told
    // (message 192) and leaves the test modified: false.
    bool save();
    // Creates the file at path, its extension made "tst" (path is changed to
    // the name used); asks before replacing a file (message 197).
    [[nodiscard]] bool createFile(std::string& path);
    // Fills the new file from a template: its sections, titles, versions and
    // header blocks (packed behind the header in entry order), none of its
    // selection.  0, -1 out of memory, else the system error code.
    [[nodiscard]] int16_t copyFromTemplate(std::string_view templatePath);
    // Clears the work tables; for a new test, fills the defaults.
    void initHeader(bool isNew);
    // Checks the test against the open bank and drops the records whose
    // question is gone (asking first, message 176).  False refuses the test.
    [[nodiscard]] bool reconcileWithBank();
    void setOtherSectionColor();

    // ---- header blocks ----
    QWblockFile* blockFile() override { return this; }
    // Where block b goes when it needs size bytes (its own place when large
    // enough).  Never inside space the file on disk still uses for another
    // purpose.
    int32_t allocateBlock(int block, int32_t size) override;
    // Block b's element table.  piecesAt out: where its pieces begin, -1 for
    // no block (the table is then a new header item's).  False when the table
    // could not be read.
    [[nodiscard]] bool readBlockTable(int block, QWelementTable& table, int32_t& piecesAt) override;
    // The whole stored block (table in the file's order) and its entry.
    // False when there is none or it could not be read.
    [[nodiscard]] bool readBlock(int block, vlMemRef& data, QWblockEntry& entry);
    // Stores a whole block as the entry describes it (size, element count,
    // flags) and saves the test; true when it reached the file.
    [[nodiscard]] bool writeBlock(int block, vlMemRef data, const QWblockEntry& entry);
    // After a block's bytes were written where allocateBlock said: its entry
    // takes the element count, offset and size, and the test is saved.
    [[nodiscard]] bool recordBlock(int block, int elementCount, int32_t offset, int32_t size) override;
    // Stores a header item of this test (QWheaderQuestion::storeHeader); a
    // failure is told once, with its cause (message 192).
    [[nodiscard]] bool storeHeaderItem(QWheaderQuestion& item);
    // The end of block b's space (for reading its pieces); 0 when none.
    int32_t blockEnd(int block) const;
    // Replaces block b's text with the string table's text, bold.
    void setDefaultHeaderText(int block, int textId);

    // ---- versions, printing flags, sections ----
    void getVersions(QWversionRecord (&out)[kTestVersionCount]) const;
    void setVersions(const QWversionRecord (&records)[kTestVersionCount], int selectedCount, bool sectionsByType);
    void setStatisticsFlag(uint8_t flag);
    // Which section a description is for: the current one, or a new one
    // added after the last.
    enum class Section { Current, New };
    // A new section's description (the unused entry at the section count,
    // titled "Section n"), or a copy of the current section's.
    void getSectionInfo(QWblockEntry& out, Section which) const;
    void refreshViews(QWviewChapters chapters, QWviewUpdate update);
    // Sets modified and has the tool bar follow.
    void markModified();

    // ---- selection (of the bank's current chapter; positions index its
    // question list, figure positions its figure list) ----
    // Selects the question into the current section; false at the 500 limit
    // (message 153).
    bool addQuestion(int position);
    // Selects an unselected question, unselects one of the current section;
    // false (nothing done) for one of another section.  With Refresh::Views
    // the tile and the views show the change and the test counts as changed.
    enum class Refresh { None, Views };
    bool toggleQuestion(int position, Refresh refresh, QWtableView* view);
    // A figure with its linked questions (position -1, or a question of a
    // strongly linked figure), else one question with the figure's marks.
    bool toggleFigureGroup(int figurePosition, int position, QWtableView* view);
    void toggleQuestionByNumber(int number);
    // Kind 0 odd question numbers, 1 even, 2 all.
    void selectChapterQuestions(int kind);
    // Kind 0 the current chapter's questions of the current section, 1 the
    // current chapter's in every section, 2 the current section, 3 all.
    // Refresh::Views recounts and refreshes the views as well.
    void unselect(int kind, Refresh refresh);
    // Positions of the unselected questions linked to figure number f; 0
    // (message 513) when they would pass the 500 limit.
    int collectFigureQuestions(int figure, int16_t* list);
    // Positions of the current section's selected questions linked to f.
    int countFigureQuestionsInSection(int figure, int16_t* list);
    bool addFigureQuestions(int figure);
    void selectFigureQuestions(int figure);
    void updateFigureAfterEdit(int position);
    // A question the editor has just stored: what it was and what it is
    // now, and whether the teacher wants it in the test (the editor's "in
    // test" box).
    struct StoredQuestion {
        int position = -1;        // in the current chapter
        bool isNew = false;       // stored for the first time
        int oldFigure = 0;        // the figure numbers before and after (0: none)
        int newFigure = 0;
        int oldFigureQuestions = 0;  // the current section's questions of oldFigure, before the store
        bool wanted = false;
    };
    // The selection follows a stored question: a new one joins the current
    // section when wanted, a strongly linked figure's question always goes
    // with its group, and a question moved to another figure leaves the old
    // group (taking the figure out when it was the last of it or the link
    // was strong) and joins the new one.  (The record's new figure link is
    // then updateFigureAfterEdit's.)
    void followStoredQuestion(const StoredQuestion& stored);
    // Deletes question `position` from the bank; only when that succeeded
    // does its record go and the test become modified.
    [[nodiscard]] bool deleteQuestionFromBank(int position);
    // Drops the record of the question numbered `number` of the current
    // chapter (already deleted from the bank); the caller recounts.
    void removeDeletedQuestion(int number);
    void unlinkDeletedFigure(int figure);
    void setFigureLinkFlag(int figure, uint8_t value);
    // The bank gave the current chapter's questions the table's numbers
    // (entries first-400, 0 unchanged).
    void renumberQuestions(const QWrenumberTable& table, int first);
    // Chapters were added to the bank (the list positions after them moved):
    // every record takes its chapter's position again (as every recount
    // does), and the counts follow.
    void followChapterList();
    bool isSelected(int position, int chapterId) const;
    int32_t tileColor(int tile) const;
    void recount(QWviewChapters chapters);
    // The records section by section (in section order), and storing a
    // rearranged selection of as many records.
    std::vector<QWselectionRecord> listBySection() const;
    [[nodiscard]] bool setSelectionRecords(const std::vector<QWselectionRecord>& records);
    // Record indexes by chapter position and number; chapters: how many
    // chapters have selected questions.
    void sortedSelection(std::vector<int16_t>& out, int& chapters) const;
    // The record index of question `number` of chapter `chapterId`, -1.
    int findRecord(int number, int chapterId) const;
    // Removes record i, keeping the others' order.
    void removeRecord(int index);
    // The bank deleted the chapter: its records go, and the test counts as
    // changed when any did.
    void removeDeletedChapter(int chapterId);

    // ---- sections ----
    void storeSection(const QWblockEntry& description, Section which);
    std::vector<QWblockEntry> getSections() const;
    std::string getSectionTitle(int section) const;
    std::string getCurrentSectionTitle() const;
    void setCurrentSection(int section);
    void buildSectionMenu();
    // entries: the sections in their new order; old[i] the former index of
    // the one now at i.  False (nothing changed) when old is no reordering.
    [[nodiscard]] bool reorderSections(const std::vector<QWblockEntry>& entries, const std::vector<int>& old);
    // False when it is the only section.
    [[nodiscard]] bool deleteSection(int section);
    void resetSections();
    void makeSectionsByType();

    // ---- printed order ----
    // Record indexes of one section of one version in printing order; how
    // many.  A random order without a seed yet draws one (never 0) and the
    // test becomes modified.
    int orderSection(int version, int section, int16_t* out, int kind, int start);
    // The kind and start a section prints with in a version.
    void sectionOrderSettings(int version, int section, int& kind, int& start) const;

    // ---- state ----
    QWtestHeader& header() { return header_; }
    const QWtestHeader& header() const { return header_; }
    QWqBank* bank() const { return bank_; }
    QWtestHost& host() const { return host_; }
    GkMenu* testMenu() const { return menu_.get(); }
    const std::string& path() const { return path_; }
    bool modified() const { return modified_; }
    bool isTestOpen() const { return open_; }
    bool closing() const { return closing_; }
    int32_t otherSectionColor() const { return otherSectionColor_; }
    // Whether the file was written on a Macintosh and has not been saved
    // since it was opened.
    bool convertedInMemory() const { return bigEndianOnDisk_; }
    // Open without writing: a Macintosh file is not saved after its
    // conversion (for inspecting a file).
    void setInspectOnly(bool on) { inspectOnly_ = on; }
    // The records the last reconciliation dropped, as they were.
    const std::vector<QWselectionRecord>& droppedRecords() const { return dropped_; }

    // Work tables, not stored: selected questions per chapter position, per
    // figure of the current chapter the sections its linked questions are
    // selected into, per question position of the current chapter the
    // section of its record; scratch positions for the figure groups.
    std::array<int16_t, kMaxChapters> chapterCounts{};
    std::array<uint16_t, kMaxFigureNumber + 1> figureSections{};
    std::array<uint8_t, kMaxQuestionNumber> positionSections{};
    std::array<int16_t, kMaxSelections> workList{};

    // Whether the test file can name a bank of that path (its name and
    // folder as path text fit their fields); else the host tells the
    // teacher which limit stands in the way, and false.
    [[nodiscard]] static bool bankCanHaveTest(std::string_view bankPath, QWtestHost& host);

private:
    bool findBank(std::string& tried);
    bool bankNameFits() const;
    void dropRecord(int index);
    bool writeHeader(const QWtestHeader& header);
    bool convertBlocksOnDisk(QWtestHeader& header);
    bool extentHeld(int32_t offset, int32_t size) const;
    // Message 192 with the cause (the file's status and the system's
    // error beneath it).
    void reportWriteError(QWstatusWord cause);
    void reportWriteError();
    void clearWorkTables();
    void failCreate();

    QWtestHost& host_;
    QWqBank* bank_ = nullptr;
    std::unique_ptr<GkMenu> menu_;
    std::string path_;
    QWtestHeader header_;
    int32_t otherSectionColor_ = 0;
    bool modified_ = false;
    bool open_ = false;
    bool closing_ = false;
    bool menusInserted_ = false;
    bool inspectOnly_ = false;
    // A Macintosh file not yet saved: its blocks on disk are big-endian and
    // the header on disk still points at them.
    bool bigEndianOnDisk_ = false;
    std::array<bool, kTestBlockCount> blockBigEndian_{};
    std::vector<QWfileExtent> heldExtents_;
    int writeErrorsShown_ = 0;
    std::vector<QWselectionRecord> dropped_;
};
