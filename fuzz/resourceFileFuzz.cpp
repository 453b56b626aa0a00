// A resource file: its directory listed and every object read; reading
// never writes the file.
#include <memory>

#include "fuzz/QWfuzzSupport.h"
#include "fuzz/QWfuzzTargets.h"
#include "resources/GkClass.h"
#include "resources/GkObject.h"
#include "resources/GkRscArchiver.h"

namespace qwfuzz {

// Writes the input to a scratch file, opens it read-only as an archive and reads each directory
// entry. A file that does not open skips straight to the comparison.
int resourceFile(const uint8_t* data, size_t size) {
    const std::string path = scratchFile("resources.vrf");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    writeWhole(path, bytes);
    {
        GkRscArchiver ar;
        if (ar.open(GkArchiver::kRead, path)) {
            std::vector<GkBlockFileDirItem> items = ar.blockFile().directory();
            for (const GkBlockFileDirItem& e : items) {
                uint64_t length = 0;
                (void)ar.blockFile().resourceLength(e, &length);
                // An entry without a class name is read with a null class; otherwise the class is
                // looked up by name.
                const GkClass* cls = e.className.empty() ? nullptr : GkClass::find(e.className.c_str());
                std::unique_ptr<GkObject> object = ar.getResource(e.name, cls);
            }
            ar.close();
        }
    }
    // bytes still views the input, not the file, so this compares the file on disk with what was
    // written, after the archiver has closed it.
    require(readWhole(path) == bytes, "reading the resource file changed it");
    removeFile(path);
    return 0;
}

}  // namespace qwfuzz
