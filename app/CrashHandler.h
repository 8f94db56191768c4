#pragma once

#include <string>

namespace bw::app {

/// Catches a crash (a fatal signal, an uncaught exception, a failed check, which aborts) once, hands a
/// description of it (the cause and the stack) to `onCrash`, then lets the process die of the same
/// signal, so the exit status is what it would have been. `onCrash` runs inside a signal handler: it
/// writes what it can and must not return to the game.
using CrashCallback = void (*)(const std::string& description);
void installCrashHandler(CrashCallback onCrash);

/// The test-only fault switch: the environment variable BW_TEST_FAULT set to "segv@N", "throw@N" or
/// "check@N" makes frame N crash by a signal, an uncaught exception or a failed check. Empty when unset.
/// The game never sets it; tests of crash reports do.
std::string faultFromEnvironment();
/// Fires `fault` ("kind@N") when `frame` is N. An unknown text does nothing.
void fireFault(const std::string& fault, long long frame);

} // namespace bw::app
