// Selection > Auto Select: the chapter step and the criteria step in turn
// until the criteria step ends (Select or Cancel) or the chapter step is
// cancelled; the choices of both survive going back and forth.
#include <string>
#include <vector>

#include "app/QWAppView.h"
#include "resources/GkNamedCallback.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "selection/QWautoSelect.h"
#include "selection/QWtest.h"
#include "selection/autoSelectDlg.h"
#include "selection/chapsForAutoSelDlg.h"

namespace {

const GkNamedCallback gAutoSelect("QWAppView", "mSelAutoSelectQs", GkMember(&QWAppView::mSelAutoSelectQs));

}  // namespace

bool QWAppView::mSelAutoSelectQs(GkObject*) {
    QWtest* t = test();
    if (t == nullptr || !bank_.isOpen() || bank_.questionTotal() <= 0) return true;
    if (t->header().numberInUse >= kMaxSelections) {
        QWshowMessage(kMsgSelectionFull, {std::to_string(kMaxSelections)}, QWbuttons::Ok, QWicon::Stop);
        return true;
    }
    std::vector<QWautoRow> chapterSet;
    QWtypeTotals totals{};
    QWautoCriteria criteria;
    for (;;) {
        bool confirmed = false;
        {
            chapsForAutoSelDlg chapters(*t, chapterSet, totals, criteria.useHardLinked);
            if (chapters.loaded()) confirmed = chapters.run() == 1;
            criteria.useHardLinked = chapters.useHardLinked();
        }
        if (!confirmed) break;
        autoSelectDlg select(*t, chapterSet, totals, criteria);
        if (!select.loaded()) break;
        select.run();
        if (!select.wentBack()) break;
    }
    refreshInTestBox();
    return true;
}
