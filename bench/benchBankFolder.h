// What a benchmark of a bank needs around it: the rich-text engine its
// sample questions are made through, and a folder of its own for the bank,
// in QW_BENCH_DIR when set (a RAM disk measures the code rather than the
// disk), else in the system's temporary folder.  Both go with it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDisplayServices.h"

class BenchBankFolder {
public:
    explicit BenchBankFolder(const std::string& name) {
        vlInstallDisplayServices();
        vlMemoryStartup(&vlMainMemGlobals, 0);
        vlStartup(&vlMainGlobals, &vlMainMemGlobals);
        const char* base = std::getenv("QW_BENCH_DIR");
        path = ((base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
                (name + "-" + std::to_string(getpid())))
                   .string();
        std::filesystem::create_directories(path);
    }
    ~BenchBankFolder() {
        std::filesystem::remove_all(path);
        vlShutdown(&vlMainGlobals);
        vlMemoryShutdown(&vlMainMemGlobals);
    }
    BenchBankFolder(const BenchBankFolder&) = delete;
    BenchBankFolder& operator=(const BenchBankFolder&) = delete;

    std::string path;
};
