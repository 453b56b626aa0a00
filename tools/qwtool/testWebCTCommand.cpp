// qwtool test webct: File > Test to WebCT on a test, its dialog answered
// with the options, the folder chooser with the output place, every message
// printed, and what was written listed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/printing/QWprintDialogCommands.h"
#include "app/printing/WebCTDlg.h"
#include "bank/QWqBank.h"
#include "export/QWwebCTexporter.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "resources/GkButtons.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "selection/QWtest.h"
#include "tools/qwtool/QWdialogDriver.h"
#include "tools/qwtool/QWtoolApp.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolTestWebCT.h"
#include "system/QWsysText.h"

namespace {

struct Request {
    std::string test, bank, out;
    std::string folder;
    bool folderGiven = false;
    int titleSource = 0;
    std::string title;
    bool numbers = false, keyWordTitle = false, keyWordCategory = false, feedback = false, perChapter = false;
    int category = 0;
    std::string categoryText;
    bool categoryTextGiven = false;
};

// Options may come in any order, and a later one overrides an earlier one: "--title X
// --title-bank" ends with titleSource 1, though the text X is kept. An option that needs a value
// but stands last fails its hasValue test, falls through to the final branch and is refused like
// an unknown one.
bool parse(const QWtoolArgs& args, Request& r) {
    if (args.size() < 4) return false;
    r.test = args[1];
    r.bank = args[2];
    r.out = args[3];
    for (size_t i = 4; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--folder" && hasValue) {
            r.folder = args[++i];
            r.folderGiven = true;
        } else if (a == "--title" && hasValue) {
            r.title = args[++i];
            r.titleSource = 0;
        } else if (a == "--title-bank") {
            r.titleSource = 1;
        } else if (a == "--title-author") {
            r.titleSource = 2;
        } else if (a == "--numbers") {
            r.numbers = true;
        } else if (a == "--keyword-title") {
            r.keyWordTitle = true;
        } else if (a == "--category" && hasValue) {
            // The bounds 0 and 5 match the six entries of categories[] in DialogAnswer::answer,
            // which is indexed with this number unchecked. Change both together.
            if (!QWtoolNumber(args[++i], 0, 5, r.category)) return false;
        } else if (a == "--category-text" && hasValue) {
            r.categoryText = args[++i];
            // The flag tells an empty text that was given from no text at all: the first clears
            // the dialog's field, the second leaves what the dialog put there.
            r.categoryTextGiven = true;
        } else if (a == "--keyword-category") {
            r.keyWordCategory = true;
        } else if (a == "--feedback") {
            r.feedback = true;
        } else if (a == "--per-chapter") {
            r.perChapter = true;
        } else {
            return false;
        }
    }
    return true;
}

// Prints every message and answers it OK.
class Answerer : public QWmessagePresenter {
public:
    Answerer() : previous_(QWsetMessagePresenter(this)) {}
    ~Answerer() override { QWsetMessagePresenter(previous_); }
    QWanswer present(const QWmessageRequest& r) override {
        std::printf("%s\n", QWtoolToTerminal(QWdialogDriver::messageLine(r)).c_str());
        std::fflush(stdout);
        // Any button set other than Ok and OkCancel is answered with Yes, so a question put by the
        // export is agreed to and the run goes on.
        return r.buttons == QWbuttons::Ok || r.buttons == QWbuttons::OkCancel ? kAnswerOk : kAnswerYes;
    }

private:
    QWmessagePresenter* previous_;
};

// Sets the dialog from the request and presses OK; a dialog that stays
// open (its check refused) is cancelled.
class DialogAnswer {
public:
    // The hook captures this object and the request is held by reference, so the object must stay
    // where it was built and the request must outlive it.
    explicit DialogAnswer(const Request& r) : request_(r) {
        previous_ = GkNotifier::notifier().setModalHook([this](GkWindow* w) { answer(w); });
    }
    ~DialogAnswer() { GkNotifier::notifier().setModalHook(std::move(previous_)); }
    bool refused() const { return refused_; }

private:
    // Gives null when the dialog has no child of that name or the child is of another class; the
    // helpers below then leave the dialog as it is.
    template <class T>
    T* named(GkWindow& dialog, const char* name) {
        GkWindow* w = dialog.findChildByName(name);
        return w != nullptr ? gkCast<T>(w) : nullptr;
    }
    void check(GkWindow& dialog, const char* name, bool on) {
        if (auto* box = named<GkCheckBox>(dialog, name)) gk::setChecked(*box, on ? 1 : 0);
    }
    void click(GkWindow& dialog, const char* name) {
        if (auto* control = named<GkControl>(dialog, name)) gk::click(*control);
    }
    void setText(GkWindow& dialog, const char* name, const std::string& text) {
        if (auto* line = named<GkEditLine>(dialog, name)) gk::setText(*line, QWtoolToProgram(text));
    }
    // The folder is a file name: typed whole, in any script.
    void setFolder(GkWindow& dialog, const std::string& folder) {
        if (auto* line = named<GkEditLine>(dialog, "folderNameEL")) gk::setText(*line, qwsys::pathToText(folder));
    }
    // Called for a modal window in place of a user. A window that is not the WebCT dialog is ended
    // at once, since nobody is there to close it.
    void answer(GkWindow* window) {
        GkNotifier& n = GkNotifier::notifier();
        auto* dialog = window != nullptr ? gkCast<WebCTDlg>(window) : nullptr;
        if (dialog == nullptr) {
            n.endModal(window);
            return;
        }
        // Work still queued from the dialog's opening is done first, so that it cannot overwrite
        // the values set below.
        n.dispatchPending();
        const Request& r = request_;
        if (r.folderGiven) setFolder(*dialog, r.folder);
        static const char* const titles[] = {"qNameRB", "qbNameRB", "authorNameRB"};
        // The text is set even when another title source is chosen; the click after it decides
        // which source counts. Without any title option the field is emptied and qNameRB is
        // clicked.
        setText(*dialog, "qNameEL", r.title);
        click(*dialog, titles[r.titleSource]);
        check(*dialog, "addChapQuestCB", r.numbers);
        check(*dialog, "useQWkeywordQCB", r.keyWordTitle);
        // Indexed by the --category number, so the order matters: 0 clicks chapNumRB, 5 clicks
        // categoryRB. Giving --category-text alone leaves the number at 0 and does not choose
        // categoryRB.
        static const char* const categories[] = {"chapNumRB",
                                                 "authorPlusChapNumRB",
                                                 "chapTitlePlusChapNumRB",
                                                 "chapTitleOrChapNumRB",
                                                 "bookNameAuthorCNumRB",
                                                 "categoryRB"};
        if (r.categoryTextGiven) setText(*dialog, "categoryEL", r.categoryText);
        click(*dialog, categories[r.category]);
        check(*dialog, "useQWkeywordCB", r.keyWordCategory);
        check(*dialog, "useQWexplanationCB", r.feedback);
        check(*dialog, "useFilePerChapCB", r.perChapter);
        click(*dialog, "okButton");
        if (n.inModal(dialog)) {
            refused_ = true;
            dialog->endModal(0);
        }
    }

    const Request& request_;
    GkNotifier::ModalHook previous_;
    bool refused_ = false;
};

const char* outcomeName(QWwebCTexporter::ImageOutcome o) {
    switch (o) {
        case QWwebCTexporter::ImageOutcome::Written:
            return "written";
        case QWwebCTexporter::ImageOutcome::Kept:
            return "kept";
        case QWwebCTexporter::ImageOutcome::NoGif:
            return "nogif";
        default:
            return "failed";
    }
}

}  // namespace

int QWtoolTestWebCT(const QWtoolArgs& args, const QWtoolCommand& command) {
    Request r;
    if (!parse(args, r)) return QWtoolUsage(command);
    // The last argument 0 keeps a platform already set in the environment. Qt reads the variable
    // as it starts, so this comes before the engine and the application.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine did not start");
    QWtoolApp app;
    app.startWindows();
    Answerer answerer;
    int exitCode = 0;
    if (!app.openBankFile(r.bank, exitCode)) return exitCode;
    if (!app.openTestFile(r.test, exitCode)) return exitCode;
    QWqBank& bank = *app.bankStore();

    // The responder refers to r and is put back by hand after the block. A return added in between
    // would leave it installed with r gone.
    const GkFileSelect::Responder previousChooser =
        GkFileSelect::setResponder([&](const GkFileRequest&, std::string& path) {
            path = r.out;
            return true;
        });
    bool refused = false;
    int questions = 0, files = 0, gifs = 0, withoutGif = 0;
    size_t missing = 0;
    bool failed = false;
    {
        // Built before the exporter, so the hook is in place when the dialog opens and is removed
        // only after the exporter is gone.
        DialogAnswer dialog(r);
        QWwebCTexporter exporter(app);
        auto chapterName = [&](int position) {
            return position >= 0 && position < static_cast<int>(bank.chapters().size())
                       ? QWtoolToTerminal(bank.chapters()[static_cast<size_t>(position)].displayName)
                       : std::string("?");
        };
        exporter.onFile = [](const std::string& name) {
            std::printf("file %s\n", QWtoolToTerminal(name).c_str());
            std::fflush(stdout);
        };
        exporter.onQuestion = [&](int chapter, int number, int type) {
            static const char kCodes[] = "ESSAFBMAIDTFMCMQ";
            const std::string code = type >= 0 && type < 8 ? std::string(kCodes + 2 * type, 2) : "??";
            std::printf("question %s %d %s\n", chapterName(chapter).c_str(), number, code.c_str());
            std::fflush(stdout);
        };
        // Unlike onQuestion, this gets a chapter id, not a position. If the bank has no such
        // chapter the id itself is printed, as in "skipped id 12 4".
        exporter.onSkipped = [&](int chapterId, int number) {
            const int position = bank.findChapter(chapterId);
            std::printf("skipped %s %d\n",
                        position >= 0 ? chapterName(position).c_str() : ("id " + std::to_string(chapterId)).c_str(),
                        number);
            std::fflush(stdout);
        };
        exporter.onImage = [](const std::string& name, int32_t w, int32_t h, QWwebCTexporter::ImageOutcome o) {
            std::printf("image %s %d %d %s\n", QWtoolToTerminal(name).c_str(), w, h, outcomeName(o));
            std::fflush(stdout);
        };
        static_cast<void>(QWexportWebCTWithDialog(exporter, app.mainWindow()));  // the exporter shows its own messages, printed by the tool
        // The results are copied out here because the dialog answer and the exporter end with this
        // block.
        refused = dialog.refused();
        questions = exporter.questionsWritten();
        files = exporter.filesWritten();
        gifs = exporter.gifsWritten();
        withoutGif = exporter.picturesWithoutGif();
        missing = exporter.questionsMissing();
        failed = exporter.failed();
    }
    GkFileSelect::setResponder(previousChooser);
    // A refused dialog ends with exit code 1 and no "exported" line.
    if (refused) return 1;
    std::printf("exported %d files %d gifs %d nogif %d\n", questions, files, gifs, withoutGif);
    // The teacher was told why nothing was kept, or which questions and
    // figures could not be read.
    return app.close(failed || missing > 0 ? 1 : 0);
}
