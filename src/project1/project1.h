// The program entry.
#pragma once

namespace project1 {

// Runs the program to its end, which ends the process: the exit code is 0 after a
// completed run, 1 without one, 217 when the window could not be created at all.
[[noreturn]] void Main();

}  // namespace project1
