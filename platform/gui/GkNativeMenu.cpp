#include "platform/gui/GkNativeMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gui/GkKeys.h"
#include "platform/gui/GkKeys_p.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkNative_p.h"
#include "platform/gui/GkQt_p.h"

struct GkNativeMenu::Impl {
    struct Entry {
        QPointer<QAction> action;
        int accelerator = 0;
        bool checked = false;
        std::function<void()> chosen;
        GkNativeMenu* popup = nullptr;
    };
    GkNativeMenu* self = nullptr;
    QPointer<QMenuBar> bar;
    std::unique_ptr<QMenu> menu;  // a pop-up's: no Qt parent ever owns it
    QPointer<QMainWindow> frame;  // where a bar stands
    std::vector<Entry> entries;
    std::function<void()> openHandler;
    GkNativeMenu* parent = nullptr;  // the menu a pop-up stands in

    QWidget* container() const { return bar ? static_cast<QWidget*>(bar.data()) : menu.get(); }
    Entry* entry(int position) {
        return position >= 0 && position < static_cast<int>(entries.size()) ? &entries[static_cast<size_t>(position)]
                                                                            : nullptr;
    }
    const Entry* entry(int position) const { return const_cast<Impl*>(this)->entry(position); }
    void insertAction(int position, QAction* a) {
        QWidget* c = container();
        const Entry* before = entry(position);
        c->insertAction(before && before->action ? before->action.data() : nullptr, a);
    }
    void runOpenHandler() {
        if (openHandler) GkNotifier::notifier().guard(openHandler);
    }
};

namespace {

std::vector<GkNativeMenu*>& attachedBars() {
    static std::vector<GkNativeMenu*> list;
    return list;
}

// Finds the item with the accelerator below the menu; fills the chain of
// pop-ups from the outermost to the item's own.
bool findAccelerator(GkNativeMenu* menu, int accel, std::vector<GkNativeMenu*>& chain, int& position) {
    GkNativeMenu::Impl* d = menu->impl();
    for (size_t i = 0; i < d->entries.size(); ++i) {
        const auto& e = d->entries[i];
        if (e.popup) {
            chain.push_back(e.popup);
            if (findAccelerator(e.popup, accel, chain, position)) return true;
            chain.pop_back();
        } else if (e.accelerator != 0 && e.accelerator == accel) {
            position = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

int acceleratorOf(const QKeyEvent& e) {
    int vk = qwgui::virtualKey(e.key(), e.modifiers() & Qt::KeypadModifier);
    if (vk == 0) return 0;
    Qt::KeyboardModifiers m = e.modifiers();
    if (m & Qt::ControlModifier) vk |= kAccelControl;
    if (m & Qt::ShiftModifier) vk |= kAccelShift;
    if (m & Qt::AltModifier) vk |= kAccelAlt;
    return vk;
}

// Keys pressed anywhere in a frame go to its menu bar's accelerators first.
class AcceleratorFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !target->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(target);
        if (!qwgui::inputAllowed(w)) return false;
        int accel = acceleratorOf(*static_cast<QKeyEvent*>(event));
        if (accel == 0) return false;
        QWidget* win = w->window();
        for (GkNativeMenu* bar : attachedBars()) {
            if (bar->impl()->frame != win) continue;
            return bar->pressAccelerator(accel);
        }
        return false;
    }
};

}  // namespace

GkNativeMenu::GkNativeMenu(Key) : impl_(std::make_unique<Impl>()) {
    impl_->self = this;
}

std::unique_ptr<GkNativeMenu> GkNativeMenu::createBar() {
    qwgui::ensureApplication();
    static bool filtered = false;
    if (!filtered) {
        filtered = true;
        qApp->installEventFilter(new AcceleratorFilter(qApp));
    }
    auto m = std::make_unique<GkNativeMenu>(Key{});
    m->impl_->bar = new QMenuBar;
    m->impl_->bar->setNativeMenuBar(false);
    return m;
}

std::unique_ptr<GkNativeMenu> GkNativeMenu::createPopup(std::string_view title) {
    qwgui::ensureApplication();
    auto m = std::make_unique<GkNativeMenu>(Key{});
    Impl* d = m->impl_.get();
    d->menu = std::make_unique<QMenu>(qwgui::toQt(title));
    QObject::connect(d->menu.get(), &QMenu::aboutToShow, d->menu.get(), [d] { d->runOpenHandler(); });
    return m;
}

GkNativeMenu::~GkNativeMenu() {
    attachTo(nullptr);
    auto& bars = attachedBars();
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    // Pop-ups standing here forget this menu; this menu leaves its parent.
    for (auto& e : impl_->entries)
        if (e.popup && e.popup->impl_->parent == this) e.popup->impl_->parent = nullptr;
    if (impl_->parent) {
        auto& pe = impl_->parent->impl_->entries;
        pe.erase(std::remove_if(pe.begin(), pe.end(), [this](const Impl::Entry& e) { return e.popup == this; }),
                 pe.end());
    }
    delete impl_->bar.data();
    impl_->menu.reset();
}

bool GkNativeMenu::isBar() const {
    return impl_->bar != nullptr;
}

void GkNativeMenu::setTitle(std::string_view title) {
    if (impl_->menu) impl_->menu->setTitle(qwgui::toQt(title));
}

std::string GkNativeMenu::title() const {
    return impl_->menu ? qwgui::fromQt(impl_->menu->title()) : std::string();
}

void GkNativeMenu::setOpenHandler(std::function<void()> handler) {
    impl_->openHandler = std::move(handler);
}

void GkNativeMenu::insertItem(int position, std::string_view text, int accelerator, std::function<void()> chosen) {
    Impl* d = impl_.get();
    position = std::clamp(position, 0, count());
    auto* a = new QAction(qwgui::toQt(text), d->container());
    if (text.empty()) a->setSeparator(true);
    Impl::Entry e;
    e.action = a;
    e.accelerator = accelerator;
    e.chosen = std::move(chosen);
    d->insertAction(position, a);
    d->entries.insert(d->entries.begin() + position, std::move(e));
    QObject::connect(a, &QAction::triggered, a, [d, a] {
        for (auto& en : d->entries) {
            if (en.action != a) continue;
            a->setChecked(en.checked);  // the program keeps the check marks
            if (en.chosen) {
                auto run = en.chosen;  // the handler may change the menu
                GkNotifier::notifier().guard(run);
            }
            return;
        }
    });
}

void GkNativeMenu::insertPopup(int position, GkNativeMenu* popup) {
    if (popup == nullptr || popup->impl_->menu == nullptr) return;
    Impl* d = impl_.get();
    position = std::clamp(position, 0, count());
    Impl::Entry e;
    e.action = popup->impl_->menu->menuAction();
    e.popup = popup;
    popup->impl_->parent = this;
    d->insertAction(position, e.action);
    d->entries.insert(d->entries.begin() + position, std::move(e));
}

void GkNativeMenu::remove(int position) {
    Impl* d = impl_.get();
    Impl::Entry* e = d->entry(position);
    if (!e) return;
    if (e->action) {
        d->container()->removeAction(e->action);
        if (!e->popup) delete e->action.data();
    }
    if (e->popup) e->popup->impl_->parent = nullptr;
    d->entries.erase(d->entries.begin() + position);
}

int GkNativeMenu::count() const {
    return static_cast<int>(impl_->entries.size());
}

GkNativeMenu* GkNativeMenu::popupAt(int position) const {
    const Impl::Entry* e = impl_->entry(position);
    return e ? e->popup : nullptr;
}

void GkNativeMenu::setItemText(int position, std::string_view text) {
    if (Impl::Entry* e = impl_->entry(position); e && e->action) {
        if (e->popup)
            e->popup->setTitle(text);
        else
            e->action->setText(qwgui::toQt(text));
    }
}

std::string GkNativeMenu::itemText(int position) const {
    const Impl::Entry* e = impl_->entry(position);
    return e && e->action ? qwgui::fromQt(e->action->text()) : std::string();
}

void GkNativeMenu::setItemEnabled(int position, bool enabled) {
    if (Impl::Entry* e = impl_->entry(position); e && e->action) e->action->setEnabled(enabled);
}

bool GkNativeMenu::itemEnabled(int position) const {
    const Impl::Entry* e = impl_->entry(position);
    return e && e->action && e->action->isEnabled();
}

void GkNativeMenu::setItemChecked(int position, bool checked) {
    if (Impl::Entry* e = impl_->entry(position); e && e->action && !e->popup) {
        e->checked = checked;
        e->action->setCheckable(checked || e->action->isCheckable());
        e->action->setChecked(checked);
    }
}

bool GkNativeMenu::itemChecked(int position) const {
    const Impl::Entry* e = impl_->entry(position);
    return e && e->checked;
}

int GkNativeMenu::itemAccelerator(int position) const {
    const Impl::Entry* e = impl_->entry(position);
    return e ? e->accelerator : 0;
}

void GkNativeMenu::attachTo(GkNative* frame) {
    Impl* d = impl_.get();
    if (!d->bar) return;
    if (d->frame) {
        // Taken back without the frame deleting it.
        if (d->frame->menuWidget() == d->bar) d->frame->layout()->setMenuBar(nullptr);
        d->bar->hide();
        d->bar->setParent(nullptr);
        d->frame = nullptr;
    }
    auto& bars = attachedBars();
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    auto* w = frame ? qobject_cast<QMainWindow*>(frame->impl()->outer.data()) : nullptr;
    if (!w) return;
    // A bar the frame had before stays with its own menu object.
    if (QWidget* old = w->menuWidget()) {
        for (GkNativeMenu* b : attachedBars())
            if (b->impl_->bar == old) b->attachTo(nullptr);
    }
    w->setMenuBar(d->bar);
    d->bar->show();
    d->frame = w;
    bars.push_back(this);
}

void GkNativeMenu::open() {
    impl_->runOpenHandler();
}

void GkNativeMenu::choose(int position) {
    Impl::Entry* e = impl_->entry(position);
    if (!e || e->popup || !e->action || !e->action->isEnabled() || e->action->isSeparator()) return;
    e->action->trigger();
}

bool GkNativeMenu::pressAccelerator(int accelerator) {
    std::vector<GkNativeMenu*> chain;
    int position = -1;
    if (!findAccelerator(this, accelerator, chain, position)) return false;
    for (GkNativeMenu* m : chain) m->impl_->runOpenHandler();
    // The handlers may have changed the menus: look again.
    chain.clear();
    if (!findAccelerator(this, accelerator, chain, position)) return true;
    GkNativeMenu* owner = chain.empty() ? this : chain.back();
    for (GkNativeMenu* m : chain)
        if (m->impl_->menu && !m->impl_->menu->menuAction()->isEnabled()) return true;
    owner->choose(position);
    return true;
}
