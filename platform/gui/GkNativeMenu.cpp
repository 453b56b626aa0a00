#include "platform/gui/GkNativeMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/GkKeys.h"
#include "platform/gui/GkKeys_p.h"
#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkNativeMenu_p.h"
#include "platform/gui/GkNative_p.h"
#include "platform/gui/GkQt_p.h"

namespace {

// Qt's menu code goes on using a menu, its bar and the chosen action after
// the command's handler returns (and while an opening handler runs): a
// handler that rebuilds the menus must not free them under it.  While any
// menu handler runs, the Qt objects of menus destroyed and of items removed
// are kept, hidden, here; once the outermost handler returns they go when
// the event loop is back, below Qt's menu code (at once where no loop runs).
int handlersRunning = 0;

std::vector<QPointer<QObject>>& retiredObjects() {
    static std::vector<QPointer<QObject>> list;
    return list;
}

void retire(QObject* object) {
    if (object == nullptr) return;
    if (handlersRunning == 0) {
        delete object;
        return;
    }
    if (object->isWidgetType()) static_cast<QWidget*>(object)->hide();
    retiredObjects().push_back(object);
}

// Around a menu handler: the menus stay whole until the outermost returns.
class HandlerScope {
public:
    HandlerScope() { ++handlersRunning; }
    ~HandlerScope() {
        if (--handlersRunning > 0) return;
        std::vector<QPointer<QObject>> retired;
        retired.swap(retiredObjects());
        const bool loopRunning = QThread::currentThread()->loopLevel() > 0;
        for (const QPointer<QObject>& object : retired) {
            if (!object) continue;
            if (loopRunning)
                object->deleteLater();
            else
                delete object.data();
        }
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};

}  // namespace

struct GkNativeMenu::Impl {
    // An entry keeps its own state; its Qt action is made once the menu
    // holding it is shown (a bar's at once, a pop-up's when it first opens).
    struct Entry {
        QPointer<QAction> action;
        std::string text;  // an item's; a pop-up's title is its own
        int accelerator = 0;
        bool separator = false;
        bool enabled = true;
        bool checkable = false;
        bool checked = false;
        std::function<void()> chosen;
        GkNativeMenu* popup = nullptr;
    };
    GkNativeMenu* self = nullptr;
    QPointer<QMenuBar> bar;
    std::unique_ptr<QMenu> menu;  // a pop-up's, once it stands in a shown menu: no Qt parent ever owns it
    bool filled = false;          // a pop-up's actions are made
    std::string title;            // a pop-up's
    QPointer<QMainWindow> frame;  // where a bar stands
    std::vector<Entry> entries;
    std::function<void()> openHandler;
    GkNativeMenu* parent = nullptr;  // the menu a pop-up stands in
    // The receiver of the Qt objects' signals for this menu: deleted with
    // it, so that Qt objects kept on a little longer call nothing here.
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();

    // Where the entries' actions stand, or null while a pop-up's wait.
    QWidget* container() const {
        if (bar) return bar.data();
        return filled ? menu.get() : nullptr;
    }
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
        if (!openHandler) return;
        HandlerScope scope;
        auto handler = openHandler;  // the handler may change the menu
        GkNotifier::notifier().guard(handler);
    }
    QMenu* ensureMenu() {
        if (!menu) {
            menu = std::make_unique<QMenu>(qwgui::toQt(title));
            // Its items are made before the program's handler enables them.
            QObject::connect(menu.get(), &QMenu::aboutToShow, receiver.get(), [this] {
                fill();
                runOpenHandler();
            });
        }
        return menu.get();
    }
    // Makes the pop-up's actions from its entries (once).
    void fill() {
        if (bar || filled) return;
        QMenu* m = ensureMenu();
        filled = true;
        QList<QAction*> actions;
        actions.reserve(static_cast<qsizetype>(entries.size()));
        for (Entry& e : entries) actions.push_back(makeAction(e, m));
        m->addActions(actions);
    }
    // The action of an entry, not yet added to the container c.
    QAction* makeAction(Entry& e, QWidget* c) {
        QAction* a = nullptr;
        if (e.popup) {
            a = e.popup->impl_->ensureMenu()->menuAction();
        } else {
            a = new QAction(qwgui::toQt(e.text), c);
            if (e.separator) a->setSeparator(true);
            if (e.checkable) {
                a->setCheckable(true);
                a->setChecked(e.checked);
            }
            QObject::connect(a, &QAction::triggered, receiver.get(), [this, a] {
                for (auto& en : entries) {
                    if (en.action != a) continue;
                    a->setChecked(en.checked);  // the program keeps the check marks
                    run(en);
                    return;
                }
            });
        }
        if (!e.enabled) a->setEnabled(false);
        e.action = a;
        return a;
    }
    static void run(const Entry& e) {
        if (e.chosen) {
            HandlerScope scope;
            auto handler = e.chosen;  // the handler may change the menu
            GkNotifier::notifier().guard(handler);
        }
    }
    // Whether the entry that opens this pop-up in its menu is enabled.
    bool reachable() const {
        if (!parent) return true;
        for (const Entry& e : parent->impl_->entries)
            if (e.popup == self) return e.enabled;
        return true;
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
    m->impl_->title = std::string(title);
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
        Impl* p = impl_->parent->impl_.get();
        for (const Impl::Entry& e : p->entries)
            if (e.popup == this && e.action)
                if (QWidget* c = p->container()) c->removeAction(e.action);
        auto& pe = p->entries;
        pe.erase(std::remove_if(pe.begin(), pe.end(), [this](const Impl::Entry& e) { return e.popup == this; }),
                 pe.end());
    }
    impl_->receiver.reset();
    retire(impl_->bar.data());
    retire(impl_->menu.release());
}

bool GkNativeMenu::isBar() const {
    return impl_->bar != nullptr;
}

void GkNativeMenu::setTitle(std::string_view title) {
    if (impl_->bar || impl_->title == title) return;
    impl_->title = std::string(title);
    if (impl_->menu) impl_->menu->setTitle(qwgui::toQt(title));
}

std::string GkNativeMenu::title() const {
    return impl_->title;
}

void GkNativeMenu::setOpenHandler(std::function<void()> handler) {
    impl_->openHandler = std::move(handler);
}

void GkNativeMenu::insertItem(int position, std::string_view text, int accelerator, std::function<void()> chosen) {
    Impl* d = impl_.get();
    position = std::clamp(position, 0, count());
    Impl::Entry e;
    e.text = std::string(text);
    e.separator = text.empty();
    e.accelerator = accelerator;
    e.chosen = std::move(chosen);
    if (QWidget* c = d->container()) d->insertAction(position, d->makeAction(e, c));
    d->entries.insert(d->entries.begin() + position, std::move(e));
}

void GkNativeMenu::insertPopup(int position, GkNativeMenu* popup) {
    if (popup == nullptr || popup->impl_->bar) return;
    Impl* d = impl_.get();
    position = std::clamp(position, 0, count());
    Impl::Entry e;
    e.popup = popup;
    popup->impl_->parent = this;
    if (QWidget* c = d->container()) d->insertAction(position, d->makeAction(e, c));
    d->entries.insert(d->entries.begin() + position, std::move(e));
}

void GkNativeMenu::remove(int position) {
    Impl* d = impl_.get();
    Impl::Entry* e = d->entry(position);
    if (!e) return;
    if (e->action) {
        if (QWidget* c = d->container()) c->removeAction(e->action);
        if (!e->popup) retire(e->action.data());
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
    Impl::Entry* e = impl_->entry(position);
    if (!e) return;
    if (e->popup) {
        e->popup->setTitle(text);
    } else if (e->text != text) {
        e->text = std::string(text);
        if (e->action) e->action->setText(qwgui::toQt(text));
    }
}

std::string GkNativeMenu::itemText(int position) const {
    const Impl::Entry* e = impl_->entry(position);
    if (!e) return {};
    return e->popup ? e->popup->title() : e->text;
}

void GkNativeMenu::setItemEnabled(int position, bool enabled) {
    if (Impl::Entry* e = impl_->entry(position)) {
        e->enabled = enabled;
        if (e->action) e->action->setEnabled(enabled);
    }
}

bool GkNativeMenu::itemEnabled(int position) const {
    const Impl::Entry* e = impl_->entry(position);
    return e && e->enabled;
}

void GkNativeMenu::setItemChecked(int position, bool checked) {
    if (Impl::Entry* e = impl_->entry(position); e && !e->popup) {
        e->checked = checked;
        e->checkable = checked || e->checkable;
        if (e->action) {
            e->action->setCheckable(e->checkable);
            e->action->setChecked(checked);
        }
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
    impl_->fill();
    impl_->runOpenHandler();
}

void GkNativeMenu::choose(int position) {
    Impl::Entry* e = impl_->entry(position);
    if (!e || e->popup || !e->enabled || e->separator) return;
    if (e->action)
        e->action->trigger();
    else
        Impl::run(*e);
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
        if (!m->impl_->reachable()) return true;
    owner->choose(position);
    return true;
}

namespace qwgui {

void fillMenus(QMenuBar* bar) {
    for (GkNativeMenu* b : attachedBars()) {
        if (b->impl()->bar != bar) continue;
        for (auto& e : b->impl()->entries)
            if (e.popup) e.popup->impl()->fill();
    }
}

}  // namespace qwgui
