#pragma once

#include <spdlog/spdlog.h>

#include <string>
#include <vector>

namespace bw::platform {

/// The engine's logger (stderr). Game code logs almost nothing; the engine logs what it did instead of
/// failing (a missing device, a dropped call).
spdlog::logger& log();

/// The logger's last lines (up to 64, oldest first), for crash reports.
std::vector<std::string> recentLogLines();

} // namespace bw::platform
