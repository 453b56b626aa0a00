/*
 * Keeps the table of class records that lets an archive turn a stored name into an object. Each
 * GkClass adds itself to the single table when constructed and removes itself when destroyed;
 * createObject looks a name up with find and runs the creator of the record it gets. The table
 * holds pointers only, so a record must stay at its address while registered.
 */
#include "resources/GkClass.h"

#include <cstdlib>
#include <cstring>

#include "resources/GkObject.h"

GkClassTable& GkClassTable::instance() {
    // Made on first use, during the first registration, so it outlives every
    // static record that removes itself at program end.
    static GkClassTable table;
    return table;
}

bool GkClassTable::add(const GkClass* record) {
    if (count_ == capacity_) {
        // The first block holds 100 entries and later ones 50 more: 100, 150, 200. The counts are
        // 16 bits wide, so growth stops at 65500, since 65550 exceeds 0xFFFF.
        unsigned grown = capacity_ == 0 ? 100u : capacity_ + 50u;
        if (grown > 0xFFFFu) return false;
        auto* bigger = static_cast<Entry*>(std::realloc(entries_, grown * sizeof(Entry)));
        if (!bigger) return false;
        entries_ = bigger;
        capacity_ = static_cast<uint16_t>(grown);
    }
    entries_[count_++] = Entry{record, 0};
    return true;
}

void GkClassTable::remove(const GkClass* record) {
    for (int i = 0; i < count_; ++i) {
        if (entries_[i].record != record) continue;
        // Closes the gap and keeps registration order: removing index 1 of 5 moves 3 entries down.
        std::memmove(entries_ + i, entries_ + i + 1, (count_ - i - 1) * sizeof(Entry));
        --count_;
        break;
    }
    if (count_ == 0) {
        std::free(entries_);
        entries_ = nullptr;
        capacity_ = 0;
    }
}

GkClass::GkClass(const char* name, Creator creator, uint32_t size, const GkClass* base)
    : creator_(creator), bases_{base, nullptr, nullptr}, name_(name ? name : ""), size_(size) {
    GkClassTable::instance().add(this);
}

GkClass::~GkClass() {
    GkClassTable::instance().remove(this);
}

const GkClass* GkClass::find(const char* name) {
    if (!name) return nullptr;
    const GkClassTable& t = GkClassTable::instance();
    for (int i = 0; i < t.count(); ++i)
        if (std::strcmp(t.at(i)->name(), name) == 0) return t.at(i);
    return nullptr;
}

std::unique_ptr<GkObject> GkClass::create() const {
    return creator_ ? creator_() : nullptr;
}

std::unique_ptr<GkObject> GkClass::createObject(const char* name) {
    const GkClass* c = find(name);
    return c ? c->create() : nullptr;
}

// Climbs the bases recursively; the constructor fills just the first slot, so this follows one
// chain up to a null base.
bool isa(const GkClass* record, const GkClass* other) {
    if (!record || !other) return false;
    if (record == other) return true;
    for (int i = 0; i < 3; ++i)
        if (record->base(i) && isa(record->base(i), other)) return true;
    return false;
}
