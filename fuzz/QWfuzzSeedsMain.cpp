// Writes the seed inputs of every fuzz target: qw_fuzz_seeds DIR.
#include <cstdio>
#include <string>

#include "fuzz/QWfuzzTargets.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qw_fuzz_seeds DIR\n");
        return 2;
    }
    std::string problem;
    if (!qwfuzz::writeSeeds(argv[1], &problem)) {
        std::fprintf(stderr, "qw_fuzz_seeds: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
