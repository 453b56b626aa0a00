// QWgraphicView: the view of a picture item (PICT, bitmap or metafile).  It
// spans its element and draws the picture at its offset; a click beside the
// picture puts an insertion mark before (zone 1) or after it (zone 2), a
// click on it selects it (zone 3), and a selected picture can be dragged
// sideways to a free offset.  It answers the editor's cut, copy, paste,
// alignment and select-all requests for its item.
#pragma once

#include <cstdint>

#include "content/QWitemView.h"
#include "platform/draw/QWdrawMetafile.h"

class QWgraphicView : public QWitemView {
    GK_CLASS(QWgraphicView)
public:
    // Where the view's caret stands.
    enum Zone : int16_t { kNoZone = 0, kBefore = 1, kAfter = 2, kSelected = 3 };
    // A drag keeps at least this much of the picture inside its element.
    static constexpr int32_t kDragMargin = 4;

    QWgraphicView() = default;
    QWgraphicView(QWqItem& item, QWvlInsetBox* box, QWitemEditor* editor, QWqBank* bank, QWquestion* question);
    ~QWgraphicView() override;

    bool attachToItem() override;
    void detach() override;
    // Takes the item's picture (again, after it was replaced).
    void takePicture();

    int zone() const { return zone_; }
    // The zone the view shows once it gets the focus (the editor's caret
    // before, after or on the picture).
    void setCaretZone(Zone zone) { savedZone_ = zone; }
    // The picture's rectangle in the view.
    GkRectangle pictureFrame() const;

    // Takes the picture off the page (whole-question mode: the whole item).
    void removePicture();

    bool hasSelection() const override { return zone_ != kNoZone || wholeSelected_; }
    void updateMenus(GkMenu& menuBar) override;
    bool paste() override;
    bool canPaste() const override { return zone_ != kNoZone && !wholeSelected_; }
    void setAlignment(int kind, bool batch) override;
    void selectAll(bool on) override;
    bool copy() override;
    bool cut() override;
    void clear() override { removePicture(); }

    bool paint(const GkRectangle& area) override;
    bool erased(const GkRectangle& area) override;

protected:
    bool onMouseDown(const GkPoint& where, int modifiers) override;
    bool onMouseDblClk(const GkPoint& where, int modifiers) override;
    bool onMouseMove(const GkPoint& where, int modifiers) override;
    bool onMouseUp(const GkPoint& where, int modifiers) override;
    bool onKey(int code, int character) override;
    bool onGivenFocus() override;
    bool onLostFocus() override;

private:
    // Draws (or, drawn again, takes away) the outline of the picture moved
    // by the drag.
    void invertOutline(int32_t dragX);
    void freeMetafile();
    void redraw();

    int16_t zone_ = kNoZone;
    int16_t savedZone_ = kNoZone;
    int32_t dragStart_ = 0;
    int32_t dragNow_ = 0;
    bool dragging_ = false;
    // The metafile as it is played (made from the item's bits).
    qwdraw::MetafilePicture metafile_;
};
