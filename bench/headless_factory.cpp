// The headless game with the autopilot in the largest finished factory: runs build/beltworks on one core
// for a number of game minutes and prints its figures (simulated seconds per second of frame time, the
// frame cost's median and 99th percentile); loading the scene is not counted. The largest finished factory
// is the scene of the build list that holds a level manager with more than one unlock entry (a stand-in
// has one) and the most components, counting what its templates bring; --scene picks another.
//
//   build/bench/headless_factory [--minutes 10] [--scene N] [--content DIR] [--data-dir DIR] [--seed S]
//
// A fresh data folder starts the factory from nothing; pass --data-dir to play on from a stored game.
#include "BusiestFactory.h"

#include <nlohmann/json.hpp>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

std::filesystem::path gameBinary() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "beltworks";
}

} // namespace

int main(int argc, char** argv) {
    double minutes = 10.0;
    std::optional<int> scene;
    std::filesystem::path content = std::filesystem::path(BW_SOURCE_DIR) / "content";
    std::string dataDir, seed = "1";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--minutes")
            minutes = std::atof(value.c_str());
        else if (key == "--scene")
            scene = std::atoi(value.c_str());
        else if (key == "--content")
            content = value;
        else if (key == "--data-dir")
            dataDir = value;
        else if (key == "--seed")
            seed = value;
        else {
            std::cerr << "headless_factory: unknown option " << key << "\n";
            return 2;
        }
    }
    std::string name = "scene " + (scene ? std::to_string(*scene) : std::string("?"));
    if (!scene) scene = bench_factory::largestFinishedFactory(content, name);
    if (!scene) {
        std::cerr << "headless_factory: no scene of " << (content / "build.json") << " holds a level manager\n";
        return 1;
    }

    // One core: the target is for a single core, and the machine may be busy with other work.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
    sched_setaffinity(0, sizeof one, &one);

    // The factory is played from a fresh data folder until it is passed; while the 10 game minutes are not
    // all measured, it is played again from a fresh folder (after the win the game would move on to
    // another scene, which is not the load being measured). With --data-dir, one run from that store.
    const long long wanted = static_cast<long long>(minutes * 60.0 * 60.0);
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("bw-headless-factory-" + std::to_string(::getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::vector<float> micros;
    int runs = 0;
    while (static_cast<long long>(micros.size()) < wanted) {
        const std::filesystem::path data =
            dataDir.empty() ? work / ("data" + std::to_string(runs)) : std::filesystem::path(dataDir);
        const std::filesystem::path times = work / "frames.txt";
        const long long frames = wanted - static_cast<long long>(micros.size());
        const std::string command = gameBinary().string() + " --headless --autopilot --quiet --until-passed --seed " +
                                    seed + " --scene " + std::to_string(*scene) + " --frames " +
                                    std::to_string(frames) + " --frame-times '" + times.string() + "' --data-dir '" +
                                    data.string() + "' --content '" + content.string() + "'";
        if (std::system(command.c_str()) != 0) {
            std::cerr << "headless_factory: the game failed: " << command << "\n";
            std::filesystem::remove_all(work);
            return 1;
        }
        std::ifstream in(times);
        const std::size_t before = micros.size();
        for (float m; in >> m;) micros.push_back(m);
        ++runs;
        if (micros.size() == before || !dataDir.empty()) break;
    }
    std::filesystem::remove_all(work);
    if (micros.empty()) {
        std::cerr << "headless_factory: no frame ran\n";
        return 1;
    }

    double busy = 0.0;
    for (float m : micros) busy += m;
    std::sort(micros.begin(), micros.end());
    const auto at = [&micros](double q) {
        return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    const double simulated = static_cast<double>(micros.size()) / 60.0;
    const double wall = busy / 1e6;
    std::printf("%s, build index %d\n", name.c_str(), *scene);
    std::printf(
        "%zu frames in %d run%s: simulated %.1f s in %.2f s of frames (%.0f x real time), frame median %.1f us, "
        "p99 %.1f us, max %.1f us\n",
        micros.size(), runs, runs == 1 ? "" : "s", simulated, wall, simulated / std::max(wall, 1e-9), at(0.5), at(0.99),
        micros.back());
    return 0;
}
