// qwtool test disk: File > Test to Disk on a test, its dialog set from the
// options and saved, the file chooser answered with the output path, every
// message printed and answered, and what was written listed.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/printing/QWprintDialogCommands.h"
#include "app/printing/testToDiskDlg.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkNotifier.h"
#include "system/QWsysFile.h"
#include "system/QWsysInfo.h"
#include "print/QWprintJob.h"
#include "print/QWprogressReport.h"
#include "print/QWtestToDisk.h"
#include "resources/GkButtons.h"
#include "resources/GkGroups.h"
#include "resources/QWmessage.h"
#include "selection/QWtest.h"
#include "tools/qwtool/QWdialogDriver.h"
#include "tools/qwtool/QWtoolApp.h"
#include "tools/qwtool/QWtoolBank.h"
#include "tools/qwtool/QWtoolTestDisk.h"

namespace {

// Filled by parseDisk and then only read. The answering objects keep references to it or to its
// set of ids, so it has to outlive them.
struct DiskRequest {
    std::string test, bank, out;
    int format = -1;
    int order = -1;  // -1: as the dialog opens
    bool noKey = false;
    int version = 0;  // 1-based; 0: the stored selection
    // Steps are counted from 1, so -1 is never reached and the writing runs to its end.
    int stopAfter = -1;
    std::set<int> cancelIds;
    std::string now;
};

// Returns false without touching out when the text does not fit, so the caller can answer with the
// usage text.
bool parseNow(const std::string& text, qwsys::LocalTime& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    char tail = 0;
    // The extra %c catches trailing text: a time ending in 09:30 fills five fields, while 09:30x
    // fills six and is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) != 5) return false;
    if (y < 1601 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || h < 0 || mi < 0)
        return false;
    // Sakamoto's day of the week.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the year before, which puts the leap day at the end
    // of the counted year. The remainder by 7 then gives 0 for Sunday up to 6 for Saturday.
    const int yy = mo < 3 ? y - 1 : y;
    const int weekday = (yy + yy / 4 - yy / 100 + yy / 400 + offsets[mo - 1] + d) % 7;
    out = qwsys::LocalTime{y, mo, d, h, mi, 0, weekday};
    return true;
}

bool parseDisk(const QWtoolArgs& args, DiskRequest& r) {
    if (args.size() < 4) return false;
    r.test = args[1];
    r.bank = args[2];
    r.out = args[3];
    for (size_t i = 4; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--no-key") {
            r.noKey = true;
            continue;
        }
        // Past this point each option takes a value, so one standing last without it is an error.
        // A new option without a value has to be handled above, as --no-key is.
        if (i + 1 >= args.size()) return false;
        const std::string& value = args[++i];
        if (a == "--format") {
            const char* names[] = {"text", "tab", "tagged", "rtf"};
            // The place in the list is the value kept: tagged gives 2. The same number later picks
            // the radio button and is compared with kDiskRtf, so the list must keep the order of
            // both.
            for (int f = 0; f < 4; ++f)
                if (value == names[f]) r.format = f;
            if (r.format < 0) return false;
        } else if (a == "--order") {
            const char* names[] = {"random", "chapter", "selected"};
            for (int o = 0; o < 3; ++o)
                if (value == names[o]) r.order = o;
            if (r.order < 0) return false;
        } else if (a == "--version") {
            if (!QWtoolNumber(value, 1, kTestVersionCount, r.version)) return false;
        } else if (a == "--stop-after") {
            if (!QWtoolNumber(value, 0, 1000000, r.stopAfter)) return false;
        } else if (a == "--cancel") {
            int id = 0;
            if (!QWtoolNumber(value, 0, 65535, id)) return false;
            r.cancelIds.insert(id);
        } else if (a == "--now") {
            r.now = value;
        } else {
            return false;
        }
    }
    // The format is the one option that must be given; the others have a default or leave the
    // dialog as it opens.
    return r.format >= 0;
}

// Kept at file level because the time source is installed as a plain function, which cannot carry
// the value itself.
qwsys::LocalTime gNow{};
qwsys::LocalTime fixedNow() {
    return gNow;
}

// Prints every message and answers it OK (Yes), or Cancel (No) for the ids
// asked.
class Answerer : public QWmessagePresenter {
public:
    explicit Answerer(const std::set<int>& cancelIds) : cancelIds_(cancelIds), previous_(QWsetMessagePresenter(this)) {}
    ~Answerer() override { QWsetMessagePresenter(previous_); }
    QWanswer present(const QWmessageRequest& r) override {
        std::printf("%s\n", QWtoolToTerminal(QWdialogDriver::messageLine(r)).c_str());
        // Flushed at once, so the lines already printed are not lost if the run ends abruptly.
        std::fflush(stdout);
        const bool cancel = cancelIds_.count(r.stringId) != 0;
        switch (r.buttons) {
            // A notice with only an OK button has nothing to cancel, so an id given with --cancel
            // has no effect on it.
            case QWbuttons::Ok: return kAnswerOk;
            case QWbuttons::OkCancel: return cancel ? kAnswerCancel : kAnswerOk;
            case QWbuttons::YesNo: return cancel ? kAnswerNo : kAnswerYes;
            default: return cancel ? kAnswerCancel : kAnswerYes;
        }
    }

private:
    const std::set<int>& cancelIds_;
    QWmessagePresenter* previous_;
};

// Sets the dialog from the request and presses Save.
class DialogAnswer {
public:
    // The hook is called with each window that goes modal, which lets the dialog be filled in
    // without a user. The previous hook is put back when this object goes.
    explicit DialogAnswer(const DiskRequest& r) : request_(r) {
        previous_ = GkNotifier::notifier().setModalHook([this](GkWindow* w) { answer(w); });
    }
    ~DialogAnswer() { GkNotifier::notifier().setModalHook(std::move(previous_)); }

private:
    void clickMember(GkWindow& dialog, const char* group, int index) {
        GkWindow* w = dialog.findChildByName(group);
        auto* g = w != nullptr ? gkCast<GkGroup>(w) : nullptr;
        // A missing group or an index outside it is ignored, and the dialog then keeps the choice
        // it opened with.
        if (g == nullptr || index < 0 || index >= static_cast<int>(g->members().size())) return;
        if (auto* button = gkCast<GkControl>(g->members()[static_cast<size_t>(index)])) gk::click(*button);
    }
    void answer(GkWindow* window) {
        GkNotifier& n = GkNotifier::notifier();
        auto* dialog = window != nullptr ? gkCast<testToDiskDlg>(window) : nullptr;
        // Any other modal window is ended at once, since nobody is there to close it and the
        // command would wait for ever.
        if (dialog == nullptr) {
            n.endModal(window);
            return;
        }
        // Events already queued are delivered before the first click, so they cannot act on the
        // choices made below.
        n.dispatchPending();
        clickMember(*dialog, "formatRadioBtnGrp", request_.format);
        if (request_.order >= 0) clickMember(*dialog, "writeSeqRadioBtnGrp", request_.order);
        if (request_.noKey) clickMember(*dialog, "ansKeyRadioBtnGrp", 1);
        GkWindow* save = dialog->findChildByName("saveButton");
        if (auto* button = save != nullptr ? gkCast<GkControl>(save) : nullptr) gk::click(*button);
        // Save may leave the dialog open. It is then ended with 0 so that the modal loop returns
        // and the command can finish.
        if (n.inModal(dialog)) dialog->endModal(0);
    }

    const DiskRequest& request_;
    GkNotifier::ModalHook previous_;
};

}  // namespace

int QWtoolTestDisk(const QWtoolArgs& args, const QWtoolCommand& command) {
    DiskRequest r;
    if (!parseDisk(args, r)) return QWtoolUsage(command);
    if (!r.now.empty()) {
        if (!parseNow(r.now, gNow)) return QWtoolUsage(command);
        // Installed before the application starts, so that whatever asks this source for the time
        // during the run gets the fixed value.
        qwsys::setLocalTimeSource(&fixedNow);
    }
    // The last argument 0 keeps a platform already set in the environment. Otherwise Qt draws
    // offscreen and needs no display; this must come before the windows are started.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QWtoolMemory memory;
    QWtoolEngine engine;
    if (!engine.started) return QWtoolFail("the rich-text engine did not start");
    QWtoolApp app;
    app.startWindows();
    Answerer answerer(r.cancelIds);
    int exitCode = 0;
    if (!app.openBankFile(r.bank, exitCode)) return exitCode;
    if (!app.openTestFile(r.test, exitCode)) return exitCode;
    QWtest& test = *app.openTest();
    QWtestHeader& h = test.header();

    // --version writes that version in place of the stored selection, which
    // the test keeps.
    const QWtestHeader stored = h;
    if (r.version > 0) {
        for (QWversionRecord& v : h.versions) v.selected = 0;
        // With --version 3 only index 2 stays selected and the count becomes 1, so the count and
        // the flags agree.
        h.versions[r.version - 1].selected = 1;
        h.versionsSelected = 1;
    }
    int firstSelected = -1;
    for (int v = 0; v < kTestVersionCount && firstSelected < 0; ++v)
        if (h.versions[v].selected != 0) firstSelected = v;

    std::string written;
    const GkFileSelect::Responder previousChooser =
        GkFileSelect::setResponder([&](const GkFileRequest&, std::string& path) {
            path = r.out;
            written = QWwithExtension(path, r.format == kDiskRtf ? "rtf" : "txt");
            std::printf("file %s\n", written.c_str());
            // With no version selected the second format has no place for the number, and the
            // surplus argument is ignored.
            std::printf(firstSelected >= 0 ? "version %d\n" : "version none\n", firstSelected + 1);
            std::fflush(stdout);
            return true;
        });

    std::vector<bool> seedShown(kTestVersionCount, false);
    // Prints a seed once, when it was 0 in the stored header and is no longer 0 in the live one.
    // It is called for each question and once more at the end, to catch a seed drawn after the
    // last question.
    auto showDrawnSeeds = [&] {
        for (int v = 0; v < kTestVersionCount; ++v) {
            if (seedShown[static_cast<size_t>(v)] || stored.versions[v].orderSeed != 0 || h.versions[v].orderSeed == 0)
                continue;
            seedShown[static_cast<size_t>(v)] = true;
            std::printf("seed %d %d\n", v + 1, h.versions[v].orderSeed);
        }
    };
    bool stopped = false, incomplete = false;
    {
        DialogAnswer dialog(r);
        QWprintJob job(app);
        int k = 0, steps = 0;
        auto onQuestion = [&](const QWselectionRecord& S, int type) {
            showDrawnSeeds();
            const QWchapterEntry* chapter = app.bankStore()->currentChapterEntry();
            std::printf("question %d chapter %s number %d type %d\n", ++k,
                        QWtoolToTerminal(chapter != nullptr ? chapter->displayName : "?").c_str(), S.number, type);
            std::fflush(stdout);
        };
        auto onStep = [&](QWprogressReport& progress) {
            // Equality makes the request once: with --stop-after 5 it comes at the fifth step, and
            // later steps do not repeat it.
            if (++steps == r.stopAfter) progress.requestStop();
        };
        job.setWritingObservers(onQuestion, onStep);
        QWtestToDiskWithDialog(job);
        // Both results are copied out here because the job ends with this block.
        stopped = job.stoppedWriting();
        incomplete = job.incomplete();
    }
    GkFileSelect::setResponder(previousChooser);
    showDrawnSeeds();
    if (stopped) std::printf("stopped\n");

    int64_t size = 0;
    // The size is read back from the file itself. It stays 0 when no file was chosen or it cannot
    // be opened.
    if (!written.empty()) {
        qwsys::OwnedFile f(qwsys::fileOpenExisting(written, qwsys::kAccessRead, qwsys::kShareRead));
        if (f) size = qwsys::fileSize(f.get());
    }
    std::printf("bytes %lld\n", static_cast<long long>(size));

    bool drawn = false;
    for (int v = 0; v < kTestVersionCount; ++v) drawn = drawn || seedShown[static_cast<size_t>(v)];
    // The selection is put back before the save, so the version chosen by --version does not reach
    // the test file. The drawn seeds are left in the header on purpose.
    for (int v = 0; v < kTestVersionCount; ++v) h.versions[v].selected = stored.versions[v].selected;
    h.versionsSelected = stored.versionsSelected;
    // Saved only when a seed was drawn, so that the order just written can be produced again from
    // the file; otherwise this command does not save the test.
    if (drawn && !app.saveTest()) return QWtoolFail("the test was not saved");
    // The teacher was told which questions the file lacks, or why no file
    // was written.
    return app.close(incomplete ? 1 : 0);
}
