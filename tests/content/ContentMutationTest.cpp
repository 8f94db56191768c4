// Damaged content never brings the game down: seeded mutants of the shipped scene, template and animation
// files (a value swapped for an out-of-range number, a wrong type, text that is not UTF-8, a nesting tens of
// thousands deep, a key removed, a file cut short) each load or are refused with an error naming the file;
// none ends in a signal.
#include "platform/World.h"
#include "platform/detail/AnimClipSet.h"
#include "platform/detail/AnimController.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <random>
#include <sstream>

using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

const fs::path shippedContent = BW_SOURCE_DIR "/content";

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Raw JSON texts put in place of a value; some are not valid JSON on purpose.
std::vector<std::string> replacements() {
    return {"1e400",
            "-1e400",
            "18446744073709551616",
            "99999999999",
            "-2147483649",
            "1e38",
            "[]",
            "{}",
            "null",
            "true",
            "-1",
            "\"\xff\xfe\"",
            "\"/Nowhere#99999999999999\"",
            "[[[1e400]]]",
            std::string(40000, '[') + std::string(40000, ']'),
            "{\"name\": 7}",
            "[{\"name\": [1]}]"};
}

// Every value of a document with its JSON pointer, so that a mutation can pick one at random.
void collectPointers(const Json& j, const std::string& at, std::vector<std::string>& out) {
    out.push_back(at);
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) collectPointers(it.value(), at + "/" + it.key(), out);
    } else if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i) collectPointers(j[i], at + "/" + std::to_string(i), out);
    }
}

// One mutant of `original` (a JSON text).
std::string mutate(const std::string& original, std::mt19937& rng) {
    const Json document = Json::parse(original);
    std::vector<std::string> pointers;
    collectPointers(document, "", pointers);
    const std::string pointer = pointers[std::uniform_int_distribution<std::size_t>(1, pointers.size() - 1)(rng)];
    const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    if (kind == 0) return original.substr(0, std::uniform_int_distribution<std::size_t>(0, original.size() - 1)(rng));
    Json mutated = document;
    if (kind == 1) {
        // Remove the value from its parent (an object's key or an array's element).
        const Json::json_pointer p(pointer);
        Json& parent = mutated[p.parent_pointer()];
        if (parent.is_object())
            parent.erase(p.back());
        else if (parent.is_array())
            parent.erase(static_cast<std::size_t>(std::stoul(p.back())));
        return mutated.dump(1);
    }
    // Swap the value for a marker, then the marker's text for a raw replacement.
    static const std::vector<std::string> raw = replacements();
    const std::string marker = "\"@@mutant@@\"";
    mutated[Json::json_pointer(pointer)] = "@@mutant@@";
    std::string text = mutated.dump(1);
    text.replace(text.find(marker), marker.size(),
                 raw[std::uniform_int_distribution<std::size_t>(0, raw.size() - 1)(rng)]);
    return text;
}

// Loads `file` (a copy below `content`) as the game would; empty when it loads, else the error.
std::string load(const fs::path& content, const fs::path& file) {
    std::string error;
    const fs::path relative = fs::relative(file, content);
    const std::string top = relative.begin()->string();
    if (top == "animators") {
        const std::string text = readText(file);
        if (text.find("\"states\"") != std::string::npos)
            (void)bw::platform::detail::AnimController::loadFile(file, error);
        else
            (void)bw::platform::detail::AnimClipSet::loadFile(file, error);
        return error;
    }
    bw::platform::World world(bw::platform::WorldConfig{content, 1});
    if (top == "scenes") {
        if (!world.loadSceneFileNow(file, 1, error)) return error;
        return {};
    }
    fs::path name = fs::relative(file, content / "templates");
    if (world.getTemplate(name.replace_extension().generic_string(), error) == nullptr) return error;
    return {};
}

} // namespace

TEST(ContentMutation, DamagedFilesAreRefusedWithTheirNameAndNeverCrash) {
    bw::test::TempDir copy;
    const fs::path content = copy.path() / "content";
    fs::copy(shippedContent, content, fs::copy_options::recursive);
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(content)) {
        if (entry.path().extension() == ".json" && entry.path().filename() != "build.json")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 100u);

    constexpr int mutants = 300;
    std::mt19937 rng(15);
    int refused = 0;
    for (int i = 0; i < mutants; ++i) {
        // Scenes load slowly (every template, the navigation mesh): one mutant in ten is a scene.
        const bool scene = i % 10 == 0;
        fs::path file;
        do {
            file = files[std::uniform_int_distribution<std::size_t>(0, files.size() - 1)(rng)];
        } while ((fs::relative(file, content).begin()->string() == "scenes") != scene);
        const std::string original = readText(file);
        const std::string mutant = mutate(original, rng);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << mutant;
        SCOPED_TRACE(testing::Message() << "mutant " << i << " of " << file << ": " << mutant.substr(0, 200));
        const std::string error = load(content, file);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << original;
        if (error.empty()) continue;
        ++refused;
        EXPECT_NE(error.find(std::string("[").append(file.string()).append("]")), std::string::npos) << error;
    }
    // Most mutants are broken files; each one refused counts above.
    EXPECT_GT(refused, mutants / 2);
}
