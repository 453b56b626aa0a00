/*
 * Finds handlers by their class and method names, and names by handler, through two linked lists
 * of records that register themselves when constructed and unlink when destroyed. As soon as the
 * indexed list has a record, lookups use that list alone; before that they use the plain one.
 * GkCallback and GkClientRef keep the stored names next to the live member and window, and
 * GkMember makes the call.
 */
#include "resources/GkNamedCallback.h"

#include "resources/GkRecordIO.h"
#include "resources/GkWindow.h"

bool GkMember::invoke(GkObject* client, GkObject* sender, long value) const {
    // The handler's type was cast to a GkObject member, so calling it is valid only on an object
    // of its real class; a null client also ends here.
    if (!accepts(client)) return false;
    if (sender_) return (client->*sender_)(sender);
    if (value_) return (client->*value_)(value);
    return false;
}

GkCallbackList& GkCallbackList::instance() {
    // Made during the first registration, so it outlives the static records.
    static GkCallbackList list;
    return list;
}

GkCallbackList::~GkCallbackList() {
    // The records made here go with the list; they need not unlink.
    for (auto& r : made_) r->kind_ = GkNamedCallback::kUnregistered;
}

void GkCallbackList::add(GkNamedCallback* r, GkNamedCallback::Kind kind) {
    switch (kind) {
        case GkNamedCallback::kPlain:
            r->index_ = -1;
            r->next_ = plain_;
            plain_ = r;
            r->kind_ = kind;
            break;
        case GkNamedCallback::kIndexed:
            // The head is the newest record, so counting on from it gives 0, 1, 2 and so on. The
            // index passed to the constructor is overwritten.
            r->index_ = indexed_ ? indexed_->index_ + 1 : 0;
            r->next_ = indexed_;
            indexed_ = r;
            r->kind_ = kind;
            break;
        case GkNamedCallback::kCopy:
            for (GkNamedCallback* p = plain_; p; p = p->next_) {
                if (p->className_ == r->className_ && p->methodName_ == r->methodName_) {
                    // A copy takes its member from a plain record of the same names, which must
                    // therefore be registered earlier; without one the record stays out of both
                    // lists.
                    r->member_ = p->member_;
                    r->index_ = -1;
                    r->next_ = plain_;
                    plain_ = r;
                    r->kind_ = kind;
                    return;
                }
            }
            r->kind_ = GkNamedCallback::kUnregistered;
            break;
        default:
            r->kind_ = GkNamedCallback::kUnregistered;
            break;
    }
}

void GkCallbackList::remove(GkNamedCallback* r) {
    for (GkNamedCallback** head : {&plain_, &indexed_}) {
        // p points at the link that leads to the record, so the head and a middle record are
        // unlinked in the same way.
        for (GkNamedCallback** p = head; *p; p = &(*p)->next_) {
            if (*p == r) {
                *p = r->next_;
                r->next_ = nullptr;
                return;
            }
        }
    }
}

GkMember GkCallbackList::findMember(const std::string& className, const std::string& methodName, int32_t* index) {
    if (index) *index = -1;
    if (className.empty() || methodName.empty()) return {};
    bool indexedMode = indexed_ != nullptr;
    // The method's name first: most records share their class with many.
    for (GkNamedCallback* p = indexedMode ? indexed_ : plain_; p; p = p->next_) {
        if (p->methodName_ == methodName && p->className_ == className) {
            if (indexedMode && index) *index = p->index_;
            return p->member_;
        }
    }
    if (indexedMode && index) {
        // The constructor adds the record to the indexed list, so the next search for this pair
        // finds it and makes no second one.
        made_.push_back(std::make_unique<GkNamedCallback>(className.c_str(), methodName.c_str(), GkMember(), 0,
                                                          GkNamedCallback::kIndexed));
        *index = made_.back()->index_;
    }
    return {};
}

bool GkCallbackList::findNames(const GkMember& member, std::string* className, std::string* methodName,
                               int32_t index) const {
    if (className) className->clear();
    if (methodName) methodName->clear();
    const GkNamedCallback* found = nullptr;
    if (indexed_) {
        // In indexed mode the member is not looked at, so a caller that passes no index gets false
        // and empty names.
        if (index == -1) return false;
        for (const GkNamedCallback* p = indexed_; p && !found; p = p->next_)
            if (p->index_ == index) found = p;
    } else {
        if (!member) return false;
        for (const GkNamedCallback* p = plain_; p && !found; p = p->next_)
            if (p->member_ == member) found = p;
    }
    if (!found) return false;
    if (className) *className = found->className_;
    if (methodName) *methodName = found->methodName_;
    return true;
}

GkNamedCallback::GkNamedCallback(const char* className, const char* methodName, GkMember member, int32_t index,
                                 Kind kind)
    : member_(member), index_(index) {
    // A record without both names keeps the kind kUnregistered, and its destructor then leaves the
    // lists alone.
    if (!className || !methodName) return;
    className_ = className;
    methodName_ = methodName;
    GkCallbackList::instance().add(this, kind);
}

GkNamedCallback::~GkNamedCallback() {
    if (kind_ != kUnregistered) GkCallbackList::instance().remove(this);
}

void GkClientRef::set(GkWindow* window) {
    window_ = window;
    // A null or nameless window changes the binding but leaves the stored name as it was.
    if (window && window->hasName()) name_ = std::make_unique<GkString>(window->name());
}

void GkClientRef::transfer(GkRecordIO& io, const char* field) {
    io.object(field, name_, GkStored::Detached);
    if (io.reading() && name_)
        if (GkWindow* w = io.findClient(name_->text())) window_ = w;
}

void GkCallback::set(const GkMember& m) {
    member = m;
    std::string c, n;
    if (GkCallbackList::instance().findNames(m, &c, &n)) {
        className = c;
        methodName = n;
    } else {
        // The archive writer prefers names to the member, so names left from an earlier handler
        // would be written in place of this one.
        className.clear();
        methodName.clear();
    }
}
