#include "app/Runner.h"

#include "app/Autopilot.h"
#include "app/Recorder.h"

#include "core/MoneyManager.h"
#include "platform/ControlChannel.h"
#include "platform/World.h"
#include "platform/detail/AnimSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace bw::app {

namespace {
constexpr double headlessFrameSeconds = 1.0 / 60.0;

// The autopilot has passed as many factories as `--until-passed` / `--until-passed-count` ask for.
bool passedEnough(Game& game) {
    const int wanted = game.options().untilPassedCount;
    return wanted > 0 && game.autopilot() != nullptr && game.autopilot()->levelsPassed() >= wanted;
}

bool finished(Game& game) {
    if (game.world().quitRequested || passedEnough(game)) return true;
    const auto& frames = game.options().frames;
    return frames && game.framesRun() >= *frames;
}
// Simulated seconds per wall second and the frame cost's median and 99th percentile.
void printFrameStats(std::vector<float> micros, double wallSeconds) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    const auto at = [&micros](double q) {
        return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    const double simulated = static_cast<double>(micros.size()) * headlessFrameSeconds;
    std::printf("frames %zu, simulated %.1f s in %.2f wall s (%.0f x real time), frame median %.1f us, p99 %.1f us\n",
                micros.size(), simulated, wallSeconds, simulated / std::max(wallSeconds, 1e-9), at(0.5), at(0.99));
    std::fflush(stdout);
}

bool writeFrameTimes(const std::filesystem::path& file, const std::vector<float>& micros) {
    std::ofstream out(file);
    for (float m : micros) out << m << '\n';
    return static_cast<bool>(out.flush());
}
} // namespace

std::string runSummary(Game& game) {
    platform::World& world = game.world();
    const std::string& name = world.activeSceneName();
    std::string line = "scene " + (name.empty() ? std::string("(none)") : name) + " (" +
                       std::to_string(world.activeSceneBuildIndex()) + "), " + std::to_string(game.framesRun()) +
                       " frames";
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, ", game time %.1f s", world.time().time());
    line += seconds;
    line += ", wallet ";
    const platform::GameObject* flow = world.findWithTag("GameManager");
    const MoneyManager* wallet = flow != nullptr ? flow->getComponent<MoneyManager>() : nullptr;
    line += wallet != nullptr ? std::to_string(wallet->currentMoney) : std::string("-");
    return line;
}

int runHeadless(Game& game) {
    if (!game.options().control) {
        // Nobody sees this run's poses: the animations' state machines, clocks and events run on, the
        // children's transforms are left where they are (see docs/animation.md). A record with state
        // digests or a replay compares poses, so those keep them.
        if (game.options().recordFile.empty() && game.options().replayFile.empty())
            game.world().system<platform::detail::AnimSystem>().setPosesApplied(false);
        // With the autopilot, one status line per wall second for a person watching a long run.
        const Autopilot* pilot = game.options().quiet ? nullptr : game.autopilot();
        using Clock = std::chrono::steady_clock;
        const Clock::time_point started = Clock::now();
        Clock::time_point nextLine = started + std::chrono::seconds(1);
        std::vector<float> frameMicros;
        const bool timed = game.options().frameStats || !game.options().frameTimesFile.empty();
        if (timed) frameMicros.reserve(static_cast<std::size_t>(game.options().frames.value_or(0)));
        while (!finished(game)) {
            const Clock::time_point before = Clock::now();
            game.frame(headlessFrameSeconds);
            if (timed) frameMicros.push_back(std::chrono::duration<float, std::micro>(Clock::now() - before).count());
            if (pilot != nullptr && (game.framesRun() & 63) == 0 && Clock::now() >= nextLine) {
                std::cout << pilot->statusLine() << '\n' << std::flush;
                nextLine = Clock::now() + std::chrono::seconds(1);
            }
        }
        if (game.options().frameStats)
            printFrameStats(frameMicros, std::chrono::duration<double>(Clock::now() - started).count());
        if (!game.options().frameTimesFile.empty() && !writeFrameTimes(game.options().frameTimesFile, frameMicros)) {
            std::cerr << "--frame-times: cannot write " << game.options().frameTimesFile << '\n';
            game.shutdown();
            return 1;
        }
        if (const Autopilot* a = game.autopilot(); a != nullptr && !game.options().quiet)
            std::cout << a->statusLine() << '\n';
        if (!game.options().quiet) std::cout << runSummary(game) << '\n' << std::flush;
        game.shutdown();
        return 0;
    }
    platform::ControlChannel::Hooks hooks;
    // Once enough factories are passed, steps run no more frames; the channel still answers (the store,
    // the scene), so a script can look at where the run stopped.
    hooks.step = [&game](long long frames) {
        for (long long i = 0; i < frames && !game.world().quitRequested && !passedEnough(game); ++i)
            game.frame(headlessFrameSeconds);
    };
    hooks.extra = [&game](const std::string& op, const nlohmann::json& request, nlohmann::json& reply,
                          std::string& error) { return game.controlOp(op, request, reply, error); };
    platform::ControlChannel channel(game.world(), hooks);
    std::string line;
    while (!game.world().quitRequested && std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (Recorder* r = game.recorder()) r->control(line);
        std::cout << channel.handle(line) << '\n' << std::flush;
    }
    game.shutdown();
    return 0;
}

} // namespace bw::app
