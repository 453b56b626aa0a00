/*
 * Gives the fuzz targets their common ground: a one-time engine start, scratch files, a sample
 * bank, stored documents read and written, and a way to stop the run. The engine start has to come
 * before documents or memory blocks are made, because those draw on the global records it sets up.
 * Function-local statics carry what lasts from one input to the next, such as the started flag,
 * the scratch folder and the open index file. A failed check ends in an abort, while a document
 * reader's error code goes back to the caller.
 */
#include "fuzz/QWfuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "bank/QWqBank.h"
#include "bank/index/ixFile.h"
#include "content/QWsampleFill.h"
#include "platform/gui/GkLive.h"
#include "resources/QWmessage.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/core/vlMemoryStream.h"
#include "richtext/core/vlStoredReader.h"
#include "richtext/core/vlStoredWriter.h"
#include "richtext/display/vlDisplayServices.h"

namespace qwfuzz {

namespace {

class Silent : public QWmessagePresenter {
public:
    QWanswer present(const QWmessageRequest& request) override {
        switch (request.buttons) {
            case QWbuttons::YesNo: return kAnswerNo;
            case QWbuttons::OkCancel:
            case QWbuttons::YesNoCancel: return kAnswerCancel;
            default: return kAnswerOk;
        }
    }
};

// The index engine's node buffers and node cache (8 MB) go with the last
// open index file, and come back, mapped and poisoned by the sanitizer
// again, with the next: an index of the run's own, held open to the end,
// keeps them across the banks every input opens and closes, as the program
// keeps them while any bank is open.
void keepIndexBuffers() {
    static ixFile held;
    // The list is passed without a count, so the zeroed second entry marks its end.
    static const ixKeyDesc kOneKey[] = {{1, kIxKeyString, nullptr}, {0, 0, nullptr}};
    if (ixCreate(&held, scratchFile("held-buffers.i"), 'E', kIxBigEndian, kOneKey) != kIxOk)
        broken("the index kept open for its buffers could not be made");
}

}  // namespace

void startEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    // The final 0 keeps a platform already set in the environment, so a run can still be shown on
    // a real display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gk::start();
    vlInstallDisplayServices();
    // Memory comes first, because the engine start below is handed these memory globals. Either
    // step reports failure as a raised error, which the catch turns into a nonzero code.
    if (vlCatchErrors(&vlMainMemGlobals, [] { vlMemoryStartup(&vlMainMemGlobals, 0); }) != 0)
        broken("the memory manager did not start");
    if (vlCatchErrors(&vlMainMemGlobals, [] { vlStartup(&vlMainGlobals, &vlMainMemGlobals); }) != 0)
        broken("the engine did not start");
    keepIndexBuffers();
}

const std::string& scratchDir() {
    static std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qwfuzz-XXXXXX";
        // mkdtemp replaces the six X characters in place, so from here on pattern holds the real
        // folder name.
        if (mkdtemp(pattern.data()) == nullptr) broken("no scratch folder");
        // Gone again when the run ends.
        static struct Remover {
            std::string path;
            ~Remover() {
                std::error_code ec;
                // The error_code form does not throw on a file system error, which matters in a
                // destructor that runs at exit. The path is the remover's own copy, so it does not
                // depend on the string returned below.
                std::filesystem::remove_all(path, ec);
            }
        } remover{pattern};
        return pattern;
    }();
    return dir;
}

std::string scratchFile(const char* name) { return scratchDir() + "/" + name; }

void writeWhole(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) broken("a scratch file could not be written");
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void removeFile(const std::string& path) { std::remove(path.c_str()); }

void writeSampleBank(const std::string& path) {
    QWqBank bank(nullptr);
    bank.setDefaults();
    std::string p = path;
    // Both files of an earlier bank at this path go first, so that create starts from nothing.
    removeFile(QWbankFilePath(path, "1"));
    removeFile(QWbankFilePath(path, "i"));
    require(bank.create(p), "the bank could not be created");
    require(bank.open(p, QWbankOpen::Quiet), "the new bank does not open");
    require(bank.loadChapterList(), "the new bank's chapters do not read");
    QWfillOptions options;
    options.chapters = 1;
    options.questions = 2;
    options.figures = 1;
    std::string problem;
    require(QWfillBank(bank, options, &problem), "the bank could not be filled");
    QWbankHeader header = bank.header();
    // Set only after the fill, through a copy of the bank's current header, so that the other
    // header fields keep what the fill left in them.
    header.created = kSampleBankIdentity;
    require(bank.changeHeader(header).ok(), "the bank's identity could not be written");
    bank.close();
}

int32_t readStoredDocument(vlDocRef& doc, const void* bytes, size_t size) {
    vlMemGlobals* g = &vlMainMemGlobals;
    doc = vlNewDefaultDoc(&vlMainGlobals);
    require(doc != nullptr, "no document");
    vlMemRef source = vlNewMemory(g, 1, static_cast<int32_t>(size), 0, 0);
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0) std::memcpy(vlUseMemory(source), bytes, size);
    vlUnuseMemory(source);
    int32_t position = 0;
    int32_t code = vlReadDoc(doc, &position, nullptr, 0, vlMemoryReadProc, source);
    // Only the source block is freed here. The document stays with the caller, who has to dispose
    // of it even when the code is not 0.
    vlDisposeMemory(source);
    return code;
}

std::string clipboardForm(vlDocRef doc) {
    vlMemRef target = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
    int32_t position = 0;
    int32_t code = vlWriteDoc(doc, &position, nullptr, 0, vlMemoryWriteProc, target, 0);
    // The end record continues from the position the document writer left, and is written only
    // when that writer succeeded.
    if (code == 0) code = vlWriteDocEnd(doc, &position, vlMemoryWriteProc, target);
    require(code == 0, "a document read could not be written");
    std::string bytes(static_cast<size_t>(vlGetMemoryCount(target)), '\0');
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), vlUseMemory(target), bytes.size());
        vlUnuseMemory(target);
    }
    vlDisposeMemory(target);
    return bytes;
}

void silenceMessages() {
    // Static because the presenter is installed by address and is used long after this function
    // returns.
    static Silent silent;
    QWsetMessagePresenter(&silent);
}

void broken(const char* what) {
    std::fprintf(stderr, "qwfuzz: %s\n", what);
    std::fflush(stderr);
    // An abort runs no static destructors, so the scratch folder and its files stay behind after a
    // broken promise.
    std::abort();
}

}  // namespace qwfuzz
