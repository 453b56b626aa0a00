// Seed inputs for every target, made by the program's own writers: the LZW
// compressor, the stored-format writer, the resource archiver, the BMP
// writer and the bank store (an old bank is a new one written back in the
// old layout).  Shortcuts, which the program only reads, are written here
// as the shell writes them.
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include "content/QWsampleFill.h"
#include "bank/QWbigEndian.h"
#include "bank/QWelementTable.h"
#include "bank/QWlzwCodec.h"
#include "bank/QWoldBankFormat.h"
#include "bank/QWbankRecords.h"
#include "bank/QWqBank.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawMetafile.h"
#include "platform/draw/QWdrawObjects.h"
#include "resources/GkBitMap.h"
#include "resources/GkRscArchiver.h"
#include "resources/GkValues.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlFormatAccess.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlNamedStyles.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/core/vlLinks.h"
#include "richtext/display/vlDevice.h"
#include "richtext/display/vlEmbed.h"
#include "richtext/display/vlFloating.h"
#include "richtext/display/vlSelection.h"
#include "richtext/display/vlTable.h"
#include "richtext/display/vlTextBlock.h"
#include "richtext/display/vlTextInsert.h"

namespace qwfuzz {

namespace {

std::string bytesOf(vlMemRef ref) {
    std::string s(static_cast<size_t>(vlGetMemoryCount(ref)), '\0');
    if (!s.empty()) {
        std::memcpy(s.data(), vlUseMemory(ref), s.size());
        vlUnuseMemory(ref);
    }
    return s;
}

vlMemRef memoryOf(std::string_view bytes) {
    vlMemRef ref = vlNewMemory(&vlMainMemGlobals, 1, static_cast<int32_t>(bytes.size()), 512, 0);
    if (!bytes.empty()) {
        std::memcpy(vlUseMemory(ref), bytes.data(), bytes.size());
        vlUnuseMemory(ref);
    }
    return ref;
}

std::string compressed(std::string_view text) {
    QWlzwCodec codec;
    vlMemRef in = memoryOf(text), out = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
    require(codec.compress(in, out) == 0, "compress failed");
    std::string s = bytesOf(out);
    vlDisposeMemory(in);
    vlDisposeMemory(out);
    return s;
}

// A new document holding the text.
vlDocRef documentOf(std::string_view text) {
    vlDocRef doc = vlNewDefaultDoc(&vlMainGlobals);
    require(doc != nullptr, "no document");
    vlUsing<vlDoc> d(doc);
    vlInsertInBlock(d.get(), reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), 0,
                    nullptr, 2);
    vlNormalizeBlocks(d.get());
    return doc;
}

// The document in the stored form with the keys (null: the clipboard form).
std::string storedForm(vlDocRef doc, const int16_t* keys, uint16_t count) {
    if (!keys) return clipboardForm(doc);
    vlMemRef target = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
    int32_t position = 0;
    require(vlWriteDoc(doc, &position, keys, count, vlMemoryWriteProc, target, 0) == 0,
            "the document could not be written");
    std::string out = bytesOf(target);
    vlDisposeMemory(target);
    return out;
}

// A document of the text with its first word bold, changed further by
// change(doc), in the stored form with the keys (null: the clipboard form).
template <typename Change>
std::string storedDocumentOf(std::string_view text, Change change, const int16_t* keys, uint16_t count) {
    vlDocRef doc = documentOf(text);
    std::string out;
    uint16_t raised = vlCatchErrors(&vlMainMemGlobals, [&] {
        vlStyleInfo style, mask;
        vlFillStyleInfo(&style, 0);
        vlFillStyleInfo(&mask, 0);
        style.attr[vlWordBold] = -1;
        mask.attr[vlWordBold] = -1;
        vlSelectPair first{0, std::min<int32_t>(static_cast<int32_t>(text.size()), 5)};
        vlSetStyleInfo(doc, &first, &style, &mask, vlDrawNone);
        change(doc);
        out = storedForm(doc, keys, count);
    });
    require(raised == 0, "making a document failed");
    vlDisposeDoc(doc);
    return out;
}

// A document of the text with its first word bold, in the clipboard form or
// (bankKeys) with the keys a bank piece carries.
std::string storedDocument(std::string_view text, bool bankKeys) {
    static const int16_t kBankKeys[] = {vlKeyDocHeader, vlKeyBlocks, vlKeyBlockText, vlKeyStyleRuns, vlKeyStyles};
    return storedDocumentOf(text, [](vlDocRef) {}, bankKeys ? kBankKeys : nullptr, bankKeys ? 5 : 0);
}

// A document of what the export filters write in their own ways: a bold
// word, a centred paragraph with markup characters, a bitmap object, a link
// and a table of two rows.
std::string formattedDocument() {
    auto change = [](vlDocRef doc) {
        vlParInfo par, parMask;
        vlFillParInfo(&par, 0);
        vlFillParInfo(&parMask, 0);
        par.alignment = 1;
        parMask.alignment = -1;
        vlSelectPair second{8, 9};
        vlSetParInfo(doc, &second, &par, &parMask, vlDrawNone);
        vlLinkInfo link;
        vlInitSourceLink(doc, &link);
        link.begin = 27;
        link.end = 31;
        {
            vlUsing<vlDoc> d(doc);
            vlSetLinkName(d.get(), &link, "page#part", 9);
            require(vlInsertLink(d.get(), d->sourceLinks, &link), "the link was not added");
        }
        vlMemRef bitmap = vlNewBitmapRecord(&vlMainMemGlobals, 3, 2, 24);
        vlMemRef object = vlNewEmbedRef(&vlMainMemGlobals, 5, bitmap, 0, 0, 0, 0, vlEmbedHold::none);
        vlDisposeMemory(bitmap);
        vlSetSelection(doc, 8, 8, 0, vlDrawNone);
        vlInsertEmbedRef(doc, object, -1, 0, nullptr, 0, vlDrawNone);
        vlTableFormat table{};
        table.columnCount = 2;
        vlInsertTable(doc, vlGetTextSize(doc), &table, 2, vlDrawNone);
    };
    return storedDocumentOf("Heading\rA <b> & c:d {e} \xE9 link\r", change, nullptr, 0);
}

// The bank written back as a 6.2.x bank (version 14): old chapter records
// and, every question being rewritten as an essay, old type codes.
void makeOldBank(const std::string& path) {
    writeSampleBank(path);
    std::string data = readWhole(path);
    data[0] = 0;
    data[1] = 14;
    writeWhole(path, data);
    ixFile ix;
    const std::string index = QWbankFilePath(path, "i");
    require(ixOpen(&ix, index, 'E', kIxAccessReadWrite, QWqBank::buildKeyDescriptor()) == kIxOk, "no index");
    uint8_t buffer[QWchapterRecord::kSize];
    for (ixStatus r = ixFirst(&ix, kKeyChapter, buffer, sizeof buffer); r == kIxOk; r = ixNext(&ix, kKeyChapter, buffer, sizeof buffer)) {
        QWchapterRecord now = QWchapterRecord::decode(buffer, ix.dataLength);
        QWoldChapterRecord old;
        old.chapterId = now.chapterId;
        old.questionCount = now.questionCount;
        old.typeCounts[0] = now.questionCount;
        old.figureCount = now.figureCount;
        old.title = now.title;
        uint8_t out[QWoldChapterRecord::kSize];
        old.encode(out);
        require(ixUpdateCurrent(&ix, kKeyChapter, out, old.storedLength()) == kIxOk, "chapter record not rewritten");
    }
    uint8_t q[QWquestionIndex::kSize];
    std::vector<int32_t> bodies;
    for (ixStatus r = ixFirst(&ix, kKeyQuestion, q, sizeof q); r == kIxOk; r = ixNext(&ix, kKeyQuestion, q, sizeof q)) {
        QWquestionIndex record = QWquestionIndex::decode(q);
        bodies.push_back(record.firstBlock);
        record.type = 0;
        record.encode(q);
        require(ixUpdateCurrent(&ix, kKeyQuestion, q, sizeof q) == kIxOk, "question record not rewritten");
    }
    require(ixClose(&ix) == kIxOk, "index not closed");
    // The bodies' tables name the old type too.
    data = readWhole(path);
    for (int32_t first : bodies)
        if (static_cast<size_t>(first) * 128 + 8 <= data.size()) data[static_cast<size_t>(first) * 128 + 1] = 0;
    writeWhole(path, data);
}

std::string bmp(int width, int height, int bitCount, const std::string& colours) {
    GkDib dib;
    std::string h(40, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + size_t(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
    };
    const uint32_t row = static_cast<uint32_t>((width * bitCount + 31) / 32 * 4);
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    h[12] = 1;
    h[14] = static_cast<char>(bitCount);
    put32(20, row * static_cast<uint32_t>(height));
    dib.header = h;
    dib.colours = colours;
    dib.bits.assign(row * static_cast<size_t>(height), '\0');
    for (size_t i = 0; i < dib.bits.size(); ++i) dib.bits[i] = static_cast<char>(i * 37);
    return dib.bmpFile();
}

// A shell link to a local path: header, link info with a volume and the
// local base path, no further strings.
std::string shellLink(const std::string& localPath) {
    std::string b;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    };
    put32(0x4C);
    const char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, char(0xC0), 0, 0, 0, 0, 0, 0, 0x46};
    b.append(clsid, 16);
    put32(0x2);  // link info only
    b.append(76 - b.size(), '\0');
    const uint32_t volumeSize = 17, local = 28 + volumeSize, suffix = local + uint32_t(localPath.size()) + 1;
    put32(suffix + 1);
    put32(28);
    put32(1);
    put32(28);
    put32(local);
    put32(0);
    put32(suffix);
    put32(volumeSize);
    put32(3);
    put32(0x1234);
    put32(16);
    b.push_back('\0');
    b += localPath;
    b.push_back('\0');
    b.push_back('\0');
    put32(0);
    return b;
}

// A picture recorded from drawing calls: lines, a filled rectangle, text
// and a blit of a small bitmap.
qwdraw::MetafileHandle recordedPicture() {
    auto rec = qwdraw::createMetafileContext();
    rec->setMapMode(qwdraw::kMapAnisotropic);
    rec->setWindowOrg(0, 0);
    rec->setWindowExt(120, 80);
    rec->moveTo(0, 0);
    rec->lineTo(120, 80);
    rec->rectangle(10, 10, 60, 40);
    rec->textOut(12, 50, "Cell");
    auto display = qwdraw::createDisplayContext();
    auto source = qwdraw::createMemoryContext(display.get());
    qwdraw::BitmapHandle bitmap = qwdraw::createCompatibleBitmap(*display, 4, 4);
    qwdraw::BitmapHandle first = source->selectBitmap(bitmap);
    rec->bitBlt(70, 10, 4, 4, source.get(), 0, 0, qwdraw::rop::kSrcCopy);
    source->selectBitmap(first);
    qwdraw::deleteObject(bitmap);
    return qwdraw::closeMetafile(std::move(rec));
}

// A copy of the picture in a frame of the size, inserted as an embedded
// object at offset 5; the object.
vlMemRef insertPicture(vlDocRef doc, qwdraw::MetafileHandle picture, vlRect frame) {
    vlMetafileDesc desc{};
    desc.metafile = vlObjectHandle(qwdraw::copyMetafile(picture));
    desc.frame = frame;
    desc.hScale = desc.vScale = 10;
    vlMemRef object = vlNewEmbedRef(&vlMainMemGlobals, 9, &desc, 0, 0, 0, 0, vlEmbedHold::none);
    vlSetSelection(doc, 5, 5, 0, vlDrawNone);
    vlInsertEmbedRef(doc, object, -1, 0, nullptr, 0, vlDrawNone);
    return object;
}

// A document holding the picture as an embedded object between two words.
std::string documentWithPicture(qwdraw::MetafileHandle picture) {
    vlDocRef doc = documentOf("Look here\r");
    std::string out;
    uint16_t raised = vlCatchErrors(&vlMainMemGlobals, [&] {
        insertPicture(doc, picture, vlRect{0, 0, 80, 120});
        out = clipboardForm(doc);
    });
    require(raised == 0, "making a document with a picture failed");
    vlDisposeDoc(doc);
    return out;
}

// A document whose picture is used three ways: in the text (in small
// capitals, so that its style has a companion), as a floating object beside
// the text, and beside a style sheet applied to the last word, so that
// copying, pasting and undoing meet every record that names an object.
std::string documentWithSharedPicture(qwdraw::MetafileHandle picture) {
    const std::string_view text = "Look here and there\r";
    auto change = [&](vlDocRef doc) {
        vlMemRef object = insertPicture(doc, picture, vlRect{0, 0, 40, 60});
        vlStyleInfo style, mask;
        vlFillStyleInfo(&style, 0);
        vlFillStyleInfo(&mask, 0);
        style.attr[vlWordSmallCaps] = -1;
        mask.attr[vlWordSmallCaps] = -1;
        vlSelectPair picturePair{5, 7};
        vlSetStyleInfo(doc, &picturePair, &style, &mask, vlDrawNone);
        vlStyleInfo sheet;
        vlFillStyleInfo(&sheet, 0);
        sheet.attr[vlWordItalic] = -1;
        const int32_t id = vlAddStyleSheet(doc, &sheet, nullptr);
        vlFillStyleInfo(&style, 0);
        vlFillStyleInfo(&mask, 0);
        style.attr[vlWordSheetId] = static_cast<int16_t>(id);
        mask.attr[vlWordSheetId] = -1;
        vlSelectPair last{17, 22};
        vlSetStyleInfo(doc, &last, &style, &mask, vlDrawNone);
        vlFloatingObject floating{};
        std::strcpy(floating.name, "picture");
        floating.color = 0xFFFFFF;
        floating.outer = vlRect{0, 0, 44, 64};
        floating.inner = vlRect{2, 2, 42, 62};
        floating.object = object;
        {
            vlUsing<vlEmbedRef> o(object);
            o->useCount += 1;
        }
        const vlRect exclusion{0, 200, 44, 264};
        vlUsing<vlDoc> d(doc);
        vlAddFloatingObject(d.get(), &floating, &exclusion);
    };
    return storedDocumentOf(text, change, nullptr, 0);
}

// The bodies of the sample bank's questions and figure, each after the
// byte the question target reads first (0 question, 1 figure).
std::vector<std::string> sampleBodies(const std::string& path) {
    QWqBank bank(nullptr);
    require(bank.open(path, QWbankOpen::Quiet) && bank.loadChapterList(), "the sample bank does not open");
    bank.readChapter(0);
    std::vector<std::string> out;
    for (const QWquestionEntry& q : bank.currentQuestions()) {
        vlMemRef body = nullptr;
        QWquestionIndex record;
        require(bank.readQuestionData(q.number, body, record), "a sample question does not read");
        out.push_back(std::string(1, '\0') + bytesOf(body));
        vlDisposeMemory(body);
    }
    for (const QWfigureEntry& f : bank.currentFigures()) {
        vlMemRef body = nullptr;
        QWfigureIndex record;
        require(bank.readFigureData(f.number, body, record), "a sample figure does not read");
        out.push_back(std::string(1, '\1') + bytesOf(body));
        vlDisposeMemory(body);
    }
    bank.close();
    return out;
}

// The body with its bitmap pieces made metafile pieces holding the picture
// (the 8-byte picture header, then the metafile), as the program stores them.
std::string withMetafilePieces(const std::string& body, qwdraw::MetafileHandle picture) {
    const auto* raw = reinterpret_cast<const uint8_t*>(body.data());
    QWelementTable table = QWdecodeElementTable(raw);
    std::string header(8, '\0');
    header[0] = 8;  // anisotropic
    header[2] = static_cast<char>(0x1C), header[3] = static_cast<char>(0x0C);  // 3100 x 2000 HIMETRIC
    header[4] = static_cast<char>(0xD0), header[5] = static_cast<char>(0x07);
    const std::string metafilePiece = compressed(header + qwdraw::metafileBytes(picture));
    std::string pieces;
    size_t at = static_cast<size_t>(table.byteSize());
    for (int i = 0; i < table.entryCount(); ++i) {
        QWelementEntry& e = table.entries[i];
        const size_t length = static_cast<size_t>(std::llabs(static_cast<int64_t>(e.length)));
        if (e.pieceKind == kPieceGraphic) {
            e.pieceKind = kPieceMetafile;
            e.length = static_cast<int32_t>(metafilePiece.size());
            pieces += metafilePiece;
        } else {
            pieces += body.substr(at, length);
        }
        at += length;
    }
    std::string out(static_cast<size_t>(table.byteSize()), '\0');
    QWencodeElementTable(table, reinterpret_cast<uint8_t*>(out.data()));
    return out + pieces;
}

// The information record of a copied question body.
std::string itemInformation(const std::string& body, int type) {
    std::string info(24, '\0');
    info[0] = 1;
    info[1] = body.empty() ? 0 : body[0];
    info[2] = static_cast<char>(type);
    const uint32_t blocks = static_cast<uint32_t>((body.size() + 127) / 128);
    for (int i = 0; i < 4; ++i) info[size_t(16 + i)] = static_cast<char>(blocks >> (8 * i) & 0xFF);
    return info;
}

}  // namespace

bool writeSeeds(const std::string& dir, std::string* problem) {
    startEngine();
    silenceMessages();
    std::map<std::string, std::vector<std::string>> seeds;
    const std::string sentence = "Which cell organelle makes the proteins of the cell?\r";
    seeds["lzw"] = {compressed(""), compressed("a"), compressed(sentence), compressed(std::string(600, 'x') + sentence)};
    seeds["storeddoc"] = {storedDocument("Short.\r", false), storedDocument(sentence, false),
                          storedDocument(sentence, true)};
    seeds["docexport"] = {storedDocument(sentence, false), storedDocument(sentence, true), formattedDocument()};
    {
        const std::string path = scratchFile("seed.vrf");
        GkRscArchiver ar;
        require(ar.open(GkArchiver::kCreate, path), "no resource file");
        GkString text("Quizwright");
        GkBitMap picture;
        GkDib dib;
        require(GkDib::fromBmpFile(bmp(4, 2, 24, ""), dib), "no picture");
        picture.setImage(dib);
        require(ar.putResource("Title", &text) && ar.putResource("Logo", &picture), "resources not written");
        require(ar.close(), "resource file not closed");
        seeds["resources"] = {readWhole(path)};
        removeFile(path);
    }
    {
        const std::string path = scratchFile("seed.1");
        writeSampleBank(path);
        const std::string data = readWhole(path), index = readWhole(QWbankFilePath(path, "i"));
        seeds["index"] = {index};
        seeds["bank"] = {joinPair(data, index)};
        seeds["chapterimport"] = seeds["bank"];
        seeds["appbank"] = seeds["bank"];
        std::vector<std::string> bodies = sampleBodies(path);
        seeds["question"] = bodies;
        const std::string body = bodies.front().substr(1);
        seeds["clipboard"] = {clipboardInput({{0, body}, {1, itemInformation(body, body[1])}})};
        makeOldBank(path);
        seeds["oldbank"] = {joinPair(readWhole(path), readWhole(QWbankFilePath(path, "i")))};
        removeFile(path);
        removeFile(QWbankFilePath(path, "i"));
    }
    seeds["bmp"] = {bmp(8, 8, 1, std::string("\0\0\0\0\xFF\xFF\xFF\0", 8)), bmp(3, 2, 24, ""),
                    bmp(4, 4, 4, std::string(64, '\x40'))};
    {
        qwdraw::MetafileHandle picture = recordedPicture();
        qwdraw::MetafilePicture clip;
        clip.metafile = picture;
        clip.xExt = 3175;
        clip.yExt = 2117;
        seeds["wmf"] = {qwdraw::metafileBytes(picture), qwdraw::placeableMetafileBytes(picture),
                        qwdraw::metafilePictureBytes(clip)};
        // Pasted with its size, and without one as some programs give it.
        qwdraw::MetafilePicture unsized = clip;
        unsized.mapMode = qwdraw::kMapText;
        unsized.xExt = unsized.yExt = 0;
        seeds["picturepaste"] = {qwdraw::metafilePictureBytes(clip), qwdraw::metafilePictureBytes(unsized)};
        const std::string document = documentWithPicture(picture);
        seeds["docuse"] = {storedDocument(sentence, false), document, documentWithSharedPicture(picture)};
        seeds["clipboard"].push_back(clipboardInput({{2, document}, {4, std::string("Plain words\r\n", 13) + '\0'}}));
        seeds["clipboard"].push_back(clipboardInput({{6, qwdraw::metafilePictureBytes(clip)},
                                                     {5, bmp(8, 8, 1, std::string("\0\0\0\0\xFF\xFF\xFF\0", 8)).substr(14)},
                                                     {3, std::string(10, '\0') + "PICT"}}));
        // As other programs put them: UTF-8 text, a 2 x 2 image, a placeable metafile.
        const std::string image = std::string("\x02\x02", 2) + std::string(8, '\xFF') + std::string(8, '\x40');
        seeds["otherclipboard"] = {
            clipboardInput({{0, "Plain words\nand caf\xC3\xA9"}, {1, image}, {2, qwdraw::placeableMetafileBytes(picture)}}),
            clipboardInput({{1, image}})};
        // The sample figure with its picture stored as a metafile.
        seeds["question"].push_back(std::string(1, '\1') + withMetafilePieces(seeds["question"].back().substr(1), picture));
        qwdraw::deleteObject(picture);
    }
    seeds["test"] = testFileSeeds();
    seeds["apptest"] = seeds["test"];
    seeds["help"] = {"<html><body><h2>Making a test</h2><p>Choose <b>New Test</b> &amp; pick a bank.</p>"
                     "<h2>Printing</h2><ul><li>Print &lt;all&gt; versions</li></ul></body></html>"};
    seeds["shortcut"] = {shellLink("C:\\Banks\\Econ.1"), shellLink(scratchFile("missing.1"))};
    // Tagged import text as the format's examples give it.
    seeds["textimport"] = {
        "Before the first tag\r\n\\ES Q 5\r\nAn essay\r\n\\SA\r\nShort?\r\n\\ANSWER\r\nYes\r\n\\E\r\nBecause\r\n",
        "\\MC C 3.b Q 7 K c D 2 Sc D A B\r\nWhat is 2+2?\r\nA. 3\r\nB. 4\r\nC. 5\r\nD. 6\r\n\\ANSWER B\r\nNext\r\n"
        "A) x\r\nB) y\r\n\\MQ C 4\r\nMatch\r\nA. l\r\nA. r\r\nB. l\r\nB. r\r\n",
        "\\ES REMOVELINEBREAKS Q 1\r\nA hyph-\r\nenated word\r\n\r\n  indented\r\n\\MC P \"(\" S \"):\" Sc ALL\r\n\r\n(A): \r\n"
        "(B): two\r\n\\OMIT\r\nskipped\r\n\\TF Q 400 K 30 D 52\r\nTrue?\r\n\\A X\r\nT\r\n\\FB\r\nGap\r\n\\STOP\r\n",
        "No tag at a line start \\ES\r\n",
    };

    for (const auto& [target, inputs] : seeds) {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(dir) / target;
        std::filesystem::create_directories(folder, ec);
        if (ec) return *problem = folder.string() + ": " + ec.message(), false;
        for (size_t i = 0; i < inputs.size(); ++i) writeWhole((folder / ("seed-" + std::to_string(i + 1))).string(), inputs[i]);
    }
    return true;
}

}  // namespace qwfuzz
