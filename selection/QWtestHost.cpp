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
    auto menu = gkCast<GkMenu>(ar.getResource(std::string(QWgetString(kStrTestMenu)), &GkMenu::staticClass()));
    ar.close();
    return menu;
}
