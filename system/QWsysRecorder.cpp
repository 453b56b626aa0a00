/*
 * Collects file calls for one folder in a single global recording. start() drops what an earlier
 * recording held, note() appends calls while recording is on, and stop() hands the list over and
 * switches recording off.
 */
#include "system/QWsysRecorder.h"

#include <sys/stat.h>

#include <utility>

namespace qwsys::fileRecorder {

namespace {

struct Recording {
    bool on = false;
    std::string folder;  // with its closing "/"
    std::vector<Call> calls;
};
Recording gRecording;

bool inFolder(std::string_view path) {
    const std::string& folder = gRecording.folder;
    // The folder's closing slash keeps "/a/bc" out of "/a/b/".
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

}  // namespace

void start(std::string_view folder) {
    gRecording = Recording{};
    gRecording.on = true;
    gRecording.folder = std::string(folder);
    if (gRecording.folder.empty() || gRecording.folder.back() != '/') gRecording.folder += '/';
}

std::vector<Call> stop() {
    std::vector<Call> calls = std::move(gRecording.calls);
    gRecording = Recording{};
    return calls;
}

bool recording() { return gRecording.on; }

void note(Call call) {
    if (!gRecording.on) return;
    // A folder flush names the folder itself.
    const std::string where = call.kind == Call::Kind::FolderFlush ? call.path + "/x" : call.path;
    // The added "/x" lets a flush of the recorded folder itself pass. A Rename is judged by its
    // old path alone.
    if (!inFolder(where)) return;
    gRecording.calls.push_back(std::move(call));
}

uint64_t fileIdentity(std::string_view nativePath) {
    struct stat st {};
    return ::stat(std::string(nativePath).c_str(), &st) == 0 ? uint64_t(st.st_ino) : 0;
}

}  // namespace qwsys::fileRecorder
