/*
 * Lets the user pick a face, a size and styles in a modal dialog, or hands the question to a
 * responder. The two edit fields and the four check boxes hold the state; the lists only write
 * into the edits. chosen() reads the edits and boxes, both for the live sample and for the final
 * answer. The dialog's choice reaches the caller's font only after Ok with a face name.
 */
#include "platform/gui/GkFontSelect.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "platform/draw/QWdrawFont.h"
#include "platform/gui/GkQt_p.h"

namespace {

GkFontSelect::Responder& fontResponder() {
    static GkFontSelect::Responder r;
    return r;
}

// The faces on offer are those the drawing layer draws with, so a chosen
// face is measured and printed as shown.
QStringList faceNames() {
    // The set drops faces listed more than once and sorts them by byte value, capitals before
    // small letters.
    std::set<std::string> names;
    for (const qwdraw::FaceInfo& f : qwdraw::installedFaces()) names.insert(f.name);
    QStringList out;
    for (const std::string& n : names) out << qwgui::toQt(n);
    return out;
}

class FontDialog : public QDialog {
public:
    FontDialog(const GkFont& font, QWidget* parent) : QDialog(parent) {
        setWindowTitle("Font");
        auto* grid = new QGridLayout;
        face = new QLineEdit(qwgui::toQt(font.faceName()));
        // A font without a positive size opens at 10 points.
        size = new QLineEdit(QString::number(font.pointSize() > 0 ? font.pointSize() : 10));
        auto* faceLabel = new QLabel("&Font:");
        auto* sizeLabel = new QLabel("&Size:");
        faceLabel->setBuddy(face);
        sizeLabel->setBuddy(size);
        grid->addWidget(faceLabel, 0, 0);
        grid->addWidget(sizeLabel, 0, 1);
        faces = new QListWidget;
        faces->addItems(faceNames());
        sizes = new QListWidget;
        for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) sizes->addItem(QString::number(s));
        grid->addWidget(face, 1, 0);
        grid->addWidget(size, 1, 1);
        grid->addWidget(faces, 2, 0);
        grid->addWidget(sizes, 2, 1);
        auto* styles = new QGroupBox("Style");
        auto* sl = new QVBoxLayout(styles);
        bold = new QCheckBox("&Bold");
        italic = new QCheckBox("&Italic");
        underline = new QCheckBox("&Underline");
        strike = new QCheckBox("Stri&keout");
        for (QCheckBox* c : {bold, italic, underline, strike}) sl->addWidget(c);
        sl->addStretch();
        // The boxes are set before the sample exists and before toggled is connected; a signal
        // here would reach showSample too soon.
        bold->setChecked(font.bold());
        italic->setChecked(font.italic());
        underline->setChecked(font.underline());
        strike->setChecked(font.strikeOut());
        grid->addWidget(styles, 2, 2);
        sample = new QLabel("AaBbYyZz");
        sample->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        sample->setAlignment(Qt::AlignCenter);
        sample->setMinimumHeight(60);
        grid->addWidget(sample, 3, 0, 1, 3);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Installing this layout on the dialog makes the dialog the parent of the widgets placed
        // in it, so they are deleted with it.
        auto* all = new QVBoxLayout(this);
        all->addLayout(grid);
        all->addWidget(buttons);
        connect(faces, &QListWidget::currentTextChanged, this, [this](const QString& t) {
            face->setText(t);
            showSample();
        });
        connect(sizes, &QListWidget::currentTextChanged, this, [this](const QString& t) {
            size->setText(t);
            showSample();
        });
        // textEdited reports the user's typing but not setText, so the list handlers above call
        // showSample themselves.
        for (QLineEdit* e : {face, size}) connect(e, &QLineEdit::textEdited, this, [this] { showSample(); });
        for (QCheckBox* c : {bold, italic, underline, strike})
            connect(c, &QCheckBox::toggled, this, [this] { showSample(); });
        // Selecting comes after the connections because each selection writes its text back into
        // the edit. MatchFixedString ignores case, so a font named "arial" takes the list's
        // "Arial"; a face not in the list stays in the edit as given.
        auto found = faces->findItems(face->text(), Qt::MatchFixedString);
        if (!found.isEmpty()) faces->setCurrentItem(found.front());
        auto sized = sizes->findItems(size->text(), Qt::MatchExactly);
        if (!sized.isEmpty()) sizes->setCurrentItem(sized.front());
        // Needed when neither list had a match, as then no signal has drawn the sample.
        showSample();
    }

    GkFont chosen() const {
        int style = (bold->isChecked() ? GkFont::kBold : 0) | (italic->isChecked() ? GkFont::kItalic : 0) |
                    (underline->isChecked() ? GkFont::kUnderline : 0) | (strike->isChecked() ? GkFont::kStrikeOut : 0);
        // Text that is not a whole number reads as 0 and becomes 1; 2000 becomes 1638.
        return GkFont(qwgui::fromQt(face->text().trimmed()), std::clamp(size->text().toInt(), 1, 1638), style);
    }

private:
    void showSample() { sample->setFont(qwgui::qtFont(chosen())); }
    QLineEdit *face, *size;
    QListWidget *faces, *sizes;
    QCheckBox *bold, *italic, *underline, *strike;
    QLabel* sample;
};

}  // namespace

GkFontSelect::Responder GkFontSelect::setResponder(Responder r) {
    Responder old = std::move(fontResponder());
    fontResponder() = std::move(r);
    return old;
}

bool GkFontSelect::choose(GkFont& font, int flags, GkWindow* parent) {
    // The responder gets the caller's font itself, so changes it makes stay even when it returns
    // false.
    if (fontResponder()) return fontResponder()(font, flags);
    qwgui::ensureApplication();
    FontDialog dialog(font, qwgui::boxOwnerOver(parent != nullptr ? qwgui::widgetOf(parent) : nullptr));
    if (dialog.exec() != QDialog::Accepted) return false;
    GkFont f = dialog.chosen();
    // Ok with a blank face counts as a cancel.
    if (f.faceName().empty()) return false;
    font = f;
    return true;
}
