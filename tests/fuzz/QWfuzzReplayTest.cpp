// Every kept fuzz input, replayed through its target under the sanitizers:
// the seeds in fuzz/corpus/<target>/ and the inputs that once failed in
// fuzz/regressions/<target>/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/QWfuzzTargets.h"
#include "tests/support/QWtestSupport.h"

namespace {

namespace fs = std::filesystem;

// Gathers the files of both folders for one target. The error code keeps a missing folder from
// throwing: the iterator is then at its end, so a target with no regressions simply adds none.
// Sorting gives a fixed order, which directory listings do not promise.
std::vector<fs::path> inputsOf(const std::string& target) {
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "regressions"}) {
        fs::path folder = fs::path(QW_SOURCE_DIR) / "fuzz" / kind / target;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string.
std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzReplay : public ::testing::TestWithParam<qwfuzz::Target> {};

// Feeds each input to the target and expects 0 back. An empty list fails too, so a misplaced
// folder cannot pass as a success.
TEST_P(FuzzReplay, EveryKeptInputRunsClean) {
    const qwfuzz::Target& target = GetParam();
    std::vector<fs::path> inputs = inputsOf(target.name);
    EXPECT_FALSE(inputs.empty()) << "no seeds for " << target.name;
    for (const fs::path& p : inputs) {
        SCOPED_TRACE(p.string());
        std::string bytes = bytesOf(p);
        EXPECT_EQ(target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(qwfuzz::targets()),
                         [](const ::testing::TestParamInfo<qwfuzz::Target>& info) {
                             return std::string(info.param.name);
                         });

// Writes new seeds and replays them at once, so it does not depend on the kept files.
TEST(FuzzSeeds, TheProgramsWritersMakeASeedForEveryTarget) {
    qwtest::TempDir dir;
    std::string problem;
    ASSERT_TRUE(qwfuzz::writeSeeds(dir.path(), &problem)) << problem;
    for (const qwfuzz::Target& t : qwfuzz::targets()) {
        SCOPED_TRACE(t.name);
        std::error_code ec;
        // Asserted before the listing below, which takes no error code and would throw on a
        // missing folder.
        ASSERT_TRUE(fs::exists(fs::path(dir.path()) / t.name / "seed-1", ec));
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(dir.path()) / t.name)) {
            std::string bytes = bytesOf(e.path());
            EXPECT_EQ(t.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        }
    }
}

}  // namespace
