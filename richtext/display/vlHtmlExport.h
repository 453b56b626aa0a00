// The HTML export filter: paragraphs and line breaks, font tags with face,
// size and colour, style tags, alignment, indentation and lists, tables,
// links, images and character entities.  With vlExportFragment the output
// has no document head and body.
//
// Tags close in the order they opened: the filter keeps the open elements
// on a stack, and closing one closes those opened after it first.  Block
// tags (tables, lists, aligned paragraphs, the document's pre) are written
// only with no character tag (font, style, element, link) open, so that a
// character tag never holds a block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "richtext/display/vlExportFilter.h"

class vlHtmlExportFilter : public vlExportFilter {
public:
    vlHtmlExportFilter();
    ~vlHtmlExportFilter() override;

    // The URL a link's text names, as written: a name without a scheme gets
    // the extension ".htm" before its "#" part.
    virtual std::string translateURL(std::string_view url);

protected:
    [[nodiscard]] int32_t beginDocument() override;
    [[nodiscard]] bool writeRun() override;
    [[nodiscard]] int32_t endDocument() override;
    // Told before the formats change; write nothing here.
    virtual void styleChanged(const vlStyleInfo& open, const vlStyleInfo& run, int32_t offset);
    virtual void paragraphChanged(const vlParInfo& previous, const vlParInfo& current, int32_t offset);

private:
    struct Attribute {
        int16_t keyword;  // with kNoQuotes
        const vlKeywordList* list;
        std::string value;
    };
    struct Element {
        const vlKeywordList* list;
        int16_t keyword;
        bool block;  // a block element; the others are character elements
    };

    // Tags.
    void addAttribute(const vlKeywordList* list, int keyword, std::string_view value, bool whole = false);
    void addNumberAttribute(const vlKeywordList* list, int keyword, int32_t value);
    void addColorAttribute(const vlKeywordList* list, int keyword, uint8_t red, uint8_t green, uint8_t blue);
    void addAlignAttribute(const vlKeywordList* list, int keyword, int32_t justification);
    void writeTag(const vlKeywordList* list, int n, bool lineEnd);
    void openTag(const vlKeywordList* list, int n, bool lineEnd = false);
    void openBlock(const vlKeywordList* list, int n, bool lineEnd);
    bool isOpen(const vlKeywordList* list, int n) const;
    // Closes the innermost open element of the tag and those opened after it.
    void closeTag(const vlKeywordList* list, int n);
    void closeCharacterTags();
    void forget(const Element& e);
    void putLineEnd();
    void writeText(std::string_view text);  // escaped as text

    // Formats.
    void closeCharFormat();
    // `at`: the run's byte the formats are opened for.
    void openCharFormat(int32_t at = 0);
    void closeFont();
    uint32_t compareWithOpenState(bool* fontChanged, bool* sizeChanged, bool* colorChanged);
    int32_t nearestHtmlSize(int32_t size) const;
    bool preLike(const vlStyleInfo& s) const;
    // The pre element of a document all in Courier is open.
    bool documentPreOpen() const;
    // A pre element opened at the run's byte `from` would close at a line
    // start: a paragraph end follows in the run, or the export ends with it.
    bool preFitsFrom(int32_t from) const;

    // Paragraphs.
    int32_t countBreaks(const uint8_t* p, int32_t left);
    void writeLineBreak(bool paragraph);
    // The line end left for tags that did not come, before the text that did.
    void writeOwedBreak();
    void writeParagraphFormat();
    int32_t indentLevel(const vlParInfo& par) const;
    void indentLevels(const vlParInfo& par, int32_t* level, int32_t* kind) const;
    void closeList();
    void writeListItem();
    void startTable();
    void startCell();
    void newRow();
    void endCell();

    // Characters and objects.
    void writeEntity(uint8_t c);
    void tabToSpaces();
    void writeEmbeddedImage();

    std::vector<Attribute> attributes_;
    std::vector<Element> open_;
    std::string url_;
    int32_t sizes_[7];
    int16_t preFont_ = -1, preSize_ = 10;
    int16_t codeFont_ = -1, codeSize_ = 9;
    vlStyleInfo bodyStyle_{};
    vlStyleInfo bodyStyleCopy_{};
    vlParInfo bodyPar_{};
    vlStyleInfo openState_{};
    vlParInfo parState_{};
    bool paragraphPending_ = true;
    // A line end was left unwritten for the tags expected to start the next
    // line; text coming before any such tag writes it after all.
    bool breakOwed_ = false;
    bool inTable_ = false;
    bool cellStarted_ = false;
    bool charFormatOpen_ = false;
    bool preformatted_ = false;
    int16_t cellTag_ = 2;  // "td"
    int32_t listDepth_ = 0;
    int32_t listLevel_ = 0;
    int32_t listKind_ = 0;
    int32_t fontTags_ = 0;
    int32_t printed_ = 0;  // printable characters written
    int32_t textOffset_ = 0;
    int32_t images_ = 0;
    int32_t cell_ = 0;
    int32_t rowCharacters_ = 0;
    int32_t column_ = 0;
    int32_t indentUnit_ = 36;
    int32_t spaceWidth_ = 0;
    int32_t spaceFont_ = -1;
    int32_t spaceSize_ = 0;
    char extension_[8] = ".htm";
};
