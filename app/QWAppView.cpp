#include "app/QWAppView.h"

#include <filesystem>

#include "app/QWcommandFrame.h"
#include "app/QWfontSubstitution.h"
#include "app/QWhelpWindow.h"
#include "app/QWprogramImages.h"
#include "app/QWshortcut.h"
#include "app/QWeditView.h"
#include "app/QWwriteFailure.h"
#include "app/QWwebLink.h"
#include "content/QWclipboard.h"
#include "content/QWcontentClasses.h"
#include "content/QWdocView.h"
#include "content/QWfontMenu.h"
#include "content/QWinsetPage.h"
#include "platform/draw/QWdrawFont.h"
#include "platform/gui/GkBitmaps.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "platform/gui/GkPrinter.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkBitMap.h"
#include "resources/GkMenus.h"
#include "resources/GkNamedCallback.h"
#include "resources/GkRscArchiver.h"
#include "resources/QWmessage.h"
#include "resources/QWprogramResources.h"
#include "resources/QWquestionMenu.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"
#include "dialogs/QWaboutBox.h"
#include "dialogs/QWprogressWindow.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDisplayServices.h"
#include "richtext/display/vlRegion.h"

GK_DEFINE_CLASS(QWAppView, GkStdMdiAppView)

namespace {

// The frame's name: the client its menu handlers are bound to.
const char* const kFrameName = "QWAppView";

// The handlers of this unit, registered before main.
const GkNamedCallback gHelpContents("QWAppView", "mHelpContents", GkMember(&QWAppView::mHelpContents));
const GkNamedCallback gHelpKeywords("QWAppView", "mHelpKeywords", GkMember(&QWAppView::mHelpKeywords));
const GkNamedCallback gHelpSearch("QWAppView", "mHelpSearch", GkMember(&QWAppView::mHelpSearch));
const GkNamedCallback gHelpWeb("QWAppView", "mHelpWeb", GkMember(&QWAppView::mHelpWeb));
const GkNamedCallback gWindAbout("QWAppView", "mWindAbout", GkMember(&QWAppView::mWindAbout));

// A progress window behind the bank store's progress interface.
class BankProgress : public QWbankProgress {
public:
    BankProgress(GkWindow* parent, std::string_view title, const char* buttonText)
        : window_(parent, title, buttonText) {}
    void setProgress(int16_t done, int16_t total) override { window_.setProgress(done, total); }
    bool stopped() const override { return window_.stopped(); }

private:
    QWprogressWindow window_;
};

std::string helpFilePath() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return self.replace_extension("hlp").string();
}

}  // namespace

QWAppView::QWAppView() : bank_(nullptr) {}

QWAppView::QWAppView(const char* path)
    : GkStdMdiAppView(GkFrame(-10000, -10000, -20000, -20000), 30, 26, 6), bank_(this) {
    QWbankHost::install(this);
    setName(kFrameName);
    // The system shows the program's name, not its file's, beside titles.
    gk::setProgramName(QWgetString(kStrProgramName));
    gk::setText(*this, QWgetString(kStrProgramName));

    readResources();
    if (!menuBar()) {
        QWshowMessage(kMsgResourceFileMissing, {}, QWbuttons::Ok, QWicon::Stop);
        return;
    }
    constructed_ = true;
    showToolBar(false);
    showStatusBar(false);

    // An engine already running in the process (a tool's, a fuzz run's) is
    // used as it is: starting it again would lose the memory it holds.  The
    // frame stops only the engine it started.
    vlInstallDisplayServices();
    if (vlMainMemGlobals.firstMasterPage == nullptr) {
        vlMemoryStartup(&vlMainMemGlobals, 0);
        vlStartup(&vlMainGlobals, &vlMainMemGlobals);
        engineStarted_ = true;
    }
    commandFrame_ = std::make_unique<QWcommandFrame>();
    QWinstallFontSubstitution(&vlMainGlobals);
    // Typing that waits in the window system is drawn once, with what follows.
    QWinstallTypeAhead();
    QWregisterContentClasses();
    // The program's clipboard formats are registered once, at start-up.
    (void)QWclipboard::instance();

    measureScreen();
    // An offscreen band may cover the whole screen, so a paint takes one band.
    vlMainGlobals.offscreenBudget = vlDisplayOffscreenBudget();
    readPrinterWhenNeeded([](QWpageMetrics& metrics) { GkReadPrinterMetrics(metrics, nullptr); });
    // The icon is built into the program: without it the system's stays, and
    // there is nothing to tell the teacher.
    const std::string_view icon = QWprogramImageBytes(QWgetString(kStrQWappIcon));
    static_cast<void>(gk::setProgramIcon(icon));        // nothing to tell: see above
    static_cast<void>(gk::setWindowIcon(*this, icon));  // nothing to tell: see above
    std::string help = helpFilePath();
    std::error_code ec;
    if (!help.empty() && std::filesystem::is_regular_file(help, ec)) setHelpFile(help);
    // A failure while the file opens leaves the program running without it.
    static_cast<void>(QWrunInCommandFrame([&] { openCommandLineFile(path); }));
}

QWAppView::~QWAppView() {
    // The editors work for this object: they go first, then the test.
    mdiClient().closeAll();
    windows_ = {};
    activeEditor_ = nullptr;
    test_.reset();
    if (constructed_) {
        constructed_ = false;
        releaseToolBarBitmaps();
        for (auto& b : editorBitmaps_) b.reset();
        help_.reset();
        // The bank's memory, and what the clipboard manager holds, come from
        // the engine's manager: release them first.
        QWclipboard::instance().clear();
        bank_.close();
        commandFrame_.reset();
        if (engineStarted_) {
            vlShutdown(&vlMainGlobals);
            vlMemoryShutdown(&vlMainMemGlobals);
            engineStarted_ = false;
        }
        endSplash();
    }
    if (QWbankHost::installed() == this) QWbankHost::install(nullptr);
}

GkBitMap* QWAppView::editorBitmap(int i) const {
    if (i < 0 || i >= kEditorBitmaps || !constructed_) return nullptr;
    if (!editorBitmapsRead_) readEditorBitmaps();
    return editorBitmaps_[static_cast<size_t>(i)].get();
}

// Not on the start path: no editor shows before the frame's first paint.
void QWAppView::readEditorBitmaps() const {
    editorBitmapsRead_ = true;
    GkRscArchiver ar;
    if (!openResourceFile(ar, GkArchiver::kRead)) return;
    for (int i = 0; i < kEditorBitmaps; ++i)
        editorBitmaps_[static_cast<size_t>(i)] = gkCast<GkBitMap>(
            ar.getResource(std::string(QWgetString(kStrFirstBitmap + i)), &GkBitMap::staticClass()));
    ar.close();
}

void QWAppView::readResources() {
    GkRscArchiver ar;
    if (!openResourceFile(ar, GkArchiver::kRead)) return;
    skipQuickStartOffer_ = QWreadSkipQuickStart(ar);
    auto bar = gkCast<GkMenu>(ar.getResource(std::string(QWgetString(kStrMainMenu)), nullptr, nullptr, GkRealize::kYes));
    if (bar) {
        QWnumberMainMenu(*bar);
        bindMenuHandlers(*bar);
        // Filled before the bar is shown, so that the native menus are built once.
        fillFontMenu(*bar);
        setMenuBar(std::move(bar));
    }
    ar.close();
}

// Entries whose stored client was not found while reading run on this frame
// when their handler is one of its classes'.
void QWAppView::bindMenuHandlers(GkMenu& menu) {
    auto ours = [this](GkCallback& cb) {
        if (!cb.named()) return false;
        const GkClass* cls = GkClass::find(cb.className.c_str());
        if (!cls || !isa(*cls)) return false;
        if (!cb.member) cb.member = GkCallbackList::instance().findMember(cb.className, cb.methodName);
        return static_cast<bool>(cb.member);
    };
    for (size_t i = 0; i < menu.entryCount(); ++i) {
        if (GkMenuItem* item = menu.item(i)) {
            if (!item->client() && ours(item->callback())) item->setClient(this);
        } else if (GkPopupMenu* popup = menu.popup(i)) {
            if (!popup->client() && ours(popup->openCallback())) popup->setClient(this);
            bindMenuHandlers(*popup);
        }
    }
}

GkPopupMenu* QWAppView::fontMenu() const {
    return fontMenuOf(menuBar());
}

GkPopupMenu* QWAppView::fontMenuOf(const GkMenu* bar) {
    GkPopupMenu* question = bar ? bar->popup(kMenuQuestion) : nullptr;
    return question ? question->popup(kQuestFont) : nullptr;
}

void QWAppView::fillFontMenu(GkMenu& bar) {
    GkPopupMenu* menu = fontMenuOf(&bar);
    if (menu == nullptr) return;
    const size_t first = menu->entryCount();
    QWfillFontMenu(*menu, this);
    // A face chosen goes to the active editor.
    for (size_t i = first; i < menu->entryCount(); ++i)
        if (GkMenuItem* item = menu->item(i)) item->callback().set(GkMember(&QWAppView::fontItemChosen));
}

void QWAppView::measureScreen() {
    int dpi = 0;
    GkPort port;
    if (port.openOn(*this)) {
        dpi = port.resolution();
        port.close();
    }
    setScreenResolution(dpi);
}

void QWAppView::updatePrinterMetrics(GkPrinter* printer) {
    GkReadPrinterMetrics(*this, printer);
}

void QWAppView::getWorkArea(int& width, int& height, int* left, int* top) {
    int l = 0, t = 0;
    GkScreen::workArea(width, height, &l, &t);
    if (left && top) {
        *left = l;
        *top = t;
    }
}

void QWAppView::setDefaultFont(const QWlayoutRecord& layout) {
    QWsetEngineDefaultFont(&vlMainGlobals, layout.questionFont.view(), layout.questionFontSize,
                           layout.questionFontStyle, thousandthsToScreen(layout.defaultTab));
}

void QWAppView::openCommandLineFile(const char* path) {
    if (!path || !*path) return;
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::current_path() / p;
    std::string file = QWfollowSymbolicLink(p.lexically_normal().string());
    auto hasExtension = [](const std::string& f, std::string_view ext) {
        std::string e = std::filesystem::path(f).extension().string();
        if (e.size() != ext.size() + 1) return false;
        for (size_t i = 0; i < ext.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(e[i + 1])) != ext[i]) return false;
        return true;
    };
    if (hasExtension(file, "lnk")) {
        std::string target;
        if (resolveShortcut(file, target) == kShortcutOk) file = target;
    }
    commandLinePath_ = file;
    if (hasExtension(file, "i")) {
        file = std::filesystem::path(file).replace_extension("1").string();
        commandLinePath_ = file;
    }
    // A refusal has been shown to the user; the program goes on without a bank.
    if (hasExtension(file, "1"))
        static_cast<void>(openBank(file));  // a refusal was shown by openBank
    else if (hasExtension(file, "tst"))
        static_cast<void>(openTest(file));  // a refusal was shown by openTest
}

// ---- splash ----

void QWAppView::showSplash() {
    // The view draws the picture straight from the program file at each
    // paint: no bitmap of it is held besides the window's own pixels.
    std::string_view bytes = QWprogramImageBytes("splash");
    int w = 0, h = 0;
    if (bytes.empty() || !gk::bmpFileSize(bytes, w, h)) {
        endSplash();
        return;
    }
    auto view = std::make_unique<GkBitMapView>();
    view->frame().set(0, 0, 1, 1);
    splashView_ = static_cast<GkBitMapView*>(addChild(std::move(view)));
    if (!gk::realize(*splashView_)) {
        endSplash();
        return;
    }
    // The view is as wide as the picture: narrower, it cut the picture's
    // right edge off.
    gk::setViewBmpFile(*splashView_, bytes);
    int W = 0, H = 0;
    getWorkArea(W, H);
    gk::setFrame(*splashView_, GkRectangle::fromSize((W - w) / 2, (H - h) / 4, w, h));
    gk::show(*splashView_);
    gk::bringToTop(*splashView_);
    oneShotTimer_ = std::make_unique<GkTimer>(kSplashMilliseconds, this, &QWAppView::endSplash);
    oneShotKind_ = OneShot::Splash;
}

void QWAppView::endSplash() {
    oneShotTimer_.reset();
    if (splashView_) {
        gk::setViewBmpFile(*splashView_, {});
        removeChild(splashView_);
        splashView_ = nullptr;
    }
    // The destructor comes here too, with constructed_ cleared: nothing starts.
    if (constructed_ && !bank_.isOpen()) startChooserLater();
}

void QWAppView::startChooserLater() {
    oneShotTimer_ = std::make_unique<GkTimer>(kChooserMilliseconds, [this] {
        // The chooser deletes its timer first.
        static_cast<void>(startupChooser());
    });
    oneShotKind_ = OneShot::Chooser;
}

QWAppView::OneShot QWAppView::oneShotKind() const {
    return oneShotTimer_ && oneShotTimer_->pending() ? oneShotKind_ : OneShot::None;
}

// ---- close ----

bool QWAppView::vetoesClose() {
    if (!closeTestAndBank(QWAppView::AfterClose::kNothing)) return true;
    help_.reset();
    return false;
}

// ---- host and context ----

void QWAppView::layoutChanged() {
    // The layout applies for this session even when the header could not
    // be written; the user is told so.
    if (!bank_.writeHeader()) QWreportWriteFailure(bank_.statusWord());
    setDefaultFont(bank_.header().layout);
    for (int kind = QWeditView::kQuestionEditor; kind < kWindowKinds; ++kind)
        if (QWeditView* editor = editorWindow(kind)) editor->loadItem(kLoadRelayout);
}

std::string QWAppView::formatThousandths(int32_t value, int digits) {
    return QWpageMetrics::formatThousandths(value, digits);
}

std::unique_ptr<QWbankProgress> QWAppView::openProgress(std::string_view title, const char* buttonText) {
    return std::make_unique<BankProgress>(this, title, buttonText);
}

// ---- help, web pages, About ----

void QWAppView::showHelp(HelpPage page) {
    if (!hasHelp()) return;
    if (!help_) help_ = std::make_unique<QWhelpWindow>(helpFile());
    help_->showContents();
    if (page == HelpPage::Search) help_->startSearch();
}

bool QWAppView::mHelpContents(GkObject*) {
    showHelp(HelpPage::Contents);
    return true;
}

bool QWAppView::mHelpKeywords(GkObject*) {
    showHelp(HelpPage::Contents);
    return true;
}

bool QWAppView::mHelpSearch(GkObject*) {
    showHelp(HelpPage::Search);
    return true;
}

bool QWAppView::mHelpWeb(GkObject* sender) {
    if (QWshowMessage(kMsgInternetConnectionNeeded, {""}, QWbuttons::OkCancel, QWicon::Question) != kAnswerOk)
        return true;
    auto* item = gkCast<GkMenuItem>(sender);
    int tag = item ? item->tag() : 0;
    if (tag < 0 || tag > 2) return true;
    std::string address(QWgetString(kStrWebHomePage + tag));
    openWebPage(address.c_str());
    return true;
}

bool QWAppView::mWindAbout(GkObject*) {
    showAboutBox(190, 56 + 5 * 3, std::string(QWgetString(kStrAboutTitle)), std::string(QWgetString(kStrAboutText)),
                 this);
    return true;
}
