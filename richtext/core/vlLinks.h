// Hyperlinks: ranges of text kept beside it, not in it.
//
// A document holds two lists of vlLinkInfo: source links (text that acts as a
// link) and target links (text a link can point to).  Each list is ordered by
// offset, its ranges do not overlap, and it ends with a sentinel record kept
// beyond the text end, so that a search by offset always stops at a record.
// The sentinel is never reported as a link and never deleted.
//
// A link has a name, a procedure called when it is clicked or deleted, and
// three state styles (style-sheet ids); the style walker lays the link's
// current style over the text's own style.  Every insertion and deletion
// moves the links (vlShiftLinks).
#pragma once

#include <cstdint>

#include "richtext/core/vlDoc.h"

// The two lists of a document.
enum vlLinkKind : int16_t {
    vlSourceLinks = 0,
    vlTargetLinks = 1,
};

// Verbs of a link procedure.
enum vlLinkVerb : int16_t {
    vlLinkMouseDown = 0,
    vlLinkDoubleDown = 1,  // mouse down with the double-click modifier
    vlLinkMouseUp = 2,
    vlLinkDeleted = 3,
};

// Whether a state change redraws the link's text.
enum vlLinkDraw : int16_t {
    vlLinkNoDraw = 0,
    vlLinkRedraw = 1,
};

// Where vlAddLinkStyle puts the colour.
enum vlLinkColorPlace : int16_t {
    vlLinkTextColor = 0,
    vlLinkBackColor = 1,
};

// Link procedure: (document, copy of the link, verb, modifiers, the link's
// begin, the link's name).  The copy and the name are valid for the call only.
using vlLinkProc = int32_t (*)(vlDoc* doc, vlLinkInfo* link, int16_t verb, uint16_t modifiers, int32_t begin,
                               const char* name);

// The only places a link's procedure is converted.
inline void vlSetLinkProc(vlLinkInfo* link, vlLinkProc proc) { link->proc = reinterpret_cast<vlProc>(proc); }
inline vlLinkProc vlGetLinkProc(const vlLinkInfo* link) { return reinterpret_cast<vlLinkProc>(link->proc); }

// The document's list of the kind.
vlMemRef vlLinkList(const vlDoc* doc, vlLinkKind kind);

// The first record whose end lies after the offset (the sentinel at the
// latest); its index through index when given.  The list stays in use: the
// caller ends the use.
vlLinkInfo* vlFindLinkAt(vlMemRef list, int32_t offset, int32_t* index);
// begin <= offset < end.
bool vlLinkContains(const vlLinkInfo* link, int32_t offset);
// The index of the link of the list that contains the offset, -1 when none.
int32_t vlLinkIndexAt(vlMemRef list, int32_t offset);

// Moves the links after an edit at the offset: delta > 0 characters inserted,
// delta < 0 characters deleted from the offset on.  Text inserted inside a
// link widens it, at its begin or end stays outside; a link whose text is
// deleted whole is deleted (its procedure told).
void vlShiftLinks(vlDoc* doc, vlMemRef list, int32_t offset, int32_t delta);

// Gives the link that contains the offset (-1: every link of the list) the
// style of the state (0, 1 or 2) as its current style; with vlLinkRedraw the
// changed text is redrawn from the start of its first displayed line.
void vlSetLinkState(vlDocRef doc, vlLinkKind kind, int32_t offset, int16_t state, vlLinkDraw draw);

// Tells the link's procedure (verb 3), frees its long name and takes it out
// of the list.  The sentinel and indexes out of range are left alone.
void vlDeleteLink(vlDoc* doc, vlMemRef list, int32_t index);

// The link's name: its long text (put in use) when it has one, else the
// inline text.  End the use with vlEndLinkText.
const char* vlGetLinkText(const vlLinkInfo* link);
void vlEndLinkText(const vlLinkInfo* link);

// The name of a link for the length of a scope.
class vlLinkTextScope {
public:
    explicit vlLinkTextScope(const vlLinkInfo* link) : link_(link), text_(vlGetLinkText(link)) {}
    ~vlLinkTextScope() { vlEndLinkText(link_); }
    vlLinkTextScope(const vlLinkTextScope&) = delete;
    vlLinkTextScope& operator=(const vlLinkTextScope&) = delete;
    const char* get() const { return text_; }

private:
    const vlLinkInfo* link_;
    const char* text_;
};

// Gives the link the name: inline when shorter than 64 characters, else in a
// long text of length + 1 bytes with the document's memory ID.  A long text it
// had is freed.
void vlSetLinkName(vlDoc* doc, vlLinkInfo* link, const char* name, int32_t length);

// A new id of the list: from its record count + 1 up, the first that no
// record (the sentinel included) has.
int32_t vlNewLinkId(vlMemRef list);
// The 1-based index of the record with the id, 0 when none.
int32_t vlFindLinkById(vlMemRef list, int32_t id);

// Puts the link into the list at its place by offset (its text is laid out
// again); the list takes over its long text.  False (nothing changed, the long text still the caller's) when
// the link is empty, lies beyond the text or overlaps a link of the list.
bool vlInsertLink(vlDoc* doc, vlMemRef list, const vlLinkInfo* link);

// The style sheet with the colour (16 bits per channel) and the style
// attribute words of the flag bits (bit i: word i, 4 = underline): an equal
// sheet's id, else the id of a sheet added for it.
int32_t vlAddLinkStyle(vlDocRef doc, uint16_t red, uint16_t green, uint16_t blue, uint32_t styleFlags,
                       vlLinkColorPlace place);
// A cleared link with the default state styles and procedure of its list.
void vlInitSourceLink(vlDocRef doc, vlLinkInfo* link);
void vlInitTargetLink(vlDocRef doc, vlLinkInfo* link);

// Default procedures.  A source link clicked (verb 0) puts every source link
// in state 0 and itself in state 1, redrawing; the target procedure does
// nothing.  Both return 0.
int32_t vlDefaultSourceLinkProc(vlDoc* doc, vlLinkInfo* link, int16_t verb, uint16_t modifiers, int32_t begin,
                                const char* name);
int32_t vlDefaultTargetLinkProc(vlDoc* doc, vlLinkInfo* link, int16_t verb, uint16_t modifiers, int32_t begin,
                                const char* name);
