// Windows as data: each window holds its stored fields and its children and
// reads and writes its record.  Nothing here appears on screen; reading a
// layout with realize asks the installed GkRealizer (the GUI layer) to build
// the native windows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resources/GkDisplay.h"
#include "resources/GkValues.h"

class GkWindow;
class GkRscArchiver;

// How one side of a window follows its parent or a sibling.
struct GkAttachment {
    enum Kind : int32_t {
        kNone = 0,
        kParentEdge = 1,     // the parent's edge plus the offset
        kNextToSibling = 2,  // next to the sibling's facing edge plus the offset
        kAlignSibling = 3,   // aligned with the sibling's same edge plus the offset
        kCurrent = 4,        // the current position plus the offset
    };
    int32_t kind = kNone;
    int32_t offset = 0;
    GkWindow* sibling = nullptr;
    // As stored: the sibling's 1-based index among the parent's archived
    // children (0 none); resolved to sibling after reading.
    int32_t siblingIndex = 0;
};

class GkWindow : public GkDisplay {
    GK_CLASS(GkWindow)
public:
    // Style bits.
    enum Style : uint16_t {
        kBorder = 0x0001,
        kHorizontalScroll = 0x0002,
        kVerticalScroll = 0x0004,
        kAlignRight = 0x0008,
        kAlignCentre = 0x0010,
        kHidden = 0x0800,
        kReadOnly = 0x4000,
        kShadow = 0x8000,
    };
    enum Side { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };

    GkWindow() = default;
    ~GkWindow() override;

    bool hasName() const { return name_ != nullptr; }
    // The name, empty when it has none.
    const std::string& name() const;
    void setName(std::string name) { name_ = std::make_unique<GkString>(std::move(name)); }

    const GkFrame& frame() const { return frame_; }
    GkFrame& frame() { return frame_; }
    uint16_t style() const { return style_; }
    void setStyle(uint16_t style) { style_ = style; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e) {
        enabled_ = e;
        changed(GkField::kEnabled);
    }
    bool hidden() const { return hidden_; }
    void setHidden(bool h) { hidden_ = h; }
    const GkColour& textColour() const { return textColour_; }
    bool systemTextColour() const { return systemTextColour_; }
    void setTextColour(GkColour c) {
        textColour_ = c;
        systemTextColour_ = false;
    }
    void useSystemTextColour() { systemTextColour_ = true; }
    const GkBrushInfo& background() const { return background_; }
    GkBrushInfo& background() { return background_; }
    bool followsParent() const { return followsParent_; }
    void setFollowsParent(bool f) { followsParent_ = f; }
    // Whether the window goes into archives with its parent (default yes).
    bool archivable() const { return archivable_; }
    void setArchivable(bool a) { archivable_ = a; }

    const GkAttachment& attachment(Side side) const { return attachments_[side]; }
    void setAttachment(Side side, int32_t kind, int32_t offset, GkWindow* sibling = nullptr);

    // ---- children ----
    GkWindow* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GkWindow>>& children() const { return children_; }
    GkWindow* addChild(std::unique_ptr<GkWindow> child);
    // Takes the child out; references to it (focus, attachments, default
    // button, group members) are cleared.
    std::unique_ptr<GkWindow> removeChild(GkWindow* child);
    // Depth first, the first window of that name below this one.
    GkWindow* findChildByName(std::string_view name) const;
    std::vector<GkWindow*> archivedChildren() const;
    // 0-based index among the archived children, -1 when not one of them.
    int32_t archivedIndex(const GkWindow* child) const;
    GkWindow* archivedChild(int32_t index) const;
    GkWindow* focusChild() const { return focus_; }
    void setFocusChild(GkWindow* child) { focus_ = child; }
    // The children's positions in native stacking (tab) order as stored;
    // empty means list order.
    const std::vector<int32_t>& tabOrder() const { return tabOrder_; }
    void setTabOrder(std::vector<int32_t> order) { tabOrder_ = std::move(order); }
    // The children in the order their native windows are created: the
    // stored order (entries -1 or out of range skipped), then any child it
    // left out, in list order.
    std::vector<GkWindow*> creationOrder() const;

    // Asks each child to load what it keeps in the resource file by name
    // (the faces of bitmap buttons).
    void loadChildResources(GkRscArchiver& ar);
    virtual void loadResources(GkRscArchiver& ar);

    // ---- archive ----
    void transfer(GkRecordIO& io) override;
    void transferRecord(GkRecordIO& io) override;
    void getFrom(GkArchiver& ar) override;
    void getFrom(GkArchiver& ar, GkWindow* parent, GkRealize realize) override;
    void recordRead() override;

    // For the record passes: the focus index as stored (1-based among the
    // archived children, 0 none), and adding a child read from a stream.
    int32_t storedFocusIndex() const;
    void setStoredFocusIndex(int32_t index) { pendingFocus_ = index; }
    std::vector<int32_t> storedOrder() const;
    void adoptChild(std::unique_ptr<GkWindow> child);

protected:
    // Before the native window is made (a dialog without a name gets one).
    virtual void aboutToRealize() {}
    // A child is leaving: drop references to it.
    virtual void forgetChild(GkWindow* child);

private:
    void resolveIndices();
    void realizeChildren();

    std::unique_ptr<GkString> name_;
    GkFrame frame_;
    uint16_t style_ = 0;
    bool enabled_ = true;
    bool hidden_ = false;
    GkColour textColour_;
    bool systemTextColour_ = true;
    GkBrushInfo background_;
    bool keep_ = false;
    bool followsParent_ = true;
    std::array<GkAttachment, 4> attachments_{};
    bool archivable_ = true;

    GkWindow* parent_ = nullptr;
    std::vector<std::unique_ptr<GkWindow>> children_;
    GkWindow* focus_ = nullptr;
    int32_t pendingFocus_ = 0;
    std::vector<int32_t> tabOrder_;
};
