// The process entry point. What the environment gets wrong is said before any window opens.
#include <cstdio>

#include "facts.h"
#include "native_path.h"
#include "platform.h"
#include "program_icon.h"
#include "project1.h"

int main() {
    if (const auto problem = paths::environmentProblem()) {
        std::fprintf(stderr, "project1: %s\n", problem->c_str());
        return facts::kExitNotWritten;
    }
    // Which Wine prefix holds each edition is said, so that a user can check it afterwards;
    // where several hold one, nothing is guessed, and a user who started the program from the
    // menu learns why it ends in a box as well.
    const paths::EditionsFound editions = paths::findEditions();
    for (const std::string& line : editions.said)
        std::fprintf(stderr, "project1: %s\n", line.c_str());
    if (!editions.several.empty()) {
        std::fprintf(stderr, "project1: %s\n", editions.several.c_str());
        platform::initialize(project1::programIconPng());
        platform::showNotice("project1", editions.several);
        return facts::kExitNotWritten;
    }
    project1::Main();
}
