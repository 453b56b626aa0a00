// What the application tests share: the built resource file, a modal hook
// that answers each dialog once, the manual clock, and a look for a part of
// a transcript.
#pragma once

#include <functional>
#include <string>

#include "platform/gui/GkNotifier.h"
#include "platform/gui/GkTimer.h"
#include "resources/QWprogramResources.h"

namespace qwapptest {

inline std::string builtResourceFile() {
    return std::string(QW_BINARY_DIR) + "/app/QW630.vrf";
}

// Points the program at a resource file for the test's lifetime.
class ResourceFile {
public:
    explicit ResourceFile(const std::string& path = builtResourceFile()) { QWsetResourceFilePath(path); }
    ~ResourceFile() { QWsetResourceFilePath({}); }
};

// Runs the handler when a modal loop starts, for the test's lifetime.
class ModalHook {
public:
    explicit ModalHook(GkNotifier::ModalHook hook) : old_(GkNotifier::notifier().setModalHook(std::move(hook))) {}
    ~ModalHook() { GkNotifier::notifier().setModalHook(std::move(old_)); }

private:
    GkNotifier::ModalHook old_;
};

class ManualClock {
public:
    ManualClock() { GkTimer::setManualClock(true); }
    ~ManualClock() { GkTimer::setManualClock(false); }
};

// Whether the output holds the part anywhere.
inline bool hasText(const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; }

}  // namespace qwapptest
