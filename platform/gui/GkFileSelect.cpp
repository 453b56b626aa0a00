/*
 * Asks for a file or folder through a responder when one is set, else through Qt's choosers, and
 * remembers the folder of the last choice. That folder is shared by the whole process: workedOn
 * and a confirmed chooser set it, and the next chooser reads it to complete a bare name. A
 * responder's answer leaves it alone.
 */
#include "platform/gui/GkFileSelect.h"

#include <QFileDialog>
#include <QFileInfo>

#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkQt_p.h"

namespace {

GkFileSelect::Responder& responder() {
    static GkFileSelect::Responder r;
    return r;
}

// "Name (*.a)|*.a|All (*.*)|*.*" becomes "Name (*.a);;All (*)".
QString qtFilter(std::string_view filter) {
    QStringList parts = qwgui::toQt(filter).split('|');
    QStringList out;
    // A last part without a partner is ignored, and an empty filter gives an empty result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        patterns.replace("*.*", "*");
        QString label = parts[i];
        qsizetype open = label.indexOf('(');
        if (open >= 0) label = label.left(open).trimmed();
        out << QString("%1 (%2)").arg(label, patterns);
    }
    return out.join(";;");
}

}  // namespace

static std::string& lastFolder() {
    static std::string folder;
    return folder;
}

void GkFileSelect::workedOn(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return;
    // "/tests/a.txt" gives "/tests", while "/a.txt" gives "/", since the root's own slash must
    // stay.
    lastFolder() = std::string(path.substr(0, slash == 0 ? 1 : slash));
}

const std::string& GkFileSelect::workFolder() { return lastFolder(); }

void GkFileSelect::forgetWorkFolder() { lastFolder().clear(); }

// The old responder is handed back so that the caller can restore it.
GkFileSelect::Responder GkFileSelect::setResponder(Responder r) {
    Responder old = std::move(responder());
    responder() = std::move(r);
    return old;
}

bool GkFileSelect::choose(int flags, std::string_view title, std::string& path, GkWindow* parent,
                          std::string_view filter) {
    GkFileRequest request{flags, std::string(title), path, std::string(filter)};
    if (responder()) {
        // The responder works on a copy, so a cancel leaves the caller's path as it was.
        std::string answer = path;
        if (!responder()(request, answer)) return false;
        path = answer;
        return true;
    }
    qwgui::ensureApplication();
    QWidget* owner = qwgui::boxOwnerOver(parent != nullptr ? qwgui::widgetOf(parent) : nullptr);
    QString caption = qwgui::toQt(title);
    // A bare name (or none) is offered in the folder last worked in.
    std::string offered = path;
    if (offered.find('/') == std::string::npos && !workFolder().empty())
        offered = offered.empty() ? workFolder() : workFolder() + "/" + offered;
    QString start = qwgui::pathToQt(offered);
    QString chosen;
    // kFolder is tested first and so wins over kSave.
    if (flags & kFolder) {
        chosen = QFileDialog::getExistingDirectory(owner, caption, start);
    } else if (flags & kSave) {
        chosen = QFileDialog::getSaveFileName(owner, caption, start, qtFilter(filter), nullptr,
                                              QFileDialog::DontConfirmOverwrite);
    } else {
        chosen = QFileDialog::getOpenFileName(owner, caption, start, qtFilter(filter));
        // A missing file is cleared here and so returns false just like a cancel.
        if (!chosen.isEmpty() && (flags & kMustExist) && !QFileInfo::exists(chosen)) chosen.clear();
    }
    if (chosen.isEmpty()) return false;
    path = qwgui::pathFromQt(chosen);
    // A chosen folder is stored whole; workedOn would cut /home/tests down to /home.
    if (flags & kFolder)
        lastFolder() = path;
    else
        workedOn(path);
    return true;
}
