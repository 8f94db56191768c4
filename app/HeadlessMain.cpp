#include "app/Runner.h"

#include "app/Autopilot.h"

#include "platform/ControlChannel.h"
#include "platform/World.h"

#include <chrono>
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
        // With the autopilot, one status line per wall second for a person watching a long run.
        const Autopilot* pilot = game.options().quiet ? nullptr : game.autopilot();
        using Clock = std::chrono::steady_clock;
        Clock::time_point nextLine = Clock::now() + std::chrono::seconds(1);
        while (!finished(game)) {
            game.frame(headlessFrameSeconds);
            if (pilot != nullptr && (game.framesRun() & 63) == 0 && Clock::now() >= nextLine) {
                std::cout << pilot->statusLine() << '\n' << std::flush;
                nextLine = Clock::now() + std::chrono::seconds(1);
            }
        }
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
