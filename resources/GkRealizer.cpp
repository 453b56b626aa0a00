/*
 * Keeps the one installed realizer, without owning it, and offers a search for windows by name.
 */
#include "resources/GkRealizer.h"

#include "resources/GkWindow.h"

namespace {
GkRealizer* gRealizer = nullptr;
}

GkRealizer* GkSetRealizer(GkRealizer* realizer) {
    GkRealizer* old = gRealizer;
    gRealizer = realizer;
    return old;
}

GkRealizer* GkCurrentRealizer() {
    return gRealizer;
}

GkWindow* GkFindWindowByName(GkWindow* const* topLevel, size_t count, const std::string& name) {
    for (size_t i = 0; i < count; ++i)
        if (topLevel[i] && topLevel[i]->hasName() && topLevel[i]->name() == name) return topLevel[i];
    // A second pass, so that a top-level window wins over a child of the same name; null entries
    // are skipped in both.
    for (size_t i = 0; i < count; ++i)
        if (GkWindow* w = topLevel[i] ? topLevel[i]->findChildByName(name) : nullptr) return w;
    return nullptr;
}
