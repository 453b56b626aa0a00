#include "selection/QWtestHost.h"

#include "resources/GkMenus.h"
#include "resources/GkRscArchiver.h"
#include "resources/QWprogramResources.h"
#include "resources/QWstringTable.h"

namespace {
constexpr int kStrTestMenu = 607;
}

std::unique_ptr<GkMenu> QWtestHost::loadTestMenu() {
    GkRscArchiver ar;
    if (!openResourceFile(ar, GkArchiver::kRead)) return nullptr;
    std::unique_ptr<GkObject> o(ar.getResource(std::string(QWgetString(kStrTestMenu)), nullptr, &GkMenu::staticClass()));
    ar.close();
    auto* menu = gkCast<GkMenu>(o.get());
    if (menu == nullptr) return nullptr;
    o.release();
    return std::unique_ptr<GkMenu>(menu);
}
