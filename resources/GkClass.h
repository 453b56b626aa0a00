// The class registry: every archivable class (and every window class of the
// program) has one static class record, registered by name before main, so
// that archives can create objects from the class names they store.
#pragma once

#include <cstdint>
#include <memory>

class GkObject;

class GkClass {
public:
    using Creator = std::unique_ptr<GkObject> (*)();

    // Fills the record and registers it (the table grows by 50 entries when
    // full).  The base is the first direct base class, null for none.
    GkClass(const char* name, Creator creator, uint32_t size, const GkClass* base);
    // Leaves the table again (at program end for static records).
    ~GkClass();
    GkClass(const GkClass&) = delete;
    GkClass& operator=(const GkClass&) = delete;

    const char* name() const { return name_; }
    uint32_t size() const { return size_; }
    const GkClass* base(int i) const { return (i >= 0 && i < 3) ? bases_[i] : nullptr; }
    // A new object made by its default constructor.
    std::unique_ptr<GkObject> create() const;

    // The first record registered under exactly this name (case matters).
    static const GkClass* find(const char* name);
    static std::unique_ptr<GkObject> createObject(const char* name);

private:
    Creator creator_;
    const GkClass* bases_[3];
    const char* name_;
    uint32_t size_;
};

// True when the record is the other one or derives from it through its bases.
bool isa(const GkClass* record, const GkClass* other);

// The registry's table, for inspection: entries in registration order.
class GkClassTable {
public:
    static GkClassTable& instance();
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    const GkClass* at(int i) const { return (i >= 0 && i < count_) ? entries_[i].record : nullptr; }

private:
    friend class GkClass;
    struct Entry {
        const GkClass* record;
        uint32_t reserved;  // always 0
    };
    bool add(const GkClass* record);
    void remove(const GkClass* record);

    Entry* entries_ = nullptr;
    uint16_t count_ = 0;
    uint16_t capacity_ = 0;
};

// Declares a class's record inside its class body:
//   class GkString : public GkObject { GK_CLASS(GkString) ... };
#define GK_CLASS(Name)                            \
public:                                           \
    static const GkClass& staticClass();          \
    const GkClass& classRecord() const override { \
        return staticClass();                     \
    }

// Defines the record in the class's source file and registers it before
// main; Base is the direct base class, or GkObject for classes that derive
// from the root only.  (A record also registers on its first use, so bases
// always come before the classes derived from them.)
#define GK_DEFINE_CLASS(Name, Base)                                                              \
    const GkClass& Name::staticClass() {                                                         \
        static const GkClass record(                                                             \
            #Name, []() -> std::unique_ptr<GkObject> { return std::make_unique<Name>(); }, sizeof(Name), \
            GkClassBase<Base>::get());                                                           \
        return record;                                                                           \
    }                                                                                            \
    [[maybe_unused]] static const GkClass& gkRegistration##Name = Name::staticClass();

// The record of a class, or null for the root.
template <class Base>
struct GkClassBase {
    static const GkClass* get() { return &Base::staticClass(); }
};
template <>
struct GkClassBase<GkObject> {
    static const GkClass* get() { return nullptr; }
};
