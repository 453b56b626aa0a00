// The notifier: the one object that knows the application and runs the
// message loop.  The main loop runs until a quit is posted; modal loops nest
// inside it and inside one another; a long operation lets waiting messages
// run with dispatchPending.
//
// Handlers of the program never unwind through the window system: an
// exception that leaves a handler is caught at the edge, every running loop is
// ended, and the exception is thrown again from the run(), runModal() or
// dispatchPending() call that the program made.
#pragma once

#include <exception>
#include <functional>
#include <vector>

#include "system/QWsysLifetime.h"

class GkWindow;
class GkAppView;

// What a handler is called for, for the program's frame (GkNotifier): a
// window's paint, or its erase before the paint, must not open a window of
// its own while the window system paints.  window: the window's events,
// for those two.
struct GkHandlerCall {
    enum class Kind { Event, Erase, Paint };
    Kind kind = Kind::Event;
    const void* window = nullptr;
};

class GkNotifier {
public:
    // The one notifier.  The first use also starts the window system (a
    // QApplication when none exists).  The program's main calls startup()
    // first: it passes the arguments and makes message boxes real windows
    // (GkAlert::install); tests leave that out and keep their recorder.
    static GkNotifier& notifier();
    static void startup(int argc, char** argv);

    // The application object (the frame; the first frame made registers
    // itself), null when none.
    GkAppView* application() const { return application_; }
    void setApplication(GkAppView* app) { application_ = app; }
    // The top-level windows on screen (the frame, dialogs, pop-ups), oldest
    // first.
    std::vector<GkWindow*> topLevelWindows() const;
    // Whether another instance of the program runs (never, here).
    bool previousInstance() const { return false; }

    // The main message loop: returns the quit code once quit() was called.
    int run();
    // Ends the main loop (and every modal loop in it) with the code.
    void quit(int code = 0);
    bool quitting() const { return quitPosted_; }

    // A modal loop for the window: returns when endModal(window) is called
    // (also from inside the hook or before the loop got to run) or when the
    // main loop is ended.  Input reaches only that window (and the boxes and
    // pop-ups it opens) while the loop runs.
    void runModal(GkWindow* window);
    void endModal(GkWindow* window);
    // True while a modal loop runs for the window.
    bool inModal(const GkWindow* window) const;
    int modalDepth() const;

    // Lets every message that is already waiting run, then returns.
    void dispatchPending();

    // The current modal pop-up (the progress window): while one is set, mouse
    // and key input reaches only it, also while dispatchPending runs.
    void setModalPopup(GkWindow* window);
    GkWindow* modalPopup() const { return modalPopup_; }

    // Test seam: called with the window each time a modal loop starts, after
    // the window is shown and before the loop waits.  A hook that ends the
    // modal (by pressing OK, say) makes runModal return without waiting.
    using ModalHook = std::function<void(GkWindow*)>;
    ModalHook setModalHook(ModalHook hook);
    // Test seam: called with the window each time it becomes the modal
    // pop-up (a progress window opening, say), before it is first drawn.
    using PopupHook = std::function<void(GkWindow*)>;
    PopupHook setPopupHook(PopupHook hook);

    // Runs a handler of the program at the edge of the window system: an
    // exception it throws is kept and every loop ends (see above).  Returns
    // false when the handler threw.
    bool guard(const std::function<void()>& handler, const GkHandlerCall& call = {});
    // The program's outermost frame around every handler that guard runs
    // (menu commands, window events, paints, timers, posted calls): it runs
    // the handler and takes the failures that the handler's own frames
    // left.  Returns the frame it replaces; an empty one runs handlers bare.
    using HandlerFrame = std::function<void(const std::function<void()>&, const GkHandlerCall&)>;
    HandlerFrame setHandlerFrame(HandlerFrame frame);
    // Runs the handler (through guard) from the message loop once the
    // events waiting now have been handled: after the paint or event that
    // posts it has ended.
    void post(std::function<void()> handler);
    // The kept exception, thrown again now (and cleared); nothing when none.
    void rethrowPending();

private:
    template <class T, class... Args>
    friend T& qwsys::makeForProcess(Args&&... args);
    GkNotifier() = default;
    GkAppView* application_ = nullptr;
    GkWindow* modalPopup_ = nullptr;
    ModalHook hook_;
    PopupHook popupHook_;
    HandlerFrame frame_;
    std::exception_ptr pending_;
    bool quitPosted_ = false;
    int quitCode_ = 0;
    friend struct GkNotifierAccess;
};
