#pragma once

#include <cstdio>
#include <optional>

// `tonwick --version` and `tonwick --help` (also -v, -h) print on `out` and
// end the program before the window toolkit starts, so they work without a
// display. They configure nothing: every other argument is left to Qt.
// Returns the exit code when one of them was asked for.
std::optional<int> AnswerVersionOrHelp(int argc, char* argv[], std::FILE* out = stdout);
