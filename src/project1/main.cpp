// The process entry point. What the environment gets wrong is said before any window opens.
#include <cstdio>

#include "facts.h"
#include "native_path.h"
#include "project1.h"

int main() {
    if (const auto problem = paths::environmentProblem()) {
        std::fprintf(stderr, "project1: %s\n", problem->c_str());
        return facts::kExitNotWritten;
    }
    project1::Main();
}
