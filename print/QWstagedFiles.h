// Outputs left whole or not at all.  Each file of an output is written
// under a name of its own beside its place (".NAME.part", hidden) and is
// put in its place only when the whole output is done; an output that fails
// takes those files away again, so that what stood in their places before
// stays as it was and nothing half written looks like a finished file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QWstagedFiles {
public:
    QWstagedFiles() = default;
    // Removes the files not put in place.
    ~QWstagedFiles();
    QWstagedFiles(const QWstagedFiles&) = delete;
    QWstagedFiles& operator=(const QWstagedFiles&) = delete;

    // Makes an empty file beside `place` for its new bytes (".NAME.part",
    // or ".NAME.2.part" and on when that name is taken) and gives its path;
    // empty, with qwsys::lastError() set, when none could be made.
    std::string stage(const std::string& place);
    // Moves every staged file into its place, in the order staged; false at
    // the first that cannot be moved (failedPlace(), failedError()), the
    // ones after it removed.  Nothing is staged afterwards.
    [[nodiscard]] bool putInPlace();
    // Removes a staged file that is not wanted after all.
    void unstage(const std::string& standIn);
    // Removes every staged file.
    void abandon();
    bool empty() const { return staged_.empty(); }

    const std::string& failedPlace() const { return failedPlace_; }
    uint32_t failedError() const { return failedError_; }

private:
    // Stand-in and place.
    std::vector<std::pair<std::string, std::string>> staged_;
    std::string failedPlace_;
    uint32_t failedError_ = 0;
};
