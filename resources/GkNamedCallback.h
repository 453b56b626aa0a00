// Named callbacks: stored layouts name the handlers of their controls and
// menu items as (class name, method name); this registry maps such a pair to
// a member function and back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resources/GkObject.h"
#include "resources/GkValues.h"

class GkWindow;

// A member function of some class derived from GkObject, called on a client
// object with either the sender (control or menu item) or a value (the index
// of a clicked button, a scroll position); it returns whether it handled
// the event.
class GkMember {
public:
    using SenderHandler = bool (GkObject::*)(GkObject* sender);
    using ValueHandler = bool (GkObject::*)(long value);

    GkMember() = default;
    template <class C>
    GkMember(bool (C::*fn)(GkObject*))  // NOLINT: implicit on purpose, as member pointers are passed
        : sender_(static_cast<SenderHandler>(fn)), accepts_(&acceptsClient<C>) {}
    template <class C>
    GkMember(bool (C::*fn)(long))  // NOLINT
        : value_(static_cast<ValueHandler>(fn)), accepts_(&acceptsClient<C>) {}

    explicit operator bool() const { return sender_ != nullptr || value_ != nullptr; }
    // Equal when both name the same function (or both none).
    bool operator==(const GkMember& o) const { return sender_ == o.sender_ && value_ == o.value_; }
    // Whether the client is an object of the function's class.
    bool accepts(const GkObject* client) const { return client && accepts_ && accepts_(client); }
    // Calls the function on the client with the argument it takes and
    // returns its result; false without a call when the client is of
    // another class.
    bool invoke(GkObject* client, GkObject* sender, long value) const;

private:
    template <class C>
    static bool acceptsClient(const GkObject* o) {
        return dynamic_cast<const C*>(o) != nullptr;
    }
    SenderHandler sender_ = nullptr;
    ValueHandler value_ = nullptr;
    bool (*accepts_)(const GkObject*) = nullptr;
};

// One registration.  Static objects of this class register the program's and
// the library's handlers before main; each leaves the registry when it dies.
class GkNamedCallback {
public:
    enum Kind : uint8_t { kUnregistered = 0, kPlain = 1, kIndexed = 2, kCopy = 3 };

    GkNamedCallback(const char* className, const char* methodName, GkMember member, int32_t index = -1,
                    Kind kind = kPlain);
    ~GkNamedCallback();
    GkNamedCallback(const GkNamedCallback&) = delete;
    GkNamedCallback& operator=(const GkNamedCallback&) = delete;

    const std::string& className() const { return className_; }
    const std::string& methodName() const { return methodName_; }
    const GkMember& member() const { return member_; }
    int32_t index() const { return index_; }
    Kind kind() const { return kind_; }

private:
    friend class GkCallbackList;
    std::string className_;
    std::string methodName_;
    GkMember member_;
    int32_t index_ = -1;
    GkNamedCallback* next_ = nullptr;
    Kind kind_ = kUnregistered;
};

class GkCallbackList {
public:
    static GkCallbackList& instance();
    ~GkCallbackList();

    // The member registered for the pair (newest first), or none.  In the
    // indexed mode an unknown pair asked with an index output is registered
    // with no member and its index reported.
    GkMember findMember(const std::string& className, const std::string& methodName, int32_t* index = nullptr);
    // The names registered for a member (plain mode) or for an index
    // (indexed mode); false when none.
    bool findNames(const GkMember& member, std::string* className, std::string* methodName, int32_t index = -1) const;

private:
    friend class GkNamedCallback;
    void add(GkNamedCallback* record, GkNamedCallback::Kind kind);
    void remove(GkNamedCallback* record);
    GkNamedCallback* plain_ = nullptr;
    GkNamedCallback* indexed_ = nullptr;
    std::vector<std::unique_ptr<GkNamedCallback>> made_;  // records findMember registered itself
};

// The client of a control or menu entry: the window its callbacks run on,
// and that window's name as stored.
class GkClientRef {
public:
    GkWindow* window() const { return window_; }
    const std::string& storedName() const { return gkTextOf(name_); }
    // Binds the window; its name, when it has one, is stored with it.
    void set(GkWindow* window);
    // The stored name (a detached GkString).  Read for use, the window of
    // that name is looked up; when there is none the client stays as it was.
    void transfer(GkRecordIO& io, const char* field);

private:
    GkWindow* window_ = nullptr;
    std::unique_ptr<GkString> name_;
};

// A stored callback of a control or menu item: the names as read or as
// registered, and the member bound from them.
struct GkCallback {
    std::string className;
    std::string methodName;
    GkMember member;

    bool named() const { return !className.empty() && !methodName.empty(); }
    // Binds a member and takes its registered names (kept as they were when
    // the member is not registered).
    void set(const GkMember& m);
    void clear() { *this = GkCallback(); }
    bool operator==(const GkCallback& o) const {
        return className == o.className && methodName == o.methodName && member == o.member;
    }
};
