/*
 * Keeps the window tree, moves it through archives and has the installed realizer build native
 * windows from it. Parents own their children; focus and attachments are plain pointers among
 * them, stored as 1-based indices that count archivable children only. Reading therefore runs in
 * two steps: fields and children first, then resolveIndices turns the indices into pointers.
 * Native windows are created parent first, with children in creationOrder.
 */
#include "resources/GkWindow.h"

#include <algorithm>

#include "resources/GkRealizer.h"
#include "resources/GkRecordIO.h"

GK_DEFINE_CLASS(GkWindow, GkDisplay)

GkWindow::~GkWindow() = default;

const std::string& GkWindow::name() const {
    return gkTextOf(name_);
}

void GkWindow::setAttachment(Side side, int32_t kind, int32_t offset, GkWindow* sibling) {
    GkAttachment& a = attachments_[side];
    a.kind = kind;
    a.offset = offset;
    a.sibling = sibling;
    // Any index left from an earlier read or write no longer matches; transfer computes a new one
    // when writing.
    a.siblingIndex = 0;
}

// ---- children ----

GkWindow* GkWindow::addChild(std::unique_ptr<GkWindow> child) {
    // The raw pointer is taken before the move empties child; a null child is ignored and null
    // returned.
    GkWindow* w = child.get();
    if (w) adoptChild(std::move(child));
    return w;
}

// Needs a non-null child, as it sets the parent link without a check.
void GkWindow::adoptChild(std::unique_ptr<GkWindow> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
}

std::unique_ptr<GkWindow> GkWindow::removeChild(GkWindow* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<GkWindow> taken = std::move(*it);
    children_.erase(it);
    taken->parent_ = nullptr;
    // Virtual, so derived classes drop their own pointers too. The child is still alive here, held
    // by taken.
    forgetChild(child);
    for (auto& c : children_)
        for (GkAttachment& a : c->attachments_)
            if (a.sibling == child) a.sibling = nullptr;
    // The departing window's attachments pointed at its former siblings, which may be gone before
    // it is.
    for (GkAttachment& a : taken->attachments_) a.sibling = nullptr;
    return taken;
}

void GkWindow::forgetChild(GkWindow* child) {
    if (focus_ == child) focus_ = nullptr;
}

GkWindow* GkWindow::findChildByName(std::string_view name) const {
    for (const auto& c : children_) {
        // Tests the child before its descendants, and those before the next sibling. The hasName
        // check keeps an unnamed window from matching an empty name.
        if (c->hasName() && c->name() == name) return c.get();
        if (GkWindow* w = c->findChildByName(name)) return w;
    }
    return nullptr;
}

std::vector<GkWindow*> GkWindow::archivedChildren() const {
    std::vector<GkWindow*> out;
    for (const auto& c : children_)
        if (c->archivable_) out.push_back(c.get());
    return out;
}

int32_t GkWindow::archivedIndex(const GkWindow* child) const {
    if (!child) return -1;
    int32_t i = 0;
    for (const auto& c : children_) {
        // Skipped children use up no index: with A, B and C where B is not archivable, C has index
        // 1 and B itself gives -1.
        if (!c->archivable_) continue;
        if (c.get() == child) return i;
        ++i;
    }
    return -1;
}

GkWindow* GkWindow::archivedChild(int32_t index) const {
    if (index < 0) return nullptr;
    for (const auto& c : children_) {
        if (!c->archivable_) continue;
        // Counts down over archivable children only, the inverse of archivedIndex.
        if (index-- == 0) return c.get();
    }
    return nullptr;
}

std::vector<GkWindow*> GkWindow::creationOrder() const {
    std::vector<GkWindow*> out;
    std::vector<bool> seen(children_.size(), false);
    for (int32_t i : tabOrder_) {
        // A repeated position is skipped as well, so no child comes out twice. With four children,
        // the order 2, -1, 0 gives 2, 0, 1, 3.
        if (i < 0 || static_cast<size_t>(i) >= children_.size() || seen[static_cast<size_t>(i)]) continue;
        seen[static_cast<size_t>(i)] = true;
        out.push_back(children_[static_cast<size_t>(i)].get());
    }
    for (size_t i = 0; i < children_.size(); ++i)
        if (!seen[i]) out.push_back(children_[i].get());
    return out;
}

int32_t GkWindow::storedFocusIndex() const {
    return archivedIndex(focus_) + 1;
}

std::vector<int32_t> GkWindow::storedOrder() const {
    std::vector<int32_t> order;
    int32_t n = static_cast<int32_t>(archivedChildren().size());
    if (tabOrder_.empty()) {
        for (int32_t i = 0; i < n; ++i) order.push_back(i);
        return order;
    }
    // Positions in the child list, written as positions among the children
    // that are written.
    for (int32_t i : tabOrder_) {
        // Repeated entries are not filtered here, so this cap keeps the result at n entries; a
        // short order is filled up with -1.
        if (static_cast<int32_t>(order.size()) == n) break;
        if (i < 0 || static_cast<size_t>(i) >= children_.size()) continue;
        // With A, B and C where B is not archivable, the tab order 2, 1, 0 becomes 1, 0.
        int32_t k = archivedIndex(children_[static_cast<size_t>(i)].get());
        if (k >= 0) order.push_back(k);
    }
    while (static_cast<int32_t>(order.size()) < n) order.push_back(-1);
    return order;
}

void GkWindow::loadChildResources(GkRscArchiver& ar) {
    for (auto& c : children_) c->loadResources(ar);
}

void GkWindow::loadResources(GkRscArchiver& ar) {
    loadChildResources(ar);
}

// ---- archive ----

void GkWindow::transfer(GkRecordIO& io) {
    GkDisplay::transfer(io);
    io.version(0);
    io.object("name", name_, GkStored::Inline);
    io.value("frame", frame_, GkStored::Inline);
    io.bits16("style", style_);
    io.flag("enabled", enabled_);
    io.flag("hidden", hidden_);
    io.colour("textColour", textColour_);
    io.flag("systemTextColour", systemTextColour_);
    io.value("background", background_, GkStored::Detached);
    io.flag("windowKeep", keep_);
    io.flag("followsParent", followsParent_);
    int32_t zero1 = 0, zero2 = 0;
    io.i32(nullptr, zero1);
    io.i32(nullptr, zero2);
    // Only the parent can number siblings, so a window without one stores 0 for each side.
    if (!io.reading())
        for (GkAttachment& a : attachments_)
            a.siblingIndex = (a.sibling && parent_) ? parent_->archivedIndex(a.sibling) + 1 : 0;
    io.attachments(attachments_);
}

void GkWindow::transferRecord(GkRecordIO& io) {
    transfer(io);
    io.children(*this);
}

void GkWindow::getFrom(GkArchiver& ar) {
    getFrom(ar, nullptr, GkRealize::kNo);
}

void GkWindow::getFrom(GkArchiver& ar, GkWindow* parent, GkRealize realize) {
    GkArchiveReader in(ar);
    transfer(in);
    // A failed field read ends here, before any native window is made.
    if (!in.ok()) return;
    GkRealizer* r = (realize == GkRealize::kYes && !ar.keepStoredForm()) ? GkCurrentRealizer() : nullptr;
    if (r) {
        aboutToRealize();
        // The window's own fields are complete at this point, and its native window must exist
        // before those of its children.
        r->createWindow(*this, parent);
    }
    in.children(*this);
    if (!in.ok()) return;
    // Has to follow the children, since the stored indices are looked up among them.
    recordRead();
    if (r) {
        realizeChildren();
        r->childrenCreated(*this);
    }
}

void GkWindow::recordRead() {
    resolveIndices();
}

void GkWindow::resolveIndices() {
    focus_ = pendingFocus_ > 0 ? archivedChild(pendingFocus_ - 1) : nullptr;
    pendingFocus_ = 0;
    for (auto& c : children_) {
        for (GkAttachment& a : c->attachments_) {
            GkWindow* s = a.siblingIndex > 0 ? archivedChild(a.siblingIndex - 1) : nullptr;
            // An attachment that names the window itself is dropped.
            a.sibling = s == c.get() ? nullptr : s;
        }
    }
    bool identity = tabOrder_.size() == children_.size();
    for (size_t i = 0; identity && i < tabOrder_.size(); ++i) identity = tabOrder_[i] == static_cast<int32_t>(i);
    // An empty order already means list order, so 0, 1, 2 for three children is not kept.
    if (identity) tabOrder_.clear();
}

namespace {
void realizeTree(GkRealizer& r, GkWindow& w, GkWindow* parent) {
    r.createWindow(w, parent);
    for (GkWindow* c : w.creationOrder()) realizeTree(r, *c, &w);
    // Reported only after the whole subtree below w has been created.
    r.childrenCreated(w);
}
}  // namespace

void GkWindow::realizeChildren() {
    GkRealizer* r = GkCurrentRealizer();
    if (!r) return;
    // This window already has its native window from getFrom, so only the trees below it are
    // built.
    for (GkWindow* c : creationOrder()) realizeTree(*r, *c, this);
}
