// qwtool doc edit: `link NAME` makes the selection a source link named NAME
// (one word), with the default link styles and procedure, shown in its
// normal state; `target NAME` makes it a target link of that name.
#include <algorithm>

#include "richtext/core/vlLinks.h"
#include "richtext/display/vlSelection.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/docEditScript.h"

namespace {

int addLink(EditSession& s, const EditStep& step, vlLinkKind kind) {
    int32_t begin = 0, end = 0;
    vlGetSelection(s.doc, &begin, &end);
    if (begin >= end) return QWtoolFail(step.verb + ": nothing is selected");
    vlLinkInfo link;
    if (kind == vlSourceLinks)
        vlInitSourceLink(s.doc, &link);
    else
        vlInitTargetLink(s.doc, &link);
    link.begin = begin;
    link.end = end;
    bool added = false;
    {
        vlUsing<vlDoc> doc(s.doc);
        vlMemRef list = vlLinkList(doc.get(), kind);
        link.id = vlNewLinkId(list);
        vlSetLinkName(doc.get(), &link, step.text.data(), int32_t(step.text.size()));
        added = vlInsertLink(doc.get(), list, &link);
        if (!added) vlDisposeMemoryIfAny(link.longText);
    }
    if (!added) return QWtoolFail(step.verb + ": the selection " + std::to_string(begin) + "-" + std::to_string(end) +
                                  " overlaps a link");
    vlSetLinkState(s.doc, kind, begin, 0, vlLinkRedraw);
    return 0;
}

int runLink(EditSession& s, const EditStep& step) { return addLink(s, step, vlSourceLinks); }
int runTarget(EditSession& s, const EditStep& step) { return addLink(s, step, vlTargetLinks); }

EditVerbGroup linkVerbs{
    {"link", parseOneWord, runLink, true},
    {"target", parseOneWord, runTarget, true},
};

}  // namespace
