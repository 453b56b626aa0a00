// A test file opened by the program's frame as File > Open Test opens it:
// the test and the bank it names, the bank's windows and the test's menus,
// then closed again with its bank.  What opened closes, and nothing stays
// open after.
#include <cstdlib>
#include <memory>
#include <string>

#include "app/QWAppView.h"
#include "bank/QWqBank.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "platform/gui/GkLive.h"
#include "system/QWsysFile.h"
#include "resources/QWmessage.h"
#include "resources/QWprogramResources.h"
#include "selection/QWtest.h"

namespace qwfuzz {

namespace {

// Every question answered yes (convert a Macintosh file, drop records, save).
class Agreeing : public QWmessagePresenter {
public:
    QWanswer present(const QWmessageRequest& r) override {
        return r.buttons == QWbuttons::YesNo || r.buttons == QWbuttons::YesNoCancel ? kAnswerYes : kAnswerOk;
    }
};

// The test files of the seeds name this bank, which stands beside them.
struct SampleBank {
    std::string path, data, index;
};

const SampleBank& sampleBank() {
    static const SampleBank bank = [] {
        SampleBank b;
        b.path = scratchFile("testbank.1");
        writeSampleBank(b.path);
        b.data = readWhole(b.path);
        b.index = readWhole(QWbankFilePath(b.path, "i"));
        return b;
    }();
    return bank;
}

}  // namespace

void findResourceFile() {
    if (qwsys::fileExists(QWresourceFilePath())) return;
    const std::string built = QWprogramDirectory() + "/../app/QW630.vrf";
    if (qwsys::fileExists(built)) QWsetResourceFilePath(built);
}

QWAppView& sharedFrame() {
    // Closed at the end of the run before what it was made with (the
    // menus' registry among them), which was made before it.
    static const std::unique_ptr<QWAppView> frame = [] {
        findResourceFile();
        auto app = std::make_unique<QWAppView>(nullptr);
        require(app->constructed(), "the program's resources could not be read");
        gk::show(*app);
        return app;
    }();
    return *frame;
}

int appTestFile(const uint8_t* data, size_t size) {
    startEngine();
    findResourceFile();
    static Agreeing agreeing;
    QWmessagePresenter* previous = QWsetMessagePresenter(&agreeing);
    const SampleBank& bank = sampleBank();
    writeWhole(bank.path, bank.data);
    writeWhole(QWbankFilePath(bank.path, "i"), bank.index);
    const std::string path = scratchFile("frame.tst");
    writeWhole(path, std::string(reinterpret_cast<const char*>(data), size));
    {
        QWAppView& app = sharedFrame();
        if (app.openTest(path)) {
            require(app.test() != nullptr && app.bank().isOpen(), "an open test has no test or bank");
            require(app.tocWindow() != nullptr, "an open test's bank shows no table of contents");
        } else {
            require(app.test() == nullptr, "a test that failed to open stays open");
        }
        require(app.closeTestAndBank(QWAppView::AfterClose::kNothing), "the test and its bank did not close");
        require(app.test() == nullptr && !app.bank().isOpen(), "something stayed open after closing");
    }
    removeFile(path);
    QWsetMessagePresenter(previous);
    return 0;
}

}  // namespace qwfuzz
