#pragma once

#include "platform/Reflection.h"

#include <functional>
#include <string>

namespace bw::platform {

class World;

/// The JSON line protocol that drives a running game from outside (tests, tools): one request object per
/// line in, one reply per line out. Unknown ops and bad arguments get {"ok":false,"error":...}; the
/// session goes on. See docs/control-protocol.md.
class ControlChannel {
public:
    struct Hooks {
        /// Runs `frames` frames of the game's loop.
        std::function<void(long long frames)> step;
        /// Extra ops of the program (for example the ad service's); return false when `op` is unknown.
        std::function<bool(const std::string& op, const Json& request, Json& reply, std::string& error)> extra;
    };

    /// The most frames one `step` runs (an hour of game time), so that one request cannot hold the session
    /// for hours; a longer run is several requests.
    static constexpr long long maxStepFrames = 216000;

    ControlChannel(World& world, Hooks hooks) : world_(world), hooks_(std::move(hooks)) {}

    /// Handles one request line and returns the reply line (without the newline).
    std::string handle(const std::string& line);
    Json handle(const Json& request);

private:
    bool dispatch(const std::string& op, const Json& request, Json& reply, std::string& error);
    GameObject* object(const Json& request, std::string& error);
    Component* component(const Json& request, GameObject& go, std::string& error);

    World& world_;
    Hooks hooks_;
};

} // namespace bw::platform
