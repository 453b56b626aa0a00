// qwtool's commands run inside the test's own process, their output caught.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tools/qwtool/QWtoolCommand.h"

namespace qwtooltest {

struct Outcome {
    int exitCode = 0;
    std::string out, err;
};

inline Outcome run(const QWtoolArgs& words) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome o;
    o.exitCode = QWtoolRun(words);
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

}  // namespace qwtooltest
