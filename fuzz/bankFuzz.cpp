// Banks: a data and index file pair checked, opened and read whole, its
// window records and tool-bar pairs (as stored and as opened) placed and laid
// out; an old bank pair converted, leaving the old files as they were and a
// new bank that passes the check.
#include <cstring>
#include <vector>

#include "app/QWwindowArrangement.h"
#include "bank/QWbankConverter.h"
#include "bank/QWbankHost.h"
#include "bank/QWbankImage.h"
#include "bank/QWelementTable.h"
#include "bank/QWpieceCheck.h"
#include "bank/QWqBank.h"
#include "content/QWqItem.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "richtext/core/vlDoc.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredReader.h"

namespace qwfuzz {

void splitPair(const uint8_t* data, size_t size, std::string& first, std::string& second) {
    first.clear();
    second.clear();
    // Too short to hold the length: both files stay empty, and the targets go on with two empty
    // files.
    if (size < 4) return;
    // Each byte is widened before its shift, since a byte of 128 or more shifted by 24 would not
    // fit an int. The bytes 2C 01 00 00 give 300.
    const size_t length = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
    // The stated length is cut to what is there. In a 10-byte input that claims 100, the first
    // file gets the remaining 6 bytes and the second is empty.
    const size_t n = std::min(length, size - 4);
    first.assign(reinterpret_cast<const char*>(data + 4), n);
    second.assign(reinterpret_cast<const char*>(data + 4 + n), size - 4 - n);
}

std::string joinPair(std::string_view first, std::string_view second) {
    // Lowest byte first, the order splitPair reads, so a joined pair splits back into the same two
    // files as long as the first one's size fits in 32 bits.
    const uint32_t n = static_cast<uint32_t>(first.size());
    std::string out{char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24 & 0xFF)};
    out.append(first);
    out.append(second);
    return out;
}

namespace {

// The application as far as the bank needs it: no bars, no progress window,
// and a conversion always asked to make the scratch folder's new bank.
class Host : public QWbankHost {
public:
    bool quickStartRunning() const override { return true; }
    void applyBarSettings(int) override {}
    void deleteQuestionOrFigure(int, int, int) override {}
    std::string formatThousandths(int32_t value, int) override { return std::to_string(value); }
    std::unique_ptr<QWbankProgress> openProgress(std::string_view, const char*) override { return nullptr; }
    void tell(const QWbankMessage&) override {}  // junk in, nothing to show
    bool chooseSaveFile(std::string& path) override {
        // oldBankConverter looks for its result under this same name, as new.1 and new.i, so the
        // two must change together.
        path = scratchFile("new");
        return true;
    }
};

// Every piece of a body expanded (when compressed) and, when rich text,
// read into a document.
void readPieces(QWqBank& bank, vlMemRef body) {
    const int32_t size = vlGetMemoryByteSize(body);
    // A body too short for even the table's header has no pieces to read.
    if (size < kElementTableHeaderSize) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::memcpy(bytes.data(), vlUseMemory(body), bytes.size());
    vlUnuseMemory(body);
    QWelementTable table = QWdecodeElementTableHeader(bytes.data());
    // The header alone tells how long the table is. The whole table is decoded only once that
    // length is known to lie within the body.
    if (table.byteSize() > size) return;
    table = QWdecodeElementTable(bytes.data());
    // 64 bits wide, so that adding up large stored lengths cannot overflow before the comparison
    // with size.
    int64_t at = table.byteSize();
    vlMemGlobals* g = &vlMainMemGlobals;
    for (int i = 0; i < table.entryCount(); ++i) {
        // The sign carries the compression: a positive length is a compressed piece, a negative
        // one is stored plain. An entry of -40 takes 40 bytes that are not expanded, and 40 takes
        // 40 bytes that are.
        const int64_t length = std::llabs(static_cast<int64_t>(table.entries[i].length));
        // A piece that reaches past the body ends the walk, as the places of later pieces follow
        // from its length.
        if (at + length > size) return;
        vlMemRef piece = nullptr, expanded = nullptr;
        vlDocRef doc = nullptr;
        // The blocks and the document are declared outside the lambda, so whatever was made before
        // an error was raised can still be disposed of below. A return inside leaves only the
        // lambda, and the loop goes on to the next piece.
        uint16_t raised = vlCatchErrors(g, [&] {
            piece = vlNewMemory(g, 1, static_cast<int32_t>(length), 0, 0);
            if (length > 0) std::memcpy(vlUseMemory(piece), bytes.data() + at, static_cast<size_t>(length));
            vlUnuseMemory(piece);
            if (table.entries[i].length > 0) {
                expanded = vlNewMemory(g, 1, 0, 512, 0);
                if (bank.codec().expand(piece, expanded) != 0) return;
                // After the swap piece holds the plain bytes in both cases, so the document reader
                // below need not know whether the piece was compressed.
                std::swap(piece, expanded);
            }
            if (table.entries[i].pieceKind != kPieceRichText) return;
            doc = vlNewDefaultDoc(&vlMainGlobals);
            int32_t position = 0;
            (void)vlReadDoc(doc, &position, nullptr, 0, vlMemoryReadProc, piece);
        });
        // Code 256 is the one raised error accepted here; a different nonzero code aborts the run.
        require(raised == 0 || raised == 256, "reading a piece raised an error past its frame");
        if (doc) vlDisposeDoc(doc);
        vlDisposeMemoryIfAny(piece);
        vlDisposeMemoryIfAny(expanded);
        // Moves on by the stored length, not the expanded one, because the offsets run through the
        // body as stored.
        at += length;
    }
}

// The current chapter's items, body by body.
void readItems(QWqBank& bank) {
    // The numbers are copied out first, so the loops below do not walk the bank's own lists while
    // it reads items.
    std::vector<int> questions, figures;
    for (const QWquestionEntry& q : bank.currentQuestions()) questions.push_back(q.number);
    for (const QWfigureEntry& f : bank.currentFigures()) figures.push_back(f.number);
    for (int n : questions) {
        QWelementTable table;
        int32_t offset = 0;
        (void)bank.readQuestionTable(n, table, offset);
        vlMemRef body = nullptr;
        QWquestionIndex record;
        if (bank.readQuestionData(n, body, record) && body) {
            // As a chapter import judges a body before copying it.
            (void)QWbodyIsSound(bank.codec(), body, record.elementCount, bank.currentChapterId(), record.type);
            readPieces(bank, body);
        }
        // Runs also when the read failed, since a body may have been handed back or the pointer
        // may still be null.
        vlDisposeMemoryIfAny(body);
    }
    for (int n : figures) {
        vlMemRef body = nullptr;
        QWfigureIndex record;
        if (bank.readFigureData(n, body, record) && body) {
            (void)QWbodyIsSound(bank.codec(), body, record.elementCount, bank.currentChapterId(), kTypeFigure);
            readPieces(bank, body);
        }
        vlDisposeMemoryIfAny(body);
    }
}

// The frame's placement check and tool-bar layout take any header: a record
// either fits, cut to the area's size, or gives way to a tile across the
// area's width, and the buttons stand left to right, at most one a pair
// used.
void arrangeWindows(const QWbankHeader& header) {
    // One ordinary area and two extremes: 1 by 1 leaves almost no room, and 32767 is the largest
    // value of a signed 16-bit number.
    const int areas[][2] = {{800, 600}, {1, 1}, {32767, 32767}};
    for (const auto& area : areas)
        for (int kind = 0; kind < kWindowKinds; ++kind) {
            if (QWplacementFits(header.windows[kind], area[0], area[1])) {
                const QWwindowRecord cut = QWclampToArea(header.windows[kind], area[0], area[1]);
                require(cut.width <= area[0] && cut.height <= area[1], "a window larger than the client area");
                continue;
            }
            const QWwindowRecord tile = QWdefaultPlacement(kind, area[0], area[1], header.showToolBar != 0,
                                                           header.showStatusBar != 0);
            require(tile.left >= 0 && tile.width >= 0 && tile.left + tile.width <= area[0],
                    "a default tile lies beyond the client area's width");
        }
    for (bool present : {true, false}) {
        int previous = -1;
        bool alternate = false;
        // The first pass says yes to each button. The second flips alternate on each call and so
        // answers yes, no, yes, no, which tests the layout with gaps between the buttons.
        const auto placed = QWlayOutToolBar(header.toolBar, [&](int) { return present || (alternate = !alternate); });
        require(placed.size() <= static_cast<size_t>(kToolBarPairsUsed), "more buttons than pairs");
        for (const QWtoolButtonPlace& p : placed) {
            // With previous starting at -1, the first button may stand at 0, and each later one
            // must lie strictly to the right of the one before.
            require(p.x > previous && QWtoolButtonFor(p.type) != nullptr, "a tool button out of its place");
            previous = p.x;
        }
    }
}

}  // namespace

int bankPair(const uint8_t* data, size_t size) {
    startEngine();
    silenceMessages();
    std::string dataFile, indexFile;
    splitPair(data, size, dataFile, indexFile);
    const std::string dataPath = scratchFile("bank.1"), indexPath = scratchFile("bank.i");
    writeWhole(dataPath, dataFile);
    writeWhole(indexPath, indexFile);
    // The header is decoded straight from the input here, before a bank has opened it, so even a
    // header that open would refuse goes through the placement code.
    if (dataFile.size() >= kBankHeaderSize)
        arrangeWindows(QWdecodeBankHeader(reinterpret_cast<const uint8_t*>(dataFile.data())));
    (void)QWverifyBank(dataPath, nullptr, [](int kind, std::string_view bytes) {
        // An empty string means the picture has no problem; other text is the complaint the bank
        // check gets.
        return QWpictureDrawable(kind, bytes) ? std::string() : std::string("not drawable");
    });
    {
        // Declared before the bank, which holds its address, so that it is destroyed after the
        // bank.
        Host host;
        QWqBank bank(&host);
        if (bank.open(dataPath, QWbankOpen::Quiet)) {
            // Arranged a second time because the header the bank holds after opening may differ
            // from the stored bytes tried above.
            arrangeWindows(bank.header());
            if (bank.loadChapterList()) {
                for (int c = 0; c < bank.chapterCount(); ++c) {
                    bank.readChapter(c);
                    // A chapter that could not be read does not become the current one, and
                    // reading items then would only repeat those of another chapter.
                    if (bank.currentChapterPosition() == c) readItems(bank);
                }
            }
            bank.close();
        }
    }
    removeFile(dataPath);
    removeFile(indexPath);
    return 0;
}

int oldBankConverter(const uint8_t* data, size_t size) {
    startEngine();
    silenceMessages();
    std::string dataFile, indexFile;
    splitPair(data, size, dataFile, indexFile);
    const std::string dataPath = scratchFile("old.1"), indexPath = scratchFile("old.i");
    const std::string newData = scratchFile("new.1"), newIndex = scratchFile("new.i");
    writeWhole(dataPath, dataFile);
    writeWhole(indexPath, indexFile);
    bool converted;
    {
        // The inner block destroys the converter and its bank before the old files are compared,
        // so that a change made while they shut down is caught as well.
        Host host;
        QWqBank target(&host);
        std::string path = dataPath;
        converted = QWbankConverter(target).convert(path);
    }
    require(readWhole(dataPath) == dataFile, "the conversion changed the old data file");
    require(readWhole(indexPath) == indexFile, "the conversion changed the old index file");
    // Junk input may well fail to convert, and that is no broken promise. Only a conversion that
    // reports success has its new bank checked.
    if (converted) require(QWverifyBank(newData).empty(), "the converted bank does not pass the bank check");
    // The new files go even after a failed conversion, so a half-made bank cannot be met by the
    // next input. Removing a file that was never made does no harm, as removeFile ignores the
    // result.
    for (const std::string& p : {dataPath, indexPath, newData, newIndex}) removeFile(p);
    return 0;
}

}  // namespace qwfuzz
