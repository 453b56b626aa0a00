// The File menu's output commands: Test to Disk runs a print job on the
// open test.
#include <memory>

#include "app/QWAppView.h"
#include "print/QWprintHost.h"
#include "print/QWprintJob.h"
#include "resources/GkNamedCallback.h"

namespace {

const GkNamedCallback gTestToDisk("QWAppView", "mFileTestToDisk", GkMember(&QWAppView::mFileTestToDisk));

// The frame as a print job sees it.
class FramePrintHost : public QWprintHost {
public:
    explicit FramePrintHost(QWAppView& frame) : frame_(frame) {}
    QWappContext& appContext() override { return frame_; }
    void updatePrinterMetrics(GkPrinter* printer) override { frame_.updatePrinterMetrics(printer); }
    void goToChapter(int position, int) override {
        if (position >= 0) frame_.bank().readChapter(position);
    }
    GkWindow* mainWindow() override { return &frame_; }

private:
    QWAppView& frame_;
};

}  // namespace

bool QWAppView::mFileTestToDisk(GkObject*) {
    // Without an open test there is nothing to write.
    if (test() == nullptr) return true;
    FramePrintHost host(*this);
    auto job = std::make_unique<QWprintJob>(host);
    job->testToDisk();
    return true;
}
