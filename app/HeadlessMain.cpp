#include "app/Runner.h"

#include "platform/ControlChannel.h"
#include "platform/World.h"

#include <iostream>
#include <string>

namespace bw::app {

namespace {
constexpr double headlessFrameSeconds = 1.0 / 60.0;

bool finished(Game& game) {
    if (game.world().quitRequested) return true;
    const auto& frames = game.options().frames;
    return frames && game.framesRun() >= *frames;
}
} // namespace

int runHeadless(Game& game) {
    if (!game.options().control) {
        while (!finished(game)) game.frame(headlessFrameSeconds);
        game.shutdown();
        return 0;
    }
    platform::ControlChannel::Hooks hooks;
    hooks.step = [&game](long long frames) {
        for (long long i = 0; i < frames && !game.world().quitRequested; ++i) game.frame(headlessFrameSeconds);
    };
    hooks.extra = [&game](const std::string& op, const nlohmann::json& request, nlohmann::json& reply,
                          std::string& error) { return game.controlOp(op, request, reply, error); };
    platform::ControlChannel channel(game.world(), hooks);
    std::string line;
    while (!game.world().quitRequested && std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::cout << channel.handle(line) << '\n' << std::flush;
    }
    game.shutdown();
    return 0;
}

} // namespace bw::app
