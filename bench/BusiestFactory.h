#pragma once
// The busiest factory of the build list, for the benchmarks that play one: the scene that holds a level
// manager and the most machines (then the most components), counting what its templates bring. Read from
// the content files, so the choice follows the campaign as factories are built.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace bench_factory {

// What makes a factory busy: its machines (each a producer with its own stacks, products and routines),
// then its other components. An object made from a template counts the template's parts too.
struct Counts {
    int machines = 0;
    int components = 0;
    bool hasLevelManager = false;
    bool operator>(const Counts& o) const {
        return machines != o.machines ? machines > o.machines : components > o.components;
    }
};

inline bool hasComponent(const nlohmann::json& object, std::string_view type) {
    if (!object.contains("components") || !object["components"].is_array()) return false;
    for (const auto& component : object["components"])
        if (component.value("type", "") == type) return true;
    return false;
}

inline nlohmann::json readJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in, nullptr, false);
}

inline void count(const nlohmann::json& object, const std::filesystem::path& content, Counts& c, int depth = 0) {
    if (!object.is_object() || depth > 16) return;
    bool machine = hasComponent(object, "MachineController");
    if (object.contains("template") && object["template"].is_string()) {
        const nlohmann::json templ = readJson(content / "templates" / (object["template"].get<std::string>() + ".json"));
        if (templ.is_object()) {
            machine = machine || hasComponent(templ, "MachineController");
            Counts inner;
            count(templ, content, inner, depth + 1);
            c.components += inner.components;
            c.machines += inner.machines - (hasComponent(templ, "MachineController") ? 1 : 0);
        }
    }
    if (machine) ++c.machines;
    if (object.contains("components") && object["components"].is_array()) {
        for (const auto& component : object["components"]) {
            ++c.components;
            if (component.value("type", "") == "LevelManger") c.hasLevelManager = true;
        }
    }
    if (object.contains("children") && object["children"].is_array())
        for (const auto& child : object["children"]) count(child, content, c, depth + 1);
}

// The build index of the busiest factory scene (most machines, then most components), or nothing; `name`
// gets a description of it.
inline std::optional<int> busiestFactory(const std::filesystem::path& content, std::string& name) {
    const nlohmann::json build = readJson(content / "build.json");
    if (build.is_discarded() || !build.contains("scenes")) return std::nullopt;
    std::optional<int> best;
    Counts bestCounts;
    bestCounts.machines = bestCounts.components = -1;
    for (int i = 0; i < static_cast<int>(build["scenes"].size()); ++i) {
        const nlohmann::json scene = readJson(content / build["scenes"][i].get<std::string>());
        if (scene.is_discarded() || !scene.contains("objects")) continue;
        Counts c;
        for (const auto& object : scene["objects"]) count(object, content, c);
        if (c.hasLevelManager && c > bestCounts) {
            bestCounts = c;
            best = i;
            name = scene.value("name", "?") + " (" + std::to_string(c.machines) + " machines, " +
                   std::to_string(c.components) + " components)";
        }
    }
    return best;
}

// The largest finished factory of the build list: the level-manager scene with the most components
// (counting what its templates bring) whose unlock sequence holds more than one entry, so a stand-in (one
// completing zone, waiting for its real content) is never chosen however big its hall. `name` gets a
// description of it.
inline std::optional<int> largestFinishedFactory(const std::filesystem::path& content, std::string& name) {
    const nlohmann::json build = readJson(content / "build.json");
    if (build.is_discarded() || !build.contains("scenes")) return std::nullopt;
    std::optional<int> best;
    int bestComponents = -1;
    for (int i = 0; i < static_cast<int>(build["scenes"].size()); ++i) {
        const nlohmann::json scene = readJson(content / build["scenes"][i].get<std::string>());
        if (scene.is_discarded() || !scene.contains("objects")) continue;
        Counts c;
        int unlocks = 0;
        for (const auto& object : scene["objects"]) {
            count(object, content, c);
            for (const auto& component : object.value("components", nlohmann::json::array()))
                if (component.value("type", "") == "LevelManger")
                    unlocks = static_cast<int>(component.value("UnlockComponents", nlohmann::json::array()).size());
        }
        if (c.hasLevelManager && unlocks > 1 && c.components > bestComponents) {
            bestComponents = c.components;
            best = i;
            name = scene.value("name", "?") + " (" + std::to_string(c.components) + " components, " +
                   std::to_string(c.machines) + " machines)";
        }
    }
    return best;
}

// The scene's name (its "name") and how many positions its level manager unlocks (its UnlockComponents),
// read from the scene file of build index `buildIndex`; false when that is not a factory scene.
inline bool factoryFacts(const std::filesystem::path& content, int buildIndex, std::string& sceneName, int& unlockCount) {
    const nlohmann::json build = readJson(content / "build.json");
    if (build.is_discarded() || !build.contains("scenes") || buildIndex < 0 ||
        buildIndex >= static_cast<int>(build["scenes"].size()))
        return false;
    const nlohmann::json scene = readJson(content / build["scenes"][buildIndex].get<std::string>());
    if (scene.is_discarded() || !scene.contains("objects")) return false;
    sceneName = scene.value("name", "");
    unlockCount = -1;
    const auto visit = [&](const auto& self, const nlohmann::json& object) -> void {
        if (!object.is_object()) return;
        if (object.contains("components") && object["components"].is_array()) {
            for (const auto& c : object["components"]) {
                if (c.value("type", "") == "LevelManger" && c.contains("UnlockComponents") &&
                    c["UnlockComponents"].is_array())
                    unlockCount = static_cast<int>(c["UnlockComponents"].size());
            }
        }
        if (object.contains("children") && object["children"].is_array())
            for (const auto& child : object["children"]) self(self, child);
    };
    for (const auto& object : scene["objects"]) visit(visit, object);
    return !sceneName.empty() && unlockCount >= 0;
}

} // namespace bench_factory
