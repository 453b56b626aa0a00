// Lists: single and multiple choice list boxes and combo boxes.
#include <QComboBox>
#include <QListWidget>

#include <memory>

#include "platform/gui/GkNativeParts_p.h"
#include "platform/gui/GkQt_p.h"

namespace qwgui {
namespace {

// Builds list boxes and combo boxes and gives both one set of operations on entries, addressed by
// index from 0. makeList connects the Qt signals to notices and stores the widget in outer, from
// which listOf and comboOf find it for the later methods. Methods that change entries or the
// selection for the program hold programmatic true meanwhile, while chooseEntry, toggleEntry and
// doubleClickEntry do not touch that flag. No selection is reported as -1.
class ListBox : public Control<QListWidget> {
public:
    using Control::Control;
};

class ComboBox : public Control<QComboBox> {
public:
    using Control::Control;
};

}  // namespace

void makeList(const NativeMaking& m) {
    GkNative* p = m.peer;
    GkNative::Impl* d = m.d;
    if (m.kind == GkNativeKind::ComboBox) {
        auto* c = new ComboBox(p, m.under);
        // The combo box is also the context object of the connection, so the connection ends with
        // it.
        QObject::connect(c, &QComboBox::currentIndexChanged, c,
                         [p, c](int i) { signalNotice(p, c, GkNotice::SelectionChanged, i); });
        d->outer = d->client = c;
        return;
    }
    const bool multiple = m.kind == GkNativeKind::MultiListBox;
    auto* l = new ListBox(p, m.under);
    l->setSelectionMode(multiple ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    // Each line its own width: uniform sizes take the last line's for all,
    // which cut a longer line above it short with no way to scroll to its end.
    l->setUniformItemSizes(false);
    if (multiple) {
        // A click on the current row changes the selection but not
        // the current row: the selection itself is watched.
        QObject::connect(l, &QListWidget::itemSelectionChanged, l,
                         [p, l] { signalNotice(p, l, GkNotice::SelectionChanged, l->currentRow()); });
    } else {
        // In a single choice list the selection follows the current row, so the row change is
        // enough to watch.
        QObject::connect(l, &QListWidget::currentRowChanged, l,
                         [p, l](int row) { signalNotice(p, l, GkNotice::SelectionChanged, row); });
    }
    // The signal carries the item, while notices carry an index, so the row is looked up.
    QObject::connect(l, &QListWidget::itemDoubleClicked, l,
                     [p, l](QListWidgetItem* it) { signalNotice(p, l, GkNotice::DoubleClicked, l->row(it)); });
    d->outer = d->client = l;
}

}  // namespace qwgui

using namespace qwgui;

namespace {
// The cast names the Qt class because ListBox has no Q_OBJECT of its own. It gives null for
// another kind of control or when the widget is gone, and callers test for that.
QListWidget* listOf(const GkNative::Impl* d) {
    return qobject_cast<QListWidget*>(d->outer.data());
}
QComboBox* comboOf(const GkNative::Impl* d) {
    return qobject_cast<QComboBox*>(d->outer.data());
}
}  // namespace

void GkNative::addEntry(std::string_view text) {
    insertEntry(entryCount(), text);
}

void GkNative::insertEntry(int index, std::string_view text) {
    // The flag is set back to false, not to its former value: a method holding it must not call
    // another that sets it, or the inner one would clear it too early.
    impl_->programmatic = true;
    if (auto* l = listOf(impl_.get()))
        l->insertItem(index, toQt(text));
    else if (auto* c = comboOf(impl_.get())) {
        // Read before the insertion: an empty combo box makes its first item current by itself,
        // which is undone below.
        bool first = c->count() == 0;
        c->insertItem(index, toQt(text));
        if (first) c->setCurrentIndex(-1);  // nothing chosen until the program or the user chooses
    }
    impl_->programmatic = false;
}

void GkNative::removeEntry(int index) {
    impl_->programmatic = true;
    // takeItem hands the item over to the caller, so it is deleted here; an index outside the list
    // gives null and nothing happens.
    if (auto* l = listOf(impl_.get()))
        std::unique_ptr<QListWidgetItem>(l->takeItem(index)).reset();
    else if (auto* c = comboOf(impl_.get()))
        c->removeItem(index);
    impl_->programmatic = false;
}

void GkNative::clearEntries() {
    impl_->programmatic = true;
    if (auto* l = listOf(impl_.get()))
        l->clear();
    else if (auto* c = comboOf(impl_.get()))
        c->clear();
    impl_->programmatic = false;
}

int GkNative::entryCount() const {
    if (auto* l = listOf(impl_.get())) return l->count();
    if (auto* c = comboOf(impl_.get())) return c->count();
    return 0;
}

// An index outside the entries gives an empty string, the same as an entry without text.
std::string GkNative::entryText(int index) const {
    if (auto* l = listOf(impl_.get())) {
        if (QListWidgetItem* it = l->item(index)) return fromQt(it->text());
    } else if (auto* c = comboOf(impl_.get())) {
        if (index >= 0 && index < c->count()) return fromQt(c->itemText(index));
    }
    return {};
}

void GkNative::select(int index) {
    impl_->programmatic = true;
    if (auto* l = listOf(impl_.get())) {
        // Current row and selection are kept apart by Qt, so both are cleared.
        if (index < 0 || index >= l->count()) {
            l->clearSelection();
            l->setCurrentRow(-1);
        } else {
            // In a multiple choice list NoUpdate moves the current row without touching the
            // selection, and setSelected below then adds this row to those already selected. In a
            // single choice list the new row replaces the old one.
            if (l->selectionMode() == QAbstractItemView::MultiSelection)
                l->setCurrentRow(index, QItemSelectionModel::NoUpdate);
            else
                l->setCurrentRow(index);
            l->item(index)->setSelected(true);
            l->scrollToItem(l->item(index));
        }
    } else if (auto* c = comboOf(impl_.get())) {
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    }
    impl_->programmatic = false;
}

// Unlike select, it refuses a disabled control, ignores an index out of range instead of clearing
// the choice, and leaves programmatic alone. Choosing the entry that is already current sends no
// change notice, as Qt signals only a change.
void GkNative::chooseEntry(int index) {
    if (auto* l = listOf(impl_.get())) {
        if (index >= 0 && index < l->count() && l->isEnabled()) l->setCurrentRow(index);
    } else if (auto* c = comboOf(impl_.get())) {
        if (index >= 0 && index < c->count() && c->isEnabled()) c->setCurrentIndex(index);
    }
}

void GkNative::toggleEntry(int index) {
    auto* l = listOf(impl_.get());
    if (!l || index < 0 || index >= l->count() || !l->isEnabled()) return;
    // Nothing can be toggled in a single choice list, so the entry is simply chosen.
    if (l->selectionMode() != QAbstractItemView::MultiSelection) {
        chooseEntry(index);
        return;
    }
    l->setCurrentRow(index, QItemSelectionModel::Toggle);
}

void GkNative::doubleClickEntry(int index) {
    auto* l = listOf(impl_.get());
    if (!l || index < 0 || index >= l->count() || !l->isEnabled()) return;
    // The choice comes first, so the row is already current when the signal leads to the
    // DoubleClicked notice.
    chooseEntry(index);
    emit l->itemDoubleClicked(l->item(index));
}

int GkNative::selection() const {
    if (auto* l = listOf(impl_.get())) {
        if (l->selectionMode() == QAbstractItemView::MultiSelection) {
            // The lowest selected row stands for all: with rows 2 and 5 selected the result is 2.
            auto sel = selectedEntries();
            return sel.empty() ? -1 : sel.front();
        }
        int r = l->currentRow();
        // A row can be current without being selected, so both are asked.
        return r >= 0 && l->item(r)->isSelected() ? r : -1;
    }
    if (auto* c = comboOf(impl_.get())) return c->currentIndex();
    return -1;
}

void GkNative::setSelected(int index, bool on) {
    impl_->programmatic = true;
    if (auto* l = listOf(impl_.get())) {
        if (QListWidgetItem* it = l->item(index)) it->setSelected(on);
    }
    impl_->programmatic = false;
}

bool GkNative::isSelected(int index) const {
    if (auto* l = listOf(impl_.get())) {
        if (QListWidgetItem* it = l->item(index)) return it->isSelected();
        return false;
    }
    return index == selection();
}

// Rows come in ascending order, which selection relies on for its first one. A list box is read
// directly and only other controls go through selection, so the two methods do not call each other
// in a circle.
std::vector<int> GkNative::selectedEntries() const {
    std::vector<int> out;
    if (auto* l = listOf(impl_.get())) {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) out.push_back(i);
    } else if (int s = selection(); s >= 0) {
        out.push_back(s);
    }
    return out;
}

int GkNative::entryHeight() const {
    if (auto* l = listOf(impl_.get())) {
        // The first row stands for all rows. An empty list has none to measure, so the font height
        // plus 2 is used: 16 gives 18.
        int h = l->count() ? l->sizeHintForRow(0) : -1;
        return h > 0 ? h : l->fontMetrics().height() + 2;
    }
    if (impl_->outer) return impl_->outer->fontMetrics().height() + 2;
    return 0;
}
