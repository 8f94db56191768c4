#include "platform/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>

namespace bw::platform {

spdlog::logger& log() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l = spdlog::stderr_color_st("beltworks");
        l->set_pattern("%v");
        return l;
    }();
    return *logger;
}

} // namespace bw::platform
