#include "resources/GkObject.h"

#include "resources/GkArchiver.h"
#include "resources/GkRecordIO.h"

void GkObject::putTo(GkArchiver& ar) const {
    GkArchiveWriter out(ar);
    // The same field list reads and writes; writing leaves the fields as
    // they are.
    const_cast<GkObject*>(this)->transferRecord(out);
}

void GkObject::getFrom(GkArchiver& ar) {
    GkArchiveReader in(ar);
    transferRecord(in);
    if (in.ok()) recordRead();
}

void GkObject::getFrom(GkArchiver& ar, GkWindow*, GkRealize) {
    getFrom(ar);
}

void GkObject::transfer(GkRecordIO& io) {
    io.notArchivable(className());
}
