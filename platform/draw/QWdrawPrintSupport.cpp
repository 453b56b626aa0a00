/*
 * Loads the printer support module with dlopen and hands out its Module interface. module() loads
 * from the standard places once per process and keeps the outcome, success or failure.
 * loadModuleFrom() runs the same search over paths the caller gives, but neither uses nor changes
 * that kept outcome.
 */
#include "platform/draw/QWdrawPrintSupport.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/draw/QWdrawPrinter.h"

namespace qwdraw::printsupport {

namespace {

constexpr const char* kModuleFile = "libqw_print_support.so";

// After load() exactly one of the two is set: a module, or the reason there is none. Failures on
// earlier paths are dropped once a later path succeeds.
struct Loaded {
    Module* module = nullptr;
    std::string why;
};

// Beside the program first (a program moved with its module), then where
// the build put it.
std::vector<std::string> candidates() {
    std::vector<std::string> out;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, this candidate is left out and only the build's path, where
    // defined, remains.
    if (!ec) out.push_back((self.parent_path() / kModuleFile).string());
#ifdef QW_PRINT_SUPPORT_MODULE
    out.push_back(QW_PRINT_SUPPORT_MODULE);
#endif
    return out;
}

Loaded load(const std::vector<std::string>& paths) {
    Loaded loaded;
    std::string reasons;
    auto note = [&reasons](const std::string& reason) { reasons += (reasons.empty() ? "" : "; ") + reason; };
    for (const std::string& path : paths) {
        std::error_code ec;
        // An absent file adds no reason, so when every candidate is absent the message says that
        // the module is not beside the program.
        if (!std::filesystem::exists(path, ec)) continue;
        // Kept for the rest of the process: the printers it makes are
        // destroyed by its code.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            // dlerror() gives the latest failure and clears it, so it is read once, before any
            // other dl call.
            const char* e = dlerror();
            note(e ? std::string(e) : path);
            continue;
        }
        auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, kModuleEntry));
        // A missing entry and a version the module refuses both end as null and are reported
        // alike; the search then tries the next path.
        Module* m = entry ? entry(kModuleVersion) : nullptr;
        if (m == nullptr) {
            note(path + " is not a printer support module of this version");
            continue;
        }
        loaded.module = m;
        return loaded;
    }
    loaded.why = "the printer support module (" + std::string(kModuleFile) + ") could not be loaded" +
                 (reasons.empty() ? std::string(": it is not beside the program") : ": " + reasons);
    return loaded;
}

// The program's module once loaded, or why it could not be.
std::once_flag onceFlag;
Loaded& programModule() {
    static Loaded loaded;
    std::call_once(onceFlag, [] { loaded = load(candidates()); });
    return loaded;
}
bool tried = false;

}  // namespace

Module* module(std::string* why) {
    tried = true;
    const Loaded& loaded = programModule();
    if (loaded.module == nullptr && why) *why = loaded.why;
    return loaded.module;
}

Module* loadModuleFrom(const std::vector<std::string>& paths, std::string* why) {
    Loaded loaded = load(paths);
    if (loaded.module == nullptr && why) *why = loaded.why;
    return loaded.module;
}

}  // namespace qwdraw::printsupport

namespace qwdraw {

bool printerSupportLoaded() {
    // The flag is tested first because module() would itself start the load: a mere question about
    // the state must not cost one.
    return printsupport::tried && printsupport::module(nullptr) != nullptr;
}

bool loadPrinterSupportFrom(const std::vector<std::string>& paths, std::string* why) {
    return printsupport::loadModuleFrom(paths, why) != nullptr;
}

}  // namespace qwdraw
