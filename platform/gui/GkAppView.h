// The application's frame and its document windows: the frame with its menu
// bar (GkAppView), the MDI frame whose client area holds document windows
// (GkMdiAppView), the MDI frame with a tool bar and a status bar
// (GkStdMdiAppView), and the document windows (GkMdiView).
//
// A frame and its document windows are on screen from construction.  A
// document window opened with GkMdiClient::open belongs to its frame's MDI
// client: closing it (the close box, GkMdiView::close, GkMdiClient::closeAll)
// deletes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "resources/GkWindowEvents.h"
#include "resources/GkViews.h"

class GkMenu;
class GkMdiView;
class GkMdiAppView;

class GkAppView : public GkView, public GkWindowEvents {
    GK_CLASS(GkAppView)
public:
    GkAppView();
    ~GkAppView() override;

    // The menu bar (owned; null for none).  After changing its entries call
    // gk::syncMenu.
    void setMenuBar(std::unique_ptr<GkMenu> menu);
    GkMenu* menuBar() const { return menuBar_.get(); }

    // The help file, empty when the program has none.
    const std::string& helpFile() const { return helpFile_; }
    void setHelpFile(std::string path) { helpFile_ = std::move(path); }
    bool hasHelp() const { return !helpFile_.empty(); }

    // Asks the frame to close, as its close box does (the library's named
    // callback "closeApp"): unless vetoesClose refuses, the message loop ends.
    bool closeApp(GkObject* sender);
    bool closeRequested() override;

protected:
    // Builds the frame window (the constructors of the frames do).
    void createFrame();

private:
    std::unique_ptr<GkMenu> menuBar_;
    std::string helpFile_;
};

// The document windows of an MDI frame.
class GkMdiClient {
public:
    explicit GkMdiClient(GkMdiAppView& frame) : frame_(frame) {}
    ~GkMdiClient();
    GkMdiClient(const GkMdiClient&) = delete;
    GkMdiClient& operator=(const GkMdiClient&) = delete;

    // Opens a document window of class T (constructed with the frame and
    // the arguments), owned by the client from now on.
    template <class T, class... Args>
    T* open(Args&&... args) {
        auto view = std::make_unique<T>(frame_, std::forward<Args>(args)...);
        T* shown = view.get();
        children_.push_back(std::move(view));
        return shown;
    }
    // The document windows, oldest first.
    std::vector<GkMdiView*> children() const;
    GkMdiView* activeChild() const;
    // True when one of them refuses to close (each is asked in turn).
    bool vetoesClose();
    // Closes and deletes every document window, without asking.
    void closeAll();

    void cascade();
    void tile();
    void arrangeIcons();

private:
    friend class GkMdiView;
    // Takes the window out and deletes it; false when the client does not
    // hold it.
    bool destroy(GkMdiView* view);
    GkMdiAppView& frame_;
    std::vector<std::unique_ptr<GkMdiView>> children_;
};

class GkMdiAppView : public GkAppView {
    GK_CLASS(GkMdiAppView)
public:
    GkMdiAppView();
    ~GkMdiAppView() override;
    GkMdiClient& mdiClient() { return client_; }
    // The library's named callbacks "cascade", "tile" and "arrange".
    bool cascade(GkObject* sender);
    bool tile(GkObject* sender);
    bool arrange(GkObject* sender);
    // Asks the document windows; true when one refuses.
    bool vetoesClose() override;

private:
    GkMdiClient client_;
};

// The frame's tool bar and status bar: views drawn by the program (the
// tool bar's buttons are its children).
class GkToolBar : public GkView {
    GK_CLASS(GkToolBar)
};

class GkStatusBar : public GkView {
    GK_CLASS(GkStatusBar)
};

class GkStdMdiAppView : public GkMdiAppView {
    GK_CLASS(GkStdMdiAppView)
public:
    GkStdMdiAppView();
    // A frame at the frame (proportional values resolve against the screen)
    // with a tool bar and a status bar of those heights and the style bits.
    GkStdMdiAppView(const GkFrame& frame, int toolBarHeight, int statusBarHeight, uint16_t style);
    GkToolBar* toolBar() const { return toolBar_; }
    GkStatusBar* statusBar() const { return statusBar_; }
    void showToolBar(bool shown);
    void showStatusBar(bool shown);

private:
    GkToolBar* toolBar_ = nullptr;
    GkStatusBar* statusBar_ = nullptr;
};

class GkMdiView : public GkView, public GkWindowEvents {
    GK_CLASS(GkMdiView)
public:
    GkMdiView();  // for the class registry only: no frame, nothing on screen
    // A document window of the frame at the frame's position (relative to
    // the MDI client area), with the title; shown and active.  Made through
    // the frame's GkMdiClient::open.
    GkMdiView(GkMdiAppView& frame, const GkFrame& place, std::string_view title, uint16_t style = 0);
    ~GkMdiView() override;

    GkMdiAppView* frameWindow() const { return frame_; }
    // Closes the window unless vetoesClose refuses; returns false when it
    // stays.  A window its frame's client holds is deleted; another one
    // loses its native window and is left to its owner.
    bool close();
    void activate();
    bool isActive() const;
    bool isMaximized() const;
    bool isMinimized() const;
    // Back to its normal size from maximized or minimized.
    void restore();

    bool closeRequested() override;

private:
    friend class GkMdiClient;
    GkMdiAppView* frame_ = nullptr;
    bool closing_ = false;
};
