// Metafiles from outside: the bytes checked, walked, copied and played,
// and the clipboard's picture form of them.  A metafile taken in keeps
// bytes that are taken in again.
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "platform/draw/QWdrawBitmap.h"
#include "platform/draw/QWdrawContext.h"
#include "platform/draw/QWdrawMetafile.h"
#include "platform/draw/QWdrawObjects.h"

namespace qwfuzz {

namespace {

constexpr int kSide = 64;

// Plays the metafile, as it stands and as a picture into a rectangle.
void play(qwdraw::MetafileHandle h) {
    // The drawing goes to a 64 by 64 bitmap in a memory context made from the display's, so
    // nothing is shown on a screen.
    auto display = qwdraw::createDisplayContext();
    auto context = qwdraw::createMemoryContext(display.get());
    qwdraw::BitmapHandle bitmap = qwdraw::createCompatibleBitmap(*display, kSide, kSide);
    if (!bitmap) return;
    // selectBitmap hands back the bitmap the context held before. It is put back at the end, so
    // that the test bitmap is out of the context by the time it is deleted.
    qwdraw::BitmapHandle first = context->selectBitmap(bitmap);
    (void)qwdraw::playMetafile(*context, h);
    qwdraw::MetafilePicture picture;
    picture.metafile = h;
    // The same picture is played under two mapping modes into a rectangle set 4 pixels in from
    // each side, (4, 4) to (60, 60).
    for (int mode : {qwdraw::kMapText, qwdraw::kMapAnisotropic}) {
        picture.mapMode = mode;
        (void)qwdraw::playMetafilePicture(*context, picture, qwdraw::Rect{4, 4, kSide - 4, kSide - 4});
    }
    context->selectBitmap(first);
    qwdraw::deleteObject(bitmap);
}

// Puts one accepted metafile through a round trip: its kept bytes must be accepted again and come
// back identical, and its placeable form must be accepted too. The handle stays the caller's to
// delete; each handle made here is deleted here.
void use(qwdraw::MetafileHandle h) {
    const std::string bytes = qwdraw::metafileBytes(h);
    std::string error;
    qwdraw::MetafileHandle again = qwdraw::createMetafile(bytes, &error);
    require(again.id != 0, "the bytes a metafile keeps are not taken in again");
    require(qwdraw::metafileBytes(again) == bytes, "a metafile's bytes changed on the way through");
    qwdraw::deleteObject(again);
    qwdraw::MetafileHandle placeable = qwdraw::createMetafile(qwdraw::placeableMetafileBytes(h));
    require(placeable.id != 0, "the placeable file of a metafile is not taken in again");
    qwdraw::deleteObject(placeable);
    qwdraw::MetafileInfo info;
    require(qwdraw::getMetafileInfo(h, &info), "no information on a metafile taken in");
    (void)qwdraw::walkMetafile(bytes, [](const qwdraw::MetafileRecord&) { return true; });
    // Playing goes through a copy, which exercises copyMetafile as well and leaves h itself out of
    // the drawing.
    qwdraw::MetafileHandle copy = qwdraw::copyMetafile(h);
    play(copy);
    qwdraw::deleteObject(copy);
}

}  // namespace

int metafile(const uint8_t* data, size_t size) {
    startEngine();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // An id of 0 means the bytes were refused, which is a normal outcome for arbitrary input and
    // ends this half quietly.
    if (qwdraw::MetafileHandle h = qwdraw::createMetafile(bytes); h.id != 0) {
        use(h);
        qwdraw::deleteObject(h);
    }
    qwdraw::MetafilePicture picture;
    // The same bytes are tried a second time as a clipboard picture, whether or not they passed as
    // a metafile.
    if (qwdraw::metafilePictureFromBytes(bytes, &picture)) {
        const std::string form = qwdraw::metafilePictureBytes(picture);
        qwdraw::MetafilePicture again;
        require(qwdraw::metafilePictureFromBytes(form, &again), "a metafile picture is not taken in again");
        // Reading the picture form back yields a metafile handle of its own, deleted apart from
        // the one in picture.
        qwdraw::deleteObject(again.metafile);
        use(picture.metafile);
        qwdraw::deleteObject(picture.metafile);
    }
    return 0;
}

}  // namespace qwfuzz
