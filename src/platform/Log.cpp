/*
 * Builds one logger on first use that writes to stderr and to a ring buffer, from which the latest
 * lines are read back.
 */
#include "platform/Log.h"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace bw::platform {

namespace {
constexpr std::size_t keptLogLines = 64;

std::shared_ptr<spdlog::sinks::ringbuffer_sink_st>& recentSink() {
    static auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_st>(keptLogLines);
    return sink;
}
} // namespace

spdlog::logger& log() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l = spdlog::stderr_color_st("beltworks");
        l->sinks().push_back(recentSink());
        // Reaches only sinks already attached, so the ring buffer has to be added first.
        l->set_pattern("%v");
        return l;
    }();
    return *logger;
}

std::vector<std::string> recentLogLines() {
    log();
    std::vector<std::string> lines = recentSink()->last_formatted();
    // Formatted lines carry their line ending, which is cut here.
    for (std::string& l : lines) {
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    }
    return lines;
}

} // namespace bw::platform
