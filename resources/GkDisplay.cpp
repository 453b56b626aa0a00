/*
 * Stores only a version for a display object, not its peer.
 */
#include "resources/GkDisplay.h"

#include "resources/GkRecordIO.h"

GK_DEFINE_CLASS(GkDisplay, GkObject)

void GkDisplay::transfer(GkRecordIO& io) {
    io.version(0);
}
