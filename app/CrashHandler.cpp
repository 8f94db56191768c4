/*
 * Turns a fatal signal or an uncaught exception into one text, passes it to a callback and lets
 * the process die of the same signal. An uncaught exception takes a longer path to the same place:
 * the terminate handler stores its reason in a shared buffer and aborts, and the signal handler
 * then adds that reason between the signal's name and the stack. Separately, a test fault read
 * from the environment can be fired at a chosen frame to exercise these paths.
 */
#include "app/CrashHandler.h"

#include "platform/Assert.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace bw::app {

namespace {

CrashCallback callback = nullptr;
// Set by the first crash and not cleared, so a second fatal signal raised while the callback runs
// skips the report and goes straight to the default action.
std::atomic<bool> crashing{false};
// Carries the reason from onTerminate to onSignal, since abort passes on nothing but the signal.
// Longer text is cut to 511 characters.
char terminateReason[512] = {0};
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Room for the handler when the crash is a stack overflow.
alignas(16) char alternateStack[64 * 1024];

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (abort: a failed check or an uncaught exception)";
    default:
        return "a fatal signal";
    }
}

std::string stackText() {
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    std::string out;
    char** names = ::backtrace_symbols(frames, n);
    for (int i = 0; i < n; ++i) {
        out += "  ";
        out += names != nullptr ? names[i] : "?";
        out += '\n';
    }
    // backtrace_symbols returns one block holding both the array and its strings, so a single free
    // releases all of it; free accepts null.
    std::free(names);
    return out;
}

void onSignal(int sig) {
    if (!crashing.exchange(true) && callback != nullptr) {
        std::string description = std::string("signal ") + signalName(sig) + "\n";
        if (terminateReason[0] != '\0') description += std::string(terminateReason) + "\n";
        description += "stack:\n" + stackText();
        callback(description);
    }
    // Die of the same signal, as the process would have without the handler.
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

void onTerminate() {
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            std::snprintf(terminateReason, sizeof terminateReason, "uncaught exception: %s", ex.what());
        } catch (...) {
            std::snprintf(terminateReason, sizeof terminateReason, "uncaught exception of an unknown type");
        }
    } else {
        std::snprintf(terminateReason, sizeof terminateReason, "std::terminate called without an exception");
    }
    std::fprintf(stderr, "%s\n", terminateReason);
    // Raises SIGABRT, so the report continues in onSignal with the reason already stored.
    std::abort();
}

} // namespace

void installCrashHandler(CrashCallback onCrash) {
    callback = onCrash;
    // backtrace loads its unwinder on first use, which must not happen inside the handler.
    void* warm[1];
    ::backtrace(warm, 1);
    stack_t ss{};
    ss.ss_sp = alternateStack;
    ss.ss_size = sizeof alternateStack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sa.sa_flags = SA_ONSTACK;
    // Even with an empty mask the signal being handled stays blocked, so the raise that ends
    // onSignal takes effect once the handler returns.
    sigemptyset(&sa.sa_mask);
    for (int sig : fatalSignals) ::sigaction(sig, &sa, nullptr);
    std::set_terminate(onTerminate);
}

std::string faultFromEnvironment() {
    const char* v = std::getenv("BW_TEST_FAULT");
    return v != nullptr ? std::string(v) : std::string();
}

void fireFault(const std::string& fault, long long frame) {
    const std::size_t at = fault.find('@');
    if (at == std::string::npos) return;
    char* end = nullptr;
    const long long when = std::strtoll(fault.c_str() + at + 1, &end, 10);
    // "segv@120" parses to 120 and fires in that frame alone; "segv@" has no digits, which leaves
    // end where parsing began, and nothing fires.
    if (end == fault.c_str() + at + 1 || when != frame) return;
    const std::string kind = fault.substr(0, at);
    if (kind == "segv") {
        std::fprintf(stderr, "test fault: SIGSEGV in frame %lld\n", frame);
        ::raise(SIGSEGV);
    } else if (kind == "throw") {
        throw std::runtime_error("test fault in frame " + std::to_string(frame));
    } else if (kind == "check") {
        const bool testFaultOff = false;
        // The test-only fault switch asked for a failed check here.
        BW_ASSERT(testFaultOff);
    }
}

} // namespace bw::app
