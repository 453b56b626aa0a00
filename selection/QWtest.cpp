// The open test's lifecycle: construction, create, template copy, open,
// reconciliation with the bank, save and close.
#include "selection/QWtest.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bank/QWbankBlocks.h"
#include "bank/QWbankRecords.h"
#include "bank/QWqBank.h"
#include "content/QWheaderQuestion.h"
#include "content/QWinsetPage.h"
#include "content/QWqElement.h"
#include "content/QWqItem.h"
#include "content/QWtextFormat.h"
#include "system/QWsysFile.h"
#include "system/QWsysText.h"
#include "resources/GkMenus.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlTypes.h"
#include "richtext/display/vlTextInsert.h"

namespace {

constexpr int16_t kTemplateRefused = -2;  // not a test file this program can use
constexpr int32_t kLightGreyRgb = 0xC0C0C0;
constexpr int32_t kDarkGrey = 0x808080;
constexpr int kMaxBankName = 63;
constexpr int kMaxBankFolder = 255;

std::string number(int64_t n) { return std::to_string(n); }

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The drive-and-directory part (with its final separator) and the name.
std::string folderOf(std::string_view path) {
    size_t at = path.find_last_of("/\\");
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}
std::string nameOf(std::string_view path) {
    size_t at = path.find_last_of("/\\");
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || isSeparator(folder.back())) return folder + name;
    return folder + "/" + name;
}

// The path with the extension "tst" (any case kept), else with it put in
// place of the one it has.
std::string withTestExtension(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string_view ext = path.substr(dot + 1);
        if (ext.size() == 3 && std::tolower(static_cast<unsigned char>(ext[0])) == 't' &&
            std::tolower(static_cast<unsigned char>(ext[1])) == 's' &&
            std::tolower(static_cast<unsigned char>(ext[2])) == 't')
            return std::string(path);
    }
    return QWbankFilePath(path, "tst");
}

// Reverses the multi-byte fields of a stored element table of `entries`
// entries in place (its own inverse).
void swapTableBytes(uint8_t* p, int entries) {
    std::swap(p[6], p[7]);
    for (int i = 0; i < entries; ++i) {
        uint8_t* e = p + kElementTableHeaderSize + kElementEntrySize * i;
        std::reverse(e, e + 4);
        std::swap(e[8], e[9]);
        std::swap(e[10], e[11]);
        std::swap(e[12], e[13]);
    }
}

int tableEntries(const QWblockEntry& b) { return std::min<int>(b.elementCount, kMaxElementEntries); }

// Makes sure a text field read from a file ends inside its width.
template <size_t N>
void terminate(QWfixedText<N>& t) {
    if (t.length() == N) t.bytes[N - 1] = 0;
}

// Closes a file nothing is pending in (it was only read, or every write was
// flushed or has failed and been reported): what closing says changes nothing.
void closeFile(QWblockFile& file) { (void)file.close(); }

// The system's error code of a failed file call (the status's number
// otherwise).
int32_t errorCode(const QWblockFile& file) {
    if (file.status() == kBlockSystemFailure || file.status() == kBlockCreateFailed)
        return static_cast<int32_t>(file.lastSystemError());
    return QWblockCode(file.status());
}

// Opens the file and reads its header record; a short file's missing tail
// reads as zero.  0 or the system error code (the file closed again).
int32_t openAndReadHeader(QWblockFile& file, std::string_view path, uint8_t* raw, int32_t& size) {
    if (file.open(path) != kBlockOk) return errorCode(file);
    size = file.size();
    std::memset(raw, 0, kTestHeaderSize);
    if (size > 0 && file.read(0, std::min(size, kTestHeaderSize), raw) != kBlockOk) {
        const int32_t r = errorCode(file);
        closeFile(file);
        return r != 0 ? r : static_cast<int32_t>(qwsys::kErrReadFault);
    }
    return 0;
}

// Whether a stored block lies behind the header, inside the file, within
// the size cap, and holds at least its element table.
bool blockInside(const QWblockEntry& b, int32_t fileSize) {
    return b.offset >= kTestHeaderSize && b.elementCount > 0 && b.size >= QWelementTableSize(b.elementCount) &&
           b.size <= kMaxHeaderBlockSize && static_cast<int64_t>(b.offset) + b.size <= fileSize;
}

// Drops the entries whose block lies outside the file; how many it dropped.
int dropBlocksOutside(QWtestHeader& h, int32_t fileSize) {
    int dropped = 0;
    for (QWblockEntry& b : h.blocks) {
        if (!b.hasBlock() || blockInside(b, fileSize)) continue;
        b.elementCount = 0;
        b.offset = 0;
        b.size = 0;
        ++dropped;
    }
    return dropped;
}

// Drops every entry whose block shares bytes of the file with an earlier
// entry's block: storing one would write over the other.  How many.
int dropSharedBlocks(QWtestHeader& h) {
    int dropped = 0;
    for (int i = 0; i < kTestBlockCount; ++i) {
        QWblockEntry& b = h.blocks[i];
        if (!b.hasBlock()) continue;
        for (int k = 0; k < i; ++k) {
            const QWblockEntry& earlier = h.blocks[k];
            if (!earlier.hasBlock()) continue;
            const int64_t end = int64_t{b.offset} + b.size, earlierEnd = int64_t{earlier.offset} + earlier.size;
            if (b.offset < earlierEnd && earlier.offset < end) {
                b.elementCount = 0;
                b.offset = 0;
                b.size = 0;
                ++dropped;
                break;
            }
        }
    }
    return dropped;
}

// The blocks of a header read from a file: those outside it and those that
// share bytes with another are dropped, each kind told once.
void dropDamagedBlocks(QWtestHeader& h, int32_t fileSize, std::string_view path, QWtestHost& host) {
    if (dropBlocksOutside(h, fileSize) > 0) host.tell({kMsgTestHeaderTextsOutside, {qwsys::pathToText(path)}});
    if (dropSharedBlocks(h) > 0) host.tell({kMsgTestHeaderTextsShared, {qwsys::pathToText(path)}});
}

void terminateTexts(QWtestHeader& h) {
    terminate(h.bankName);
    terminate(h.bankFolder);
    for (QWblockEntry& b : h.blocks) terminate(b.title);
}

// The checks of the counts and indexes a test file holds, before anything
// indexes by them.  More than 500 records is reconciliation's to report.
bool fieldsSound(const QWtestHeader& h) {
    if (h.sectionCount < 1 || h.sectionCount > kMaxSections) return false;
    if (h.currentSection < 0 || h.currentSection >= h.sectionCount) return false;
    if (h.numberInUse < 0) return false;
    if (h.numberInUse > kMaxSelections) return true;
    for (int i = 0; i < h.numberInUse; ++i) {
        const QWselectionRecord& r = h.selections[i];
        if (r.section >= h.sectionCount) return false;
        if (r.number < 1 || r.number > kMaxQuestionNumber) return false;
        if (r.figure > kMaxFigureNumber) return false;
    }
    return true;
}

// A movable buffer of the engine's memory, freed with the object.
struct Buffer {
    vlMemRef ref = nullptr;
    ~Buffer() {
        if (ref != nullptr) vlDisposeMemory(ref);
    }
    bool make(int32_t size) {
        return vlCatchErrors(&vlMainMemGlobals, [&] { ref = vlNewMemory(&vlMainMemGlobals, 1, size, 0, 1); }) == 0 &&
               ref != nullptr;
    }
};

}  // namespace

// ---- construction -------------------------------------------------------------------------

QWtest::QWtest(QWtestHost& host, std::string_view path, const char* templatePath, Opening opening)
    : host_(host), path_(path) {
    clearWorkTables();
    menu_ = host_.loadTestMenu();
    if (menu_ == nullptr) {
        host_.tell({kMsgResourceFileMissing, {}});
        return;
    }
    bank_ = &host_.bank();
    host_.insertTestMenus(*menu_);
    menusInserted_ = true;

    if (opening == kCreate) {
        // The name is settled first, and compared with the template's before
        // anything could replace a file.
        std::string target = withTestExtension(path_);
        bool created = false;
        if (templatePath != nullptr && qwsys::fileSamePath(target, templatePath)) {
            host_.tell({kMsgTestSameAsTemplate, {}});
        } else if ((bank_ == nullptr || !bank_->isOpen() || bankCanHaveTest(bank_->dataPath(), host_)) && createFile(target)) {
            path_ = target;
            created = true;
        }
        if (created) {
            initHeader(templatePath == nullptr);
            bool filled = true;
            if (templatePath != nullptr) {
                filled = copyFromTemplate(templatePath) == 0;
                if (filled) {
                    host_.recount(*this, QWviewChapters::kAll);
                    host_.buildSectionMenu(*this);
                }
            }
            if (filled) {
                modified_ = true;
                filled = save();
            }
            if (filled)
                open_ = true;
            else
                failCreate();
        }
    }
    setOtherSectionColor();
}

QWtest::~QWtest() {
    if (menusInserted_ && menu_ != nullptr) host_.removeTestMenus(*menu_);
    menu_.reset();
}

// A new file that could not be filled is not left behind half made.
void QWtest::failCreate() {
    closeFile(*this);
    QWblockFile::remove(path_);
    modified_ = false;
}

void QWtest::setOtherSectionColor() {
    otherSectionColor_ = kLightGreyRgb;
    if (bank_ != nullptr && bank_->header().highlightColor == kLightGreyRgb) otherSectionColor_ = kDarkGrey;
}

void QWtest::clearWorkTables() {
    chapterCounts.fill(0);
    figureSections.fill(0);
    positionSections.fill(kNotSelected);
}

bool QWtest::bankNameFits() const {
    if (bank_ == nullptr || !bank_->isOpen()) return true;
    std::string name = qwsys::pathToText(nameOf(bank_->dataPath()));
    if (name.size() <= kMaxBankName) return true;
    host_.tell({kMsgFieldTooLong, {number(static_cast<int64_t>(name.size())), number(kMaxBankName)}});
    return false;
}

bool QWtest::bankCanHaveTest(std::string_view bankPath, QWtestHost& host) {
    const std::string name = qwsys::pathToText(nameOf(bankPath));
    if (name.size() > kMaxBankName) {
        host.tell({kMsgTestBankNameTooLong, {name, number(kMaxBankName), number(static_cast<int64_t>(name.size()))}});
        return false;
    }
    const std::string folder = qwsys::pathToText(folderOf(bankPath));
    if (folder.size() > kMaxBankFolder) {
        host.tell({kMsgTestBankFolderTooLong, {folder, number(kMaxBankFolder), number(static_cast<int64_t>(folder.size()))}});
        return false;
    }
    return true;
}

// ---- create -------------------------------------------------------------------------------

bool QWtest::createFile(std::string& path) {
    path = withTestExtension(path);
    if (QWblockFile::exists(path)) {
        if (!host_.confirmReplaceTest(path)) return false;
        QWblockFile::remove(path);
    }
    if (QWblockFile::create(path, "TEST", "QWRT") != kBlockOk) {
        host_.tell({kMsgFileCreateFailed, {number(errorCode(*this))}});
        return false;
    }
    return true;
}

void QWtest::initHeader(bool isNew) {
    clearWorkTables();
    host_.refreshStrips();
    if (!isNew) return;
    uint8_t answerLocation = bank_ != nullptr ? bank_->header().answerLocation : 1;
    QWsetTestDefaults(header_, answerLocation);
    getSectionInfo(header_.blocks[0], Section::New);
    header_.sectionCount = 1;
    host_.buildSectionMenu(*this);
    setDefaultHeaderText(kPageHeader1Block, kStrStudentNameLine);
    header_.blocks[kPageHeader1Block].printPlace = 1;
}


int16_t QWtest::copyFromTemplate(std::string_view templatePath) {
    QWblockFile source;
    uint8_t raw[kTestHeaderSize];
    int32_t sourceSize = 0;
    int32_t r = openAndReadHeader(source, templatePath, raw, sourceSize);
    if (r != 0) {
        host_.tell({kMsgTestReadError, {number(r)}});
        return static_cast<int16_t>(r);
    }
    QWtestHeader h = QWdecodeTestHeader(raw);
    if (h.version != kTestVersion || h.sectionCount < 1 || h.sectionCount > kMaxSections) {
        host_.tell({kMsgTestUnusable, {}});
        return kTemplateRefused;
    }
    terminateTexts(h);
    dropDamagedBlocks(h, sourceSize, templatePath, host_);
    h.currentSection = 0;
    h.numberInUse = 0;
    for (int s = 0; s < kMaxSections; ++s) h.blocks[s].questionCount = 0;
    header_ = h;

    if (!writeHeader(header_)) return static_cast<int16_t>(errorCode(*this));
    clearWorkTables();

    int32_t largest = 0;
    for (const QWblockEntry& b : header_.blocks)
        if (b.hasBlock()) largest = std::max(largest, b.size);
    Buffer buffer;
    if (!buffer.make(std::max(largest, 1))) {
        host_.tell({kMsgTemplateNoMemory, {}});
        return -1;
    }
    // The blocks are packed behind the header in entry order.
    int32_t place = kTestHeaderSize;
    auto* bytes = static_cast<uint8_t*>(vlUseMemory(buffer.ref));
    int32_t failed = 0;
    for (QWblockEntry& b : header_.blocks) {
        if (!b.hasBlock()) continue;
        if (source.read(b.offset, b.size, bytes) != kBlockOk) {
            failed = errorCode(source);
            host_.tell({kMsgTestReadError, {number(failed)}});
            break;
        }
        if (write(place, b.size, bytes) != kBlockOk) {
            failed = errorCode(*this);
            reportWriteError();
            break;
        }
        b.offset = place;
        place += b.size;
    }
    vlUnuseMemory(buffer.ref);
    closeFile(source);
    if (failed != 0) return static_cast<int16_t>(failed);
    if (!writeHeader(header_)) return static_cast<int16_t>(errorCode(*this));
    return 0;
}

// ---- open -----------------------------------------------------------------------------------

bool QWtest::open() {
    if (bank_ == nullptr) return false;
    uint8_t raw[kTestHeaderSize];
    int32_t fileSize = 0;
    int32_t r = openAndReadHeader(*this, path_, raw, fileSize);
    if (r != 0) {
        host_.tell({kMsgTestReadError, {number(r)}});
        closeFile(*this);
        return false;
    }
    auto fail = [this] {
        closeFile(*this);
        return false;
    };

    bool macintosh = QWisBigEndianTestHeader(raw);
    int16_t version = macintosh ? qwbe::get16(raw) : qwbe::getLE16(raw);
    if (version == kTestVersion && macintosh) {
        if (!host_.confirmMacintoshConversion()) return fail();
    } else if (version != kTestVersion) {
        host_.tell({kMsgTestUnusable, {}});
        return fail();
    }
    // A Macintosh file is read in its own order; nothing is written to it
    // before the first save.
    QWtestHeader h = QWdecodeTestHeader(raw, macintosh ? QWbyteOrder::big : QWbyteOrder::little);
    if (macintosh) h.bankFolder.bytes[0] = 0;
    if (!fieldsSound(h)) {
        host_.tell({kMsgTestUnusable, {}});
        return fail();
    }
    terminateTexts(h);
    dropDamagedBlocks(h, fileSize, path_, host_);
    header_ = h;
    bigEndianOnDisk_ = macintosh;
    heldExtents_.clear();
    for (int b = 0; b < kTestBlockCount; ++b) {
        blockBigEndian_[static_cast<size_t>(b)] = macintosh && header_.blocks[b].hasBlock();
        // The header on disk points at these until the first save.
        if (blockBigEndian_[static_cast<size_t>(b)]) heldExtents_.push_back({header_.blocks[b].offset, header_.blocks[b].size});
    }

    if (!bank_->isOpen()) {
        std::string tried;
        if (!findBank(tried)) {
            host_.tell({kMsgBankOpenFailed, {qwsys::pathToText(tried)}});
            return fail();
        }
    }
    if (!bankNameFits()) return fail();
    if (!reconcileWithBank()) return fail();
    if (macintosh && !inspectOnly_) {
        modified_ = true;
        save();
    }
    open_ = true;
    host_.recount(*this, QWviewChapters::kAll);
    host_.buildSectionMenu(*this);
    return true;
}

// The bank is looked for in the stored folder, then beside the test.  tried:
// the bank found, or every place it was looked for in, one a line, so that
// the teacher learns where the test expected it.
bool QWtest::findBank(std::string& tried) {
    // The fields hold path text (docs/file-names.md).  A test written while
    // names went to the system unconverted may hold UTF-8 bytes as they
    // were: they are tried as they stand too.
    const std::string storedName = header_.bankName.str();
    const std::string storedFolder = header_.bankFolder.str();
    std::string name = qwsys::textToUtf8(storedName);
    // A stored name is a file name: one that would lead elsewhere is none.
    bool plain = !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
    std::vector<std::string> places;
    auto addPlace = [&places](const std::string& place) {
        if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
    };
    if (!storedFolder.empty()) {
        addPlace(joinPath(qwsys::textToUtf8(storedFolder), name));
        addPlace(joinPath(storedFolder, storedName));
    }
    addPlace(joinPath(folderOf(path_), name));
    tried.clear();
    for (const std::string& place : places) {
        if (plain && qwsys::fileExists(place)) {
            tried = place;
            return host_.openBank(place);
        }
        tried += (tried.empty() ? "" : "\n ") + place;
    }
    return false;
}

// ---- reconciliation ------------------------------------------------------------------------

bool QWtest::reconcileWithBank() {
    dropped_.clear();
    QWqBank& bank = *bank_;
    if (header_.bankIdentity != bank.header().created) {
        host_.tell({kMsgTestOfOtherBank, {qwsys::pathToText(bank.dataPath()), header_.bankName.str()}});
        return false;
    }
    if (header_.numberInUse > kMaxSelections) {
        host_.tell({kMsgTestTooManySelected, {number(header_.numberInUse), number(kMaxSelections)}});
        return false;
    }
    for (int s = 0; s < kMaxSections; ++s) header_.blocks[s].questionCount = 0;
    for (int i = 0; i < header_.numberInUse; ++i) ++header_.blocks[header_.selections[i].section].questionCount;

    // A question is selected once: a later record of it is dropped.
    std::set<std::pair<uint16_t, int16_t>> selected;
    std::vector<int> twice;
    for (int i = 0; i < header_.numberInUse; ++i) {
        const QWselectionRecord& r = header_.selections[i];
        if (!selected.insert({static_cast<uint16_t>(r.chapterId), r.number}).second) twice.push_back(i);
    }
    for (auto i = twice.rbegin(); i != twice.rend(); ++i) dropRecord(*i);
    if (!twice.empty()) host_.tell({kMsgTestSelectedTwice, {qwsys::pathToText(path_)}});

    const int remembered = bank.currentChapterPosition();
    bool asked = false;
    // Asks once before the first drop; false when the user cancelled.
    auto drop = [&](int i) {
        if (!asked) {
            if (!host_.confirmDropMissingQuestions(bank.dataPath())) return false;
            asked = true;
        }
        dropRecord(i);
        return true;
    };
    auto finish = [&](bool ok) {
        // The chapter that was current before is current again.
        host_.goToChapter(remembered, QWchapterRefresh::kFigureEditor);
        return ok;
    };

    std::array<int16_t, kMaxChapters> perPosition{};
    int highest = -1;
    int previousId = -1;
    int position = -1;
    for (int i = header_.numberInUse - 1; i >= 0; --i) {
        QWselectionRecord& r = header_.selections[i];
        int id = static_cast<uint16_t>(r.chapterId);
        if (id != previousId) {
            position = bank.findChapter(id);
            previousId = id;
        }
        if (position < 0 || position >= kMaxChapters) {
            if (!drop(i)) return finish(false);
            continue;
        }
        r.chapterPosition = static_cast<int16_t>(position);
        ++perPosition[static_cast<size_t>(position)];
        highest = std::max(highest, position);
    }
    for (int p = 0; p <= highest; ++p) {
        if (perPosition[static_cast<size_t>(p)] == 0) continue;
        bank.readChapter(p);
        for (int i = header_.numberInUse - 1; i >= 0; --i) {
            QWselectionRecord& r = header_.selections[i];
            if (r.chapterPosition != p) continue;
            int q = bank.currentChapterPosition() == p ? bank.questionPosition(r.number) : -1;
            if (q < 0 || q >= static_cast<int>(bank.currentQuestions().size()) ||
                bank.currentQuestions()[static_cast<size_t>(q)].type != r.type) {
                if (!drop(i)) return finish(false);
                continue;
            }
            int figure = bank.currentQuestions()[static_cast<size_t>(q)].figure;
            r.figure = static_cast<uint8_t>(figure <= kMaxFigureNumber ? figure : 0);
            if (r.figure != 0) r.keepOrder = bank.figureEntry(r.figure).keepQuestionOrder;
        }
    }
    return finish(true);
}

void QWtest::dropRecord(int index) {
    QWselectionRecord r = header_.selections[index];
    dropped_.push_back(r);
    --header_.blocks[r.section].questionCount;
    std::copy(header_.selections + index + 1, header_.selections + header_.numberInUse, header_.selections + index);
    --header_.numberInUse;
}

// ---- save and close -------------------------------------------------------------------------

void QWtest::reportWriteError(QWstatusWord cause) {
    ++writeErrorsShown_;
    host_.tell({kMsgTestWriteError, {QWstatusCause(cause)}});
}

void QWtest::reportWriteError() {
    const QWblockStatus s = status();
    reportWriteError(QWstatusWord::block(s != kBlockOk ? s : kBlockSystemFailure, lastSystemError()));
}

bool QWtest::storeHeaderItem(QWheaderQuestion& item) {
    const int shown = writeErrorsShown_;
    if (item.storeHeader()) return true;
    // The test's own save may have told it already.
    if (writeErrorsShown_ == shown) reportWriteError(item.storeFailure());
    return false;
}

bool QWtest::writeHeader(const QWtestHeader& h) {
    uint8_t raw[kTestHeaderSize];
    QWencodeTestHeader(h, raw);
    return write(0, kTestHeaderSize, raw) == kBlockOk && flush() == kBlockOk;
}

bool QWtest::save() {
    if (!modified_) return true;
    if (!bankNameFits()) return false;
    QWtestHeader h = header_;
    h.version = kTestVersion;
    if (bank_ != nullptr && bank_->isOpen()) {
        const std::string& path = bank_->dataPath();
        h.bankName.set(qwsys::pathToText(nameOf(path)));
        std::string folder = qwsys::pathToText(folderOf(path));
        // A folder the field cannot hold is stored empty: the bank is then
        // looked for beside the test.
        h.bankFolder.set(folder.size() <= kMaxBankFolder ? folder : std::string());
        h.bankIdentity = bank_->header().created;
    }
    // Nothing the header on disk points to is touched before the new header
    // is written, so a failure leaves the file as it was.
    if ((bigEndianOnDisk_ && !convertBlocksOnDisk(h)) || !writeHeader(h)) {
        reportWriteError();
        return false;
    }
    header_ = h;
    bigEndianOnDisk_ = false;
    blockBigEndian_.fill(false);
    heldExtents_.clear();
    modified_ = false;
    host_.updateToolBar();
    return true;
}

// Every block still in the Macintosh order is copied, its table turned, to
// new space; h takes the new places.
bool QWtest::convertBlocksOnDisk(QWtestHeader& h) {
    std::vector<QWfileExtent> held = heldExtents_;
    bool moved = false;
    for (int b = 0; b < kTestBlockCount; ++b) {
        QWblockEntry& e = h.blocks[b];
        if (!blockBigEndian_[static_cast<size_t>(b)] || !e.hasBlock()) continue;
        std::vector<uint8_t> bytes(static_cast<size_t>(e.size));
        if (read(e.offset, e.size, bytes.data()) != kBlockOk) return false;
        swapTableBytes(bytes.data(), tableEntries(e));
        int32_t place = QWfirstFitBlock(h, e.size, held);
        if (write(place, e.size, bytes.data()) != kBlockOk) return false;
        held.push_back({place, e.size});
        e.offset = place;
        moved = true;
    }
    return !moved || flush() == kBlockOk;
}

bool QWtest::close() {
    closing_ = true;
    for (auto w : {QWtestHost::kPageHeader1Window, QWtestHost::kPageHeader2Window, QWtestHost::kSectionHeaderWindow,
                   QWtestHost::kAnswerSheetHeaderWindow}) {
        if (!host_.closeHeaderWindow(w)) {
            closing_ = false;
            return false;
        }
    }
    if (modified_) {
        const QWsaveChoice choice = host_.askSaveTestChanges(path_);
        // A save that failed keeps the test open, changes and all.
        if (choice == QWsaveChoice::kCancel || (choice == QWsaveChoice::kSave && !save())) {
            closing_ = false;
            return false;
        }
    }
    closeFile(*this);
    open_ = false;
    host_.updateToolBar();
    return true;
}

// ---- header blocks ----------------------------------------------------------------------------

bool QWtest::extentHeld(int32_t offset, int32_t size) const {
    for (const QWfileExtent& e : heldExtents_)
        if (offset < static_cast<int64_t>(e.offset) + e.size && e.offset < static_cast<int64_t>(offset) + size)
            return true;
    return false;
}

int32_t QWtest::allocateBlock(int block, int32_t size) {
    if (size <= 0 || size > kMaxHeaderBlockSize) return -1;
    if (block >= 0 && block < kTestBlockCount) {
        const QWblockEntry& e = header_.blocks[block];
        if (e.hasBlock() && e.size >= size && !extentHeld(e.offset, e.size)) return e.offset;
    }
    int32_t place = QWfirstFitBlock(header_, size, heldExtents_);
    if (static_cast<int64_t>(place) + size > INT32_MAX) return -1;
    return place;
}

bool QWtest::readBlockTable(int block, QWelementTable& table, int32_t& piecesAt) {
    if (block < 0 || block >= kTestBlockCount) return false;
    QWblockEntry& e = header_.blocks[block];
    if (!e.hasBlock()) {
        QWinitElementTable(table, kTypeTestHeader, 0, QWtableDefaults{});
        e.elementCount = 1;
        e.printPlace = block == kPageHeader2Block ? 1 : 0;
        piecesAt = -1;
        return true;
    }
    int entries = tableEntries(e);
    int32_t bytes = QWelementTableSize(e.elementCount);
    uint8_t raw[kElementTableHeaderSize + kElementEntrySize * kMaxElementEntries] = {};
    if (bytes > e.size || read(e.offset, bytes, raw) != kBlockOk) return false;
    bool big = blockBigEndian_[static_cast<size_t>(block)];
    table = QWdecodeElementTable(raw, big ? QWtableOrder::kBigEndian : QWtableOrder::kLittleEndian);
    // Entries past those stored were not read.
    table.count = static_cast<uint8_t>(std::min<int>(table.entryCount(), entries));
    piecesAt = e.offset + bytes;
    return true;
}

int32_t QWtest::blockEnd(int block) const {
    if (block < 0 || block >= kTestBlockCount || !header_.blocks[block].hasBlock()) return 0;
    return header_.blocks[block].offset + header_.blocks[block].size;
}

bool QWtest::readBlock(int block, vlMemRef& data, QWblockEntry& entry) {
    if (block < 0 || block >= kTestBlockCount || !header_.blocks[block].hasBlock()) return false;
    entry = header_.blocks[block];
    uint16_t err = vlCatchErrors(&vlMainMemGlobals, [&] {
        if (data == nullptr)
            data = vlNewMemory(&vlMainMemGlobals, 1, entry.size, 0, 0);
        else
            vlSetMemoryCount(data, entry.size);
    });
    if (err != 0 || data == nullptr) return false;
    auto* bytes = static_cast<uint8_t*>(vlUseMemory(data));
    bool ok = read(entry.offset, entry.size, bytes) == kBlockOk;
    // Handed out in the file's own order, as every block is stored.
    if (ok && blockBigEndian_[static_cast<size_t>(block)]) swapTableBytes(bytes, tableEntries(entry));
    vlUnuseMemory(data);
    return ok;
}

bool QWtest::writeBlock(int block, vlMemRef data, const QWblockEntry& entry) {
    if (block < 0 || block >= kTestBlockCount || data == nullptr) return false;
    int32_t n = entry.size;
    if (n < QWelementTableSize(entry.elementCount) || n < kElementTableHeaderSize ||
        vlGetMemoryByteSize(data) < n)
        return false;
    int32_t offset = allocateBlock(block, n);
    if (offset < 0) return false;
    auto* bytes = static_cast<uint8_t*>(vlUseMemory(data));
    bytes[1] = kTypeTestHeader;
    bool ok = write(offset, n, bytes) == kBlockOk;
    vlUnuseMemory(data);
    if (!ok) {
        reportWriteError();
        return false;
    }
    QWblockEntry& e = header_.blocks[block];
    e.printInOrder = entry.printInOrder;
    e.newPage = entry.newPage;
    e.printPlace = entry.printPlace;
    return recordBlock(block, entry.elementCount, offset, n);
}

bool QWtest::recordBlock(int block, int elementCount, int32_t offset, int32_t size) {
    if (block < 0 || block >= kTestBlockCount) return false;
    QWblockEntry& e = header_.blocks[block];
    // A block rewritten in place keeps the space reserved for it.
    if (e.hasBlock() && e.offset == offset) size = std::max(size, e.size);
    e.elementCount = static_cast<uint8_t>(std::clamp(elementCount, 0, kMaxElementEntries));
    e.offset = offset;
    e.size = size;
    blockBigEndian_[static_cast<size_t>(block)] = false;
    markModified();
    return save();
}

// ---- versions, flags, sections ----------------------------------------------------------------

void QWtest::getVersions(QWversionRecord (&out)[kTestVersionCount]) const {
    std::copy(std::begin(header_.versions), std::end(header_.versions), out);
}

void QWtest::setVersions(const QWversionRecord (&records)[kTestVersionCount], int selectedCount, bool sectionsByType) {
    if (sectionsByType) host_.makeSectionsByType(*this);
    if (std::equal(std::begin(records), std::end(records), std::begin(header_.versions))) return;
    std::copy(std::begin(records), std::end(records), header_.versions);
    header_.versionsSelected = static_cast<uint8_t>(selectedCount);
    markModified();
}

void QWtest::setStatisticsFlag(uint8_t flag) {
    if (header_.printStatistics == flag) return;
    header_.printStatistics = flag;
    markModified();
}

void QWtest::getSectionInfo(QWblockEntry& out, Section which) const {
    if (which == Section::Current) {
        out = header_.blocks[std::clamp<int>(header_.currentSection, 0, kMaxSections - 1)];
        return;
    }
    int count = std::clamp<int>(header_.sectionCount, 0, kMaxSections);
    out = count < kMaxSections ? header_.blocks[count] : QWblockEntry{};
    char title[24];
    std::snprintf(title, sizeof title, "Section %d", count + 1);
    out.title.set(title);
}

void QWtest::refreshViews(QWviewChapters chapters, QWviewUpdate update) {
    host_.refreshChapterViews(chapters, update);
}

void QWtest::markModified() {
    modified_ = true;
    host_.updateToolBar();
}

void QWtest::setDefaultHeaderText(int block, int textId) {
    if (block < 0 || block >= kTestBlockCount || bank_ == nullptr) return;
    QWblockEntry& e = header_.blocks[block];
    e.elementCount = 0;
    e.offset = 0;
    e.size = 0;
    {
        // The item is new now: its one rich-text item is empty.
        QWheaderQuestion item(bank_, this);
        QWqElement* element = item.loadHeader(block) ? item.getElement(0) : nullptr;
        QWqItem* text = element != nullptr ? element->getItem(0) : nullptr;
        if (text != nullptr && text->document() != nullptr) {
            std::string_view s = QWgetString(textId);
            {
                vlUsing<vlDoc> doc(text->document());
                vlInsertData(doc.get(), reinterpret_cast<const uint8_t*>(s.data()), static_cast<int32_t>(s.size()), 0);
            }
            vlSelectPair all{0, static_cast<int32_t>(s.size())};
            setTextStyle(text->document(), kTextBold, kTextBold, &all, vlDrawNone);
            item.markItemChanged(0, 0);
            // The block stays absent when it could not be stored.
            static_cast<void>(storeHeaderItem(item));  // a failure was told there
        }
    }
    host_.reloadHeaderWindow(block == kPageHeader1Block ? QWtestHost::kPageHeader1Window
                                                        : QWtestHost::kSectionHeaderWindow,
                             kLoadReloadFromStore);
}
