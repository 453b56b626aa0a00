// A test program whose second case ends the process with a success code, as
// code under test might: the whole-run check must fail the run (see
// tests/CMakeLists.txt, where it is registered as CTest registers every
// program's suites).
#include <gtest/gtest.h>

#include <cstdlib>

TEST(Planted, RunsFirst) { SUCCEED(); }

TEST(Planted, EndsTheProcess) { std::exit(0); }

TEST(Planted, NeverRuns) { SUCCEED(); }
