// A real full disk for a test: a small tmpfs mounted on a folder of the
// test's own, which fill() fills to the last byte and makeRoom() empties
// again.  Mounting needs the system administrator's rights: without them
// (or where the system refuses) mounted() is false and the test skips.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/QWtestSupport.h"

namespace qwtest {

class FullDisk {
public:
    // folder: the mount point, made here.
    explicit FullDisk(const std::string& folder) : folder_(folder) {
        mounted_ = geteuid() == 0 && runProcess({"/bin/mkdir", "-p", folder_}).exitCode == 0 &&
                   runProcess({"/bin/mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", folder_}).exitCode == 0;
    }
    ~FullDisk() {
        if (mounted_) runProcess({"/bin/umount", "-l", folder_});
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& folder() const { return folder_; }
    std::string file(const std::string& name) const { return folder_ + "/" + name; }

    // Writes a filler file until the system refuses for want of space.
    void fill() const {
        std::FILE* f = std::fopen(file("filler").c_str(), "wb");
        if (f == nullptr) return;
        const std::vector<char> block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    void makeRoom() const { std::remove(file("filler").c_str()); }

private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace qwtest
