// QWVellumView: the view a text item is edited in.  It makes the item's
// document on its own window and turns mouse, keys, the Edit commands and
// the format requests into engine calls, each change with an undo record
// (one pending at a time; undoing it gives the redo record).  After every
// change it tells the editor when the text grew or shrank, so that the page
// reflows, or else brings the caret into view.
#pragma once

#include <cstdint>
#include <string_view>

#include "content/QWitemView.h"
#include "platform/gui/GkFont.h"
#include "richtext/core/vlMemory.h"

struct vlTableFormat;

class QWVellumView : public QWitemView {
    GK_CLASS(QWVellumView)
public:
    QWVellumView() = default;
    QWVellumView(QWqItem& item, QWvlInsetBox* box, QWitemEditor* editor, QWqBank* bank, QWquestion* question);
    ~QWVellumView() override;

    // Makes the document on the view's window (the item holds it).
    bool attachToItem() override;
    vlDocRef document() const override { return document_; }
    void place() override;
    void detach() override;
    // The document treats the inset box's visible area as its own.
    void setVisibleArea();

    // ---- the editor's operations ----
    bool hasSelection() const override;
    void updateMenus(GkMenu& menuBar) override;
    int undoKind() const override;
    bool paste() override;
    bool canPaste() const override { return !wholeSelected_; }
    void setAlignment(int kind, bool batch) override;
    void chooseTextColor() override;
    void selectAll(bool on) override;
    bool copy() override;
    bool cut() override;
    bool inTable() const override;

    // Edit > Undo (again: redo) and Edit > Clear.
    void undo() override;
    void clear() override;

    // Formats of the selection; batch: one of many items changed at once
    // (nothing drawn, no undo record, no height check).
    void setFont(std::string_view face, bool batch);
    // Face, bold, italic and underline, and the point size when it has one.
    void setFontInfo(const GkFont& font, bool batch);
    void setSize(int points, bool batch);
    // The style bits of setTextStyle (1 bold, 2 italic, 4 underline, ...).
    void setStyle(uint32_t bits, uint32_t mask, bool batch);
    // Point size of the selection, 0 when it is mixed.
    int currentPointSize() const;
    // The face, size, bold, italic and underline at the selection's start
    // (the font chooser's preset).
    GkFont currentFont() const;
    // The selection's text colour (0x00BBGGRR) and a new one for it.
    uint32_t textColor() const;
    void setTextColor(uint32_t rgb, bool batch);

    // ---- tables (the Table menu and its dialogs) ----
    // Inserts a table of rows at the selection, the caret in its first
    // cell; non-zero indents are given to its rows.
    void insertTable(const vlTableFormat& format, int rows, int32_t leftIndent, int32_t rightIndent);
    // 0 where the value varies over the selection.
    void getTableIndents(int32_t& left, int32_t& right) const;
    void setTableIndents(int32_t left, int32_t right);
    enum class TablePlace { Before, After };
    void insertTableRow(TablePlace place);
    void deleteTableRow();
    void insertTableColumn(TablePlace place);
    void deleteTableColumn();
    void setTableColumnAlignment(int kind);
    // A shading of 0 is reported as white.
    void getTableColumnFormat(int32_t& width, int32_t& borders, int32_t& shading) const;
    void setTableColumnFormat(int32_t width, int32_t borders, int32_t shading);

    // ---- paragraphs (the paragraph dialog) ----
    // Line spacing kinds: 0 single, 1 one and a half, 2 double, 3 exact.
    struct ParagraphFormat {
        int32_t firstIndent = 0;
        int32_t leftIndent = 0;
        int32_t rightIndent = 0;
        int32_t spaceBefore = 0;
        int32_t spaceAfter = 0;
        int spacingKind = 0;
        int32_t exactSpacing = 0;
        bool operator==(const ParagraphFormat&) const = default;
    };
    // The values setParagraphFormat writes; the spacing is the kind with its
    // exact value.
    enum ParagraphField : unsigned {
        kParFirstIndent = 1,
        kParLeftIndent = 2,
        kParRightIndent = 4,
        kParSpaceBefore = 8,
        kParSpaceAfter = 16,
        kParSpacing = 32,
        kParAllFields = 63,
    };
    // 0 where the selection's paragraphs differ.
    ParagraphFormat getParagraphFormat() const;
    // Writes the fields named (one undoable change); the others stay as
    // each selected paragraph has them.
    void setParagraphFormat(const ParagraphFormat& format, unsigned fields = kParAllFields);

    // The caret to the text's start (0) or end (1), drawn.
    void placeCaretAt(int where);

    // Making room for a picture pasted at the caret: the selection is
    // deleted; when the caret is inside the text, a line break just before
    // it (or else one just at it) is removed and the text after the caret is
    // cut off and returned, for a text item after this one.  Null with the
    // caret at the text's end (nothing cut).  The pending undo record is
    // dropped: the question's items change around it.
    vlDocRef cutForPicture();
    // Pastes the document at the text's start, without an undo record (the
    // text cut off by cutForPicture, given to a new item).
    bool takeText(vlDocRef source);

    bool paint(const GkRectangle& area) override;

protected:
    bool onMouseDown(const GkPoint& where, int modifiers) override;
    bool onMouseDblClk(const GkPoint& where, int modifiers) override;
    bool onMouseMove(const GkPoint& where, int modifiers) override;
    bool onMouseUp(const GkPoint& where, int modifiers) override;
    bool onKey(int code, int character) override;
    bool onGivenFocus() override;
    bool onLostFocus() override;
    void hideCaret() override;

private:
    // Disposes the pending record and prepares one for a change of the kind
    // (typing, backspace and forward delete extend their own record).
    void prepareUndo(int16_t kind, void* extra = nullptr);
    void dropUndo();
    // After a change: a height change goes to the editor, else the caret is
    // brought into view; then the item is marked changed.
    void afterChange(int32_t heightBefore);
    void keepCaretInView();
    int32_t heightBefore() const;
    // Runs a format change: undo record and height check unless batched.
    template <typename Change>
    void formatChange(bool batch, Change&& change);
    // Runs a table change: no undo record, then the height check.
    template <typename Change>
    void tableChange(Change&& change);
    // Runs engine work with its errors caught; false when one was raised.
    template <typename Work>
    bool guarded(Work&& work) const;
    // Ends a mouse selection: the engine's mouse-up, capture and move
    // reports off.
    void endDrag(const GkPoint& where);

    vlDocRef document_ = nullptr;
    vlMemRef pendingUndo_ = nullptr;
    // 1 Shift held at the click, 2 selecting words (double click).
    int16_t modifiers_ = 0;
    bool dragging_ = false;
};
