// A question or figure body from a bank: its element table and every piece
// loaded as the editors and printing load them, then laid out, written as
// text, drawn on a page and validated.
//
// The input's first byte chooses a question (even) or a figure (odd); the
// rest is the body, stored in a bank of one chapter under an index record
// that agrees with its table (count, type, chapter), so that the loader
// gets to its pieces.
#include <cstring>
#include <memory>
#include <string>

#include "bank/QWbankBlocks.h"
#include "bank/QWbankRecords.h"
#include "bank/QWelementTable.h"
#include "bank/QWqBank.h"
#include "content/QWbitMap.h"
#include "content/QWplainPage.h"
#include "content/QWquestion.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "platform/gui/GkPort.h"
#include "resources/QWpageMetrics.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/display/vlDevice.h"

namespace qwfuzz {

namespace {

constexpr int kBlock = 128;
constexpr int kPageWidth = 408, kPageHeight = 528;

struct BankFiles {
    std::string data, index;
    int16_t chapterId = 0;
};

// An empty bank of one chapter, made once; each input starts from a copy.
const BankFiles& emptyBank() {
    static const BankFiles files = [] {
        BankFiles f;
        const std::string path = scratchFile("question-template.1");
        QWqBank bank(nullptr);
        bank.setDefaults();
        std::string p = path;
        require(bank.create(p), "the bank could not be created");
        require(bank.open(p, QWbankOpen::Quiet) && bank.loadChapterList(), "the new bank does not open");
        require(bank.addChapter(1, "", "Questions") >= 0, "no chapter");
        bank.readChapter(0);
        f.chapterId = static_cast<int16_t>(bank.currentChapterId());
        bank.close();
        f.data = readWhole(path);
        f.index = readWhole(QWbankFilePath(path, "i"));
        removeFile(path);
        removeFile(QWbankFilePath(path, "i"));
        return f;
    }();
    return files;
}

// The body padded to whole blocks, its table naming the chapter; false when
// it cannot hold a table header.
bool bodyFor(const uint8_t* data, size_t size, int16_t chapterId, std::string& body, QWelementTable& header) {
    if (size < static_cast<size_t>(kElementTableHeaderSize)) return false;
    body.assign(reinterpret_cast<const char*>(data), size);
    body[6] = static_cast<char>(chapterId >> 8 & 0xFF);
    body[7] = static_cast<char>(chapterId & 0xFF);
    body.resize((body.size() + kBlock - 1) / kBlock * kBlock, '\0');
    header = QWdecodeElementTableHeader(reinterpret_cast<const uint8_t*>(body.data()));
    return body.size() / kBlock <= static_cast<size_t>(kMaxBodyBlocks);
}

bool store(QWqBank& bank, const std::string& body, const QWelementTable& header, bool figure) {
    vlMemRef ref = vlNewMemory(bank.getMemoryGlobals(), 1, static_cast<int32_t>(body.size()), 0, 0);
    std::memcpy(vlUseMemory(ref), body.data(), body.size());
    vlUnuseMemory(ref);
    const auto blocks = static_cast<int16_t>(body.size() / kBlock);
    bool stored;
    if (figure) {
        QWfigureIndex record;
        record.elementCount = header.count;
        record.blockCount = blocks;
        stored = bank.addFigureData(1, ref, record);
    } else {
        QWquestionIndex record;
        record.elementCount = header.count;
        record.type = header.itemType;
        record.layout = header.layout;
        record.scramble = header.scramble;
        record.blockCount = blocks;
        stored = bank.addQuestionData(1, ref, record);
    }
    vlDisposeMemory(ref);
    return stored;
}

// The page every input draws on, made once and kept to the end of the run:
// making a bitmap reads its whole image back, which under the sanitizers
// costs more than most inputs.  Each input clears it first.
QWbitMap& sharedQuestionPage() {
    static QWbitMap* page = new QWbitMap(kPageWidth, kPageHeight, GkBitDepth::Screen);
    return *page;
}

void use(QWqBank& bank, bool figure) {
    QWpageMetrics metrics;
    metrics.setScreenResolution(96);
    metrics.setPrinterPage(0, 0, {}, 0);
    QWbitMap& page = sharedQuestionPage();
    if (!page.hasImage()) return;
    QWquestion q(&bank, QWdrawTarget(page, metrics));
    if (!(figure ? q.loadFigure(1) : q.loadQuestion(1))) return;
    GkPort port;
    if (!port.openOn(page)) return;
    port.clear();
    if (figure)
        q.layoutFigureOrHeader(&port);
    else
        q.layoutQuestion(1, kLayoutScramble, &port);
    std::string text;
    (void)q.writeText(kPartAll, text, 0);
    QWplainPage plain(0, kPageHeight);
    vlDevice device{};
    vlOpenDevice(&vlMainGlobals, nullptr, port.context(), &device);
    q.setDrawEnabled(true);
    (void)q.drawElements(kPartAll, port, &device, plain, 0, 0);
    vlCloseDevice(&vlMainGlobals, &device);
    port.close();
    if (!figure) (void)q.validate(static_cast<int8_t>(q.scrambleCount()));
}

}  // namespace

int questionBody(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    useBody(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), (data[0] & 1) != 0);
    return 0;
}

void useBody(std::string_view bytes, bool figure) {
    startEngine();
    silenceMessages();
    const BankFiles& empty = emptyBank();
    std::string body;
    QWelementTable header;
    if (!bodyFor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), empty.chapterId, body, header)) return;
    const std::string dataPath = scratchFile("question.1"), indexPath = scratchFile("question.i");
    writeWhole(dataPath, empty.data);
    writeWhole(indexPath, empty.index);
    {
        QWqBank bank(nullptr);
        if (bank.open(dataPath, QWbankOpen::Quiet) && bank.loadChapterList()) {
            bank.readChapter(0);
            if (store(bank, body, header, figure)) {
                bank.readChapter(0);
                use(bank, figure);
            }
        }
        bank.close();
    }
    removeFile(dataPath);
    removeFile(indexPath);
}

}  // namespace qwfuzz
