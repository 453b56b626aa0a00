/*
 * Gathers the names of installed TrueType faces, sorts them and appends one menu item per name,
 * tagged with its index in the sorted list.
 */
#include "content/QWfontMenu.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/QWdrawFont.h"
#include "resources/GkMenus.h"

namespace {
constexpr size_t kMaxFontItems = 25;
}

void QWfillFontMenu(GkPopupMenu& menu, GkWindow* client) {
    std::vector<std::string> faces;
    for (const qwdraw::FaceInfo& f : qwdraw::installedFaces()) {
        if (!f.trueType) continue;
        faces.push_back(f.name);
        // The cap falls before the sort, so a longer list is cut in the order the faces were
        // installed in the enumeration, not by name.
        if (faces.size() == kMaxFontItems) break;
    }
    // Insertion sort by bytes: equal names keep their order.
    for (size_t i = 1; i < faces.size(); ++i)
        for (size_t j = i; j > 0 && faces[j] < faces[j - 1]; --j) std::swap(faces[j], faces[j - 1]);
    for (size_t i = 0; i < faces.size(); ++i) {
        auto item = std::make_unique<GkMenuItem>();
        item->setText(faces[i]);
        item->setSecondText(" ");
        item->setTag(static_cast<int32_t>(i));
        item->setClient(client);
        menu.addItem(std::move(item));
    }
}
