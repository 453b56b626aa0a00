// QWprintJob: one print, preview or Test to Disk command, from the settings
// its dialog chose to its last page.  The drivers (test printing, bank printing, Test to
// Disk) share the frame kept here: the start and end of an output run on
// the printer or on a preview page, the page state that they and the
// question drawing advance, page breaks and two-column pages, page numbers,
// running headers and test header items, and the date and time texts.
//
// The job keeps its state to itself: the commands, their dialogs and the
// tools drive it through the public methods below, and question drawing
// advances its page state through QWpageState.  The windows a run shows
// (the print dialog, the printing window, the preview, the progress
// reports) come from its host.  All lengths of the page state are device
// units: screen pixels of the preview page, or printer pixels.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bank/QWbankRecords.h"
#include "bank/QWnameRemap.h"
#include "content/QWdrawTarget.h"
#include "content/QWpageState.h"
#include "platform/gui/GkFont.h"
#include "system/QWsysFile.h"
#include "print/QWbankPrintSettings.h"
#include "print/QWmissingQuestions.h"
#include "resources/GkRectangle.h"
#include "richtext/core/vlDisplayRecords.h"
#include "richtext/core/vlDoc.h"
#include "selection/QWchapterStrip.h"
#include "selection/QWtestHeader.h"

class GkBitMap;
class GkPort;
class GkPrinter;
class QWappContext;
class QWchapterReader;
class QWpageMetrics;
class QWprintHost;
class QWprintingWindow;
class QWdiskFile;
class QWheaderQuestion;
class QWprogressReport;
class QWpreviewPages;
class QWqBank;
class QWqElement;
class QWquestion;
class QWtest;
class vlRtfExportFilter;
struct QWbankHeader;
struct QWquestionEntry;
struct QWtestToDiskSettings;
struct vlGlobals;

// Where a run goes: the dialogs' outcomes.
enum QWprintMode : uint8_t { kPrintCancelled = 0, kPrintPreview = 4, kPrintPrinter = 5 };
// The state of a run and the preview's answer.
enum QWrunResult : uint8_t { kRunStop = 0, kRunNext = 1, kRunDialog = 2, kRunPrint = 3 };
// What became of a run on the printer: its document ended with every page
// asked for, the teacher cancelled it, the printer failed, or the range
// asked for held no page of the printout (nothing was printed).
enum class QWprintOutcome : uint8_t { None, Finished, Cancelled, Failed, NothingInRange };
// Where a version prints its page numbers.
enum QWpageNumberPlace : int { kNumberTop = 0, kNumberBottom = 1, kNumberNone = 2 };

// What a page of a test run holds.
enum QWpageKind : uint8_t { kPageQuestions = 0, kPageKey = 1, kPageSheet = 2, kPageStatistics = 3, kPageChapter = 4 };

// A page put out (printed, or shown in the preview): the version (1-15; 0
// for the statistics page and a bank's pages), what it holds, the number
// printed on it and, for a bank's chapter, the chapter's list position.
struct QWoutputPage {
    int16_t version = 0;
    QWpageKind kind = kPageQuestions;
    int32_t number = 0;
    int16_t chapter = -1;
    bool operator==(const QWoutputPage&) const = default;
};

// One question output in the current version, for the answer key and the
// answer sheet (16 bytes).
struct QWprintedRecord {
    int16_t selection = 0;   // selection-record index
    uint8_t answer[4] = {};  // a label of up to 4 characters, or 0 and the choice position (64: none)
    uint8_t keyWord = 0;     // 0 none
    uint8_t difficulty = 0;  // 0 none
    uint8_t figure = 0;      // 0 none
    uint8_t type = 0;        // QWquestionType
    uint8_t choices = 0;     // Multiple Choice only
    uint8_t reserved[5] = {};
};

class QWprintJob : public QWpageState {
public:
    static constexpr int kMaxPrinted = 500;
    // A written answer's choice position when the question has none.
    static constexpr int kNoAnswerPosition = 64;
    // The last page of "all pages": a run has no end of its own.
    static constexpr int32_t kOpenEnd = INT32_MAX;
    // Key words and difficulties: none and numbers 1-52.
    static constexpr int kCounterSlots = kMaxNames + 1;
    static constexpr int kTypeSlots = 8;

    // A new-page operation of the job, as question drawing calls it.
    using NewPageOperation = QWbreakResult (QWprintJob::*)();
    // Told of every page put out, when it is finished.
    using PageObserver = std::function<void(const QWoutputPage&)>;

    explicit QWprintJob(QWprintHost& host);
    // Ends a run still open.
    ~QWprintJob() override;
    QWprintJob(const QWprintJob&) = delete;
    QWprintJob& operator=(const QWprintJob&) = delete;

    // ---- File > Print Test ----
    // The command begins (its dialog is the application's, which then runs
    // printSelectedVersions through runCommand): false when there is no
    // test to print.
    [[nodiscard]] bool beginTestCommand();
    // One output run over every selected version (in the run mode set).
    void printSelectedVersions();

    // ---- File > Print Question Bank ----
    // The command begins (its dialog on bankPrintSettings is the
    // application's, which then runs printChapterRange through runCommand):
    // no answer yet and page 1; false when the bank has nothing to print.
    [[nodiscard]] bool beginBankCommand();
    // One output run over the chapters of the settings' range.
    void printChapterRange();
    // What the bank print dialog chose (zeroed but for the start page 1).
    const QWbankPrintSettings& bankPrintSettings() const { return bankSettings; }
    void setBankPrintSettings(const QWbankPrintSettings& settings) { bankSettings = settings; }
    // What bank printing draws, for the tool's listing.
    enum class BankLine { Header, Footer, Question, Figure, Info };
    // Told of every line, question and figure drawn (never of those laid out
    // before the printed range): the kind and its text (a question's number,
    // a figure's label).
    using BankLineObserver = std::function<void(BankLine, std::string_view)>;
    void setBankLineObserver(BankLineObserver observer) { bankLineObserver_ = std::move(observer); }

    // ---- File > Test to Disk ----
    // Whether there is a test (and its bank) to write.
    bool hasTest() const { return test != nullptr && bank != nullptr; }
    // Once its dialog chose the settings and the file (path) was made: the
    // first selected version written in the format chosen, and the file
    // closed.  False, and the job incomplete, when the file (null: it could
    // not be made) was not written whole: QWdiskFile told the teacher and
    // left nothing of it.
    [[nodiscard]] bool writeTestToDisk(const QWtestToDiskSettings& settings, std::unique_ptr<QWdiskFile> file,
                                       const std::string& path);
    // Whether Stop ended the last writing.
    bool stoppedWriting() const { return diskStopped; }
    // Observers of the writing (the tool's lines): each question written
    // (its selection record and type) and each step of the progress bar.
    using QuestionWrittenObserver = std::function<void(const QWselectionRecord&, int type)>;
    using ProgressStepObserver = std::function<void(QWprogressReport&)>;
    void setWritingObservers(QuestionWrittenObserver onQuestion, ProgressStepObserver onStep) {
        onQuestionWritten = std::move(onQuestion);
        onProgressStep = std::move(onStep);
    }

    // ---- the commands ----
    // The loop of a command: the dialog (`showDialog` makes and runs it and
    // gives its outcome, kPrintCancelled when its layout was not loaded),
    // then the runs it asks for, again on the printer after the preview's
    // Print..., the dialog again after its Dialog....
    void runCommand(const std::function<int()>& showDialog, void (QWprintJob::*run)());
    // The pages put out are told to the observer (the tool's page list).
    void setPageObserver(PageObserver observer) { pageObserver_ = std::move(observer); }

    // ---- one output run, as the commands and the tools drive it ----
    // Where the next run goes: the preview (kPrintPreview) or the printer
    // (kPrintPrinter).
    void setRunMode(QWprintMode runMode) { mode = runMode; }
    QWprintMode runMode() const { return static_cast<QWprintMode>(mode); }
    // How the last run ended or goes on: kRunStop, kRunNext, or the
    // preview's Dialog... (kRunDialog) or Print... (kRunPrint).
    QWrunResult runState() const { return static_cast<QWrunResult>(runResult); }
    // The version a run of chosen questions prints as: its index (0-14) and
    // its settings (page numbers, first page and question number).
    void chooseVersion(int index, const QWversionRecord& settings);
    const QWversionRecord& versionSettings() const { return version; }
    // Opens a run on the preview or the printer.  False when it did not
    // open (the print dialog cancelled, the printer or the preview page
    // failed, the user told); endOutput follows either way.
    [[nodiscard]] bool beginOutput();
    // Draws the questions (numbers of the bank's current chapter) as test
    // printing draws a version: the first page's number and running
    // headers, every question without its answer, numbered from the
    // version's first number, the last page's bottom number.  False when a
    // page break, a question that cannot be loaded or Cancel stopped the run.
    [[nodiscard]] bool printChapterQuestions(const std::vector<int>& numbers);
    // The preview's last page shown and waited on (the run's end); its
    // answer in runState.
    void showLastPreviewPage();
    // Closes the run; safe to call again.  The printer's document ends
    // with what was printed, or is abandoned when Cancel stopped the run or
    // a page failed; a page the printer did not take and the questions left
    // out are told to the teacher here, once.
    void endOutput();
    // What became of the last run on the printer (None before one ended).
    QWprintOutcome outcome() const { return outcome_; }
    // Whether a run or a Test to Disk of this job left out something it was
    // asked for: a page the printer did not take (or a document it did not
    // end), or a selected question that could not be read.  The teacher was
    // told; the tools exit non-zero on it.
    bool incomplete() const { return incomplete_; }

    // ---- where a run stands ----
    // The number of the page at hand, and the first of the printed range.
    int32_t pageNumber() const { return page; }
    int32_t rangeFirstPage() const { return firstPage; }
    // The text area of a page.
    const GkRectangle& textArea() const { return pageRect; }
    // In preview runs the preview printer's context, passed to loading as
    // the measuring reference; null in printer runs.
    void* measuringReference() const { return referenceHandle; }

    // ---- what the run stands on ----
    QWprintHost& host() const { return host_; }
    QWappContext& app() const { return app_; }
    GkPort* port() const { return port_; }
    GkPrinter* printer() const { return printer_.get(); }
    // The window shown while the printer prints, whose Cancel stops the
    // run; null but in printer runs.
    QWprintingWindow* printingWindow() const { return abortWindow_.get(); }
    QWpreviewPages* preview() const { return preview_.get(); }
    bool deviceOpen() const { return deviceOpen_; }
    // The rich-text engine's globals the job's device is opened with.
    static vlGlobals* getEngineGlobals();

private:
    // The page-state tests reach the page state itself.
    friend struct QWprintJobProbe;

    // ---- test printing ----
    // The version in `version` (index versionIndex); false when the run stops.
    [[nodiscard]] bool printVersion();
    // count questions of section, in `order`; first: the version's first
    // non-empty section.  False when the run stops.
    [[nodiscard]] bool printSection(int count, int section, bool first);

    // ---- bank printing ----
    // Figure `number` of the current chapter and its information line (one
    // that cannot be read is left out and named at the end); false when the
    // run stops.
    [[nodiscard]] bool printBankFigure(int number);
    // The footer, the next column or page, the header: the new-page operation
    // of bank printing (kBreakStop when the run stops).
    QWbreakResult bankPageBreak();
    // Expands and draws the header (kHeaderLine) or footer (kFooterLine) line.
    enum QWmacroLine : int { kFooterLine = 0, kHeaderLine = 1 };
    void drawMacroLine(int which);

    // ---- answer key, answer sheet, statistics ----
    // 0 when the run stops.
    [[nodiscard]] int printAnswerKey();
    // A key page: its title, number, headers and column titles; the page
    // break's result.  The new-page operation of drawing inside the key.
    QWbreakResult startAnswerKeyPage();
    // Places column `column` at x with its title string; the next column's x.
    int setAnswerKeyColumn(int column, int titleString, int x, uint32_t alignment, int minimumWidth);
    [[nodiscard]] bool printAnswerSheet();
    // The sheet's lines of one section; number: the next question number.
    [[nodiscard]] bool printSheetSection(int16_t& number, int firstRecord, int count, int section, bool first);
    // The statistics page of a test (kind 0) or a bank (kind 1); 0 when the
    // run stops.
    [[nodiscard]] int printStatistics(int kind);
    void setStatisticsColumn(int column, int titleString, int x);
    int statisticsColumnWidth(int column) const;
    void drawStatisticsRow(int column, int row, int count, const GkRectangle& line);
    void resetStatistics();
    // Counts question `number` of the current chapter.
    void countQuestion(int number);

    // What the current page holds (the drivers set it).
    QWpageKind pageKind = kPageQuestions;

    // ---- output runs ----
    // A run reads the chapters it needs through a reader that keeps the
    // bank's own chapter aside (bank/QWchapterReader.h): from beginOutput
    // (or the start of a Test to Disk) to endOutput the bank's current
    // chapter is the run's, and then the bank's own again, as it was.
    // Makes the chapter of selection record S the run's and loads its
    // question (stored, not a new one); false, with the question noted as
    // missing from the output, when the chapter or the question cannot be
    // read.  chapter: the chapter's list position (-1 when it is gone).
    [[nodiscard]] bool loadSelected(const QWselectionRecord& S, QWquestion& question, int& chapter,
                                    void* measuring = nullptr);

    // ---- pages ----
    // The next column or page: kBreakStop, kBreakBeforeRange, kBreakDrawn.
    QWbreakResult pageBreak();
    // A break that always begins a new page, whatever the column option.
    QWbreakResult pageBreakPlain();
    // pageBreakPlain to a page numbered `number` (a version, its key or its
    // answer sheet numbering its pages again).
    QWbreakResult pageBreakPlainTo(int32_t number);
    // Begins the version in `version` on the current page: page and
    // question numbers from the version's first, the top page number and
    // the running headers of a first page.  False when the printer failed.
    [[nodiscard]] bool startVersion();
    // The version's first page number and first question number, as a
    // damaged test file's are printed: within 1-9999.
    int16_t versionFirstPage() const;
    int16_t versionFirstNumber() const;
    // The page now at hand is to be drawn when it lies in the printed
    // range: on the printer a sheet that holds an earlier page ends first.
    // False when the printer failed.
    [[nodiscard]] bool claimPage();
    // Bottom page number, page break, top page number.
    QWbreakResult pageBreakWithNumbers();
    // The new-page operation of test printing: a break with numbers, the
    // running headers, no question on the page yet.
    QWbreakResult newPage();
    // The page number at its place (kNumberTop, kNumberBottom), when the
    // version prints it there.
    void drawPageNumber(int place);
    // Page headers 1 and 2 (in the second column only the y below them).
    void drawRunningHeaders();
    // A test header item: a section header (0-15), a page header (16, 17)
    // or the answer sheet header (18).
    void drawHeaderItem(int block);
    // The same in two steps: loaded and laid out (null when the test has no
    // such item), then put on the page, a new one when it does not fit.
    std::unique_ptr<QWheaderQuestion> loadHeaderItem(int block);
    void placeHeaderItem(QWheaderQuestion& header, int block);
    // A header item the test holds but that could not be read: named with
    // the missing questions at the end.
    void headerItemMissing(int block);
    // Two horizontal lines at the current y, ruleGap apart.
    void drawDoubleRule(int x0, int x1);
    // The width of the text in the port's current font.
    int textWidth(std::string_view text) const;
    void formatDateTime();
    void resetPrintedList();

    // ---- Test to Disk ----
    // The first selected version into `output` in `format`, with the
    // dialog's answer-key flag and order kind (tagged text has its own).
    void writeChosenVersion(uint8_t answerKey, uint8_t orderKind);
    // Formats 0 (plain text), 1 (tab layout) and 2 (tagged import text).
    void writeTextTest();
    // count questions of section, in `order`; false when the user stopped.
    [[nodiscard]] bool writeTextSection(int count, int section, int& done, int total);
    // The tag line before a question of tagged text.
    void writeTaggedHeader(int record, int selection, const QWquestionEntry& entry);
    // The answer key of formats 0 and 1.
    void writeTextAnswerKey();
    // A test header item (block 0-18) as text; nothing in tagged text.
    void writeHeaderItemText(int block);
    void writeLineEnd();
    // Format 3: the version as an RTF document laid out as a test.
    void writeRtfTest();
    // The font pass over the selected questions and header items, then the
    // file start and font table (nothing written when the user stopped).
    void writeRtfFileStart(int& done, int& total);
    // Adds the fonts of the element's rich-text items to fontDocument.
    void collectFonts(const QWqElement& element);
    // The paragraphs of one question (part 1) or its answer (part 2); the
    // number of items of all elements.
    int writeRtfQuestion(int part, const QWquestion& question);
    // The RTF of every item of the element; counter grows per item.
    void writeRtfElement(const QWqElement& element, int& counter);
    // How far a label before the element's first item is raised, in
    // half-points (0 before rich text).
    int16_t labelRaise(const QWqElement& element) const;
    void writeRtfAnswerKey(const std::string& charFormat);
    // Bytes for the output file (nothing after it failed).
    void writeOut(std::string_view bytes);

    // Draws the part of a laid-out question, item or figure at the current
    // y with the new-page operation given; drawn only from firstPage on.
    // The height used, negative when drawing stopped.
    int32_t drawQuestion(QWquestion& question, int part, NewPageOperation onNewPage);
    // What questions are loaded and laid out for: the printer, or the
    // preview's page.
    QWdrawTarget drawTarget() const;
    // The page number's text for this page (and this version).
    std::string pageNumberText() const;
    bool twoColumns() const;
    // An item of the part being printed is laid out for its columns.
    void setItemColumns(QWquestion& item) const;

    // ---- the page state, as question drawing reads it ----
    int32_t currentY() const override { return area.top; }
    void advance(int32_t dy) override { area.top += dy; }
    int32_t pageBottom() const override { return area.bottom; }
    bool secondColumn() const override { return inSecondColumn; }
    // Calls the new-page operation of the drawing under way.
    QWbreakResult newPage(int32_t a, int32_t b) override;
    // Draws the tag waiting for the question being drawn.
    void questionStartsAt(int32_t y) override;

    QWpageMetrics& metrics() const;
    GkBitMap* deviceBitmap() const { return deviceBitmap_; }

    // ---- context (set by the constructor) ----
    QWqBank* bank = nullptr;
    const QWbankHeader* bankHeader = nullptr;
    QWtest* test = nullptr;
    QWtestHeader* testHeader = nullptr;

    // ---- output run ----
    uint8_t mode = kPrintCancelled;
    uint8_t runResult = kRunStop;
    vlDevice deviceRecord{};
    // In preview runs the preview printer's context, passed to loading as
    // the measuring reference; null in printer runs.
    void* referenceHandle = nullptr;

    // ---- page state ----
    GkRectangle pageRect;  // the text area of a page
    GkRectangle area;      // what is left of the page or column; top is the current y
    // Page numbers are 32-bit: a whole bank printed from a high start page
    // never wraps.
    int32_t page = 0;
    int32_t firstPage = 1;
    int32_t lastPage = kOpenEnd;
    bool onFirstPage = false;
    bool inSecondColumn = false;
    // The part being printed goes in one column whatever the bank's layout
    // says (the answer key and sheet); the bank's settings are never changed
    // to print.
    bool oneColumnPart = false;
    int32_t headerBottom = 0;
    int16_t bankPageHeight = 0;
    // The gaps of the answer key's and the statistics' tables and of the
    // bank's key-word lines, in screen pixels; on the printer these
    // converted (setGaps).
    static constexpr int16_t kScreenColumnGap = 5, kScreenRuleGap = 2, kScreenRowGap = 4, kScreenLineGap = 2;
    int16_t columnGap = kScreenColumnGap;
    int16_t ruleGap = kScreenRuleGap;
    int16_t rowGap = kScreenRowGap;
    int16_t lineGap = kScreenLineGap;
    int16_t infoLineHeight = 0;
    int16_t minSpace = 0;
    int16_t versionsPrinted = 0;
    int16_t versionIndex = 0;
    int16_t nextNumber = 1;
    int16_t titleWidth = 0;
    int16_t questionsOnPage = 0;

    // ---- texts and font ----
    GkFont font;  // the bank's question-number font
    std::string dateText;
    std::string timeText;
    std::string dateTimeText;
    std::string fileName;

    // ---- test data ----
    std::array<int16_t, kMaxSelections> order{};
    std::array<QWprintedRecord, kMaxPrinted> printedList{};
    int16_t printedCount = 0;
    // 32-bit: a whole bank of 100,000 questions is counted.
    std::array<int32_t, kCounterSlots> keyWordCounts{};
    std::array<int32_t, kCounterSlots> difficultyCounts{};
    std::array<int32_t, kTypeSlots> typeCounts{};
    int32_t statisticsTotal = 0;
    QWversionRecord version;
    // The answer key's and the statistics page's columns.
    struct Column {
        int16_t nameLeft = 0, nameRight = 0;
        uint32_t nameAlignment = 0;
        int16_t valueLeft = 0, valueRight = 0;
        uint32_t valueAlignment = 0;
        int titleString = 0;
    };
    std::array<Column, 3> columns{};

    // ---- bank data ----
    std::array<uint8_t, kMaxFigureNumber> figurePrinted{};
    QWbankPrintSettings bankSettings;
    int32_t gapBeforeAnswer = 0;  // device units
    int lastFigure = -1;

    // ---- Test to Disk data ----
    uint8_t format = 0;
    int16_t lastChapter = 0;
    int16_t lastQuestion = 0;
    int16_t rtfState = 0;
    // RTF: the paragraph written last holds text that what follows must end.
    bool rtfParagraphOpen = false;
    vlDocRef fontDocument = nullptr;
    std::unique_ptr<QWprogressReport> progress;
    std::unique_ptr<QWdiskFile> output;
    std::string outputPath;
    // Whether Stop ended the writing.
    bool diskStopped = false;
    // Observers of the writing (the tool's lines): each question written
    // (its selection record and type) and each step of the progress bar.
    std::function<void(const QWselectionRecord&, int type)> onQuestionWritten;
    std::function<void(QWprogressReport&)> onProgressStep;

    // A bank line drawn centred on one line at the current y from firstPage
    // on; told to the observer as `kind`.
    void drawBankLine(BankLine kind, const std::string& text, int32_t height);
    void tellBankLine(BankLine kind, std::string_view text) const;
    // The key word, difficulty and figure line under a question.
    std::string questionInfoLine(const QWquestionEntry& entry) const;
    // The figure, links and title line under a figure.
    std::string figureInfoLine(int number) const;
    // Tells the teacher of the questions left out, once, and marks the job
    // incomplete.
    void reportMissingQuestions();
    // Test to Disk: the progress bar at done / total; false when Stop was pressed.
    [[nodiscard]] bool stepDiskProgress(int done, int total);
    // The printed-list record of a question written to disk.
    void addDiskRecord(int selection, const QWquestion& question, const QWquestionEntry& entry);
    // The tagged body of a question: its text with bare labels.
    void writeTaggedBody(const QWquestion& question);
    // RTF: the bytes a new filter writes in its work (the filters' one
    // pattern); empty when the filter refused.
    std::optional<std::string> rtfPattern(const std::function<int32_t(vlRtfExportFilter&)>& work);
    // A header item's element 0 as RTF.
    void writeRtfHeaderItem(int block);

    // The information line above a figure's group of questions.
    void drawGroupInfo(QWquestion& figure, int firstNumber, int lastNumber, int32_t height);
    // The chapter and question number right of the question's first line,
    // whose top is at y.
    void drawQuestionTag(const QWquestion& question, const std::string& tag, int32_t y);
    // The short title of the chapter at the list position.
    std::string chapterTitle(int position) const;
    // The key's row for one printed question, below its section's header
    // when it is the section's first row (header not null); 0 when the run
    // stops.
    int printKeyRow(const QWprintedRecord& record, int16_t number, QWheaderQuestion* header);
    // The key's column titles and the rules under them.
    void drawKeyColumnTitles();
    // The statistics table's headings and the rules under them.
    void drawStatisticsHeadings();
    // A statistics row's name in a column.
    std::string statisticsName(int column, int row) const;
    int statisticsRows(int column) const;

    bool beginPreview();
    bool beginPrinter();
    // The gaps in the device's pixels: the screen's, or on the printer
    // converted to its.
    void setGaps(bool printer);
    void openDeviceRecord();
    void closeDeviceRecord();
    // The preview opens its page's port again for every page: the engine's
    // device follows it to the new context.
    void reopenDeviceRecord();

    // Whether the teacher pressed Cancel of the printing window (printer
    // runs only).
    bool cancelledByTeacher() const;

    void keepBankChapter();
    void giveBackBankChapter();

    QWprintHost& host_;
    QWappContext& app_;
    std::unique_ptr<QWchapterReader> reader_;
    std::unique_ptr<GkPrinter> printer_;
    std::unique_ptr<QWprintingWindow> abortWindow_;
    std::unique_ptr<QWpreviewPages> preview_;
    std::unique_ptr<GkPort> printerPort_;  // the port of printer runs (the preview owns its own)
    GkPort* port_ = nullptr;
    GkPrinter* devicePrinter_ = nullptr;
    GkBitMap* deviceBitmap_ = nullptr;
    bool deviceOpen_ = false;
    NewPageOperation newPageOperation_ = &QWprintJob::newPage;
    // The tag of the question being drawn, put beside its first line
    // wherever that lands; none waits without a question.
    struct PendingTag {
        const QWquestion* question = nullptr;
        std::string text;
    } pendingTag_;

    // The printer's sheet or the preview's page: a sheet is used once a page
    // in the printed range is drawn on it, and ends only when the next such
    // page comes (so that pages laid out before the range leave no empty
    // sheets and never draw over an earlier page).
    QWbreakResult breakPage(bool plain, int32_t renumber);
    QWoutputPage currentPageLabel() const;
    void finishSheet();
    // The printer's sheet ends and the next begins; false when it failed.
    bool endSheet();
    bool sheetUsed_ = false;
    bool sheetEnded_ = false;
    // The sheets the run put out.
    int32_t sheetsPut_ = 0;
    // The printer refused a page or the end of the document in this run.
    bool printerFailed_ = false;
    QWmissingQuestions missing_;
    bool incomplete_ = false;
    QWprintOutcome outcome_ = QWprintOutcome::None;
    QWoutputPage sheetLabel_;
    PageObserver pageObserver_;
    BankLineObserver bankLineObserver_;
};

// What the header and footer macros expand to.
struct QWmacroValues {
    std::string_view bankTitle;     // &B
    std::string_view chapterTitle;  // &C
    std::string_view date;          // &D
    std::string_view chapterName;   // &N: the chapter's short title
    int32_t page = 0;               // &P
};
// A header or footer text with its macros expanded: && an ampersand, &B,
// &C, &D, &N and &P their values, &0-&9 nothing (the digit goes to
// extraLines), any other "&x" nothing; letters in either case.  A text
// ending in "&" ends there.  The user's text is only ever copied.
std::string QWexpandMacros(std::string_view text, const QWmacroValues& values, int* extraLines);
// The questions linked to figure `figure`, in the list's order, as runs of
// consecutive numbers: "3-5,7"; empty when none is linked.
std::string QWlinkedQuestionRuns(const std::vector<QWquestionEntry>& questions, int figure);

// The margins of a layout on a page: pageRect from the paper (device units)
// less each margin in thousandths of an inch, converted to screen pixels
// and, for the printer, to printer pixels with the page moved by the
// printable area's offset (the printer's coordinates start there).
GkRectangle QWpageTextArea(const QWpageMetrics& metrics, const GkRectangle& paper, int16_t leftMargin,
                           int16_t topMargin, int16_t rightMargin, int16_t bottomMargin, bool printer);
