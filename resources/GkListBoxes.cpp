/*
 * Converts list entries between plain strings and a GkOrdCollect of GkString objects, and
 * transfers them with the selection and callbacks. An empty list is kept as a null entries_ by
 * setEntries and written as null by transfer. Each derived class passes its base's fields first,
 * then its own.
 */
#include "resources/GkListBoxes.h"

#include "resources/GkRecordIO.h"

GK_DEFINE_CLASS(GkListBox, GkControl)
GK_DEFINE_CLASS(GkComboBox, GkListBox)
GK_DEFINE_CLASS(GkMultiListBox, GkListBox)

std::vector<std::string> GkListBox::entryTexts() const {
    std::vector<std::string> out;
    if (!entries_) return out;
    for (size_t i = 0; i < entries_->size(); ++i) {
        const GkString* s = gkCast<GkString>(entries_->at(i));
        // An entry that is not a GkString gives an empty text instead of being skipped, so index i
        // here is still entry i of the collection.
        out.push_back(s ? s->text() : std::string());
    }
    return out;
}

void GkListBox::setEntries(const std::vector<std::string>& texts) {
    if (texts.empty()) {
        entries_.reset();
        return;
    }
    entries_ = std::make_unique<GkOrdCollect>();
    for (const std::string& t : texts) entries_->add(std::make_unique<GkString>(t));
}

void GkListBox::transfer(GkRecordIO& io) {
    GkControl::transfer(io);
    io.version(0);
    if (!io.reading() && entries_ && entries_->size() == 0) {
        // Writing from a local null pointer leaves entries_ itself unchanged.
        std::unique_ptr<GkOrdCollect> none;  // an empty list is stored as no list
        io.object("entries", none, GkStored::Detached);
    } else {
        io.object("entries", entries_, GkStored::Detached);
    }
    io.i32("selected", selected_);
    io.callback("selectCallback", select_, client());
    io.callback("doubleClickCallback", doubleClick_, client());
    io.flag("passesList", passList_);
}

void GkComboBox::transfer(GkRecordIO& io) {
    GkListBox::transfer(io);
    io.version(0);
}

void GkMultiListBox::transfer(GkRecordIO& io) {
    GkListBox::transfer(io);
    io.version(0);
    io.ints("selection", selection_);
}
