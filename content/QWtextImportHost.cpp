/*
 * Gives the importer its default windows: a progress window behind the plain progress interface,
 * and the dialog that asks about a duplicate number.
 */
#include "content/QWtextImportHost.h"

#include "bank/QWbankHost.h"
#include "content/dupQnumOptionsDlg.h"
#include "dialogs/QWprogressWindow.h"

namespace {

// Holds the window as a member, so the window goes when the importer drops its progress object.
class WindowProgress : public QWbankProgress {
public:
    WindowProgress(std::string_view title, const char* buttonText) : window_(nullptr, title, buttonText) {}
    void setProgress(int16_t done, int16_t total) override { window_.setProgress(done, total); }
    bool stopped() const override { return window_.stopped(); }

private:
    QWprogressWindow window_;
};

}  // namespace

std::unique_ptr<QWbankProgress> QWtextImportHost::openProgress(std::string_view title, const char* buttonText) {
    return std::make_unique<WindowProgress>(title, buttonText);
}

bool QWtextImportHost::askDuplicate(const QWduplicateQuestion& question, QWduplicateAnswer& answer) {
    dupQnumOptionsDlg dialog(question);
    return dialog.ask(answer);
}
