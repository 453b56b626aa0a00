// The File menu's printing commands: each runs one print job, which shows
// its dialog, prints or previews, and puts the bank back on its chapter.
#include <memory>

#include "app/QWAppView.h"
#include "print/QWprintHost.h"
#include "print/QWprintJob.h"
#include "resources/GkNamedCallback.h"

namespace {

const GkNamedCallback gPrintTest("QWAppView", "mFilePrintTest", GkMember(&QWAppView::mFilePrintTest));

// The frame as a print job sees it.
class FramePrintHost : public QWprintHost {
public:
    explicit FramePrintHost(QWAppView& frame) : frame_(frame) {}
    QWappContext& appContext() override { return frame_; }
    void updatePrinterMetrics(GkPrinter* printer) override { frame_.updatePrinterMetrics(printer); }
    void goToChapter(int position, int refresh) override { frame_.goToChapter(position, refresh); }
    GkWindow* mainWindow() override { return &frame_; }

private:
    QWAppView& frame_;
};

}  // namespace

bool QWAppView::mFilePrintTest(GkObject*) {
    if (openTest() == nullptr) return true;
    FramePrintHost host(*this);
    auto job = std::make_unique<QWprintJob>(host);
    job->printTest();
    return true;
}
