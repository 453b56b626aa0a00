// qwtool doc edit: `link NAME` makes the selection a source link named NAME
// (one word), with the default link styles and procedure, shown in its
// normal state.
#include <algorithm>

#include "richtext/core/vlLinks.h"
#include "richtext/display/vlSelection.h"
#include "tools/qwtool/QWtoolCommand.h"
#include "tools/qwtool/docEditScript.h"

namespace {

int runLink(EditSession& s, const EditStep& step) {
    int32_t begin = 0, end = 0;
    vlGetSelection(s.doc, &begin, &end);
    if (begin >= end) return QWtoolFail("link: nothing is selected");
    vlLinkInfo link;
    vlInitSourceLink(s.doc, &link);
    link.begin = begin;
    link.end = end;
    bool added = false;
    {
        vlUsing<vlDoc> doc(s.doc);
        link.id = vlNewLinkId(doc->sourceLinks);
        vlSetLinkName(doc.get(), &link, step.text.data(), int32_t(step.text.size()));
        added = vlInsertLink(doc.get(), doc->sourceLinks, &link);
        if (!added) vlDisposeMemoryIfAny(link.longText);
    }
    if (!added) return QWtoolFail("link: the selection " + std::to_string(begin) + "-" + std::to_string(end) +
                                  " overlaps a link");
    vlSetLinkState(s.doc, vlSourceLinks, begin, 0, vlLinkRedraw);
    return 0;
}

EditVerbGroup linkVerbs{
    {"link", parseOneWord, runLink, true},
};

}  // namespace
