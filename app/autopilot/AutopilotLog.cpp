/*
 * Writes frame-stamped notes into a buffered stream; '\n' alone doesn't flush.
 */
#include "app/autopilot/AutopilotLog.h"

#include "platform/World.h"

namespace bw::app {

void AutopilotLog::note(const std::string& line) {
    // Notes before opening are dropped, not queued.
    if (file_.is_open())
        file_ << "frame " << static_cast<long long>(world_.time().frameCount()) << ": " << line << '\n';
}

} // namespace bw::app
