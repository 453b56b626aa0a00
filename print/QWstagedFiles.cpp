#include "print/QWstagedFiles.h"

#include "system/QWsysFile.h"

namespace {

// Names tried for one place before giving up.
constexpr int kNamesTried = 100;

}  // namespace

QWstagedFiles::~QWstagedFiles() {
    abandon();
}

std::string QWstagedFiles::stage(const std::string& place) {
    const size_t slash = place.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : place.substr(0, slash + 1);
    const std::string name = QWfileNameOf(place);
    for (int n = 1; n <= kNamesTried; ++n) {
        const std::string standIn =
            folder + "." + name + (n == 1 ? std::string() : "." + std::to_string(n)) + ".part";
        // Made new, so that no file of someone else's is ever taken over.
        qwsys::FileHandle f = qwsys::fileCreateNew(standIn, qwsys::kAccessWrite);
        if (f == nullptr) {
            if (qwsys::lastError() == qwsys::kErrFileExists) continue;
            return {};
        }
        if (!qwsys::fileClose(f)) {
            const uint32_t error = qwsys::lastError();
            static_cast<void>(qwsys::fileDelete(standIn));  // tidy-up: the caller tells the close's error
            qwsys::setLastError(error);
            return {};
        }
        staged_.emplace_back(standIn, place);
        return standIn;
    }
    qwsys::setLastError(qwsys::kErrFileExists);
    return {};
}

bool QWstagedFiles::putInPlace() {
    failedPlace_.clear();
    failedError_ = 0;
    size_t moved = 0;
    for (; moved < staged_.size(); ++moved) {
        const auto& [standIn, place] = staged_[moved];
        if (!qwsys::fileRename(standIn, place)) {
            failedPlace_ = place;
            failedError_ = qwsys::lastError() != 0 ? qwsys::lastError() : qwsys::kErrAccessDenied;
            break;
        }
    }
    staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(moved));
    const bool all = staged_.empty();
    abandon();
    return all;
}

void QWstagedFiles::unstage(const std::string& standIn) {
    for (auto it = staged_.begin(); it != staged_.end(); ++it) {
        if (it->first != standIn) continue;
        static_cast<void>(qwsys::fileDelete(standIn));  // tidy-up: it holds nothing wanted
        staged_.erase(it);
        return;
    }
}

void QWstagedFiles::abandon() {
    // tidy-up of a failed output: whoever failed it tells the teacher
    for (const auto& [standIn, place] : staged_) static_cast<void>(qwsys::fileDelete(standIn));
    staged_.clear();
}
