// QWquestion: one question, figure or test header item in memory while it
// is edited, printed, previewed, written out or exported.  It owns its
// elements (QWqElement) and through them their items (QWqItem); it loads
// itself from the bank (a header item from the test's header blocks),
// validates a question before it is stored, stores itself back, lays itself
// out on a page, scrambles the choices of a printed version and draws itself
// page by page.
//
// Units: horizontal positions and widths are screen pixels for every target;
// vertical ones are pixels of the target (printer pixels on a printer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bank/QWelementTable.h"
#include "bank/QWstatusWord.h"
#include "content/QWdrawTarget.h"
#include "content/QWinsetPage.h"
#include "content/QWqElement.h"

class GkBitMap;
class GkPort;
class GkPrinter;
class GkWindow;
class QWpageMetrics;
class QWpageState;
class QWqBank;
enum class QWitemKind;
struct QWbankHeader;
struct vlDevice;

// Validation codes (QWquestion::validationMessage gives each its message).
enum QWvalidationCode : int {
    kInvalidEmptyStem = 5,
    kInvalidAnswerChoice = 6,
    kInvalidTrueFalse = 7,
    kInvalidNoAnswer = 8,
    kInvalidGap = 10,
    kInvalidTooFewChoices = 11,
    kInvalidScramble = 23,
};

// Parts of a question for drawing and text output.
enum QWquestionPart : int {
    kPartAll = 0,
    kPartQuestion = 1,  // without answer and explanation
    kPartAnswer = 2,
    kPartExplanation = 3,
    // any other value: every element, without labels and gaps
};

// Layout flags.
enum QWlayoutFlag : int { kLayoutScramble = 1, kLayoutStoredAnswer = 2 };

class QWquestion {
public:
    // The target's metrics convert; a target without them (the default)
    // converts as a 96-dpi screen with a Letter page.
    explicit QWquestion(QWqBank* bank, const QWdrawTarget& target = {}, GkWindow* owner = nullptr, int16_t originX = 0,
                        int16_t originY = 0);
    virtual ~QWquestion();
    QWquestion(const QWquestion&) = delete;
    QWquestion& operator=(const QWquestion&) = delete;

    // --- Loading ------------------------------------------------------------
    // Reads question n of the current chapter (a new empty question of the
    // bank's default type when it has none).  False when the bank could not
    // read it or its pieces are damaged (then reported); the object then
    // holds no elements.
    [[nodiscard]] bool loadQuestion(int number, void* measuring = nullptr);
    [[nodiscard]] bool loadFigure(int number, void* measuring = nullptr);
    // The same from a body the caller has read (read: whether its reading
    // succeeded), for passes that look at the table before the pieces.
    [[nodiscard]] bool loadQuestion(int number, const QWstoredBody& body, bool read, void* measuring = nullptr);
    [[nodiscard]] bool loadFigure(int number, const QWstoredBody& body, bool read, void* measuring = nullptr);
    // As loadQuestion, for writers of what is stored: false also when the
    // question has nothing stored, or its table was damaged and the bank
    // dropped it (loadQuestion then gives a new empty question).
    [[nodiscard]] bool loadStoredQuestion(int number, void* measuring = nullptr) {
        return loadQuestion(number, measuring) && !isNew();
    }
    // Whether an item holds a picture that cannot be drawn (loaded, it shows
    // as an empty frame and keeps its stored bytes; the user was told).
    bool hasDamagedPicture() const;

    // --- Validation and storing -------------------------------------------------
    // 0 when valid, else code << 8 | value.  A valid question loses its
    // empty choices, right items and explanation.
    int16_t validate(int8_t scrambleCount);
    // Message id of a validation result's code (0 for a valid result).
    static int validationMessage(int16_t result);
    // Each argument -1 keeps the stored value.  False when anything did not
    // reach the bank (the question then stays modified); storeFailure()
    // says why.
    [[nodiscard]] bool storeQuestion(int8_t keyWord, int8_t difficulty, int8_t figure, int8_t scramble);
    [[nodiscard]] bool storeFigure();
    // Why the last store failed: the status of the file that refused it
    // (the bank's; the test file's for a header item), kBankTooLarge for
    // more than a table holds, or the engine's memory error for a piece
    // that could not be made.
    QWstatusWord storeFailure() const { return storeFailure_; }

    // --- Elements and items ---------------------------------------------------------
    QWqElement* getElement(int position) const;
    int countChoices() const;
    int32_t answerText() const;
    // The bytes the items take stored (each prepared); -1 when one fails.
    int64_t storedSize();
    int totalItems() const;
    // Whether count more items fit (a question holds at most 59); the user
    // is told when not.
    bool roomForItems(int count) const;
    // Null when refused: a question holds at most 59 items (the user is told).
    QWqItem* insertNewItem(int element, int index, int pieceKind);
    void removeItem(int element, int index);
    void insertElement(std::unique_ptr<QWqElement> element, int position);
    void removeElement(int position);
    void markItemChanged(int element, int index);
    void reflow(int element, int index, int32_t delta);
    void buildFieldOrder();
    // The element Tab (Forward) or Shift-Tab (Backward) leads to from element e.
    enum class FieldStep { Forward, Backward };
    int nextField(int element, FieldStep step) const;
    // One more choice (or pair) before the answer; refused, with the user
    // told, when the items would pass 59.
    void addChoice();
    // A click at (x, y) in the editor's inset box: the item under it (the
    // label area in front of an item in a later column belongs to its left
    // neighbour) gets the focus and the click, made relative to the item.
    // The item that took it, or null.  modifiers: the click's mouse
    // modifier bits.
    QWqItem* hitTest(int32_t x, int32_t y, int modifiers = 0);
    // The editor's inset box the question is shown in (none outside an
    // editor); the editor owns it.
    void setInsetPage(QWinsetPage* page) { insetPage_ = page; }
    QWinsetPage* insetPage() const { return insetPage_; }

    // --- Layout, scrambling and drawing ----------------------------------------------
    // Lays every element out; flags: kLayoutScramble shuffles the leading
    // choices from the random generator as it stands, kLayoutStoredAnswer
    // leaves the answer text as stored.  port: measures the labels (null:
    // a port on the target).
    void layoutQuestion(int shownNumber, int flags, GkPort* port);
    void layoutFigureOrHeader(GkPort* port);
    // Draws the part onto the page; the height used, -1 when drawing was
    // stopped.
    // device: the engine's device on the port's context.
    int32_t drawElements(int part, GkPort& port, vlDevice* device, QWpageState& page, int32_t a, int32_t b);
    // The answer (explanation) element placed at x for the answer key: 256 +
    // its first item's baseline offset, 0 when it does not fit.
    int32_t drawAnswer(int32_t x, int32_t width, GkPort& port, int mode, int32_t y);
    int32_t drawExplanation(int32_t x, int32_t width, GkPort& port, int mode, int32_t y);
    void drawLabels(GkPort& port);

    // --- Text -------------------------------------------------------------------------
    // Appends the part as text; the characters written.
    int64_t writeText(int part, std::string& out, int layoutKind) const;

    // --- Fields -----------------------------------------------------------------------
    bool modified() const { return modified_; }
    void setModified(bool m) { modified_ = m; }
    bool isNew() const { return isNew_; }
    bool drawEnabled() const { return drawEnabled_; }
    // True once for a drawing of the question's own part: its first item
    // tells the page where the question starts.
    bool takeStart() { return std::exchange(startPending_, false); }
    void setDrawEnabled(bool on) { drawEnabled_ = on; }
    bool answerPresent() const { return answerPresent_; }
    int elementCount() const { return static_cast<int>(elements_.size()); }
    int entryCount() const { return entryCount_; }
    int16_t number() const { return number_; }
    int16_t originX() const { return originX_; }
    int16_t originY() const { return originY_; }
    uint16_t secondColumnX() const { return secondColumnX_; }
    uint16_t quickTimeCount() const { return quickTimeCount_; }
    int32_t height() const { return height_; }
    int32_t stemWidth() const { return stemWidth_; }
    int32_t answerTop() const { return answerTop_; }
    int32_t answerHeight() const { return answerHeight_; }
    int32_t explanationTop() const { return explanationTop_; }
    int32_t explanationHeight() const { return explanationHeight_; }
    int32_t choiceLabelWidth() const { return choiceLabelWidth_; }
    int32_t gapToFirstChoice() const { return gapToFirstChoice_; }
    int32_t gapBetweenChoices() const { return gapBetweenChoices_; }
    int32_t gapToFirstPair() const { return gapToFirstPair_; }
    int32_t gapBetweenPairs() const { return gapBetweenPairs_; }
    int32_t gapBeforeAnswer() const { return gapBeforeAnswer_; }
    int32_t answerLabel() const { return answerLabel_; }
    uint8_t answer() const { return answer_; }
    void setAnswer(uint8_t a) { answer_ = a; }
    uint8_t scrambleCount() const { return scrambleCount_; }
    uint8_t layoutOption() const { return layoutOption_; }
    void setLayoutOption(uint8_t o) { layoutOption_ = o; }
    // Whether the layout option differs from the one loaded or last stored
    // (a record that says another is no change of the teacher's).
    bool layoutChanged() const { return layoutOption_ != storedLayout_; }
    uint8_t type() const { return type_; }
    // A stored question of types 0-4 changes its type in place.
    void setType(uint8_t type) { type_ = type; }
    uint8_t lastLeftPosition() const { return lastLeftPosition_; }
    uint8_t lastRightPosition() const { return lastRightPosition_; }
    const QWdrawTarget& target() const { return target_; }
    GkWindow* owner() const { return owner_; }
    QWqBank* bank() const { return bank_; }
    const QWbankHeader* header() const { return header_; }
    // How many columns the item is laid out for: as the bank's layout says,
    // or one whatever it says (the answer key and sheet print in one).
    enum class Columns { AsLayout, One };
    void setColumns(Columns columns) { columns_ = columns; }
    const QWpageMetrics& metrics() const { return *metrics_; }
    // The file items write their pieces to: a test file's header blocks.  A
    // bank's items have none; the bank stores their bodies whole.
    QWblockFile* itemFile() const { return itemFile_; }

    // Screen pixels to the target's vertical pixels.
    int32_t toTarget(int32_t screen) const { return target_.toTarget(screen); }

protected:
    void clear();
    // Builds the elements from a body read whole; their items write back to
    // file.  False (nothing kept) when the table cannot be walked or a piece
    // is damaged.
    bool buildElements(const QWstoredBody& body, QWblockFile* file, bool oneElement, void* measuring);
    // The body's entries an item of the type uses, with their pieces
    // (QWusedElementTable).
    static QWstoredBody usedElements(const QWstoredBody& body, int type);
    bool storeBody(QWitemKind kind, QWelementTable& table);
    // Keeps why a store failed (storeFailure()); always false.
    bool storeFailed(QWstatusWord why) {
        storeFailure_ = why;
        return false;
    }
    // The bank's status after a call of it failed.
    QWstatusWord bankFailure() const;
    // A piece the engine or the codec could not make: what the engine
    // raised, else the memory it ran out of.
    QWstatusWord pieceFailure() const;
    // The table to store: header from the arguments, one entry per item.
    void prepareTable(QWelementTable& table, int type) const;
    // Removes picture items that show nothing.
    void dropEmptyPictures();
    // Tells the user once when an item just loaded holds a picture that
    // cannot be drawn; which: the item's name in the message.
    void reportDamagedPictures(const std::string& which) const;
    void reportDamagedHeaderPictures() const;
    int labelWidths(GkPort* port, int32_t& numberWidth);
    // The label of a choice, left item or right item of that kind.
    std::string choiceLabel(int kind) const;
    // The tallest element other than e in e's row (0 without a row).
    int32_t rowPartnerHeight(int e) const;
    // Columns of multiple-choice choices as laid out (1 for other types).
    int choiceColumns() const;
    // Where an element goes across the page, before the editor's shift.
    struct ElementPlace {
        int kind = 0;
        std::string label;
        int32_t x = 0, width = 0;
    };
    // How much of the left margin the editor hides: all of it unless a
    // label would then start left of the page (none when it shows the margin
    // or the target is not the editor).
    int32_t editorHiddenMargin(const std::vector<ElementPlace>& places, GkPort* port) const;
    // Lays the element out at x (less the editor's hidden margin) and y.
    void placeElement(QWqElement& e, const std::string& label, int32_t answerText, int32_t x, int32_t y, int32_t width,
                      int32_t& result);

    QWstatusWord storeFailure_;
    bool modified_ = false;
    bool isNew_ = false;
    // Entries of the stored table were left out: the table the store holds
    // is not the one this question would write.
    bool leftOut_ = false;
    bool drawEnabled_ = false;
    bool startPending_ = false;
    bool answerPresent_ = false;
    uint8_t lastLeftPosition_ = 0, lastRightPosition_ = 0;
    int entryCount_ = 0;
    int16_t number_ = 0;
    int16_t originX_ = 0, originY_ = 0;
    uint16_t secondColumnX_ = 0;
    uint16_t quickTimeCount_ = 0;
    int32_t height_ = 0;
    int32_t stemWidth_ = 0;
    int32_t hiddenMargin_ = 0;
    int32_t answerTop_ = 0, answerHeight_ = 0, explanationTop_ = 0, explanationHeight_ = 0;
    int32_t choiceLabelWidth_ = 0;
    int32_t gapToFirstChoice_ = 0, gapBetweenChoices_ = 0, gapToFirstPair_ = 0, gapBetweenPairs_ = 0,
            gapBeforeAnswer_ = 0;
    int32_t answerLabel_ = 0;
    uint8_t answer_ = 0;
    uint8_t scrambleCount_ = 0;
    uint8_t layoutOption_ = 0;
    uint8_t storedLayout_ = 0;
    uint8_t type_ = 0;
    std::vector<std::unique_ptr<QWqElement>> elements_;
    QWdrawTarget target_;
    GkWindow* owner_ = nullptr;
    QWqBank* bank_ = nullptr;
    const QWbankHeader* header_ = nullptr;
    Columns columns_ = Columns::AsLayout;
    const QWpageMetrics* metrics_ = nullptr;
    QWblockFile* itemFile_ = nullptr;
    QWinsetPage* insetPage_ = nullptr;
    // Tab order of a matching question: next and previous position per element.
    uint8_t fieldNext_[kMaxElementEntries] = {};
    uint8_t fieldPrevious_[kMaxElementEntries] = {};
};
