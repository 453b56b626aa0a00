// The base of everything that can be shown: windows and bitmaps.  A display
// object is data; the GUI layer attaches its native counterpart (a peer)
// when it realizes the object, and the peer dies with the object.
#pragma once

#include <memory>

#include "resources/GkObject.h"

// The native side of a display object, owned by it.  The GUI layer derives
// its own peers from this.
class GkPeer {
public:
    virtual ~GkPeer() = default;
    // A dialog's modal loop ends with this outcome (1 OK, 0 Cancel ...).
    virtual void endModal(int /*outcome*/) {}
};

class GkDisplay : public GkObject {
    GK_CLASS(GkDisplay)
public:
    GkPeer* peer() const { return peer_.get(); }
    void setPeer(std::unique_ptr<GkPeer> peer) { peer_ = std::move(peer); }
    void transfer(GkRecordIO& io) override;

private:
    std::unique_ptr<GkPeer> peer_;
};
