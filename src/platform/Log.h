#pragma once

#include <spdlog/spdlog.h>

namespace bw::platform {

/// The engine's logger (stderr). Game code logs almost nothing; the engine logs what it did instead of
/// failing (a missing device, a dropped call).
spdlog::logger& log();

} // namespace bw::platform
