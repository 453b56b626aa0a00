// An empty bank of its own held open for a fault sweep's life.  The index
// engine makes its buffer pool and node cache (megabytes, each allocation
// costly under the address sanitizer) when the first index file opens and
// frees them when the last bank lets go; a sweep opens and closes the bank
// under test several times at every fault point and would otherwise make
// them again each time.  What the bank under test reads and writes is the
// same either way: the pool keeps no file's nodes once that file is closed,
// and the held bank reads and writes nothing while it waits.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bank/QWqBank.h"

namespace qwtest {

class KeptIndexPool {
public:
    // Makes the bank at path (its data file's) and opens it.
    explicit KeptIndexPool(std::string path) {
        {
            QWqBank made(nullptr);
            made.setDefaults();
            EXPECT_TRUE(made.create(path)) << path;
        }
        EXPECT_TRUE(bank_.open(path, QWbankOpen::Quiet)) << path;
    }
    ~KeptIndexPool() { bank_.close(); }
    KeptIndexPool(const KeptIndexPool&) = delete;
    KeptIndexPool& operator=(const KeptIndexPool&) = delete;

private:
    QWqBank bank_{nullptr};
};

}  // namespace qwtest
