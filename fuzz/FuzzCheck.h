#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A broken property ends the run the way a sanitizer finding does, so both
// libFuzzer and the replay driver report the input that caused it.
#define FUZZ_CHECK(condition, what)                                                                      \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            std::fprintf(stderr, "%s:%d: property broken: %s\n  %s\n", __FILE__, __LINE__, #condition, \
                         std::string(what).c_str());                                                     \
            std::abort();                                                                                \
        }                                                                                                \
    } while (false)
