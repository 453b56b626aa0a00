// Real text from the machine, for the LZW benchmarks beside the question
// text's 18 words: text with as many distinct pairs as people write.
//
// "docs": every regular file (no symbolic link) under /usr/share/doc and
// /usr/share/common-licenses whose name does not end in ".gz" and whose
// first 8 KB hold no zero byte (English documentation, licences, change
// logs, a few HTML pages and scripts); "headers": every regular file
// ending in ".h" under /usr/include.  Files in the byte order of their
// paths, concatenated, the whole repeated when it is shorter than asked
// and cut at the length asked: the same bytes on every run of one machine.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace benchtext {

struct RealText {
    const char* name;
    std::vector<const char*> roots;
    const char* suffix;  // the names taken end so
    bool skipGz;
};

inline const std::vector<RealText>& realTexts() {
    static const std::vector<RealText> texts = {
        {"docs", {"/usr/share/doc", "/usr/share/common-licenses"}, "", true},
        {"headers", {"/usr/include"}, ".h", false},
    };
    return texts;
}

inline bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The text's first `length` bytes as described above; empty when the
// machine has none of its files.
inline std::string realText(const RealText& text, size_t length) {
    std::vector<std::string> paths;
    for (const char* root : text.roots) {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_symlink() || !it->is_regular_file()) continue;
            const std::string path = it->path().string();
            if (!endsWith(path, text.suffix) || (text.skipGz && endsWith(path, ".gz"))) continue;
            paths.push_back(path);
        }
    }
    std::sort(paths.begin(), paths.end());
    std::string all;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.substr(0, 8192).find('\0') != std::string::npos) continue;
        all += bytes;
        if (all.size() >= length) break;
    }
    if (all.empty()) return all;
    std::string out;
    out.reserve(length);
    while (out.size() < length) out.append(all, 0, std::min(all.size(), length - out.size()));
    return out;
}

}  // namespace benchtext
