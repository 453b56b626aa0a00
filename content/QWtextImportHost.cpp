#include "content/QWtextImportHost.h"

#include "content/dupQnumOptionsDlg.h"
#include "dialogs/QWprogressWindow.h"

namespace {

class WindowProgress : public QWimportProgress {
public:
    WindowProgress(std::string_view title, const char* buttonText) : window_(nullptr, title, buttonText) {}
    void setProgress(int32_t done, int32_t total) override { window_.setProgress(done, total); }
    bool stopped() const override { return window_.stopped(); }

private:
    QWprogressWindow window_;
};

}  // namespace

std::unique_ptr<QWimportProgress> QWtextImportHost::openProgress(std::string_view title, const char* buttonText) {
    return std::make_unique<WindowProgress>(title, buttonText);
}

bool QWtextImportHost::askDuplicate(const QWduplicateQuestion& question, QWduplicateAnswer& answer) {
    dupQnumOptionsDlg dialog(question);
    return dialog.ask(answer);
}
