#pragma once

#include <cstdio>
#include <cstdlib>

/// Checks an invariant of our own code. On in every build we test; a failure names the file and line and
/// aborts, so the sanitizer build and the debugger stop right there.
#if BW_ASSERTS
#define BW_ASSERT(cond)                                                                                                \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "assertion failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
#else
#define BW_ASSERT(cond) ((void)0)
#endif
