// Test to Disk as RTF: the version laid out as a test in one RTF document.
// The rich text and pictures of every item become RTF fragments through the
// engine's RTF filter; this file writes the frame around them: the file
// start with one font table, the page, headers and footers, the control
// words between the fragments (hanging labels, choice and matching tables,
// linked figures) and the answer key table.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "bank/QWqBank.h"
#include "content/QWbitMap.h"
#include "content/QWheaderQuestion.h"
#include "content/QWquestion.h"
#include "platform/gui/GkBitmaps.h"
#include "print/QWprintJob.h"
#include "print/QWprogressReport.h"
#include "print/QWtestToDisk.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlEmbed.h"
#include "richtext/display/vlRtfExport.h"
#include "selection/QWtest.h"
#include "system/QWsysFile.h"
#include "system/QWsysText.h"

namespace {

// US Letter, 1-inch margins but 0.75 inch at the bottom, tabs every 0.5 inch.
constexpr std::string_view kPageLine =
    "\\paperw12240\\paperh15840\\deftab720\\margl1440\\margr1440\\margt1440\\margb1080\r\n";
// The widths are twips and fill the text area of kPageLine: 4320 + 720 + 4320 = 9360, which is
// 12240 less the two margins of 1440. \sbknone lets the columns begin on the page already started,
// below the first-page headers.
constexpr std::string_view kTwoColumns = "\\sect\\sectd\\pard\\sbknone\\cols2\\colno1\\colw4320\\colsr720\\colno2\\colw4320\r\n";
// The answer key's row: three bordered cells ending at 1180, 2180 and 9360 twips.
constexpr std::string_view kKeyRow =
    "\\trowd\\trgaph100\\trrh0\\trleft-108"
    "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx1180"
    "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx2180"
    "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx9360\r\n";
// Engine embed types of the temporary picture documents.
constexpr int16_t kEmbedPict = 8;
constexpr int16_t kEmbedMetafile = 9;
constexpr int16_t kEmbedBitmap = 5;

std::string esc(std::string_view text) {
    return vlRtfExportFilter::escapedText(text);
}

// A label as laid out for paper, without the blanks that pad it there (the
// tab after it places the text).
std::string labelText(const QWqElement& e) {
    std::string_view label = e.label();
    while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
    return esc(label);
}

// The file's name as the output's Windows-1252 text (a character it lacks as "?").
std::string fileNameOf(const std::string& path) {
    return qwsys::utf8ToAnsi(QWfileNameOf(path));
}

// Which elements a part takes, as question drawing filters them.
bool partTakes(int part, int kind) {
    // The question part relies on the order of the kinds: everything numbered below kElementAnswer
    // belongs to it, the choices and right-hand items included.
    switch (part) {
        case kPartAll: return true;
        case kPartQuestion: return kind < kElementAnswer;
        case kPartAnswer: return kind == kElementAnswer;
        case kPartExplanation: return kind == kElementExplanation;
        default: return true;
    }
}

// The bytes are copied out, so the caller can dispose of the memory right afterwards.
std::string bytesOf(vlMemRef memory) {
    vlUsing<char> bytes(memory);
    return std::string(bytes.get(), static_cast<size_t>(bytes.count()));
}

// A type-5 bitmap record of the picture at its own size, 24 bits a pixel
// (blue, green, red); null when its pixels cannot be read.
vlMemRef bitmapRecordOf(const GkBitMap& bitmap) {
    const int w = bitmap.width(), h = bitmap.height();
    if (w <= 0 || h <= 0) return nullptr;
    vlMemRef record = vlNewBitmapRecord(&vlMainMemGlobals, w, h, 24);
    if (record == nullptr) return nullptr;
    bool read = true;
    {
        // The block ends this access to the record before the record is disposed of or handed back
        // below.
        vlUsing<uint8_t> r(record);
        vlBitmapHeader header{};
        read = vlReadBitmapHeader(r.get(), r.count(), &header);
        std::vector<uint32_t> colours(static_cast<size_t>(w));
        for (int y = 0; read && y < h; ++y) {
            read = gk::getPixelRow(bitmap, 0, y, w, colours.data());
            // Rows are placed by the header's rowBytes rather than by 3 * w, because a row can be
            // longer than its pixels.
            uint8_t* row = r.get() + vlBitmapHeaderBytes + static_cast<size_t>(y) * static_cast<size_t>(header.rowBytes);
            for (int x = 0; read && x < w; ++x) {
                const uint32_t c = colours[static_cast<size_t>(x)];
                // The colour value has blue in bits 16 to 23 and red in the lowest byte: 0xFF8040
                // is stored as FF, 80, 40, so blue 255, green 128 and red 64.
                row[3 * x] = static_cast<uint8_t>(c >> 16);
                row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(c);
            }
        }
    }
    if (!read) {
        vlDisposeMemory(record);
        return nullptr;
    }
    return record;
}

// A new document holding the item's picture as one embedded object; null
// when the picture cannot be had.  The object owns copies of what it
// shows: the item keeps its own picture.
vlDocRef pictureDocument(const QWqItem& item) {
    if (item.pictureDamaged()) return nullptr;
    vlMemRef object = nullptr;
    // Engine errors inside the block come back as a code, so a failure leaves this function
    // through the null return below. The plain returns inside leave object null, which ends the
    // same way.
    const uint16_t error = vlCatchErrors(&vlMainMemGlobals, [&] {
        switch (item.pieceKind()) {
            case kPiecePict: {
                const std::string& pict = item.pict();
                if (pict.empty()) return;
                vlMemRef data = vlNewMemory(&vlMainMemGlobals, 1, static_cast<int32_t>(pict.size()), 0, 0);
                {
                    vlUsing<uint8_t> d(data);
                    std::memcpy(d.get(), pict.data(), pict.size());
                }
                object = vlNewEmbedRef(&vlMainMemGlobals, kEmbedPict, data, 0, 0, 0, 0, vlEmbedHold::none);
                break;
            }
            case kPieceMetafile: {
                qwdraw::MetafilePicture picture = item.metafilePicture();
                if (!picture.metafile) return;
                vlMetafileDesc desc{};
                desc.metafile = vlObjectHandle(picture.metafile);
                desc.mapMode = static_cast<int16_t>(picture.mapMode);
                desc.xExt = static_cast<int16_t>(picture.xExt);
                desc.yExt = static_cast<int16_t>(picture.yExt);
                // The item's scales are thousandths, the object's tenths.
                desc.hScale = static_cast<int16_t>(item.scaleX() / 100);
                // Whole division drops what is below a tenth: 1000 becomes 10, and 1250 becomes
                // 12.
                desc.vScale = static_cast<int16_t>(item.scaleY() / 100);
                desc.frame = vlRect{0, 0, item.height(), item.width()};
                object = vlNewEmbedRef(&vlMainMemGlobals, kEmbedMetafile, &desc, 0, 0, 0, 0, vlEmbedHold::none);
                break;
            }
            case kPieceGraphic: {
                std::unique_ptr<QWbitMap> shown = item.renderBitMap();
                // A rendered bitmap is preferred to the stored one. It belongs to shown, which has
                // to live until bitmapRecordOf has copied the pixels.
                const GkBitMap* source = shown ? shown.get() : item.bitmap();
                vlMemRef record = source != nullptr ? bitmapRecordOf(*source) : nullptr;
                if (record == nullptr) return;
                object = vlNewEmbedRef(&vlMainMemGlobals, kEmbedBitmap, record, 0, 0, 0, 0, vlEmbedHold::none);
                vlDisposeMemory(record);
                break;
            }
            default:
                return;
        }
        if (object == nullptr) return;
        {
            // Shown at the item's displayed size.
            vlUsing<vlEmbedRef> o(object);
            // The embedded object gets the item's width and height, whatever the pixel size of the
            // bitmap or the frame of the metafile.
            o->width = item.width();
            o->height = item.height();
        }
    });
    if (error != 0 || object == nullptr) return nullptr;
    vlDocRef doc = vlNewDefaultDoc(QWprintJob::getEngineGlobals());
    if (doc == nullptr) return nullptr;
    // Inserting can fail as well; the half-made document is then disposed of here, as the caller
    // gets only null.
    if (vlCatchErrors(&vlMainMemGlobals, [&] { vlInsertEmbedRef(doc, object, -1, 0, nullptr, 0, vlDrawNone); }) != 0) {
        vlDisposeDoc(doc);
        return nullptr;
    }
    return doc;
}

}  // namespace

// ---- the filters' pattern ----

std::optional<std::string> QWprintJob::rtfPattern(const std::function<int32_t(vlRtfExportFilter&)>& work) {
    // Runs one export step on a fresh filter and returns what it wrote. The work reports success
    // as 0; when the memory, the preparation or the work fails, the result is nullopt and not a
    // part of the text, so callers can leave the fragment out and still have well-formed RTF
    // around it.
    vlRtfExportFilter filter;
    vlMemRef memory = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
    if (memory == nullptr) return std::nullopt;
    std::optional<std::string> bytes;
    if (filter.prepare(getEngineGlobals(), nullptr, memory, nullptr, 0) == 0) {
        // without the font list the default fonts are named
        if (fontDocument != nullptr) static_cast<void>(filter.setFontList(fontDocument));
        if (work(filter) == 0) bytes = bytesOf(memory);
    }
    vlDisposeMemory(memory);
    return bytes;
}

// ---- the run ----

void QWprintJob::writeRtfTest() {
    // Both counts are passed on by reference, because the font pass adds its own steps to the same
    // bar: 20 questions, 20 selections in use and 3 header items make a total of 43.
    int total = 0, done = 0;
    for (int s = 0; s < testHeader->sectionCount && s < kMaxSections; ++s)
        total += std::max<int>(testHeader->blocks[s].questionCount, 0);
    // rtfState says what was written last, for the control words that come next: 0 is ordinary
    // text, 1 a figure, 2 a table, 3 a label raised over a picture. After a table the next
    // paragraph starts with "\pard" in place of "\par": the last row has ended its own paragraph,
    // and the table setting must be dropped or the next text would count as part of the table.
    rtfState = 0;
    writeRtfFileStart(done, total);
    // Stop during the font pass means that nothing has been written yet, not even the opening
    // group, so the closing brace is left out along with the rest.
    bool stopped = diskStopped;
    if (!stopped) {
        const std::string charFormat =
            rtfPattern([](vlRtfExportFilter& f) { return f.writeDefaultCharFormat(); }).value_or(std::string());
        writeOut(kPageLine);
        const QWblockEntry* blocks = testHeader->blocks;
        // The count byte is read as signed, so a value of 128 or more is negative and means no
        // elements.
        auto hasElements = [&](int b) { return static_cast<int8_t>(blocks[b].elementCount) >= 1; };
        auto onAllPages = [&](int b) { return blocks[b].printPlace == 0 && hasElements(b); };
        auto onFirstPage = [&](int b) { return blocks[b].printPlace != 0 && hasElements(b); };
        const int header1 = kPageHeader1Block, header2 = kPageHeader1Block + 1;
        const bool numberOnTop = version.pageNumberPlace == kNumberTop;
        // One header group carries both items and the number at the top. It has to come before the
        // body text, as RTF takes headers and footers at the start of a section.
        if (onAllPages(header1) || onAllPages(header2) || numberOnTop) {
            writeOut("{\\header\\pard\\plain\\li540" + charFormat + (numberOnTop ? "\\qr Page \\chpgn\\par" : "") +
                     "\\ql ");
            for (int b : {header1, header2})
                if (onAllPages(b)) writeRtfHeaderItem(b);
            writeOut("\\par}");
        }
        if (version.pageNumberPlace == kNumberBottom)
            writeOut("{\\footer\\pard\\plain" + charFormat + "\\li540\\qc Page \\chpgn\\par}\r\n");
        writeOut("\\sectd\\pard\\plain\\li540" + charFormat + "\r\n");
        // Header items for the first page only are ordinary body paragraphs ahead of the
        // questions, and they come before the two-column section so that they run across the full
        // width.
        for (int b : {header1, header2}) {
            if (!onFirstPage(b)) continue;
            writeRtfHeaderItem(b);
            writeOut("\\par\r\n");
        }
        if (twoColumns()) writeOut(kTwoColumns);
        resetPrintedList();
        rtfState = 0;
        // With no paragraph open, the first question starts without a "\par" and so leaves no
        // blank line at the top.
        rtfParagraphOpen = false;

        for (int section = 0; section < testHeader->sectionCount && section < kMaxSections && !stopped; ++section) {
            const QWblockEntry& block = blocks[section];
            // An empty section is passed over whole: its page break and its header are not written
            // either.
            if (block.questionCount < 1) continue;
            // The last figure is forgotten at each section, so a figure used at the end of one
            // section is written again when the next one begins with it.
            int lastFigure = -1, lastFigureChapter = -1;
            const int n =
                test->orderSection(versionIndex, section, order.data(), version.orderKind, version.startQuestion);
            if (block.newPage != 0) {
                writeOut(std::string("\\par") + (rtfState == 2 ? "d" : "") + "\\page\r\n");
                rtfState = 0;
                rtfParagraphOpen = false;
            }
            if (hasElements(section)) {
                // A section header is a paragraph of its own, as on paper.
                if (rtfParagraphOpen) writeOut(std::string("\\par") + (rtfState == 2 ? "d" : "") + "\\sb180");
                writeOut("\\li540\\fi0\r\n");
                writeRtfHeaderItem(section);
                rtfState = 0;
                rtfParagraphOpen = true;
            }
            for (int k = 0; k < n && !stopped; ++k) {
                const int s = order[static_cast<size_t>(k)];
                const QWselectionRecord& S = testHeader->selections[s];
                QWquestion question(bank, QWdrawTarget(metrics()));
                int chapter = -1;
                // A question that cannot be loaded takes no number and no row in the key, but it
                // still counts in the progress below.
                if (loadSelected(S, question, chapter)) {
                    // The layout puts nextNumber into the label that writeRtfQuestion reads later,
                    // so it has to come before the writing and before the number is raised.
                    question.layoutQuestion(nextNumber, 0, nullptr);
                    // The entry is read while the question's chapter is current, ahead of the
                    // figure work.
                    const QWquestionEntry entry = bank->questionEntry(S.number);
                    if (version.printAnswerKey != 0) addDiskRecord(s, question, entry);
                    const int f = static_cast<int8_t>(S.figure);
                    // Figure numbers belong to a chapter, so figure 2 of one chapter and figure 2
                    // of the next are different figures. Questions in a row that share a figure
                    // get it once, before the first of them.
                    if (f >= 1 && (f != lastFigure || chapter != lastFigureChapter)) {
                        lastFigure = f;
                        lastFigureChapter = chapter;
                        QWquestion figure(bank, QWdrawTarget(metrics()));
                        if (figure.loadFigure(f)) {
                            figure.layoutFigureOrHeader(nullptr);
                            std::string line;
                            if (rtfParagraphOpen) line = std::string("\\par") + (rtfState == 2 ? "d" : "") + "\\sb180";
                            // \keep and \keepn hold the figure together and on the page of the
                            // question that follows it.
                            line += "\\fi0\\li540\\keep\\keepn ";
                            if (bank->figureEntry(f).notPrintBefore == 0) {
                                // The questions of the figure that follow it directly.
                                int j = k + 1;
                                while (j < n) {
                                    const QWselectionRecord& next = testHeader->selections[order[static_cast<size_t>(j)]];
                                    if (static_cast<int8_t>(next.figure) != lastFigure || next.chapterId != S.chapterId)
                                        break;
                                    ++j;
                                }
                                // A figure with a single question gets no group line. With k = 4,
                                // j = 7 and nextNumber = 5, the line names 5 and 5 + 7 - 4 - 1 =
                                // 7.
                                if (j > k + 1)
                                    line += esc(QWfillPlaceholders(QWgetString(kStrFigureGroupInformation),
                                                                   {std::to_string(nextNumber),
                                                                    std::to_string(nextNumber + j - k - 1), "", ""})) +
                                            "\\line";
                            }
                            writeOut(line);
                            int counter = 0;
                            for (int p = 0; p < figure.elementCount(); ++p)
                                writeRtfElement(*figure.getElement(p), counter);
                            // State 1 lets the next question switch off the \keepn set for the
                            // figure; otherwise the setting would carry over to the questions
                            // after it.
                            rtfState = 1;
                            rtfParagraphOpen = true;
                        } else {
                            // Left out, and named at the end.
                            missing_.addFigure(S.chapterId, f);
                        }
                        // The chapter stays the question's.
                        bank->readChapter(chapter);
                    }
                    writeRtfQuestion(kPartQuestion, question);
                    rtfParagraphOpen = true;
                    ++nextNumber;
                    if (onQuestionWritten) onQuestionWritten(S, entry.type);
                }
                // Stop is looked at only after a whole question, so the output does not break off
                // inside a table row or a group.
                if (progress != nullptr && progress->stopped()) {
                    stopped = diskStopped = true;
                    break;
                }
                ++done;
                if (progress != nullptr) {
                    progress->setProgress(done, total);
                    if (onProgressStep) onProgressStep(*progress);
                }
            }
        }
        if (!stopped && version.printAnswerKey != 0) writeRtfAnswerKey(charFormat);
        // The document's group closes also when Stop ended the questions, so
        // that what was written opens.
        writeOut("}");
    }
    // The fonts serve one run only. Clearing the pointer matters because rtfPattern and
    // collectFonts test it for null.
    if (fontDocument != nullptr) vlDisposeDoc(fontDocument);
    fontDocument = nullptr;
}

void QWprintJob::writeRtfHeaderItem(int block) {
    QWheaderQuestion header(bank, test, QWdrawTarget(metrics()));
    // A header item that cannot be loaded is reported through headerItemMissing, and the rest of
    // the test is still written.
    if (!header.loadHeader(block)) return headerItemMissing(block);
    header.layoutFigureOrHeader(nullptr);
    int counter = 0;
    // Only the first element of a header is written, which is also the only one whose fonts are
    // collected for it.
    if (header.elementCount() > 0) writeRtfElement(*header.getElement(0), counter);
}

// ---- file start and fonts ----

void QWprintJob::writeRtfFileStart(int& done, int& total) {
    // The font table stands at the start of an RTF file, before any text, so the texts are loaded
    // once here just to gather their fonts and are loaded again for writing. Leaving out a kind of
    // text here would give the filter fonts that the table does not name.
    int blocksWithElements = 0;
    for (int b = 0; b < kTestBlockCount; ++b)
        if (static_cast<int8_t>(testHeader->blocks[b].elementCount) > 0) ++blocksWithElements;
    total += testHeader->numberInUse + blocksWithElements;
    fontDocument = vlNewDefaultDoc(getEngineGlobals());
    // One step of the font pass; it returns false when the user stopped, and the callers then
    // leave at once, before the file start is written.
    auto step = [&] {
        ++done;
        if (progress == nullptr) return true;
        progress->setProgress(done, total);
        if (onProgressStep) onProgressStep(*progress);
        if (!progress->stopped()) return true;
        diskStopped = true;
        return false;
    };
    // Linked figures' fonts too: their text is written as well.
    std::set<std::pair<int, int>> figuresSeen;
    // All selections in use are visited, whichever section they belong to, since this loop does
    // not go through the version's order.
    for (int i = 0; i < testHeader->numberInUse && i < kMaxSelections; ++i) {
        const QWselectionRecord& S = testHeader->selections[i];
        const int chapter = bank->findChapter(S.chapterId);
        if (chapter >= 0) bank->readChapter(chapter);
        // Reading a chapter can fail, so its position is compared before anything is loaded;
        // otherwise the question number would be looked up in the wrong chapter.
        if (chapter >= 0 && bank->currentChapterPosition() == chapter) {
            QWquestion question(bank, QWdrawTarget(metrics()));
            if (question.loadStoredQuestion(S.number)) {
                // The number 1 is only a filler: this layout serves to fill the elements, and its
                // labels are not written.
                question.layoutQuestion(1, 0, nullptr);
                for (int p = 0; p < question.elementCount(); ++p) collectFonts(*question.getElement(p));
            }
            const int f = static_cast<int8_t>(S.figure);
            // insert reports whether the pair is new, so a figure shared by ten questions is
            // loaded once and not ten times.
            if (f >= 1 && figuresSeen.insert({chapter, f}).second) {
                QWquestion figure(bank, QWdrawTarget(metrics()));
                if (figure.loadFigure(f)) {
                    figure.layoutFigureOrHeader(nullptr);
                    for (int p = 0; p < figure.elementCount(); ++p) collectFonts(*figure.getElement(p));
                }
            }
        }
        if (!step()) return;
    }
    for (int b = 0; b < kTestBlockCount; ++b) {
        if (static_cast<int8_t>(testHeader->blocks[b].elementCount) <= 0) continue;
        QWheaderQuestion header(bank, test, QWdrawTarget(metrics()));
        if (header.loadHeader(b)) {
            header.layoutFigureOrHeader(nullptr);
            if (header.elementCount() > 0) collectFonts(*header.getElement(0));
        }
        if (!step()) return;
    }
    const std::optional<std::string> start =
        rtfPattern([this](vlRtfExportFilter& f) { return f.writeFileStart(fontDocument); });
    if (start) writeOut(*start);
}

// Only rich text items have fonts to add; pictures are passed over, as are items without a
// document.
void QWprintJob::collectFonts(const QWqElement& element) {
    if (fontDocument == nullptr) return;
    for (int i = 0; i < element.itemCount(); ++i) {
        const QWqItem* item = element.getItem(i);
        if (item == nullptr || item->pieceKind() != kPieceRichText || item->document() == nullptr) continue;
        vlMemRef list = vlGetFontList(item->document());
        if (list == nullptr) continue;
        std::vector<vlFontInfo> fonts;
        {
            vlUsing<vlFontInfo> f(list);
            // The list is copied so that its access ends before the font document is opened for
            // adding.
            fonts.assign(f.get(), f.get() + f.count());
        }
        vlUsing<vlDoc> doc(fontDocument);
        // a font the list cannot take is named by the default
        for (vlFontInfo& font : fonts) static_cast<void>(vlAddFont(doc.get(), &font));
    }
}

// ---- one element, one question ----

void QWprintJob::writeRtfElement(const QWqElement& element, int& counter) {
    // Text is exported from the item's own document, a picture from a temporary one made here. An
    // item whose document or fragment cannot be made is left out, but it still raises the counter.
    for (int i = 0; i < element.itemCount(); ++i) {
        const QWqItem* item = element.getItem(i);
        if (item == nullptr) continue;
        const bool picture = item->pieceKind() != kPieceRichText;
        vlDocRef doc = nullptr;
        if (!picture)
            doc = item->document();
        else
            doc = pictureDocument(*item);
        if (doc != nullptr) {
            const std::optional<std::string> fragment = rtfPattern([doc](vlRtfExportFilter& f) {
                return f.exportDocument(doc, nullptr, vlExportProgramFlags, false);
            });
            if (fragment) {
                // A picture starts a paragraph of its own without indent, except in state 3: there
                // the label has been raised beside it, and a new paragraph would tear the two
                // apart.
                if (picture && rtfState != 3) writeOut("\\par\\fi0");
                writeOut(*fragment);
                // A line break separates a picture from the next item; after the last item there
                // is none, since the next element or row brings its own break.
                if (picture && i + 1 < element.itemCount()) writeOut("\\line ");
            }
            // Only the temporary document is disposed of; a text document belongs to its item.
            if (picture) vlDisposeDoc(doc);
        }
        ++counter;
    }
}

int16_t QWprintJob::labelRaise(const QWqElement& element) const {
    const QWqItem* first = element.itemCount() > 0 ? element.getItem(0) : nullptr;
    if (first == nullptr || first->pieceKind() == kPieceRichText) return 0;
    const int16_t h = static_cast<int16_t>(first->height());
    const int16_t p = bankHeader != nullptr ? bankHeader->layout.numberFontSize : 0;
    return static_cast<int16_t>(2 * static_cast<int16_t>(h - p + 2));
}

// Writes the elements of one part in order, choosing tables, hanging choices or plain text by the
// question type. It leaves rtfState set for whatever follows, and returns the item count of the
// whole question, including elements the part leaves out.
int QWprintJob::writeRtfQuestion(int part, const QWquestion& question) {
    const QWquestionEntry entry = bank->questionEntry(question.number());
    const int type = entry.type;
    int columns = entry.layout;
    // Multiple choice becomes a table only from two columns up; otherwise its choices are hanging
    // paragraphs. Matching is always two columns, whatever its layout value.
    const bool mcTable = type == kTypeMultipleChoice && columns >= 2;
    const bool mqTable = type == kTypeMatchingQuestion;
    if (mqTable) columns = 2;
    std::string rowDefinition, firstCell, laterCell;
    if (mcTable || mqTable) {
        const int width = twoColumns() ? 4320 : 9360;
        // The columns share the width left after 433 twips. Three columns on a full page give
        // (9360 - 433 + 3) / 3 = 2976 and right edges at 3516, 6492 and 9468, since \cellx counts
        // from the margin and not from the cell before.
        const int cell = (width - 433 + columns) / columns;
        rowDefinition = "\\trowd\\trgaph108\\trleft540";
        for (int c = 1; c <= columns; ++c) rowDefinition += "\\clvertalt\\cltxlrtb\\cellx" + std::to_string(540 + c * cell);
        rowDefinition += "\r\n";
        const std::string opening = mqTable ? "\\pard\\fi-990\\li882\\keep\\keepn\\intbl\\sb"
                                            : "\\pard\\fi-360\\li252\\keep\\keepn\\intbl\\sb";
        // The first row has 100 twips above it to set the table off from the question; the later
        // rows have none.
        firstCell = opening + "100";
        laterCell = opening + "0";
    }
    int lastChoice = 0, lastRight = 0, items = 0;
    for (int p = 0; p < question.elementCount(); ++p) {
        const QWqElement& e = *question.getElement(p);
        // The kinds of choices and right-hand items are running numbers, so the highest one found
        // serves as a count for the rows below.
        if (QWisChoiceKind(e.kind())) lastChoice = std::max(lastChoice, e.kind());
        if (QWisRightKind(e.kind())) lastRight = std::max(lastRight, e.kind());
        items += e.itemCount();
    }
    // The label before an element, as the element was laid out for paper:
    // raised over a picture, lowered back after.
    auto label = [this](const QWqElement& e) {
        const int16_t u = labelRaise(e);
        std::string line;
        if (u != 0) line += "\\up" + std::to_string(u) + " ";
        line += labelText(e) + "\\tab";
        if (u != 0) {
            line += "\\up0";
            rtfState = 3;
        } else {
            rtfState = 0;
        }
        return line + " ";
    };
    // Before the first row, "\par" ends the question's own paragraph. In the last row \keepn0
    // releases the table from what follows; without it the next question would be held to the same
    // page.
    auto rowStart = [&](int r, int rows) {
        writeOut((r == 1 ? "\\par" : "") + rowDefinition);
        writeOut((r == 1 ? firstCell : laterCell) + (r == rows ? "\\keepn0" : "") + "\r\n");
    };

    const int count = question.elementCount();
    // The loop head does not move p: each branch does, because a table branch takes many elements
    // in one pass.
    for (int p = 0; p < count;) {
        const QWqElement& e = *question.getElement(p);
        const int kind = e.kind();
        if (!partTakes(part, kind)) {
            ++p;
            continue;
        }
        int counter = 0;
        // A written answer has no label or tab, so the same text also fits in a cell of the answer
        // key.
        if (kind == kElementAnswer) {
            writeRtfElement(e, counter);
            ++p;
        } else if (p == 0) {
            std::string line;
            if (rtfParagraphOpen) line = std::string("\\par") + (rtfState == 2 ? "d" : "") + "\\sb180";
            // The negative first-line indent hangs the number: it stands at the margin, and the
            // tab brings the text to 540 twips, where the later lines begin too.
            line += "\\fi-540\\li540\\keep";
            // Choices follow these two types, so the question text is kept with them on one page.
            if (type == kTypeMultipleChoice || type == kTypeMatchingQuestion)
                line += "\\keepn";
            else if (rtfState == 1)
                line += "\\keepn0";
            const int16_t u = labelRaise(e);
            if (u != 0) line += "\\up" + std::to_string(u);
            line += " " + labelText(e) + "\\tab";
            if (u != 0) {
                line += "\\up0";
                rtfState = 3;
            } else {
                rtfState = 0;
            }
            writeOut(line + " ");
            writeRtfElement(e, counter);
            ++p;
        } else if (mcTable && QWisChoiceKind(kind)) {
            // Rounded up: 5 choices in 2 columns give (5 + 1) / 2 = 3 rows.
            const int rows = (lastChoice + columns - 1) / columns;
            for (int r = 1; r <= rows; ++r) {
                rowStart(r, rows);
                for (int c = 0; c < columns; ++c) {
                    const QWqElement* cell = p < count ? question.getElement(p) : nullptr;
                    if (cell != nullptr && QWisChoiceKind(cell->kind())) {
                        writeOut(label(*cell));
                        writeRtfElement(*cell, counter);
                        ++p;
                    }
                    // Every cell announced in the row definition needs its \cell, so the places
                    // after the last choice are closed empty.
                    writeOut("\\cell ");
                }
                writeOut("\\row\r\n");
            }
            rtfState = 2;
        } else if (mqTable && QWisChoiceKind(kind)) {
            // Right-hand kinds start above 64, so a highest kind of 71 means 7 items; with 5 on
            // the left that gives 7 rows. Without any right-hand item the difference is negative
            // and the left side decides.
            const int rows = std::max(lastChoice, lastRight - 64);
            for (int r = 1; r <= rows; ++r) {
                rowStart(r, rows);
                // Left and right elements are expected to alternate. When the next element is of
                // the other kind, this cell stays empty and p stays put, so the right-hand cell
                // can take it.
                if (p < count && QWisChoiceKind(question.getElement(p)->kind())) {
                    const QWqElement& left = *question.getElement(p);
                    writeOut(label(left));
                    writeRtfElement(left, counter);
                    ++p;
                }
                // The right cell begins with \pard to drop the wider hanging indent of the left
                // one, and then has to name \intbl again.
                writeOut(std::string("\\cell\\pard\\fi-360\\li252\\intbl") + (r == 1 ? "\\sb100" : "") + " ");
                if (p < count && QWisRightKind(question.getElement(p)->kind())) {
                    const QWqElement& right = *question.getElement(p);
                    writeOut(label(right));
                    writeRtfElement(right, counter);
                    ++p;
                }
                writeOut("\\cell\\row\r\n");
            }
            rtfState = 2;
        } else if (QWisChoiceKind(kind)) {
            std::string line = "\\par\\fi-360\\li900";
            // Paragraph settings carry over a "\par", so only changes are written: the first
            // choice sets 100 twips above, the second takes them away, and later ones inherit
            // that.
            if (kind == 1)
                line += "\\sb100";
            else if (kind == 2)
                line += "\\sb0";
            else if (kind == lastChoice)
                line += "\\keepn0";
            const int16_t u = labelRaise(e);
            if (u != 0) line += "\\up" + std::to_string(u);
            line += " " + labelText(e) + "\\tab";
            if (u != 0) {
                line += "\\up0";
                rtfState = 3;
            } else {
                rtfState = 0;
            }
            writeOut(line + " ");
            writeRtfElement(e, counter);
            ++p;
        } else {
            // Elements without a label, such as an explanation when all parts are written,
            // continue where the text stands.
            writeRtfElement(e, counter);
            ++p;
        }
    }
    return items;
}

// ---- the answer key ----

void QWprintJob::writeRtfAnswerKey(const std::string& charFormat) {
    // The rows of the key are 9360 twips wide, the full text width, so a two-column test goes back
    // to one column first.
    if (twoColumns()) writeOut("\\sect\\sectd\\pard\\sbknone\\cols1\r\n");
    formatDateTime();
    std::string title(QWgetString(kStrAnswerKeyTitle));
    // The first "%s" takes the file name and the next one the date; a value that finds no mark is
    // dropped.
    for (const std::string& value : {fileNameOf(test->path()), dateText}) {
        const size_t at = title.find("%s");
        if (at != std::string::npos) title.replace(at, 2, value);
    }
    // After a table the words become "\pard" followed by the page break, so the break does not
    // fall inside the last row.
    writeOut(std::string("\\par") + (rtfState == 2 ? "d" : "") + "\\page\\pard\\plain\\qc" + charFormat + "{\\b " +
             esc(title) + "}\\par\\par\r\n");
    auto columnTitle = [](int id, std::string_view breakAt) {
        std::string text = esc(QWgetString(id));
        const size_t at = text.find(breakAt);
        // One character, the first break found, is replaced, so a heading has two lines at most.
        // The blank after \line ends the control word and does not print.
        if (at != std::string::npos) text.replace(at, 1, "\\line ");
        return text;
    };
    writeOut(std::string(kKeyRow) + "\\intbl\\qc " + columnTitle(kStrKeyBankNumberHeading, "\n") + "\\cell " +
             columnTitle(kStrKeyTestNumberHeading, "\n") + "\\cell\\ql " +
             columnTitle(kStrKeyCorrectAnswerHeading, " ") + "\\cell\\row\r\n");
    // Counts from the same first number as the questions did. Only loaded questions were recorded,
    // in the order written, so each row shows the number printed beside its question.
    int testNumber = version.firstQuestion;
    for (int i = 0; i < printedCount; ++i) {
        const QWprintedRecord& r = printedList[static_cast<size_t>(i)];
        const QWselectionRecord& S = testHeader->selections[r.selection];
        writeOut(kKeyRow);
        const int chapter = bank->findChapter(S.chapterId);
        // A chapter the bank no longer finds is shown as "?", and the row keeps its place and its
        // number.
        const std::string name = chapter >= 0 ? bank->chapters()[static_cast<size_t>(chapter)].displayName : "?";
        std::string line = "\\intbl\\qc " + esc(name) + "-" + std::to_string(S.number) + "\\cell " +
                           std::to_string(testNumber++) + "\\cell\\ql ";
        if (r.answer[0] != 0) {
            std::string mark;
            // A label fills up to four bytes and ends at the first zero; one with all four in use
            // has no zero at the end.
            for (uint8_t c : r.answer) {
                if (c == 0) break;
                mark += static_cast<char>(c);
            }
            line += esc(mark);
        } else if (r.answer[1] != 0) {
            // writeRtfQuestion writes straight to the file, so the cells built so far must go out
            // first. The line is then emptied, or it would be written a second time with the row's
            // end.
            writeOut(line);
            line.clear();
            QWquestion question(bank, QWdrawTarget(metrics()));
            int questionChapter = -1;
            // When the question cannot be loaded the answer cell stays empty, and the row is still
            // closed below.
            if (loadSelected(S, question, questionChapter)) {
                question.layoutQuestion(0, 0, nullptr);
                writeRtfQuestion(kPartAnswer, question);
            }
        }
        writeOut(line + "\\cell\\row\r\n");
    }
    // \pard leaves the table before the closing paragraph.
    writeOut("\\pard\\par");
}
