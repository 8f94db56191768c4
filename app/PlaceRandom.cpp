/*
 * Rewrites a scene or template JSON file in place, drawing new values for the objects that ask for
 * them. runPlaceRandom() parses the whole file before it writes anything, so a file that cannot be
 * read or parsed stays as it was. One generator seeded from the options runs through the entire
 * walk, so what an object gets depends on the draws made before it.
 */
#include "app/Runner.h"

#include "fx/RandomPlacing.h"
#include "platform/Random.h"
#include "platform/detail/JsonText.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>

namespace bw::app {

namespace {
using Json = nlohmann::json;

// Gives every object carrying a RandomPlacing a fresh scale and yaw, in the file itself.
int placeIn(Json& object, platform::Random& random) {
    int placed = 0;
    if (object.contains("components") && object["components"].is_array()) {
        // A second RandomPlacing on the same object draws again, and its values replace the
        // first's.
        for (const Json& c : object["components"]) {
            if (!c.is_object() || c.value("type", "") != "RandomPlacing") continue;
            const auto p = RandomPlacing::draw(random, c.value("minScale", 0.8f), c.value("maxScale", 1.2f));
            object["scale"] = Json::array({p.scale, p.scale, p.scale});
            object["rotation"] = Json::array({0, p.yawDegrees, 0});
            ++placed;
        }
    }
    if (object.contains("children") && object["children"].is_array()) {
        for (Json& child : object["children"]) placed += placeIn(child, random);
    }
    return placed;
}
} // namespace

int runPlaceRandom(const Options& options) {
    const std::filesystem::path& file = options.placeRandomFile;
    Json scene;
    std::ifstream in(file);
    if (!in) {
        std::cerr << "place: [" << file.string() << "] cannot be read\n";
        return 1;
    }
    // Refuses numbers beyond range and nesting deeper than the walk below may go.
    std::string error;
    if (!platform::detail::parseJson(in, scene, error)) {
        std::cerr << "place: [" << file.string() << "] " << error << '\n';
        return 1;
    }
    in.close();
    // A scene keeps its list under "objects"; otherwise the document itself is taken as the list
    // or as the single root.
    Json* objects = scene.is_object() && scene.contains("objects") ? &scene["objects"] : &scene;
    platform::Random random(options.seed);
    int placed = 0;
    if (objects->is_array()) {
        for (Json& o : *objects) placed += placeIn(o, random);
    } else {
        placed = placeIn(*objects, random); // a template: one root object
    }
    std::ofstream(file) << scene.dump(2) << '\n';
    std::cout << "place: " << placed << " object(s) placed in " << file.string() << '\n';
    return 0;
}

} // namespace bw::app
