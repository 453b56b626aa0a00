// A disk that fills up for real: a small tmpfs mounted on a folder of the
// test's own.  Mounting needs the right to (root, as the test machines run);
// where it is refused, mounted() is false and the test makes the disk full
// with the file layer's fault injection instead (qwsys::fileFaults).
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "system/QWsysFolder.h"

namespace qwtest {

class SmallDisk {
public:
    // Makes the folder and mounts a tmpfs of that many kilobytes on it.
    SmallDisk(std::string folder, int kilobytes) : folder_(std::move(folder)) {
        if (!qwsys::directoryCreate(folder_)) return;
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& folder() const { return folder_; }
    std::string file(const std::string& name) const { return folder_ + "/" + name; }

    // Fills the disk with a file of its own ("filler") until a write of
    // `leave` bytes more would not fit; true when the disk is that full.
    bool fill(size_t leave = 0) {
        if (!mounted_) return false;
        const std::string filler = file("filler");
        std::FILE* f = std::fopen(filler.c_str(), "wb");
        if (f == nullptr) return false;
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::vector<char> block(1024, 'f');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        std::fclose(f);
        // Room made again for `leave` bytes, in whole pages of the disk.
        if (leave > 0) {
            std::FILE* g = std::fopen(filler.c_str(), "rb+");
            if (g == nullptr) return false;
            std::fseek(g, 0, SEEK_END);
            const long size = std::ftell(g);
            std::fclose(g);
            const long kept = size - static_cast<long>((leave + 4095) / 4096 * 4096);
            if (kept < 0 || ::truncate(filler.c_str(), kept) != 0) return false;
        }
        return true;
    }

    // Takes the filler away: the disk has its room again.
    void makeRoom() const { std::remove(file("filler").c_str()); }

private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace qwtest
