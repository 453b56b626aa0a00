// Linked into every test program: a run passes only when every case it was
// asked to run reported a result.  CTest judges a program by its exit code,
// so a case that ends the process (an exit(0) deep in the code under test)
// would otherwise pass its suite's test with the later cases never run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

class WholeRunCheck : public ::testing::EmptyTestEventListener {
public:
    static WholeRunCheck* instance;

    void OnTestProgramStart(const ::testing::UnitTest& unit) override {
        expected_ = unit.test_to_run_count();
        started_ = true;
    }
    void OnTestStart(const ::testing::TestInfo& info) override {
        current_ = std::string(info.test_suite_name()) + "." + info.name();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        ++ended_;
        current_.clear();
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        finished_ = true;
        if (ended_ != expected_) {
            std::fprintf(stderr, "the run reported %d of the %d cases it was to run\n", ended_, expected_);
            std::fflush(stderr);
            _exit(1);
        }
        if (expected_ == 0) {
            std::fprintf(stderr, "the filter chose no case to run\n");
            std::fflush(stderr);
            _exit(1);
        }
    }

    // Called at exit: a run that leaves before its end event was cut short.
    void checkAtExit() const {
        if (!started_ || finished_ || ::testing::internal::InDeathTestChild()) return;
        std::fprintf(stderr, "the test program ended inside %s after %d of its %d cases; the rest never ran\n",
                     current_.empty() ? "no case" : current_.c_str(), ended_, expected_);
        std::fflush(stderr);
        _exit(1);
    }

private:
    bool started_ = false;
    bool finished_ = false;
    int expected_ = 0;
    int ended_ = 0;
    std::string current_;
};

WholeRunCheck* WholeRunCheck::instance = nullptr;

// Installed before main, so that it hears the program's start whichever main
// the program has; gtest owns the listener from then on.
[[maybe_unused]] const bool wholeRunCheckInstalled = [] {
    WholeRunCheck::instance = new WholeRunCheck;
    ::testing::UnitTest::GetInstance()->listeners().Append(WholeRunCheck::instance);
    std::atexit([] { WholeRunCheck::instance->checkAtExit(); });
    return true;
}();

}  // namespace
