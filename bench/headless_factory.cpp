// The headless game with the autopilot in the busiest playable factory: runs build/beltworks on one core
// for a number of game minutes and prints its figures (simulated seconds per wall second, the frame
// cost's median and 99th percentile). The busiest factory is the scene of the build list that holds a
// level manager and the most components; --scene picks another.
//
//   build/bench/headless_factory [--minutes 10] [--scene N] [--content DIR] [--data-dir DIR] [--seed S]
//
// A fresh data folder starts the factory from nothing; pass --data-dir to play on from a stored game.
#include <nlohmann/json.hpp>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Counts {
    int components = 0;
    bool hasLevelManager = false;
};

void count(const nlohmann::json& object, Counts& c) {
    if (object.contains("components") && object["components"].is_array()) {
        for (const auto& component : object["components"]) {
            ++c.components;
            if (component.value("type", "") == "LevelManger") c.hasLevelManager = true;
        }
    }
    if (object.contains("children") && object["children"].is_array())
        for (const auto& child : object["children"]) count(child, c);
}

// The build index of the factory scene with the most components, or nothing.
std::optional<int> busiestFactory(const std::filesystem::path& content, std::string& name) {
    std::ifstream buildFile(content / "build.json");
    if (!buildFile) return std::nullopt;
    const nlohmann::json build = nlohmann::json::parse(buildFile, nullptr, false);
    if (build.is_discarded() || !build.contains("scenes")) return std::nullopt;
    std::optional<int> best;
    int bestComponents = -1;
    for (int i = 0; i < static_cast<int>(build["scenes"].size()); ++i) {
        std::ifstream sceneFile(content / build["scenes"][i].get<std::string>());
        const nlohmann::json scene = nlohmann::json::parse(sceneFile, nullptr, false);
        if (scene.is_discarded() || !scene.contains("objects")) continue;
        Counts c;
        for (const auto& object : scene["objects"]) count(object, c);
        if (c.hasLevelManager && c.components > bestComponents) {
            bestComponents = c.components;
            best = i;
            name = scene.value("name", "?") + " (" + std::to_string(c.components) + " components)";
        }
    }
    return best;
}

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
    if (!scene) scene = busiestFactory(content, name);
    if (!scene) {
        std::cerr << "headless_factory: no scene of " << (content / "build.json") << " holds a level manager\n";
        return 1;
    }

    // One core: the target is for a single core, and the machine may be busy with other work.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
    sched_setaffinity(0, sizeof one, &one);

    std::filesystem::path data = dataDir;
    if (data.empty()) {
        data = std::filesystem::temp_directory_path() / ("bw-headless-factory-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
    }
    const long long frames = static_cast<long long>(minutes * 60.0 * 60.0);
    const std::string command = gameBinary().string() + " --headless --autopilot --quiet --frame-stats --seed " + seed +
                                " --scene " + std::to_string(*scene) + " --frames " + std::to_string(frames) +
                                " --data-dir '" + data.string() + "' --content '" + content.string() + "'";
    std::printf("%s, %.1f game minutes, autopilot, one core\n", name.c_str(), minutes);
    std::fflush(stdout);
    const int status = std::system(command.c_str());
    if (dataDir.empty()) std::filesystem::remove_all(data);
    return status == 0 ? 0 : 1;
}
