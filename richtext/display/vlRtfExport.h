// The RTF export filter: a document as a whole RTF file (header with font,
// colour and style tables and margins, then the text), or with
// vlExportFragment as a fragment in braces that a caller places into an RTF
// file of its own (setFontList, writeFileStart and writeDefaultCharFormat
// begin such a file).
//
// Every run whose formats differ from the base is a group of its own that
// states exactly the run's format: against the base when the run keeps all
// of it, else from \plain.  The base of a whole document is the format it
// sets at its top level; that of a fragment is the default character format
// (writeDefaultCharFormat) the file receiving it sets.  A reader needs no
// state beyond the group.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "richtext/display/vlExportFilter.h"

// Result of exporting a document of a format older than the filter reads.
inline constexpr int32_t vlErrOldDocument = 528;
// The oldest document format the filter exports.
inline constexpr int32_t vlRtfOldestVersion = 0x10015;

class vlRtfExportFilter : public vlExportFilter {
public:
    vlRtfExportFilter();
    ~vlRtfExportFilter() override;

    // For a file the caller writes (each after prepare).  The document's
    // font list numbers the fonts (by position) and paragraph ends become
    // line breaks.
    int32_t setFontList(vlDocRef doc);
    // "{\rtf1\ansi\deff0 " and the font table of the document's font list;
    // the group stays open.  Returns 0 or the engine error that stopped it.
    [[nodiscard]] int32_t writeFileStart(vlDocRef doc);
    // The character format of the current style at the globals' default
    // size against no format.  Returns 0 or the engine error.
    [[nodiscard]] int32_t writeDefaultCharFormat();
    // "\pard\plain" and the default character format: the format a fragment
    // is written against, which a file that holds fragments states before
    // them (Test to Disk does, in its section start).  Returns 0 or the
    // engine error.
    [[nodiscard]] int32_t writeReceivingFormat();
    // Text escaped as the filter writes run text: a backslash, "{" and "}" behind
    // a backslash, bytes above 127 as \'hh.  For texts a caller writes
    // between fragments.
    static std::string escapedText(std::string_view text);

protected:
    [[nodiscard]] int32_t beginDocument() override;
    [[nodiscard]] bool writeRun() override;
    [[nodiscard]] int32_t endDocument() override;
    // Hooks a subclass may fill; a non-zero result ends the export with it.
    virtual int32_t extendHeader() { return 0; }
    virtual int32_t extendHeaderEnd() { return 0; }
    // An embedded object's run.
    [[nodiscard]] virtual int32_t writePicture(vlMemRef object);
    virtual int32_t extendRunFormat() { return 0; }

private:
    struct Group {
        vlStyleInfo style;
        vlFontInfo font;
    };
    struct Color {
        uint16_t red, green, blue;
    };

    // Output primitives.
    void writeControlWord(const vlKeywordList* list, int n, const int32_t* parameter, bool blank);
    void controlWord(const vlKeywordList* list, int n) { writeControlWord(list, n, nullptr, false); }
    void controlWord(const vlKeywordList* list, int n, int32_t parameter) { writeControlWord(list, n, &parameter, false); }
    void controlWordBlank(const vlKeywordList* list, int n) { writeControlWord(list, n, nullptr, true); }
    void lineBreak(bool force);
    void openGroup();
    void closeGroup();
    void putRaw(char c);
    void putText(std::string_view text);  // escaped as run text
    void textByte(uint8_t c);
    int32_t toTwips(int32_t value, bool device, bool twentieths) const;

    // Tables and formats.
    void writeFontTable();
    void writeColorTable();
    void writeStyleSheet();
    void writeMargins();
    void writeStyleEntry(int32_t number, const vlStyleInfo& style, const vlFontInfo& font, const vlParInfo& par,
                         std::string_view name);
    // The run's format against the base (null: against nothing, all of it).
    void writeCharFormat(const vlStyleInfo& s, const vlFontInfo& font, const Group* base);
    bool sameCharFormat(const vlStyleInfo& s, const vlFontInfo& font, const Group& base) const;
    // The format a fragment's receiving file sets (writeDefaultCharFormat).
    Group receivingFormat() const;
    void writeParFormat(const vlParInfo& p, const vlParInfo& q);
    void writeBorderSide(int keywordIndex, int32_t side);
    void writeRowDefinition();
    void writeFontName(const vlFontInfo& font);
    int32_t fontNumber(const vlStyleInfo& s, const vlFontInfo& font) const;
    int32_t findColor(Color c) const;
    void addColor(Color c);
    void addWindowsColor(int32_t rgb);
    std::vector<vlFontInfo> fontsOf(vlDocRef doc) const;
    void intable();

    std::vector<Group> groups_;
    size_t baseDepth_ = 0;
    std::vector<vlFontInfo> fontTable_;
    std::vector<vlFontInfo> numberingFonts_;
    bool haveFontList_ = false;
    std::vector<Color> colors_;
    Group base_{};  // what each run's format is stated against
    vlStyleInfo startStyle_{};
    vlParInfo startPar_{};
    vlFontInfo startFont_{};
    vlParInfo parBase_{};  // what a paragraph's format is stated against
    char defaultStyleName_[64] = "Normal Text";
    int32_t lineEndMode_ = 2;  // 2: CR LF and ansi; 1: CR and mac
    int32_t lastLineEnd_ = 0;  // bytes written when the last line end was
    int32_t written_ = 0;      // bytes put so far
    bool delimiterPending_ = false;
    bool lineStart_ = true;
    bool inTableWritten_ = false;
    // Text written since the last paragraph end (a \line ends none): a table
    // that follows first ends that paragraph.
    bool paragraphOpen_ = false;
    bool formatStated_ = false;  // the format of the runs so far is written
};
