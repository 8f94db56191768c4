#pragma once
// The busiest factory of the build list, for the benchmarks that play one: the scene that holds a level
// manager and the most machines (then the most components), counting what its templates bring; and the
// factory heaviest to draw, for the windowed benchmark. Read from the content files, so the choice follows
// the campaign as factories are built.
#include "production/PileDrawing.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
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
    int unlocks = 0; // entries of the level manager's unlock sequence (on a root object of the scene)
    // A level-manager scene with real content: a stand-in (one completing zone) has a single entry.
    bool isFinishedFactory() const { return hasLevelManager && unlocks > 1; }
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
        const nlohmann::json templ =
            readJson(content / "templates" / (object["template"].get<std::string>() + ".json"));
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
            if (component.value("type", "") != "LevelManger") continue;
            c.hasLevelManager = true;
            if (depth == 0)
                c.unlocks = static_cast<int>(component.value("UnlockComponents", nlohmann::json::array()).size());
        }
    }
    if (object.contains("children") && object["children"].is_array())
        for (const auto& child : object["children"]) count(child, content, c, depth + 1);
}

// Calls `visit(buildIndex, scene, counts)` for each readable scene of the build list, in order.
template <class Visit> void forEachScene(const std::filesystem::path& content, Visit visit) {
    const nlohmann::json build = readJson(content / "build.json");
    if (build.is_discarded() || !build.contains("scenes")) return;
    for (int i = 0; i < static_cast<int>(build["scenes"].size()); ++i) {
        const nlohmann::json scene = readJson(content / build["scenes"][i].get<std::string>());
        if (scene.is_discarded() || !scene.contains("objects")) continue;
        Counts c;
        for (const auto& object : scene["objects"]) count(object, content, c);
        visit(i, scene, c);
    }
}

// The build index of the busiest factory scene (most machines, then most components), or nothing; `name`
// gets a description of it.
inline std::optional<int> busiestFactory(const std::filesystem::path& content, std::string& name) {
    std::optional<int> best;
    Counts bestCounts;
    bestCounts.machines = bestCounts.components = -1;
    forEachScene(content, [&](int i, const nlohmann::json& scene, const Counts& c) {
        if (c.hasLevelManager && c > bestCounts) {
            bestCounts = c;
            best = i;
            name = scene.value("name", "?") + " (" + std::to_string(c.machines) + " machines, " +
                   std::to_string(c.components) + " components)";
        }
    });
    return best;
}

// The largest finished factory of the build list: the level-manager scene with the most components
// (counting what its templates bring) whose unlock sequence holds more than one entry, so a stand-in (one
// completing zone, waiting for its real content) is never chosen however big its hall. `name` gets a
// description of it.
inline std::optional<int> largestFinishedFactory(const std::filesystem::path& content, std::string& name) {
    std::optional<int> best;
    int bestComponents = -1;
    forEachScene(content, [&](int i, const nlohmann::json& scene, const Counts& c) {
        if (c.isFinishedFactory() && c.components > bestComponents) {
            bestComponents = c.components;
            best = i;
            name = scene.value("name", "?") + " (" + std::to_string(c.components) + " components, " +
                   std::to_string(c.machines) + " machines)";
        }
    });
    return best;
}

// Triangles of a primitive as the renderer draws it: `small` is its form small on screen (the coarser mesh
// an item in a pile draws with). An unknown name counts as a box.
inline int primitiveTriangles(std::string_view mesh, bool small) {
    struct Entry {
        std::string_view name;
        int full, small;
    };
    static constexpr Entry table[] = {
        {"box", 12, 12},      {"roundedbox", 108, 12}, {"cylinder", 48, 32}, {"cone", 36, 24}, {"sphere", 144, 36},
        {"capsule", 168, 80}, {"torus", 192, 64},      {"plane", 2, 2},      {"quad", 2, 2},   {"wedge", 8, 8}};
    for (const Entry& e : table)
        if (e.name == mesh) return small ? e.small : e.full;
    return 12;
}

// An estimate of the triangles a frame of the factory built out draws (before the shadows, which follow the
// same parts): every mesh part of the scene and of the templates it uses at full detail, and the items of
// every raw pile (`BulkResources`, filled to its amount) that its layered drawing shows, at their small
// form. What the camera leaves out is not taken off: the estimate ranks factories, it does not predict a
// frame.
class DrawLoad {
public:
    explicit DrawLoad(std::filesystem::path content) : content_(std::move(content)) {}

    long long scene(const nlohmann::json& scene) {
        long long total = 0;
        if (scene.contains("objects") && scene["objects"].is_array())
            for (const auto& object : scene["objects"]) total += objectTriangles(object, false, 0);
        return total;
    }

private:
    std::filesystem::path content_;
    std::map<std::string, long long> templates_[2];        // template path -> its triangles (full, small)
    std::optional<std::map<int, std::string>> itemOfType_; // resources type -> item template path

    long long templateTriangles(const std::string& path, bool small, int depth) {
        auto& cache = templates_[small ? 1 : 0];
        if (const auto it = cache.find(path); it != cache.end()) return it->second;
        cache[path] = 0; // a template that uses itself counts once
        const long long t = objectTriangles(readJson(content_ / "templates" / (path + ".json")), small, depth + 1);
        return cache[path] = t;
    }

    // The item templates by the resources type they carry (`ResourcesItem`'s `resourcesType`).
    const std::map<int, std::string>& itemsByType() {
        if (itemOfType_) return *itemOfType_;
        itemOfType_.emplace();
        std::error_code ec;
        const std::filesystem::path root = content_ / "templates";
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().extension() != ".json") continue;
            const nlohmann::json t = readJson(it->path());
            if (!t.is_object() || !t.contains("components") || !t["components"].is_array()) continue;
            for (const auto& c : t["components"])
                if (c.value("type", "") == "ResourcesItem" && c.contains("resourcesType")) {
                    std::string rel = std::filesystem::relative(it->path(), root).replace_extension().generic_string();
                    itemOfType_->emplace(c["resourcesType"].get<int>(), std::move(rel));
                }
        }
        return *itemOfType_;
    }

    long long pileTriangles(const nlohmann::json& bulk, int depth) {
        const int amount = bulk.value("amount", 0);
        const auto item = itemsByType().find(bulk.value("outputType", 0));
        if (amount <= 0 || item == itemsByType().end()) return 0;
        int drawn = 0;
        for (int i = 0; i < amount; ++i)
            drawn += bw::pile_drawing::isDrawn(bw::pile_drawing::bulkOutput, i, amount) ? 1 : 0;
        return drawn * templateTriangles(item->second, true, depth);
    }

    long long objectTriangles(const nlohmann::json& object, bool small, int depth) {
        if (!object.is_object() || depth > 16) return 0;
        long long total = 0;
        if (object.contains("template") && object["template"].is_string())
            total += templateTriangles(object["template"].get<std::string>(), small, depth);
        if (object.contains("components") && object["components"].is_array()) {
            for (const auto& c : object["components"]) {
                const std::string type = c.value("type", "");
                if (type == "MeshRenderer" && c.contains("parts") && c["parts"].is_array()) {
                    for (const auto& part : c["parts"])
                        if (part.is_object()) total += primitiveTriangles(part.value("mesh", "box"), small);
                } else if (type == "BulkResources") {
                    total += pileTriangles(c, depth);
                }
            }
        }
        if (object.contains("children") && object["children"].is_array())
            for (const auto& child : object["children"]) total += objectTriangles(child, small, depth + 1);
        return total;
    }
};

// The build index of the finished factory scene (a level manager with more than one unlock entry, as for
// `largestFinishedFactory`) heaviest to draw built out, by `DrawLoad`'s estimate, or nothing; `name` gets
// a description of it.
inline std::optional<int> heaviestFactory(const std::filesystem::path& content, std::string& name) {
    DrawLoad load(content);
    std::optional<int> best;
    long long bestTriangles = -1;
    forEachScene(content, [&](int i, const nlohmann::json& scene, const Counts& c) {
        if (!c.isFinishedFactory()) return;
        const long long triangles = load.scene(scene);
        if (triangles > bestTriangles) {
            bestTriangles = triangles;
            best = i;
            name = scene.value("name", "?") + " (about " + std::to_string((triangles + 500) / 1000) +
                   "k triangles built out)";
        }
    });
    return best;
}

// The scene's name (its "name") and how many positions its level manager unlocks (its UnlockComponents),
// read from the scene file of build index `buildIndex`; false when that is not a factory scene.
inline bool factoryFacts(const std::filesystem::path& content, int buildIndex, std::string& sceneName,
                         int& unlockCount) {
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
