// The base of everything that can be shown: windows and bitmaps.  A display
// object is data; the GUI layer attaches its native counterpart (a peer)
// when it realizes the object, and the peer dies with the object.
#pragma once

#include <memory>

#include "resources/GkObject.h"

// The stored fields a realized window shows; a setter names the one it
// changed so that the window on screen follows the data.
enum class GkField {
    kText,       // a control's text, a view's title
    kChecked,    // a check box's or radio button's state
    kEnabled,
    kDefault,    // a push button's default state
    kSelected,   // a list's selected entry
    kTextLimit,  // an edit field's limit
};

// The native side of a display object, owned by it.  The GUI layer derives
// its own peers from this.
class GkPeer {
public:
    virtual ~GkPeer() = default;
    // A dialog's modal loop ends with this outcome (1 OK, 0 Cancel ...).
    virtual void endModal(int /*outcome*/) {}
    // A stored field of the object changed: show it.
    virtual void fieldChanged(GkField /*field*/) {}
};

class GkDisplay : public GkObject {
    GK_CLASS(GkDisplay)
public:
    GkPeer* peer() const { return peer_.get(); }
    void setPeer(std::unique_ptr<GkPeer> peer) { peer_ = std::move(peer); }
    void transfer(GkRecordIO& io) override;

protected:
    // Called by the setters: the realized object shows the new value.
    void changed(GkField field) {
        if (peer_) peer_->fieldChanged(field);
    }

private:
    std::unique_ptr<GkPeer> peer_;
};
