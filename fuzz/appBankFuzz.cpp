// A bank (a pair as the bank target takes it) opened by the program's frame
// as File > Open Bank opens it: its header's fonts and labels, its window
// records and the windows they place, then closed.  Every window lies within
// the frame's client area, closing asks to save nothing (nothing was
// edited), and nothing stays open after closing.
#include <string>

#include "app/QWAppView.h"
#include "app/QWwindowArrangement.h"
#include "bank/QWqBank.h"
#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "platform/gui/GkAppView.h"
#include "platform/gui/GkLive.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"

namespace qwfuzz {

namespace {

// Answers as the silent presenter does, and notes a question to save an
// item.
class SaveQuestions : public QWmessagePresenter {
public:
    explicit SaveQuestions(QWmessagePresenter* silent) : silent_(silent) {}
    QWanswer present(const QWmessageRequest& request) override {
        if (request.stringId == kMsgSaveItem) ++asked;
        return silent_->present(request);
    }
    QWmessagePresenter* silent() const { return silent_; }
    int asked = 0;

private:
    QWmessagePresenter* silent_;
};

}  // namespace

int appBank(const uint8_t* data, size_t size) {
    startEngine();
    findResourceFile();
    silenceMessages();
    std::string dataFile, indexFile;
    splitPair(data, size, dataFile, indexFile);
    const std::string path = scratchFile("frame-bank.1");
    writeWhole(path, dataFile);
    writeWhole(QWbankFilePath(path, "i"), indexFile);
    {
        QWAppView& app = sharedFrame();
        if (app.openBank(path)) {
            require(app.bank().isOpen(), "an opened bank is not open");
            const int width = app.clientAreaWidth(), height = app.clientAreaHeight();
            for (int kind = 0; kind < kWindowKinds; ++kind) {
                GkMdiView* view = app.childWindow(kind);
                if (view == nullptr) continue;
                const GkRectangle frame = gk::frame(*view);
                require(frame.width() <= width && frame.height() <= height, "a window larger than the client area");
            }
        }
        SaveQuestions questions(QWsetMessagePresenter(nullptr));
        QWsetMessagePresenter(&questions);
        const bool closed = app.closeTestAndBank(QWAppView::AfterClose::kNothing);
        QWsetMessagePresenter(questions.silent());
        require(questions.asked == 0, "closing a bank with nothing edited asks to save an item");
        require(closed, "the bank did not close");
        require(!app.bank().isOpen(), "the bank stayed open after closing");
    }
    removeFile(path);
    removeFile(QWbankFilePath(path, "i"));
    return 0;
}

}  // namespace qwfuzz
