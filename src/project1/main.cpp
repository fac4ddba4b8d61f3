// The process entry point. What the environment gets wrong is said before any window opens.
#include <cstdio>

#include "native_path.h"
#include "project1.h"

int main() {
    if (const auto problem = paths::environmentProblem()) {
        std::fprintf(stderr, "project1: %s\n", problem->c_str());
        return 1;
    }
    project1::Main();
}
